// The command layer's protocol on the session, readiness, path access through the inspection
// schema, the first-person guard and the memory hash.
#include <gtest/gtest.h>

#include "qel_core/memory/hash.h"
#include "qel_core/readers/action.h"
#include "schema/tests/schema_fixture.h"
#include "session/tests/session_fakes.h"

namespace qel_core::session_testing {
namespace commands_test {
namespace {

using inspect::testing::fixture_schema;
using inspect::testing::kGameDataAt;
using inspect::testing::kMiscAt;

// Drives a session built on fakes, through JSON command lines and through direct session calls,
// and often compares the exact reply text, so a changed message or key order shows up here. Each
// test makes its own Commands, so nothing carries over between tests; inside a test, state does
// carry over and the order of the steps matters. Path access needs the fixture schema handed to
// Commands, and one test pins the refusals given without it.
TEST(Protocol, ACommandIsAnObjectWhoseCmdNamesIt) {
  Commands c;
  for (const std::string_view line : {"{}", R"({"cmd": 5})", "[1,2]", R"({"command": "readiness"})",
                                      "null", R"({"cmd": null})"}) {
    EXPECT_EQ(c.run(line), R"({"error":"missing cmd"})") << line;
  }
  EXPECT_EQ(c.run(R"({"cmd": "Status"})"), R"({"error":"unknown command Status"})");
  EXPECT_EQ(c.run(R"({"cmd": "readiness "})"), R"({"error":"unknown command readiness "})");
  const auto failed = c.session.try_execute(*json::parse_value(R"({"cmd": "nope"})"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "unknown command nope");
}

TEST(Protocol, ReadinessBeforeBootListsTheFiftyTwoCommands) {
  Commands c;
  std::string names;
  // Builds the expected list from the table itself, so the comparison below checks the format but
  // would not notice a lost command. The checks on the first, the 22nd index, the last and the
  // distinct count pin the table.
  for (const std::string_view n : control::kValidCommands) {
    names += (names.empty() ? "\"" : ",\"") + std::string(n) + "\"";
  }
  // The extra member shows that unknown arguments are ignored. No frame has run, so the mode and
  // the yield fields are null.
  EXPECT_EQ(c.run(R"({"cmd": "readiness", "extra": 1})"),
            R"({"dispatches":0,"mode":null,"mode_name":null,"pad_queue_reads_last_frame":0,)"
            R"("stopped":null,"valid_commands":[)" +
                names + R"(],"waiting_for":null})");
  EXPECT_EQ(control::kValidCommands.front(), "pad");
  EXPECT_EQ(control::kValidCommands[22], "fast_forward_configure");
  EXPECT_EQ(control::kValidCommands.back(), "card_present");
  // A set drops repeats, so the count below is of different names and not of table entries.
  std::set<std::string_view> distinct(control::kValidCommands.begin(),
                                      control::kValidCommands.end());
  EXPECT_EQ(distinct.size(), 52u);
}

TEST(Protocol, ReadinessFollowsTheGame) {
  Commands c;
  // The script has to be queued before the frame that plays it. It reports mode 1 and then yields,
  // which gives the single dispatch, the mode and the VSync wait read further down.
  auto& script = c.game().module().state->scripts[0];
  script.push_back([](FakeModule::Guest& g) {
    g.call("mode", {1});
    g.yield(1);
  });
  ASSERT_TRUE(c.session.frame().ok());
  // Set by hand after the frame, to show that readiness passes the counter on.
  c.game().services().input_reads_last_frame = 2;
  const json::Value first = *c.session.try_execute({{"cmd", "readiness"}});
  EXPECT_EQ(json::write_compact(first["mode"]), "1");
  EXPECT_EQ(json::write_compact(first["mode_name"]), R"("field")");
  EXPECT_EQ(json::write_compact(first["dispatches"]), "1");
  EXPECT_EQ(json::write_compact(first["waiting_for"]), R"("VSync")");
  EXPECT_EQ(json::write_compact(first["pad_queue_reads_last_frame"]), "2");

  // From here the services are changed directly and no frame runs, so the second reply shows that
  // readiness reads them anew on each call. Mode 9 has no name and gives null, and the yield is
  // reported by its raw number, 7.
  runtime::Services& s = c.game().services();
  s.mode = 9;
  s.last_yield = 0;
  s.last_yield_raw = 7;
  const json::Value second = *c.session.try_execute({{"cmd", "readiness"}});
  EXPECT_EQ(json::write_compact(second["mode"]), "9");
  EXPECT_EQ(json::write_compact(second["mode_name"]), "null");
  EXPECT_EQ(json::write_compact(second["waiting_for"]), "\"Other(7)\"");
  for (const auto& [mode, name] : std::vector<std::pair<std::uint32_t, std::string>>{
           {0, R"("kernel menu")"}, {6, R"("movie")"}, {7, "null"}}) {
    s.mode = mode;
    EXPECT_EQ(json::write_compact((*c.session.try_execute({{"cmd", "readiness"}}))["mode_name"]),
              name);
  }
}

TEST(Inspection, WithoutASchemaPathsAreRefused) {
  Commands c;
  EXPECT_EQ(c.session.inspect("game_data", 2).error(), "no schema loaded");
  EXPECT_EQ(*c.session.write_path("game_data.map", 1), "no schema loaded");
  // The schema call names the file it wants, while path access answers with the shorter text
  // above.
  EXPECT_EQ(c.session.schema().error(), "no schema (build/game/schema.json) loaded");
}

// The rows share one memory and run in order, so a refused row expects the value that an earlier
// row stored.
TEST(Inspection, WritesStoreTheLowBytesOfTheInteger) {
  Commands c(fixture_schema());
  memory::GameMemory& memory = c.game().memory();
  // A pattern with no byte equal to 0xFF, so the gold row proves that all four bytes are replaced.
  ASSERT_TRUE(memory.write_u32(kGameDataAt + 6436, 0xAABBCCDD));
  struct Case {
    std::string path;
    json::Value value;
    // Empty when the write is expected to succeed.
    std::optional<std::string> refusal;
    std::uint32_t at;
    std::uint32_t stored;  // the u32 at `at` afterwards
  };
  // The global is two bytes wide and the check reads four, so 0x0000FFFF also shows that the bytes
  // after it stay untouched.
  const std::uint32_t map = kGameDataAt + 8986;
  // Integers are cut to the width of their target: 300 is 0x12C and leaves 0x2C in one byte, 256
  // leaves 0, and -1 fills the field with ones. mood and bytes[0] share an address, so the
  // enumerator row replaces what the byte rows left. The last row would cross the end of RAM, and
  // the word read there must still be 0, so no part of the value was stored.
  const std::vector<Case> cases = {
      {"bytes[0]", 300, std::nullopt, kMiscAt, 0x0000002C},
      {"bytes[0]", 256, std::nullopt, kMiscAt, 0x00000000},
      {"game_data.map", -1, std::nullopt, map, 0x0000FFFF},
      {"game_data.gold", 18446744073709551615u, std::nullopt, kGameDataAt + 6436, 0xFFFFFFFF},
      {"mood", "Angry", std::nullopt, kMiscAt, 0x00000001},
      {"mood", -1, std::nullopt, kMiscAt, 0x000000FF},
      {"game_data.map", 1.5, "value must be an integer", map, 0x0000FFFF},
      {"game_data.map", "7", "value must be an integer", map, 0x0000FFFF},
      {"game_data.map", true, "value must be an integer", map, 0x0000FFFF},
      {"mood", "7", "no enumerator 7", kMiscAt, 0x000000FF},
      {"game_data", 1, "write scalars, member by member", map, 0x0000FFFF},
      {"game_data.entry", 1, "write scalars, member by member", map, 0x0000FFFF},
      {"game_date.map", 1, "no global named game_date", map, 0x0000FFFF},
      {"edge", 1, "game memory access 0x801ffffe+0x4 is out of bounds", 0x801FFFFC, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.session.write_path(k.path, k.value), k.refusal) << k.path;
    // Read after refusals too, which proves that a refused write leaves memory as it was.
    EXPECT_EQ(*memory.read_u32(k.at), k.stored) << k.path;
  }
  EXPECT_EQ(json::write_compact(*c.session.inspect("game_data", 2)),
            R"({"entry":[0,0,0],"gold":4294967295,"map":65535})");
  // An index equal to the length is already out of range: three elements allow 0 to 2.
  EXPECT_EQ(c.session.inspect("game_data.entry[3]", 2).error(), "bad path: index 3 >= 3");
  EXPECT_TRUE((*c.session.schema())->globals.contains("game_data"));
}

// Answers yes whatever it is asked. The test installs it as the walking reader, and uses a null
// pointer for a character that is not walking.
bool walking(memory::GameMemory&, std::uint32_t, std::uint32_t) { return true; }

TEST(Inspection, FirstPersonKeepsTheCharacterWhereItStands) {
  Commands c;
  // Switches the guard on; the last lines of the test switch it off and expect the jump to pass.
  c.session.inspecting = true;
  struct Case {
    std::string what;
    // The same jump mask is let through on port 1 and refused on port 0.
    std::uint32_t port;
    std::uint16_t buttons;
    // Marks input that comes from a replayed command, which the guard lets through.
    bool replaying;
    bool walks;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"port 1 jumps", 1, 0x1000, false, true, true},
      {"the jump slot", 0, 0x1000, false, true, false},
      {"up", 0, 0x0010, false, true, false},
      {"camera left (L1)", 0, 0x0400, false, true, false},
      {"camera right (R1)", 0, 0x0800, false, true, false},
      {"confirm only", 0, 0x4000, false, true, true},
      {"menu and start", 0, 0x2008, false, true, true},
      {"a scheduled press of up", 0, 0x0010, true, true, true},
      {"not walking", 0, 0x1000, false, false, true},
  };
  // Each row sets both switches before it asks, so the rows do not depend on their order.
  for (const Case& k : cases) {
    c.session.replaying_command = k.replaying;
    c.game().services().readers.walking = k.walks ? walking : nullptr;
    // The result holds the refusal text, so an empty optional means allowed.
    const auto refused = c.session.inspection_allows(k.port, k.buttons);
    EXPECT_EQ(!refused, k.allowed) << k.what;
    if (refused) {
      EXPECT_EQ(*refused,
                "first-person inspection keeps the character where it stands: turn it off to "
                "walk, jump, turn the camera or interact");
    }
  }
  c.session.replaying_command = false;
  // The last row left the reader null, which would let everything below through, so it is put
  // back.
  c.game().services().readers.walking = walking;
  // Jump on the circle slot: the circle is refused and the triangle goes through.
  const std::vector<std::uint8_t> assignment = {3, 0, 1, 2, 4, 5, 6, 7};
  ASSERT_TRUE(c.game().memory().write(action::kPadButtonAssignment, assignment));
  // A true optional is a refusal, so this line expects the circle to be blocked and the next one
  // expects the triangle to pass.
  EXPECT_TRUE(c.session.inspection_allows(0, 0x2000));
  EXPECT_FALSE(c.session.inspection_allows(0, 0x1000));
  // Bytes that are no permutation fall back to the default assignment.
  const std::vector<std::uint8_t> broken = {3, 3, 1, 2, 4, 5, 6, 7};
  // The value 3 appears twice and 0 is missing, so the table is ignored and the two answers swap
  // back.
  ASSERT_TRUE(c.game().memory().write(action::kPadButtonAssignment, broken));
  EXPECT_FALSE(c.session.inspection_allows(0, 0x2000));
  EXPECT_TRUE(c.session.inspection_allows(0, 0x1000));
  c.session.inspecting = false;
  EXPECT_FALSE(c.session.inspection_allows(0, 0x1000));
}

TEST(Inspection, TheMemoryHashCoversRamThenTheScratchpad) {
  Commands c;
  memory::GameMemory& memory = c.game().memory();
  // Spreads 64 words 3908 bytes apart, the last at offset 246204, so the hash has to cover more
  // than the start of RAM.
  for (std::uint32_t k = 0; k < 64; k++) ASSERT_TRUE(memory.write_u32(0x80000000 + 977 * 4 * k, k));
  ASSERT_TRUE(memory.write_u8(memory::kScratchpadBase + 5, 9));
  const auto ram = *memory.bytes(memory::kRamBase, memory::kRamSize);
  const auto pad = *memory.bytes(memory::kScratchpadBase, memory::kScratchpadSize);
  // The hash of RAM is the starting value for the scratchpad's, which equals hashing the two
  // joined in that order. The other order would generally give a different number.
  const std::uint64_t own = fnv1a64(pad, fnv1a64(ram));
  EXPECT_EQ(*c.session.memory_hash(), own);
  // Changes only the scratchpad, so a hash of RAM alone would fail the next check.
  ASSERT_TRUE(memory.write_u8(memory::kScratchpadBase + 0x3FF, 1));
  EXPECT_NE(*c.session.memory_hash(), own);

  // Holds 0x1000 bytes where RAM needs 0x200000, so the digest has to fail with the bounds text
  // and not hash the part that is there.
  std::vector<std::uint8_t> small(0x1000);
  memory::RawMemory tiny(small.data(), small.size());
  EXPECT_EQ(control::memory_digest(tiny).error(),
            "game memory access 0x80000000+0x200000 is out of bounds");
}

}  // namespace
}  // namespace commands_test
}  // namespace qel_core::session_testing
