/*
 * Gives opcodes to the field script handlers found in the dispatch map and writes a matching
 * overlay to game memory. load reads the map, and from_map turns its rows into two opcode tables,
 * the handlers' code and digests of that code. handler and opcode then look a routine up by name,
 * while install writes the tables, code, camera octant data and digest entries. Code bytes come
 * from the map where it knows them and are generated otherwise; the digests are taken from those
 * same bytes, so the two agree.
 */
#include "qel_testkit/field/overlay.h"

#include <algorithm>
#include <cstring>

#include "dispatch_map_reader.h"

namespace qel_testkit::field {
namespace {

using qel_dispatch_test::Candidate;
using qel_dispatch_test::DispatchMap;

constexpr int kHandlerDispatcher = 9;  // no arguments, no result
constexpr std::string_view kFieldOverlay = "field";
constexpr std::string_view kHandlerPrefix = "field_event_";
// Commands the game's data reaches only through the prefix: their waits step pc back onto it.
// Each also takes an extended opcode past the others', which is the one `handler` names and the
// assembler writes.
constexpr std::string_view kPrefixedOnly[] = {"field_event_gather_party",
                                              "field_event_wait_party_gathered"};

// Made-up code of a same-code group, the same for every row that shares it.
std::vector<std::uint8_t> code_of(std::uint32_t group, std::uint32_t length) {
  // The starting state depends on the group alone, so rows of one group with different lengths
  // share their leading bytes. Carrying x from byte to byte makes the value depend on the
  // position.
  std::vector<std::uint8_t> bytes(length);
  std::uint64_t x = 0xF1E1D5C0DE000000ull ^ (0x9E3779B97F4A7C15ull * (group + 1));
  for (auto& b : bytes) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    b = static_cast<std::uint8_t>(x >> 40);
  }
  return bytes;
}

// The candidate points into the DispatchMap, which must outlive the row.
struct Row {
  std::uint32_t address;
  const Candidate* candidate;
};

// Dispatcher 9's rows that run a field script handler on the field overlay's code, from the
// highest address down.
std::vector<Row> handler_rows(const DispatchMap& map) {
  std::vector<Row> rows;
  for (const auto* row : map.rows_of(kHandlerDispatcher)) {
    for (const auto& c : row->candidates) {
      if (c.action == Candidate::Action::Call && c.overlay == kFieldOverlay &&
          c.routine.starts_with(kHandlerPrefix)) {
        rows.push_back({row->address, &c});
      }
    }
  }
  // This order decides the opcodes, because from_map numbers the rows in sequence.
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return a.address > b.address; });
  return rows;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::expected<FieldOverlay, std::string> FieldOverlay::load() {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_FIELD_DISPATCH_MAP, QEL_FIELD_STUB_NAMES,
                                                  QEL_FIELD_DIGEST_GROUPS);
  if (!map) return std::unexpected(map.error());
  return from_map(*map);
}

std::expected<FieldOverlay, std::string> FieldOverlay::from_map(const DispatchMap& map) {
  const auto rows = handler_rows(map);
  const auto prefixes = std::count_if(rows.begin(), rows.end(), [](const Row& r) {
    return r.candidate->routine == kPrefixRoutine;
  });
  if (prefixes != 1) return std::unexpected("the dispatch map needs one extended prefix handler");
  // The prefix row counts here but takes a primary slot of its own. That leaves at most
  // kPrimaryCount - 1 + kExtendedCount other handlers, so the numbers given below stay inside both
  // tables.
  if (rows.size() > kPrimaryCount + kExtendedCount) {
    return std::unexpected("the dispatch map has more field script handlers than both tables hold");
  }
  FieldOverlay o;
  // The prefix holds the last primary opcode, so a second prefix handler would overwrite the first
  // one's slot.
  o.prefix_ = static_cast<std::uint8_t>(kPrimaryCount - 1);
  std::uint32_t next = 0;
  for (const Row& r : rows) {
    const Candidate& c = *r.candidate;
    Opcode op{false, o.prefix_};
    // next counts the handlers other than the prefix, so skipping that row leaves no gap.
    // kPrimaryCount - 2 is the last primary number handed out, and kPrimaryCount - 1 becomes
    // extended 0.
    if (c.routine != kPrefixRoutine) {
      op.extended = next >= kPrimaryCount - 1;
      op.number = static_cast<std::uint8_t>(op.extended ? next - (kPrimaryCount - 1) : next);
      next += 1;
    }
    (op.extended ? o.extended_ : o.primary_)[op.number] = r.address;
    const auto routine = map.routines.find(c.routine);
    // A routine the map does not list gets a stub of 0, whereas a missing group below is an error.
    const std::uint32_t stub = routine == map.routines.end() ? 0 : routine->second.code;
    o.handlers_.push_back({c.routine, r.address, op, stub});

    const auto group = map.groups.find(c.group);
    if (group == map.groups.end())
      return std::unexpected("no digest entry for code group " + c.group);
    const auto known = map.known.find(c.group);
    // The candidate's length sizes generated bytes; known bytes keep the length they have.
    auto bytes = known != map.known.end() ? known->second : code_of(group->second, c.length);
    const auto digest = qel_dispatch_test::fnv1a64(bytes.data(), bytes.size());
    o.code_.push_back({r.address, std::move(bytes)});
    o.digests_.push_back({qel_dispatch_test::digest_entry(group->second), digest});
  }
  // Collects code for field overlay candidates with a length, whatever their dispatcher or routine
  // name. The first candidate at an address wins, and install does not write this list.
  for (const auto& row : map.rows) {
    for (const auto& c : row.candidates) {
      if (c.overlay != kFieldOverlay || c.length == 0) continue;
      const auto group = map.groups.find(c.group);
      if (group == map.groups.end())
        return std::unexpected("no digest entry for code group " + c.group);
      const bool placed =
          std::any_of(o.checked_.begin(), o.checked_.end(),
                      [&](const CheckedCode& k) { return k.address == row.address; });
      if (placed) continue;
      const auto known = map.known.find(c.group);
      o.checked_.push_back({row.address, known != map.known.end()
                                             ? known->second
                                             : code_of(group->second, c.length)});
    }
  }
  // The first free extended number. If next is kPrimaryCount + 1, extended 0 and 1 are taken and
  // this gives 2; up to kPrimaryCount - 1 it gives 0.
  std::uint32_t sub = next > kPrimaryCount - 1 ? next - (kPrimaryCount - 1) : 0;
  for (const auto name : kPrefixedOnly) {
    const auto found = std::find_if(o.handlers_.begin(), o.handlers_.end(),
                                    [&](const Handler& h) { return h.routine == name; });
    if (found == o.handlers_.end()) continue;
    if (sub >= kExtendedCount) {
      return std::unexpected("the extended table has no room for " + std::string(name));
    }
    // Copied because push_back may move the elements and invalidate found. The first entry stays,
    // so the same address is listed under two opcodes.
    Handler h = *found;
    h.opcode = {true, static_cast<std::uint8_t>(sub)};
    o.extended_[sub++] = h.address;
    o.handlers_.push_back(std::move(h));
  }
  return o;
}

// A routine in kPrefixedOnly may have a primary entry as well, which is passed over in favour of
// the extended one. Other routines get their first match.
std::expected<Handler, std::string> FieldOverlay::handler(std::string_view routine) const {
  const bool prefixed_only = std::find(std::begin(kPrefixedOnly), std::end(kPrefixedOnly),
                                       routine) != std::end(kPrefixedOnly);
  for (const auto& h : handlers_) {
    if (h.routine == routine && (h.opcode.extended || !prefixed_only)) return h;
  }
  return std::unexpected("no field script handler is named " + std::string(routine));
}

std::expected<Opcode, std::string> FieldOverlay::opcode(std::string_view routine) const {
  const auto h = handler(routine);
  if (!h) return std::unexpected(h.error());
  return h->opcode;
}

std::expected<void, std::string> FieldOverlay::install(qel_core::memory::GameMemory& memory) const {
  std::vector<std::uint8_t> primary, extended;
  for (const auto a : primary_) put_u32(primary, a);
  for (const auto a : extended_) put_u32(extended, a);
  // Turns a memory error into text that the steps below return as it is. A failure ends install
  // but leaves earlier writes in place.
  const auto write = [&](std::uint32_t address,
                         std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
    if (auto done = memory.write(address, bytes); !done)
      return std::unexpected(done.error().message());
    return {};
  };
  if (auto done = write(kPrimaryTable, primary); !done) return done;
  if (auto done = write(kExtendedTable, extended); !done) return done;
  for (const auto& c : code_) {
    if (auto done = write(c.address, c.bytes); !done) return done;
  }
  // Turns are 16-bit values, low byte first, in rows of eight per c: c = 1 and o = 2 lands at byte
  // 2 * (8 + 2) = 20. The bits take one byte per c.
  std::vector<std::uint8_t> turns, bits;
  for (unsigned c = 0; c < 8; ++c) {
    bits.push_back(camera_octant_bit(c));
    for (unsigned o = 0; o < 8; ++o) {
      const auto k = static_cast<std::uint16_t>(camera_octant_turn(c, o));
      turns.push_back(static_cast<std::uint8_t>(k));
      turns.push_back(static_cast<std::uint8_t>(k >> 8));
    }
  }
  if (auto done = write(kCameraOctantTurnTable, turns); !done) return done;
  if (auto done = write(kCameraOctantBits, bits); !done) return done;
  // These values were computed from the bytes in code_, so code and digest entries must be changed
  // together.
  for (const auto& d : digests_) {
    const auto entry = qel_dispatch_test::known_digest_entry(d.value);
    if (auto done = write(d.entry, {entry.begin(), entry.end()}); !done) return done;
  }
  return {};
}

}  // namespace qel_testkit::field
