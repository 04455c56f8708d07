// The memory, state and scenario commands on the session over the blob devices: paths, raw
// memory, the hash, named states, rewind, and the checks of scenario, enter_field and boot_mode.
// The translated scenario module plays the mode loop itself (scenario_module_test.cc).
#include <gtest/gtest.h>

#include "qel_core/memory/hash.h"
#include "schema/tests/schema_fixture.h"
#include "session/tests/session_fakes.h"

namespace qel_core::session_testing {
namespace state_commands_test {
namespace {

using inspect::testing::fixture_schema;
using inspect::testing::kGameDataAt;
using inspect::testing::kNextModeAt;

// Offset 8986 is 0x231A. With game_data at 0x8006d634, as the depth 0 reply below shows, this is
// the address of the 16-bit map that the path tests reach as game_data.map, so they can check a
// command against raw memory.
constexpr std::uint32_t kMapAt = kGameDataAt + 8986;
constexpr std::uint32_t kKernelMenuAt = 0x80050010;
constexpr std::uint32_t kMenuRequestAt = 0x80050014;

// The fixture's schema with the globals enter_field reads first.
inspect::Schema field_schema() {
  // field_work is left out of this schema on purpose: its absence is the error that shows
  // enter_field has got past its menu check. The kernel menu flag takes the four bytes from
  // 0x80050010, so setting it leaves the request byte at 0x80050014 alone.
  inspect::Schema s = fixture_schema();
  s.globals["mode_kernel_menu_running"] = {kKernelMenuAt, "slus_273.01", inspect::testing::kS32};
  s.globals["field_menu_request"] = {kMenuRequestAt, "field", inspect::testing::kU8};
  s.globals["cd_movie_request_kind"] = {0x80050018, "slus_273.01", inspect::testing::kU8};
  return s;
}

// A message table: each line fails with its text.
using Refusals = std::vector<std::pair<std::string, std::string>>;

// The lines run in order on one session, so whatever a failing line did before its error is still
// there for the next line and for the checks after the table.
void expect_refusals(Commands& c, const Refusals& cases) {
  for (const auto& [line, message] : cases) EXPECT_EQ(c.error(line), message) << line;
}

// Frames a second apart, so that rewind takes a checkpoint after each.
void seconds(Commands& c, int n) {
  for (int k = 0; k < n; k++) {
    // The clock moves before the frame runs, so the frame sees a full second since the last
    // checkpoint. Moved afterwards, the first frame would still run at the old time.
    c.now = c.now.plus({1, 0});
    c.frames(1);
  }
}

TEST(MemoryCommands, ReadMemoryReadsTheLow32BitsOfTheAddress) {
  Commands c;
  std::vector<std::uint8_t> bytes(16);
  // k * 17 is k * 0x11, a byte whose two hex digits are both k, up to 15 * 17 = 255. A swapped or
  // skipped byte would show in the text.
  for (std::size_t k = 0; k < bytes.size(); k++) bytes[k] = static_cast<std::uint8_t>(k * 17);
  ASSERT_TRUE(c.game().memory().write(0x80000000, bytes));
  ASSERT_TRUE(c.game().memory().write_u8(0x8000FFFF, 0xAB));
  const std::string first16 = R"("00112233445566778899aabbccddeeff")";
  // JSON has no hex numbers: 2147483648 is 0x80000000. The next address, 6442450944, is
  // 0x180000000, and dropping the bits above 32 gives the same place.
  EXPECT_EQ(c.run(R"({"cmd": "read_memory", "address": 2147483648})"), first16);
  EXPECT_EQ(c.run(R"({"cmd": "read_memory", "address": 6442450944})"), first16);
  EXPECT_EQ(c.run(R"({"cmd": "read_memory", "address": 2147483650, "length": 2})"), R"("2233")");
  EXPECT_EQ(c.run(R"({"cmd": "read_memory", "address": 2147483648, "length": 0})"), R"("")");
  // A length of 16.0 is no integer: the default 16.
  EXPECT_EQ(c.run(R"({"cmd": "read_memory", "address": 2147483648, "length": 16.0})"), first16);
  // A length over 65536 is cut to 65536 rather than refused. The read then ends at 0x80000000 +
  // 0xFFFF, where the 0xAB was put, so the text must end in "ab" after two digits per byte.
  const json::Value most =
      c.send(R"({"cmd": "read_memory", "address": 2147483648, "length": 100000})");
  ASSERT_TRUE(most.is_string());
  const std::string& text = *most.get_ptr<const json::Value::string_t*>();
  EXPECT_EQ(text.size(), 2u * 65536);
  // first16 carries its JSON quotes, so its 32 digits start at index 1, while text is the bare
  // string value.
  EXPECT_EQ(text.substr(0, 32), first16.substr(1, 32));
  EXPECT_EQ(text.substr(text.size() - 2), "ab");
}

// 2149580792 is 0x801ffff8, eight bytes before the end of main RAM, so the default 16 bytes
// overrun it. The 70000 in the next case shows as 0x10000 because the length is cut before the
// range is checked. A string or a negative address gets the same reply as a missing one.
TEST(MemoryCommands, Refusals) {
  Commands c;
  expect_refusals(
      c, {
             {R"({"cmd": "read_memory"})", "read_memory needs address"},
             {R"({"cmd": "read_memory", "address": "0x80000000"})", "read_memory needs address"},
             {R"({"cmd": "read_memory", "address": -1})", "read_memory needs address"},
             {R"({"cmd": "read_memory", "address": 2149580792})",
              "game memory access 0x801ffff8+0x10 is out of bounds"},
             {R"({"cmd": "read_memory", "address": 2149580792, "length": 70000})",
              "game memory access 0x801ffff8+0x10000 is out of bounds"},
             {R"({"cmd": "write_memory", "hex": "00"})", "write_memory needs address"},
             {R"({"cmd": "write_memory", "address": 2147483648})", "write_memory needs hex"},
             {R"({"cmd": "write_memory", "address": 2147483648, "hex": 12})",
              "write_memory needs hex"},
             {R"({"cmd": "write_memory", "address": 2147483648, "hex": "abc"})", "odd hex length"},
             {R"({"cmd": "write_memory", "address": 2147483648, "hex": "zz"})",
              "invalid digit found in string"},
             {R"({"cmd": "write_memory", "address": 2149580798, "hex": "01020304"})",
              "game memory access 0x801ffffe+0x4 is out of bounds"},
         });
  // The refused write started at 0x801ffffe, so its first two bytes would have fitted. They must
  // still be zero, since the range is checked before a byte is stored.
  EXPECT_EQ(*c.game().memory().read_u16(0x801FFFFE), 0) << "a refused write writes nothing";
}

// The raw memory commands reach the console's main RAM and scratchpad, not the rest of the
// module memory around them: a range that leaves a region is refused whole.
TEST(MemoryCommands, OnlyTheConsolesRegionsAreReached) {
  Commands c;
  const std::uint32_t last = memory::kScratchpadBase + memory::kScratchpadSize - 1;
  const std::string at_last = std::to_string(last);
  const std::string past = std::to_string(last + 1);
  // Looks at the 70,000 bytes behind the scratchpad through the memory object itself, which
  // reaches further than the commands do. The oversized write below would land there if it were
  // let through.
  const auto after = [&] { return *c.game().memory().bytes(last + 1, 70'000); };
  // A copy of the bytes as they were, so that the later call to after() compares the memory as it
  // is then with its state before the refused writes.
  const std::vector<std::uint8_t> before(after().begin(), after().end());
  // A write keeps its full length in the message, 70,000 = 0x11170, whereas a read of 70000 is
  // first cut to 0x10000. 2147483647 is 0x7fffffff, one byte before main RAM: a range that merely
  // ends inside a region is refused like one that runs out of it. The 34 digits near the end are
  // 17 bytes at 0x801ffff0, where 16 are left.
  const Refusals cases = {
      {R"({"cmd": "write_memory", "address": )" + at_last + R"(, "hex": ")" +
           std::string(2 * 70'000, '5') + R"("})",
       "game memory access 0x1f8003ff+0x11170 is out of bounds"},
      {R"({"cmd": "write_memory", "address": )" + past + R"(, "hex": "01"})",
       "game memory access 0x1f800400+0x1 is out of bounds"},
      {R"({"cmd": "write_memory", "address": 536870912, "hex": "01"})",
       "game memory access 0x20000000+0x1 is out of bounds"},
      {R"({"cmd": "write_memory", "address": 268435456, "hex": "01"})",
       "game memory access 0x10000000+0x1 is out of bounds"},
      {R"({"cmd": "write_memory", "address": 2147483647, "hex": "0102"})",
       "game memory access 0x7fffffff+0x2 is out of bounds"},
      {R"({"cmd": "read_memory", "address": )" + at_last + R"(, "length": 70000})",
       "game memory access 0x1f8003ff+0x10000 is out of bounds"},
      {R"({"cmd": "read_memory", "address": 536870912})",
       "game memory access 0x20000000+0x10 is out of bounds"},
      {R"({"cmd": "read_memory", "address": 0, "length": 1})",
       "game memory access 0x00000000+0x1 is out of bounds"},
      // Ranges that end one byte past a region's last.
      {R"({"cmd": "read_memory", "address": )" + at_last + R"(, "length": 2})",
       "game memory access 0x1f8003ff+0x2 is out of bounds"},
      {R"({"cmd": "write_memory", "address": 528483326, "hex": "010203"})",
       "game memory access 0x1f8003fe+0x3 is out of bounds"},
      {R"({"cmd": "read_memory", "address": 2149580799, "length": 2})",
       "game memory access 0x801fffff+0x2 is out of bounds"},
      {R"({"cmd": "write_memory", "address": 2149580784, "hex": ")" + std::string(34, '6') +
           R"("})",
       "game memory access 0x801ffff0+0x11 is out of bounds"},
  };
  expect_refusals(c, cases);
  // The first byte of the 70,000-byte write was a valid address, the scratchpad's last. It stays
  // zero because the range is refused as a whole, not clipped.
  EXPECT_EQ(*c.game().memory().read_u8(last), 0) << "a refused write writes nothing";
  EXPECT_TRUE(std::ranges::equal(after(), before)) << "nor past the scratchpad";
  // Each region whole, to its last byte.
  EXPECT_EQ(c.run(R"({"cmd": "write_memory", "address": )" + at_last + R"(, "hex": "7e"})"),
            R"({"written":1})");
  EXPECT_EQ(c.run(R"({"cmd": "read_memory", "address": )" + at_last + R"(, "length": 1})"),
            R"("7e")");
  // 528482304 is 0x1f800000, the scratchpad's start, and 1024 bytes take it exactly to its end.
  // The reply is two digits per byte plus the two quotes.
  EXPECT_EQ(c.run(R"({"cmd": "read_memory", "address": 528482304, "length": 1024})").size(),
            2u + 2 * 1024);
  EXPECT_EQ(c.run(R"({"cmd": "read_memory", "address": 2149580799, "length": 1})"), R"("00")")
      << "main RAM's last byte";
}

TEST(MemoryCommands, WriteMemoryWritesTheBytesOfItsHex) {
  Commands c;
  // An empty hex string is a valid write of no bytes, unlike a missing hex, which is refused.
  EXPECT_EQ(c.run(R"({"cmd": "write_memory", "address": 2147483648, "hex": ""})"),
            R"({"written":0})");
  EXPECT_EQ(*c.game().memory().read_u32(0x80000000), 0u);
  // The address is 0x180000002, so its low 32 bits are 0x80000002. Memory then holds 00 00 0A 1B
  // from 0x80000000, which reads as 0x1B0A0000 in little-endian order. Hex digits of either case
  // are taken.
  EXPECT_EQ(c.run(R"({"cmd": "write_memory", "address": 6442450946, "hex": "0A1b"})"),
            R"({"written":2})");
  EXPECT_EQ(*c.game().memory().read_u32(0x80000000), 0x1B0A0000u);
}

TEST(MemoryCommands, TheMemoryHashIsFnvOverRamThenScratchpadAsSixteenDigits) {
  Commands c;
  // A nonzero byte in each region makes the order count: over memory that is all zero, hashing the
  // scratchpad first would give the same digest.
  ASSERT_TRUE(c.game().memory().write_u8(0x80001234, 7));
  ASSERT_TRUE(c.game().memory().write_u8(memory::kScratchpadBase + 0x3FF, 9));
  std::uint64_t hash = kFnvOffsetBasis;
  for (const auto& [base, size] : {std::pair{memory::kRamBase, memory::kRamSize},
                                   std::pair{memory::kScratchpadBase, memory::kScratchpadSize}}) {
    // Each region continues from the hash of the one before, so the result equals one pass over
    // both laid end to end. Starting again from the basis would lose main RAM's part.
    const auto bytes = c.game().memory().bytes(base, size);
    ASSERT_TRUE(bytes);
    hash = fnv1a64(*bytes, hash);
  }
  char expected[32];
  // The reply is a JSON string, hence the quotes, and %016 keeps leading zeros so that the digest
  // has a fixed width.
  std::snprintf(expected, sizeof expected, "\"%016llx\"", static_cast<unsigned long long>(hash));
  EXPECT_EQ(c.run(R"({"cmd": "memory_hash"})"), expected);
}

TEST(PathCommands, InspectWriteAndGlobals) {
  constexpr const char* kBadDepth = "inspect depth must be a non-negative integer";
  Commands c(fixture_schema());
  ASSERT_TRUE(c.game().memory().write_u16(kMapAt, 3));
  EXPECT_EQ(c.run(R"({"cmd": "inspect", "path": "game_data"})"),
            R"({"entry":[0,0,0],"gold":0,"map":3})");
  // Depth 0 does not open the struct and gives a placeholder with its address. The depth after it
  // is the largest 64-bit value, which must be taken as it is and not wrap to a negative one.
  EXPECT_EQ(c.run(R"({"cmd": "inspect", "path": "game_data", "depth": 0})"),
            R"("{..} @0x8006d634")");
  EXPECT_EQ(c.run(R"({"cmd": "inspect", "path": "game_data", "depth": 18446744073709551615})"),
            R"({"entry":[0,0,0],"gold":0,"map":3})");
  // The reply reads the value back one level deep.
  EXPECT_EQ(c.run(R"({"cmd": "write", "path": "game_data.map", "value": -1})"), "65535");
  // A value given by its name also reads back by its name, not as a number.
  EXPECT_EQ(c.run(R"({"cmd": "write", "path": "mood", "value": "Angry"})"), R"("Angry")");
  EXPECT_EQ(c.run(R"({"cmd": "globals", "prefix": "b"})"),
            R"(["backwards","battle_scene_select_values","bytes"])");
  EXPECT_EQ(c.run(R"({"cmd": "globals", "prefix": "zz"})"), "[]");
  const json::Value all = c.send(R"({"cmd": "globals", "prefix": 5})");
  EXPECT_EQ(all.size(), fixture_schema().globals.size()) << "a prefix that is no string is \"\"";
  std::vector<std::string> names;
  for (const json::Value& name : all) names.push_back(*name.get_ptr<const std::string*>());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // The path is checked before the depth, as the case with a bad depth and no path shows. A null
  // depth counts as given and is refused, not replaced by the default.
  expect_refusals(c,
                  {
                      {R"({"cmd": "inspect"})", "inspect needs path"},
                      {R"({"cmd": "inspect", "path": 3})", "inspect needs path"},
                      {R"({"cmd": "inspect", "path": "game_date"})", "no global named game_date"},
                      {R"({"cmd": "inspect", "path": "game_data", "depth": -1})", kBadDepth},
                      {R"({"cmd": "inspect", "path": "game_data", "depth": "x"})", kBadDepth},
                      {R"({"cmd": "inspect", "path": "game_data", "depth": 1.5})", kBadDepth},
                      {R"({"cmd": "inspect", "path": "game_data", "depth": null})", kBadDepth},
                      {R"({"cmd": "inspect", "depth": -1})", "inspect needs path"},
                      {R"({"cmd": "write", "value": 1})", "write needs path"},
                      {R"({"cmd": "write", "path": "game_data.map"})", "write needs value"},
                      {R"({"cmd": "write", "path": "game_data", "value": 1})",
                       "write scalars, member by member"},
                  });
  // Still the 65535 left by the write of -1, which kept its low 16 bits: the refused writes
  // changed nothing.
  EXPECT_EQ(*c.game().memory().read_u16(kMapAt), 0xFFFF);
  // A session without a schema refuses the path commands up front, and globals does so in words of
  // its own.
  Commands bare;
  expect_refusals(
      bare, {
                {R"({"cmd": "inspect", "path": "game_data"})", "no schema loaded"},
                {R"({"cmd": "write", "path": "game_data.map", "value": 1})", "no schema loaded"},
                {R"({"cmd": "globals"})", "no schema (build/game/schema.json) loaded"},
            });
}

TEST(StateCommands, NamedStatesAreKeptAndRestoredAgain) {
  Commands c;
  c.frames(2);
  const json::Value made = c.send(R"({"cmd": "snapshot"})");
  const std::uint64_t size = c.session.snapshot_bytes()->size();
  EXPECT_EQ(json::write_compact(made),
            R"({"bytes":)" + std::to_string(size) + R"(,"name":"default"})");
  EXPECT_EQ(c.run(R"({"cmd": "snapshot", "name": "b"})"),
            R"({"bytes":)" + std::to_string(size) + R"(,"name":"b"})");
  // The names come out sorted: "default" was saved first, yet "b" leads.
  EXPECT_EQ(json::write_compact(c.session.status()["snapshots"]), R"(["b","default"])");
  const auto frames = c.game().frames;
  // Two rounds, because a restore must leave the saved state in place for another one. Each round
  // runs on and dirties memory first, so that both the frame count and the RAM have something to
  // go back from.
  for (int k = 0; k < 2; k++) {
    c.frames(3);
    ASSERT_TRUE(c.game().memory().write_u32(0x80001000, 0xFEEDu));
    const std::string reply = c.run(R"({"cmd": "restore", "name": 5})");
    EXPECT_EQ(reply, c.status()) << "a name that is no string is the default";
    EXPECT_EQ(c.game().frames, frames);
    EXPECT_EQ(*c.game().memory().read_u32(0x80001000), 0u);
  }
  EXPECT_EQ(c.error(R"({"cmd": "restore", "name": "x"})"), "no snapshot x");
  // Saving a name again replaces its state.
  c.frames(1);
  // "b" was first saved at frame 2 and is saved again at frame 3. After two more frames the
  // restore must land on 3, the replaced state, not on 2.
  c.run(R"({"cmd": "snapshot", "name": "b"})");
  c.frames(2);
  c.run(R"({"cmd": "restore", "name": "b"})");
  EXPECT_EQ(c.game().frames, frames + 1);
  // A step pushed by hand stands for a debug operation under way. Saving is refused while it
  // waits, and the name must not appear in the session's table even as an empty entry.
  c.session.debug.steps.push_back(debug::WaitPadRead{});
  EXPECT_EQ(c.error(R"({"cmd": "snapshot", "name": "c"})"),
            "Wait for the debug operation to finish before saving a state.");
  EXPECT_FALSE(c.session.snapshots.contains("c"));
}

// A state restored after a stop runs again: the runtime's stop goes with the session's.
TEST(StateCommands, AStoppedGameRunsAgainFromARestoredState) {
  // The history holds frames 0, 1 and 2 when the game is trapped. The named state was saved at
  // frame 2, while one step back from the newest checkpoint is frame 1.
  const struct {
    const char* command;
    std::uint64_t frame;
  } cases[] = {{R"({"cmd": "restore"})", 2}, {R"({"cmd": "rewind", "steps": 1})", 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.command);
    Commands c;
    c.run(R"({"cmd": "rewind_configure", "max_bytes": 1073741824})");
    seconds(c, 2);
    c.run(R"({"cmd": "snapshot"})");
    // Makes the next frame fail, which stops both the session and the runtime. A restore that
    // cleared one of the two stops would leave the game unable to run, so both are checked.
    c.trap_next_frame();
    ASSERT_FALSE(c.session.frame().ok());
    ASSERT_TRUE(c.session.stopped());
    const std::string reply = c.run(k.command);
    EXPECT_EQ(reply, c.status());
    EXPECT_FALSE(c.session.stopped());
    EXPECT_FALSE(c.game().stopped);
    EXPECT_EQ(c.game().frames, k.frame);
    // Counted after the restore, since the list belongs to the module's state. Its growth shows
    // that the module is entered again and that the frame counter is not just moving by itself.
    const std::size_t entries = c.game().module().state->entries.size();
    c.frames(2);
    EXPECT_EQ(c.game().frames, k.frame + 2);
    EXPECT_GT(c.game().module().state->entries.size(), entries);
  }
}

TEST(RewindCommands, RewindGoesBackStepsAndDropsTheNewerStates) {
  Commands c;
  EXPECT_EQ(c.error(R"({"cmd": "rewind"})"), "requested state is outside retained rewind history");
  const std::string configured = c.run(R"({"cmd": "rewind_configure", "max_bytes": 1073741824})");
  ASSERT_EQ(configured, c.status());
  seconds(c, 4);
  // A reference, so the size checks below see the history as the rewinds shorten it.
  const auto& history = c.session.rewind().checkpoints();
  ASSERT_EQ(history.size(), 5u);  // frames 0 to 4
  EXPECT_EQ(c.error(R"({"cmd": "rewind", "frames": 10, "steps": 1})"),
            "rewind steps through saved states; use steps");
  EXPECT_EQ(c.error(R"({"cmd": "rewind", "frames": null})"),
            "rewind steps through saved states; use steps");
  // Five states allow at most four steps, as the newest one is the current frame's own. Zero steps
  // are refused as well, and a "frames" key is refused whatever its value, even null.
  EXPECT_EQ(c.error(R"({"cmd": "rewind", "steps": 5})"),
            "requested state is outside retained rewind history");
  EXPECT_EQ(c.error(R"({"cmd": "rewind", "steps": 0})"),
            "requested state is outside retained rewind history");
  EXPECT_EQ(c.game().frames, 4u);
  // The newest state is this frame's own: two steps back is frame 2.
  const std::string reply = c.run(R"({"cmd": "rewind", "steps": 2})");
  EXPECT_EQ(reply, c.status());
  EXPECT_EQ(c.game().frames, 2u);
  // Frames 0, 1 and 2 remain: the states of 3 and 4 went with the rewind, so the history again
  // ends at the current frame.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history.back().frame, 2u);
  // Without steps the command goes back one state, from frame 2 to frame 1.
  c.run(R"({"cmd": "rewind"})");
  EXPECT_EQ(c.game().frames, 1u);
}

TEST(RewindCommands, RewindStepStopsWhenNoOlderStateIsLeft) {
  Commands c;
  EXPECT_EQ(c.error(R"({"cmd": "rewind_step"})"), "Enable rewind history in Settings first.");
  c.run(R"({"cmd": "rewind_configure", "max_bytes": 1073741824, "history_seconds": 60})");
  seconds(c, 2);
  // The states of frames 0 and 1 are older than frame 2.
  const json::Value stepped = c.send(R"({"cmd": "rewind_step", "steps": 5})");
  // Unlike rewind, which refuses a count beyond its history, rewind_step goes as far as it can and
  // reports the steps made, here 2 of 5. The status in the reply is the one after the steps.
  EXPECT_EQ(json::write_compact(stepped), R"({"status":)" + c.status() + R"(,"steps":2})");
  EXPECT_EQ(c.game().frames, 0u);
  const std::string none = c.run(R"({"cmd": "rewind_step", "steps": 0})");
  EXPECT_EQ(none, R"({"status":)" + c.status() + R"(,"steps":0})");
}

TEST(RewindCommands, ConfigureChecksItsArgumentsInOrder) {
  Commands c;
  // Lines with two faults fix the order of the checks: a missing max_bytes is reported before an
  // interval that is too large, and the interval before the history. 4294967296 is 2^32, one more
  // than 32 bits hold. The last line has sizes that fit, but an interval of 40 over a history of
  // 30.
  expect_refusals(
      c,
      {
          {R"({"cmd": "rewind_configure", "max_bytes": 1, "interval_frames": 60})",
           "rewind intervals use interval_seconds"},
          {R"({"cmd": "rewind_configure", "interval_seconds": 4294967296})",
           "rewind_configure needs max_bytes (0 disables)"},
          {R"({"cmd": "rewind_configure", "max_bytes": -1})",
           "rewind_configure needs max_bytes (0 disables)"},
          {R"({"cmd": "rewind_configure", "max_bytes": 1, "interval_seconds": 4294967296,
           "history_seconds": 4294967296})",
           "rewind interval too large"},
          {R"({"cmd": "rewind_configure", "max_bytes": 1, "history_seconds": 4294967296})",
           "rewind history too large"},
          {R"({"cmd": "rewind_configure", "max_bytes": 1, "interval_seconds": 40, "history_seconds": 30})",
           "rewind needs at most 2147483648 bytes, and 1 <= interval <= history <= 3600 seconds"},
      });
  // A refused line leaves the settings as they were, here still disabled.
  EXPECT_EQ(c.session.rewind().max_bytes(), 0u);
  c.run(R"({"cmd": "rewind_configure", "max_bytes": 1073741824, "interval_seconds": 2,
            "history_seconds": 3600})");
  EXPECT_EQ(c.session.rewind().max_bytes(), 1073741824u);
  // Zero turns the history off again and needs no interval or history length beside it.
  c.run(R"({"cmd": "rewind_configure", "max_bytes": 0})");
  EXPECT_EQ(c.session.rewind().max_bytes(), 0u);
}

TEST(ScenarioCommands, ScenarioWritesInOrderThenEntersTheModeLoop) {
  Commands c(fixture_schema());
  c.frames(2);
  const std::string bare = c.run(R"({"cmd": "scenario"})");
  EXPECT_EQ(bare, c.status());
  const std::string ignored =
      c.run(R"({"cmd": "scenario", "writes": {"path": "game_data.map", "value": 1}, "mode": "5"})");
  EXPECT_EQ(ignored, c.status())
      << "writes that are no array and a mode that is no integer are ignored";
  // Without a valid mode the command does not restart the game: the main fiber stays suspended
  // where the two frames left it.
  EXPECT_EQ(c.game().fibers[0].kind, runtime::Fiber::Kind::Suspended);
  EXPECT_EQ(*c.game().memory().read_u16(kMapAt), 0);
  // Writes before the failing one stay made.
  const Refusals refusals = {
      {R"({"cmd": "scenario", "writes": [{"path": "game_data.map", "value": 4}, {"value": 1}],
           "mode": 1})",
       "writes need path"},
      {R"({"cmd": "scenario", "writes": [{"path": "x"}]})", "writes need value"},
      {R"({"cmd": "scenario", "writes": [5]})", "writes need path"},
      {R"({"cmd": "scenario", "writes": [{"path": "game_date", "value": 1}]})",
       "no global named game_date"},
  };
  expect_refusals(c, refusals);
  // The first line wrote 4 before its second entry failed. Its mode was never stored, since the
  // writes come first and an error ends the command there.
  EXPECT_EQ(*c.game().memory().read_u16(kMapAt), 4);
  EXPECT_EQ(*c.game().memory().read_u32(kNextModeAt), 0u);
  c.trap_next_frame();
  EXPECT_FALSE(c.session.frame().ok());
  ASSERT_TRUE(c.session.stopped());
  const std::string reply =
      c.run(R"({"cmd": "scenario", "writes": [{"path": "game_data.map", "value": 9}], "mode": 5})");
  EXPECT_EQ(reply, c.status());
  EXPECT_FALSE(c.session.stopped()) << "a game stopped by a failure runs again";
  EXPECT_EQ(*c.game().memory().read_u16(kMapAt), 9);
  EXPECT_EQ(*c.game().memory().read_u32(kNextModeAt), 5u);
  // The command itself just sets up the entry. The module is entered on the next frame, so its
  // record is there to read after this one.
  c.frames(1);
  const auto& entered = c.game().module().state->entries.back();
  EXPECT_EQ(entered.fiber, 0u);
  EXPECT_EQ(entered.start_kind, 1u);
  EXPECT_EQ(entered.argument, 0u);
  // The main fiber starts afresh and is not rewound to a saved point, while RAM keeps the values
  // the scenario wrote.
  EXPECT_FALSE(entered.rewound);
  EXPECT_EQ(*c.game().memory().read_u16(kMapAt), 9) << "memory is kept";
}

TEST(ScenarioCommands, EnterFieldRefusesAnOpenFieldMenuWithoutRunningAFrame) {
  Commands c(field_schema());
  runtime::Services& s = c.game().services();
  // Set by hand, as no frame has run: the command must take the game to be in the field's mode for
  // its menu check to apply.
  s.mode_announced = 1;
  s.mode = 1;
  // The request byte is 255 when no menu is open. 0 and 254 both count as open, so zero does not
  // mean "none" here.
  for (const std::uint8_t request : {0, 254}) {
    ASSERT_TRUE(c.game().memory().write_u8(kMenuRequestAt, request));
    EXPECT_EQ(c.error(R"({"cmd": "enter_field", "map": 3})"),
              "enter_field: the field's menu is open; close it first (the field leaves only from "
              "its own loop)");
  }
  EXPECT_EQ(c.game().frames, 0u);
  EXPECT_EQ(*c.game().memory().read_u16(kMapAt), 0);
  // Closed, the field is asked to leave, through globals this schema lacks.
  ASSERT_TRUE(c.game().memory().write_u8(kMenuRequestAt, 255));
  EXPECT_EQ(c.error(R"({"cmd": "enter_field", "map": 3})"), "no global named field_work");
  // With the kernel menu's flag set the field's loop is not where it leaves from.
  ASSERT_TRUE(c.game().memory().write_u32(kKernelMenuAt, 1));
  // The request byte is still 255, but the flag keeps the command from asking the field to leave.
  // It waits for cd_movie_request_kind instead, running frames until max_frames is used up.
  EXPECT_EQ(c.error(R"({"cmd": "enter_field", "map": 3, "max_frames": 2})"),
            "cd_movie_request_kind did not become 1 within 2 frames");
  // Exactly the two frames of the wait: the earlier refusals ran none.
  EXPECT_EQ(c.game().frames, 2u);
  expect_refusals(c, {
                         {R"({"cmd": "enter_field"})", "enter_field needs map"},
                         {R"({"cmd": "enter_field", "map": "3"})", "enter_field needs map"},
                     });
  Commands bare;
  EXPECT_EQ(bare.error(R"({"cmd": "enter_field", "map": 3})"), "no schema loaded");
}

TEST(ScenarioCommands, BootModeArmsTheDispatchWriteOnlyBeforeTheFirstDispatch) {
  Commands c(fixture_schema());
  EXPECT_EQ(c.error(R"({"cmd": "boot_mode"})"), "boot_mode needs mode");
  const std::string armed = c.run(R"({"cmd": "boot_mode", "mode": 3})");
  EXPECT_EQ(armed, c.status());
  // 4294967298 is 2^32 + 2, which keeps 2 in 32 bits. Arming again before the first dispatch is
  // allowed and replaces the 3.
  c.run(R"({"cmd": "boot_mode", "mode": 4294967298})");
  const runtime::DispatchWrite& write = c.game().dispatch_write;
  EXPECT_TRUE(write.armed);
  EXPECT_EQ(write.address, kNextModeAt);
  EXPECT_EQ(write.value, 2u) << "the later one, in 32 bits";
  // Stands for a first dispatch already made. That check comes before the arguments are read, so
  // even the line without a mode now gets this reply and not "boot_mode needs mode".
  c.game().services().mode_changes = 1;
  EXPECT_EQ(c.error(R"({"cmd": "boot_mode"})"),
            "boot_mode is only valid before the first dispatch");
  EXPECT_EQ(c.error(R"({"cmd": "boot_mode", "mode": 1})"),
            "boot_mode is only valid before the first dispatch");
  EXPECT_EQ(write.value, 2u);
  Commands bare;
  EXPECT_EQ(bare.error(R"({"cmd": "boot_mode", "mode": 1})"), "no schema loaded");
  inspect::Schema without = fixture_schema();
  // The global is looked up before anything is armed, so a schema without it leaves the dispatch
  // write untouched.
  without.globals.erase("mode_next_mode");
  Commands lacking(std::move(without));
  EXPECT_EQ(lacking.error(R"({"cmd": "boot_mode", "mode": 1})"), "no global named mode_next_mode");
  EXPECT_FALSE(lacking.game().dispatch_write.armed);
}

}  // namespace
}  // namespace state_commands_test
}  // namespace qel_core::session_testing
