// The generated dispatchers in a translated module: every row of every dispatcher, read from the
// map source, with synthetic code bytes and digests written by the host as the disc would give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

#include "dispatch_map_reader.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace qel_dispatch_test {
namespace {

using qel_core::module::AsyncState;
using qel_core::module::ImportResult;
using qel_core::module::Trap;
using Action = Candidate::Action;

// Record the module's routines leave for the host: the code of the last routine at +0, its
// parameter count at +4, the parameters from +8, the number of calls at +20, the routine to
// suspend at +24 and the number of suspensions at +28.
constexpr std::uint32_t kRecord = 0x61000000;
// Must be the address that dispatch_entries.cc reads the third argument from.
constexpr std::uint32_t kThirdArgument = 0x61000100;
// Must equal the value the test entries give back for dispatchers without a result; it shows that
// the call came back and did not stop.
constexpr std::uint32_t kReturned = 0xD15BA7C4;
// A row whose work the caller carries out answers this plus the work's number.
constexpr std::uint32_t kHandBack = 0xBACC0000;
constexpr std::uint32_t kInitDigests = 100;
// Arguments with high bits and bit 7 / bit 15 set, so every narrowing shows.
constexpr std::uint32_t kArgs[3] = {0x876543F0, 0x00018000, 0xC0DE0003};

// Read once and shared by all tests of the process. If reading fails, the test that asked first
// reports the error, and later ones see an empty map.
const DispatchMap& the_map() {
  static const DispatchMap map = [] {
    auto m = read_dispatch_map(QEL_DISPATCH_MAP_FILE, QEL_DISPATCH_STUB_NAMES,
                               QEL_DISPATCH_DIGEST_GROUPS);
    if (!m) {
      ADD_FAILURE() << m.error();
      return DispatchMap{};
    }
    return *m;
  }();
  return map;
}

// Address 0x80071A51 and number 3 give "indirect call to 0x80071a51 (signature #3) found no loaded
// function". The bad_call handlers build the text from what the module passed and expect_unmapped
// builds it from what the test called, so equal texts prove that both numbers arrived intact.
std::string unmapped_message(std::uint32_t address, std::uint32_t number) {
  char text[96];
  std::snprintf(text, sizeof text,
                "indirect call to 0x%08x (signature #%u) found no loaded function", address,
                number);
  return text;
}

// Compares whole names between commas, so a name that is only part of a listed one does not count.
bool standin(const std::string& routine) {
  std::istringstream names(QEL_DISPATCH_STANDINS);
  for (std::string n; std::getline(names, n, ',');) {
    if (n == routine) return true;
  }
  return false;
}

// Gives the 32-bit value a routine sees for a parameter of this type: 0x876543F0 becomes 0xF0 as
// u8 and 0xFFFFFFF0 as s8, and 0x00018000 becomes 0xFFFF8000 as s16. Other type names leave the
// value whole.
std::uint32_t narrowed(std::uint32_t v, const std::string& type) {
  if (type == "u8") return v & 0xFF;
  if (type == "s8") return static_cast<std::uint32_t>(static_cast<std::int8_t>(v));
  if (type == "u16") return v & 0xFFFF;
  if (type == "s16") return static_cast<std::uint32_t>(static_cast<std::int16_t>(v));
  return v;
}

// What a call of the row's candidate must do: the routine reached, its parameters as the
// routine sees them (32-bit), and what the host gets back.
struct Expected {
  // Empty when the row is handled without a routine; the call counter must then stand still.
  std::optional<std::uint32_t> code;  // routine called
  std::vector<std::uint32_t> params;
  std::uint32_t result = 0;
  bool stops_missing = false;
};

// Works out from the map alone what a call with kArgs must do, so that expect_candidate can
// compare it with the module's record.
Expected expected(const DispatchMap& m, const Dispatcher& d, const Candidate& c) {
  Expected e;
  if (c.action != Action::Call) {
    // A dispatcher without a result gives kReturned whatever the action is, so this test comes
    // first. Return and Open fall through to 0.
    e.result = !d.gives_result                   ? kReturned
               : c.action == Action::Answer      ? c.answer
               : c.action == Action::AnswerFirst ? kArgs[0]
               : c.action == Action::HandBack    ? kHandBack + c.answer
                                                 : 0;
    return e;
  }
  const Routine& r = m.routines.at(c.routine);
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    const Argument& a = c.args[i];
    std::uint32_t v = a.index < 0 ? a.constant : kArgs[a.index];
    // Only the call's first argument is cut to a byte here. A constant has index -1 and passes
    // whole, even where it stands first in the routine's list.
    if (a.index == 0 && d.byte_first) {
      v = r.signed8 ? static_cast<std::uint32_t>(static_cast<std::int8_t>(v)) : v & 0xFF;
    }
    e.params.push_back(narrowed(v, r.params[i]));
  }
  // A thunk's name is a ten-character prefix and the name of the routine it leads to. That routine
  // is the one recorded, and its parameter types narrow the values a second time.
  const Routine& reached = r.thunk ? m.routines.at(r.name.substr(10)) : r;
  if (r.thunk) {
    for (std::size_t i = 0; i < e.params.size(); ++i) {
      e.params[i] = narrowed(e.params[i], reached.params[i]);
    }
  }
  e.code = reached.code;
  e.stops_missing = standin(reached.name);
  // The result is built from the code of the routine named in the row, even when a thunk leads on
  // to another: code 5 gives 0x5EED0005. A routine without a result gives 0 through a dispatcher
  // that has one.
  e.result = !d.gives_result ? kReturned : r.returns ? 0x5EED0000 + r.code : 0;
  return e;
}

// Each test gets its own module and memory, with the module's digests stored by SetUp. Tests plant
// code and digests with place, make the call, and read the outcome from the record at kRecord and
// from the messages the import handlers keep.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    // Keeps the report for the test to compare and then stops the call, so an unmapped address
    // comes back as an error and not as a value.
    imports.on("bad_call", [this](const auto& call, auto&) {
      imports.message = unmapped_message(call.arg(0), call.arg(1));
      return ImportResult::trap();
    });
    imports.on("missing", [this](const auto& call, auto&) {
      const auto& names = the_map().stub_names;
      // A code beyond the list is printed as a number, so a wrong code shows in the message and
      // does not read past the names.
      const std::uint32_t code = call.arg(0);
      imports.message = "called " + (code < names.size() ? names[code] : std::to_string(code)) +
                        ", which the port does not define";
      return ImportResult::trap();
    });
    ASSERT_EQ(qel_testkit::call_test(module, kInitDigests).value(), kReturned);
    memory = module.memory().base();
  }

  std::uint32_t word(std::uint32_t address) { return console_memory::word(memory, address); }
  void set_word(std::uint32_t address, std::uint32_t v) { std::memcpy(memory + address, &v, 4); }

  // The code bytes of a same-code group: the known ones, else made up from its index.
  std::vector<std::uint8_t> code_of(const std::string& group, std::uint32_t length) {
    // Known bytes come back at their own length; the `length` argument counts only for made-up
    // code.
    const auto& m = the_map();
    if (auto it = m.known.find(group); it != m.known.end()) return it->second;
    std::vector<std::uint8_t> bytes(length);
    // The group's index seeds the bytes, so a group has the same code in each run and groups
    // differ from one another. Without the + 1, group 0 would start from zero and stay there,
    // giving nothing but zero bytes.
    std::uint64_t x = 0x9E3779B97F4A7C15ull * (m.groups.at(group) + 1);
    for (auto& b : bytes) {
      x ^= x >> 29;
      x *= 0xBF58476D1CE4E5B9ull;
      b = static_cast<std::uint8_t>(x >> 40);
    }
    return bytes;
  }

  void set_digest(const std::string& group, std::uint64_t digest, bool known) {
    if (the_map().known.count(group)) return;  // the module's own value stays
    const std::uint32_t entry = digest_entry(the_map().groups.at(group));
    std::memcpy(memory + entry, &digest, 8);
    // The flag is a word of its own, so a test can leave a correct digest in place and still mark
    // it unknown.
    set_word(entry + 8, known ? 1 : 0);
  }

  // Puts candidate k's code at the row's address. Earlier candidates expect other code; later
  // ones the same code, so only the order of the checks decides.
  void place(const Row& row, std::size_t k) {
    const Candidate& c = row.candidates[k];
    // Candidates without a check, and open ones, get 32 bytes of filler.
    const bool checked = c.length && c.action != Action::Open;
    const auto bytes = checked ? code_of(c.group, c.length) : std::vector<std::uint8_t>(32, 0xEE);
    std::memcpy(memory + row.address, bytes.data(), bytes.size());
    const std::uint64_t digest = fnv1a64(bytes.data(), bytes.size());
    for (std::size_t j = 0; j < row.candidates.size(); ++j) {
      const Candidate& o = row.candidates[j];
      // With three candidates and k = 1, the first is given the inverted digest, which cannot
      // match, while the second and third are both given the right one. The dispatcher must
      // therefore pass over the first and stop at the second.
      if (o.length && o.action != Action::Open) set_digest(o.group, j < k ? ~digest : digest, true);
    }
  }

  std::expected<std::uint32_t, Trap> call(int d, std::uint32_t address) {
    // The test entry takes only the dispatcher's number and three more values, so the third call
    // argument goes through memory. It is written anew for each call because some tests set it to
    // zero.
    set_word(kThirdArgument, kArgs[2]);
    return qel_testkit::call_test(module, static_cast<std::uint32_t>(d), address, kArgs[0],
                                  kArgs[1]);
  }

  // Expects the call to stop with a report of this address and dispatcher number. The unchanged
  // call counter shows that no routine ran before the stop.
  void expect_unmapped(int d, std::uint32_t address) {
    const std::uint32_t calls = word(kRecord + 20);
    // Cleared first, so that a message left from an earlier call cannot satisfy the comparison.
    imports.message.reset();
    const auto result = call(d, address);
    ASSERT_FALSE(result) << "dispatcher " << d << " at " << std::hex << address;
    EXPECT_EQ(result.error(), Trap::module("Unreachable instruction executed"));
    EXPECT_EQ(imports.message, unmapped_message(address, d));
    EXPECT_EQ(word(kRecord + 20), calls) << "a routine ran for an unmapped address";
  }

  // Makes the call and compares it with expected(). The caller must have placed candidate k's code
  // beforehand.
  void expect_candidate(int d, const Row& row, std::size_t k) {
    const auto& m = the_map();
    const Expected e = expected(m, m.dispatchers.at(d), row.candidates[k]);
    const std::uint32_t calls = word(kRecord + 20);
    imports.message.reset();
    const auto result = call(d, row.address);
    const auto where = [&] {
      std::ostringstream s;
      s << "dispatcher " << d << " at 0x" << std::hex << row.address << " candidate " << k;
      return s.str();
    };
    if (e.stops_missing) {
      ASSERT_FALSE(result) << where();
      EXPECT_EQ(imports.message,
                "called " + m.stub_names[*e.code] + ", which the port does not define")
          << where();
      return;
    }
    ASSERT_TRUE(result) << where() << ": " << result.error().message() << " "
                        << imports.message.value_or("");
    EXPECT_EQ(*result, e.result) << where();
    EXPECT_EQ(word(kRecord + 20), calls + (e.code ? 1 : 0)) << where();
    // Without a routine the record still describes an earlier call, so there is nothing to
    // compare.
    if (!e.code) return;
    EXPECT_EQ(word(kRecord), *e.code) << where();
    // The count is checked first, because the words after it are only this call's parameters as
    // far as it reaches.
    ASSERT_EQ(word(kRecord + 4), e.params.size()) << where();
    for (std::size_t i = 0; i < e.params.size(); ++i) {
      EXPECT_EQ(word(kRecord + 8 + 4 * i), e.params[i]) << where() << " parameter " << i;
    }
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::uint8_t* memory = nullptr;
};

TEST_F(Dispatch, EveryRowOfEveryDispatcher) {
  const auto& m = the_map();
  // Numbers 0 to 15 without 4, which the test entries have no case for.
  ASSERT_EQ(m.dispatchers.size(), 15u);
  for (const auto& [d, dispatcher] : m.dispatchers) {
    const auto rows = m.rows_of(d);
    ASSERT_FALSE(rows.empty());
    for (const Row* row : rows) {
      bool any_action = false;
      for (std::size_t k = 0; k < row->candidates.size(); ++k) {
        if (row->candidates[k].action == Action::Open) continue;
        any_action = true;
        place(*row, k);
        expect_candidate(d, *row, k);
      }
      // A row with nothing but open candidates must be reported like an address that is not in the
      // map.
      if (!any_action) {
        place(*row, 0);
        expect_unmapped(d, row->address);
        continue;
      }
      const Candidate& last = row->candidates.back();
      // A last candidate without a check takes whatever code is there, so the row can miss only
      // when the last one has a check.
      if (last.length) {
        // Foreign code: the last checked byte differs, so no candidate matches.
        place(*row, row->candidates.size() - 1);
        // Changing the very last checked byte shows that the hash covers the full length; a check
        // one byte short would still match.
        memory[row->address + last.length - 1] ^= 0x5A;
        expect_unmapped(d, row->address);
        // A byte past the checked ones does not count.
        place(*row, row->candidates.size() - 1);
        memory[row->address + last.length] ^= 0x5A;
        expect_candidate(d, *row, row->candidates.size() - 1);
        // With a single candidate, clearing its digest leaves nothing else to match. Known groups
        // are left out because set_digest does not touch them.
        if (row->candidates.size() == 1 && !m.known.count(last.group)) {
          // No digest in the table: never a match.
          place(*row, 0);
          // The digest is right and only the flag is off, so a match here would mean that the flag
          // is ignored.
          set_digest(last.group, fnv1a64(memory + row->address, last.length), false);
          expect_unmapped(d, row->address);
        }
      }
      // Rows match on the exact address, not on a range. The address four bytes on may have a row
      // of its own, so it is looked up first.
      expect_unmapped(d, row->address + 1);
      if (!m.find(d, row->address + 4)) expect_unmapped(d, row->address + 4);
    }
  }
}

// A host that answers a miss by writing a fresh digest table has the call looked up again, once
// a miss: a row of each dispatcher (the part dispatchers' looked up again from the top).
TEST_F(Dispatch, AMissTheHostAnswersIsLookedUpAgain) {
  const auto& m = the_map();
  std::size_t tried = 0;
  for (const auto& [d, dispatcher] : m.dispatchers) {
    for (const Row* row : m.rows_of(d)) {
      const std::size_t k = row->candidates.size() - 1;
      const Candidate& c = row->candidates[k];
      // The test has to break and repair the digest itself, which needs a checked candidate whose
      // group is not one of the known ones.
      if (!c.length || c.action == Action::Open || m.known.count(c.group)) continue;
      if (expected(m, dispatcher, c).stops_missing) continue;
      SCOPED_TRACE(d);
      place(*row, k);
      const std::uint64_t right = fnv1a64(memory + row->address, c.length);
      // The code at the address stays right and only the table is wrong, so repairing the digest
      // is enough to make the second lookup succeed.
      set_digest(c.group, ~right, true);
      int asked = 0;
      bool fixes = true;
      // Takes the place of the fixture's handler. The first miss returns to the module, with or
      // without a repair, and a further miss traps. It refers to this row's variables, so the next
      // row installs its own before it makes a call.
      imports.on("bad_call", [&](const auto& call, auto&) {
        if (++asked > 1) {
          imports.message = unmapped_message(call.arg(0), call.arg(1));
          return ImportResult::trap();
        }
        if (fixes) set_digest(c.group, right, true);
        return ImportResult::done();
      });
      expect_candidate(d, *row, k);
      EXPECT_EQ(asked, 1);
      // An answer that leaves the table as it was: the second miss stops.
      set_digest(c.group, ~right, true);
      asked = 0;
      fixes = false;
      expect_unmapped(d, row->address);
      // Two reports mean exactly one new lookup: a module that kept trying would ask again, and
      // one that gave up at once would ask only once.
      EXPECT_EQ(asked, 2);
      tried += 1;
      break;
    }
  }
  // Each dispatcher must have offered a suitable row; otherwise the loop would pass over it in
  // silence.
  EXPECT_EQ(tried, m.dispatchers.size());
}

TEST_F(Dispatch, AddressesInNoMapAreReportedWithTheDispatchersNumber) {
  // Among these are 0x80071A51 and 0x80071A54, just past 0x80071A50, which several dispatchers do
  // answer, and addresses such as 0xA0019524 and 0x00019524, which differ only in their top bits.
  const std::uint32_t addresses[] = {0,          0xFFFFFFFC, 0xA0019524, 0xA003C020, 0x00019524,
                                     0x80071A54, 0x80071A51, 0x8008A4E4, 0x8008A4F8, 0x8008CD49};
  for (const auto& [d, dispatcher] : the_map().dispatchers) {
    for (const std::uint32_t a : addresses) expect_unmapped(d, a);
  }
}

TEST_F(Dispatch, TheEmptyRoutineIsKnownOnlyOnceTheModuleStoredItsDigest) {
  const auto& bytes = the_map().known.at("empty");
  const std::uint64_t digest = fnv1a64(bytes.data(), bytes.size());
  std::uint64_t stored;
  // SetUp ran the entry that stores the module's digests, so the value is read here without being
  // written by the test.
  std::memcpy(&stored, memory + digest_entry(the_map().groups.at("empty")), 8);
  EXPECT_EQ(stored, digest);
  EXPECT_EQ(word(digest_entry(the_map().groups.at("empty")) + 8), 1u);

  // A second module that has not stored its digests holds the same code bytes and must report a
  // miss. After the digest entry runs, the same call succeeds with nothing else changed, so the
  // stored digest alone decides.
  auto fresh = qel_game::native::NativeModule::create();
  fresh.set_handler(&imports);
  std::memcpy(fresh.memory().base() + 0x8008A4E0, bytes.data(), bytes.size());
  EXPECT_FALSE(qel_testkit::call_test(fresh, 9, 0x8008A4E0));
  EXPECT_EQ(imports.calls().back().args, (std::vector<std::uint32_t>{0x8008A4E0, 9}));
  ASSERT_EQ(qel_testkit::call_test(fresh, kInitDigests).value(), kReturned);
  EXPECT_EQ(qel_testkit::call_test(fresh, 9, 0x8008A4E0).value(), kReturned);
}

TEST_F(Dispatch, TheCodeCheckHashesFoldedBytesWithFnv1a64) {
  constexpr std::uint32_t kExpectedDigest = 0x61000108;
  constexpr std::uint32_t kCheck = 101;
  std::memcpy(memory + 0x80001000, "abcdefghi", 9);
  struct Case {
    std::uint32_t address;
    std::int32_t count;
    std::uint64_t expected;
    std::uint32_t matches;
  };
  // The hash before any byte is taken in. A count of 0 or -4 must hash nothing and so match
  // exactly this value.
  const std::uint64_t basis = 0xCBF29CE484222325ull;
  const std::uint64_t abc = 0xE71FA2190541574Bull;
  // The other cases flip one bit of the digest and set the digest of nine bytes against a count of
  // eight; both must fail.
  const Case cases[] = {
      {0x80001000, 3, abc, 1},
      {0x80001000, 3, abc ^ 1, 0},
      {0x00001000, 3, abc, 1},  // mirrors fold onto RAM
      {0xA0201000, 3, abc, 1},
      {0x80001000, 0, basis, 1},
      {0x80001000, -4, basis, 1},
      {0x80001000, 0, abc, 0},
      {0x80001000, 9, fnv1a64(reinterpret_cast<const std::uint8_t*>("abcdefghi"), 9), 1},
      {0x80001000, 8, fnv1a64(reinterpret_cast<const std::uint8_t*>("abcdefghi"), 9), 0},
  };
  for (const auto& c : cases) {
    // The digest has 64 bits and the entry's arguments 32, so it goes through memory.
    std::memcpy(memory + kExpectedDigest, &c.expected, 8);
    // The count crosses as an unsigned word and the entry turns it back: -4 travels as 0xFFFFFFFC.
    EXPECT_EQ(qel_testkit::call_test(module, kCheck, c.address, static_cast<std::uint32_t>(c.count))
                  .value(),
              c.matches)
        << std::hex << c.address << " " << std::dec << c.count;
  }
}

// A few behaviours spelled out by hand, independent of how the map source is read.
TEST_F(Dispatch, NarrowingAndConstantsAtSingleRows) {
  struct Case {
    int dispatcher;
    std::uint32_t address, a, b;
    std::string routine;
    std::vector<std::uint32_t> params;
  };
  // 384 is 0x180. Dispatcher 12 passes on the low byte 0x80, which arrives as 128 or,
  // sign-extended, as 0xFFFFFF80, while dispatcher 14 passes 384 whole. Rows that expect 4 or 0
  // where 99 went in show constants taking the argument's place.
  const Case cases[] = {
      {3, 0x80076BDC, 7, 0x00018000, "worldmap_actor_script_wait", {7, 0xFFFF8000}},
      {3, 0x80076C88, 7, 9, "worldmap_actor_script_start_emitters", {9}},
      {12, 0x8001CB48, 384, 0, "task_unlink_draw_node", {128}},
      {12, 0x800370DC, 384, 0, "console_draw_char", {0xFFFFFF80}},
      {12, 0x800370DC, 127, 0, "console_draw_char", {127}},
      {14, 0x8001CB48, 384, 0, "task_unlink_draw_node", {384}},
      {11, 0x80077454, 0x12F0, 0, "battle_window_init_prims", {0xF0}},
      {10, 0x80088D18, 99, 0, "field_event_set_template_pairs", {4}},
      {12, 0x80088CF8, 99, 5, "field_event_set_template_pairs", {0}},
      {12, 0x8003700C, 0x1FF, 5, "console_printf", {0xFF, 0}},
      {14, 0x801E9894, 0x180, 0x12345, "battle_event_script_turn_actor_to_target", {0x180, 0x2345}},
      {12,
       0x801E9894,
       0x180,
       0x12345,
       "battle_event_script_turn_actor_to_target",
       {0xFFFFFF80, 0x2345}},
      {12, 0x8002A68C, 0x1FF, 0x12345, "cd_advance_command_state", {0xFF, 0x12345}},
  };
  const auto& m = the_map();
  for (const auto& c : cases) {
    const Row* row = m.find(c.dispatcher, c.address);
    ASSERT_NE(row, nullptr);
    place(*row, 0);
    set_word(kThirdArgument, 0);
    // Goes past call(), which would put kArgs in place of the case's own a and b.
    const auto result = qel_testkit::call_test(module, static_cast<std::uint32_t>(c.dispatcher),
                                               c.address, c.a, c.b);
    ASSERT_TRUE(result) << c.routine;
    EXPECT_EQ(word(kRecord), m.routines.at(c.routine).code) << c.routine;
    ASSERT_EQ(word(kRecord + 4), c.params.size()) << c.routine;
    for (std::size_t i = 0; i < c.params.size(); ++i) {
      EXPECT_EQ(word(kRecord + 8 + 4 * i), c.params[i]) << c.routine << " " << i;
    }
  }
}

TEST_F(Dispatch, AnswersGivenInPlace) {
  struct Case {
    int dispatcher;
    std::uint32_t address, result;
  };
  // One address can end differently by dispatcher: 0x80071A50 answers 1 through dispatcher 1,
  // while 0 and 3 have no result to give. For 0x8003CD00 the answer is the first argument,
  // unnarrowed.
  const Case cases[] = {{1, 0x80071A50, 1},
                        {2, 0x8007A568, 3},
                        {0, 0x80071A50, kReturned},
                        {3, 0x80071A50, kReturned},
                        {2, 0x8003CD00, kArgs[0]},
                        {5, 0x8003CD00, kArgs[0]},
                        {1, 0x8003F190, 0},
                        {12, 0x80025710, kReturned},
                        // The script runner's in-place work: player, emitters, sound volume.
                        {8, 0x80076C3C, kHandBack + 1},
                        {8, 0x80076C68, kHandBack + 2},
                        {8, 0x80076D50, kHandBack + 3}};
  for (const auto& c : cases) {
    place(*the_map().find(c.dispatcher, c.address), 0);
    EXPECT_EQ(call(c.dispatcher, c.address).value(), c.result) << c.dispatcher << " " << c.address;
  }
  // Dispatchers 2 and 5 answer this address, but dispatcher 0 must not: a row counts only for the
  // dispatchers it lists.
  expect_unmapped(0, 0x8003CD00);
}

TEST_F(Dispatch, ChecksAreTriedInTheirOrderAndTheFirstMatchWins) {
  struct Case {
    int dispatcher;
    std::uint32_t address;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {9, 0x800737EC, {"movie_mode_main", "worldmap_sky_draw"}},
      {11,
       0x801FC000,
       {"battle_module_spin_update", "battle_module_tiles_update", "battle_module_burst_update"}},
      {14, 0x801FC0EC, {"battle_module_hold_update", "battle_module_scroll_update"}},
      {12, 0x8008CF9C, {"arena_spark_place_at_origin", "field_event_set_character"}},
      {9, 0x8008CF9C, {"field_event_set_character"}},
  };
  const auto& m = the_map();
  for (const auto& c : cases) {
    const Row* row = m.find(c.dispatcher, c.address);
    ASSERT_NE(row, nullptr);
    // Equal sizes make sure that the loop below reaches each candidate of the row.
    ASSERT_EQ(row->candidates.size(), c.order.size());
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      place(*row, k);  // later candidates expect the same code: order alone decides
      ASSERT_TRUE(call(c.dispatcher, c.address)) << c.order[k];
      EXPECT_EQ(word(kRecord), m.routines.at(c.order[k]).code) << c.order[k];
    }
  }
}

TEST_F(Dispatch, ASuspendedRoutineResumesWithoutASecondCheck) {
  struct Case {
    int dispatcher;
    std::uint32_t address;
    std::size_t candidate;
  };
  // Covers rows with one candidate and later candidates of longer rows, through dispatchers with
  // and without a result.
  const Case cases[] = {{1, 0x80076B34, 0},  {12, 0x800B3358, 0}, {8, 0x80076BDC, 0},
                        {14, 0x801FC000, 2}, {9, 0x800737EC, 1},  {6, 0x8003CD08, 0}};
  const auto& m = the_map();
  for (const auto& c : cases) {
    const Row* row = m.find(c.dispatcher, c.address);
    ASSERT_NE(row, nullptr);
    const Candidate& cand = row->candidates[c.candidate];
    const Expected e = expected(m, m.dispatchers.at(c.dispatcher), cand);
    place(*row, c.candidate);
    const std::uint32_t calls = word(kRecord + 20);
    const std::uint32_t suspensions = word(kRecord + 28);
    // Asks this routine to suspend. The code is stored plus one, so that code 0 differs from an
    // empty word.
    set_word(kRecord + 24, *e.code + 1);
    // Forgets earlier import calls, so the counts of "yield" and "bad_call" below belong to this
    // call alone.
    imports.clear();
    // The module returns to the host here only because it is unwinding, so the value is not looked
    // at; the real result comes from the second call.
    ASSERT_TRUE(call(c.dispatcher, c.address));
    ASSERT_EQ(module.async_state(), AsyncState::Unwinding);
    EXPECT_EQ(word(kRecord + 28), suspensions + 1);

    // Another overlay arrives meanwhile, and its digest is gone: the call still completes.
    std::memset(memory + c.address, 0x33, 32);
    for (const auto& other : row->candidates) {
      if (other.length) set_digest(other.group, 0, false);
    }
    // The unwind must be closed before the rewind starts, and the rewind reads the same area the
    // unwind saved the stack in. Only then may the same entry be called again.
    module.stop_unwind();
    module.start_rewind(module.bridge().unwind_area);
    // Address 0 has no row in any dispatcher, so a fresh lookup would be reported as a miss.
    const auto result = call(c.dispatcher, 0);  // a resumed entry ignores its arguments
    ASSERT_TRUE(result) << imports.message.value_or("");
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    EXPECT_EQ(*result, e.result);
    EXPECT_EQ(imports.count("bad_call"), 0u);
    EXPECT_EQ(imports.count("yield"), 1u);
    // The module was entered twice, but the routine must count as one call that carried on, not as
    // one started over.
    EXPECT_EQ(word(kRecord + 20), calls + 1);
    EXPECT_EQ(word(kRecord), *e.code);
    for (std::size_t i = 0; i < e.params.size(); ++i) {
      EXPECT_EQ(word(kRecord + 8 + 4 * i), e.params[i]) << c.address << " " << i;
    }
  }
}

}  // namespace
}  // namespace qel_dispatch_test
