// scenario, enter_field and boot_mode over the translated scenario module, whose mode loop
// dispatches through the host as the game's does.
#include <gtest/gtest.h>

#include "qel_core/session/session.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "scenario/scenario_cells.h"

namespace qel_core::control {
namespace {

using namespace scenario_cells;
using inspect::Type;
using qel_game::native::NativeModule;

// Type indices of the schema.
enum : std::uint64_t { kS32, kU8, kU16, kS16, kEntries, kFieldWorkType, kGameDataType, kU32 };

// Builds the schema through which commands and inspection reach cells by path, such as
// game_data.map, instead of by address. The order of s.types has to follow the enum above, because
// arrays, fields, records and globals all name a type by its index there.
inspect::Schema scenario_schema() {
  inspect::Schema s;
  s.types = {
      Type::base("int", 4, "signed"),
      Type::base("unsigned char", 1, "unsigned"),
      Type::base("unsigned short", 2, "unsigned"),
      Type::base("short", 2, "signed"),
      Type::array(kU16, 3),
      Type::structure("FieldWork", 2, {{"encounter_inhibition", 0, kS16}}),
      Type::structure("GameData", 8, {{"map", 0, kU16}, {"entry", 2, kEntries}}),
      Type::base("unsigned int", 4, "unsigned"),
  };
  s.records = {{"FieldWork", kFieldWorkType}, {"GameData", kGameDataType}};
  // Each global gives its address, the name it is filed under and its type index. In GameData the
  // map takes offsets 0 and 1 and the three 16-bit entries offsets 2 to 7, which makes its 8
  // bytes.
  s.globals = {
      {"mode_next_mode", {kNextMode, "exe", kS32}},
      {"mode_kernel_menu_running", {kKernelMenuRunning, "exe", kS32}},
      {"field_menu_request", {kFieldMenuRequest, "field", kU8}},
      {"field_exit_game_mode", {kFieldExitMode, "field", kS32}},
      {"field_mode_exit_not_requested", {kFieldExitNotRequested, "field", kS32}},
      {"cd_movie_request_kind", {kMovieRequestKind, "exe", kU8}},
      {"mode_field_entered_once", {kFieldEnteredOnce, "exe", kS32}},
      {"mode_field_map_id", {kFieldMapId, "exe", kS32}},
      {"field_work", {kFieldWork, "field", kFieldWorkType}},
      {"game_data", {kGameData, "exe", kGameDataType}},
      {"trap_request", {kTrap, "exe", kU32}},
  };
  return s;
}

// A session over a fresh native module, driven by command lines. Its clock returns the default
// time at each call, so no outcome here depends on elapsed time.
struct Play {
  Play()
      : session(runtime::Runtime<NativeModule>(NativeModule::create()), {}, scenario_schema(),
                [] { return rewind::Time{}; }) {}
  json::Value send(std::string_view line) {
    // A line that does not parse fails the test and then runs as a null command, so the empty
    // result is never dereferenced.
    const auto command = json::parse_value(line);
    EXPECT_TRUE(command) << line;
    return session.execute(command ? *command : json::Value());
  }
  std::string run(std::string_view line) { return json::write_compact(send(line)); }
  std::string status() { return json::write_compact(session.status()); }
  // The assertion leaves only this helper when a frame fails, so the calling test goes on with its
  // own checks.
  void frames(int n) {
    for (int k = 0; k < n; k++) {
      const FrameResult ran = session.frame();
      ASSERT_TRUE(ran.ok()) << ran.display();
    }
  }
  std::uint32_t cell(std::uint32_t address) {
    return console_memory::word(session.runtime().memory(), address);
  }
  std::uint32_t mode() { return session.runtime().services().mode; }

  Session<NativeModule> session;
};

TEST(ScenarioModule, TheGameBootsIntoItsMovieThroughItsFirstDispatch) {
  Play p;
  // Both starts and the first dispatch fit in two frames. Later tests run two or three frames to
  // begin from the movie.
  p.frames(2);
  EXPECT_EQ(p.mode(), kMovie);
  EXPECT_EQ(p.cell(kStarts), 2u);
  EXPECT_EQ(p.cell(kLastStart), 1u << 16);
  EXPECT_EQ(p.session.runtime().services().mode_changes, 1u);
}

TEST(ScenarioModule, ScenarioEntersTheModeLoopWithMemoryKeptAndRunsAStoppedGameAgain) {
  Play p;
  p.frames(3);
  // A marker written behind the game's back. It outlives the scenario only if the restart keeps
  // memory instead of loading it afresh.
  ASSERT_TRUE(p.session.runtime().memory().write_u32(kKept, 0xABCD));
  const std::string reply =
      p.run(R"({"cmd": "scenario", "writes": [{"path": "game_data.map", "value": 9}],
                "mode": 5})");
  EXPECT_EQ(reply, p.status());
  // Read before another frame runs: the command itself has stored the mode, and the restarted loop
  // takes it up in the next frame.
  EXPECT_EQ(p.cell(kNextMode), 5u);
  p.frames(1);
  // Booting made two starts, so a count of 3 means the scenario started the game exactly once
  // more.
  EXPECT_EQ(p.cell(kStarts), 3u);
  EXPECT_EQ(p.cell(kLastStart), 1u << 16) << "qel_run (1, 0)";
  EXPECT_EQ(p.mode(), 5u);
  EXPECT_EQ(p.cell(kKept), 0xABCDu);
  EXPECT_EQ(p.session.runtime().memory().read_u16(kGameData).value(), 9);

  // The trap stops the session, so the next scenario has to revive a stopped game and not merely
  // redirect a running one.
  ASSERT_TRUE(p.session.runtime().memory().write_u32(kTrap, 1));
  EXPECT_FALSE(p.session.frame().ok());
  ASSERT_TRUE(p.session.stopped());
  // Since memory is kept, the request would still be 1 after the restart. The scenario's writes
  // have to clear it or the game would meet the same trap again.
  p.run(R"({"cmd": "scenario", "writes": [{"path": "trap_request", "value": 0}], "mode": 0})");
  EXPECT_FALSE(p.session.stopped());
  p.frames(2);
  EXPECT_EQ(p.mode(), kKernelMenu);
  EXPECT_EQ(p.cell(kKernelMenuRunning), 1u);
  EXPECT_EQ(p.cell(kStarts), 4u);
}

TEST(ScenarioModule, EnterFieldReachesTheMapFromAnotherModeAndFromTheField) {
  Play p;
  p.frames(1);
  const json::Value entered = p.send(R"({"cmd": "enter_field", "map": 7, "entry": 3})");
  ASSERT_TRUE(entered.is_object()) << json::write_compact(entered);
  // No frame runs between the command and this status call, so the status inside the reply has to
  // match it exactly.
  EXPECT_EQ(json::write_compact(entered), R"({"map":7,"status":)" + p.status() + "}");
  EXPECT_EQ(p.mode(), kField);
  EXPECT_EQ(p.cell(kEntrySeen), 3u);
  EXPECT_EQ(p.cell(kFieldEnteredOnce), 1u);

  // From the field's own loop, which leaves for the kernel menu first.
  const std::uint64_t dispatches = p.session.runtime().services().mode_changes;
  const json::Value again = p.send(R"({"cmd": "enter_field", "map": 12})");
  EXPECT_EQ(json::write_compact(again), R"({"map":12,"status":)" + p.status() + "}");
  // Two dispatches: one out of the field to the kernel menu, one from there back into the field
  // with the new map.
  EXPECT_EQ(p.session.runtime().services().mode_changes, dispatches + 2);
  // The field is typed as a signed short, so a cell with all 16 bits set reads as -1 and not
  // 65535.
  EXPECT_EQ(json::write_compact(*p.session.inspect("field_work.encounter_inhibition", 0)), "-1");
  EXPECT_EQ(p.cell(kEntrySeen), 3u) << "no entry given: the one there stays";

  // With this cell at 0 the command takes the field's menu as open. It is refused whatever the
  // frame limit, even 0, and before a frame is spent, which the frame count below confirms.
  ASSERT_TRUE(p.session.runtime().memory().write_u8(kFieldMenuRequest, 0));
  const std::uint64_t frames = p.session.runtime().frames;
  const std::string open = R"x({"error":"enter_field: the field's menu is open; close it first )x"
                           R"x((the field leaves only from its own loop)"})x";
  EXPECT_EQ(p.run(R"({"cmd": "enter_field", "map": 3})"), open);
  EXPECT_EQ(p.run(R"({"cmd": "enter_field", "map": 3, "max_frames": 0})"), open);
  EXPECT_EQ(p.session.runtime().frames, frames);
}

TEST(ScenarioModule, AFieldThatNeverComesFailsWithinItsFrames) {
  Play p;
  // Two frames bring the game to its movie, so the command has to pass through the kernel menu
  // before it can reach the field.
  p.frames(2);
  // One frame is too few: the kernel menu raises its flag during it, and the value is tested
  // before each frame only.
  const std::string failed = p.run(R"({"cmd": "enter_field", "map": 7, "max_frames": 1})");
  EXPECT_EQ(failed, R"({"error":"mode_kernel_menu_running did not become 1 within 1 frames"})");
}

TEST(ScenarioModule, BootModeGivesTheFirstDispatchItsMode) {
  Play p;
  // Sent before a frame has run, since the mode can be given only to a dispatch that has not
  // happened yet.
  const std::string armed = p.run(R"({"cmd": "boot_mode", "mode": 3})");
  EXPECT_EQ(armed, p.status());
  p.frames(2);
  EXPECT_EQ(p.mode(), 3u);
  // The armed write is used up by the first dispatch, so later mode changes go where the game
  // sends them.
  EXPECT_FALSE(p.session.runtime().dispatch_write.armed);
  EXPECT_EQ(p.run(R"({"cmd": "boot_mode", "mode": 1})"),
            R"({"error":"boot_mode is only valid before the first dispatch"})");
}

TEST(ScenarioModule, ADebugRequestRestartsTheGameIntoItsTestsMode) {
  Play p;
  p.frames(3);
  ASSERT_EQ(p.mode(), kMovie);
  // Replaces the launcher with a single step that waits for mode 3, so the operation counts as
  // finished once the game is in that mode.
  p.session.launch_debug = [](const debug::Request&, std::uint16_t) {
    return debug::Debug{{debug::WaitMode{3}}, "Starting", debug::kFrameBudget, 0};
  };
  EXPECT_EQ(p.run(R"({"cmd": "debug", "request": {"tool": "worldmap"}})"),
            R"({"busy":true,"message":"Starting"})");
  // Counted after the request was accepted, so the increase below can only come from dispatches in
  // the frames that follow.
  const std::uint64_t dispatches = p.session.runtime().services().mode_changes;
  p.frames(3);
  EXPECT_EQ(p.mode(), 3u);
  EXPECT_GT(p.session.runtime().services().mode_changes, dispatches);
  EXPECT_FALSE(p.session.runtime().dispatch_write.armed);
  EXPECT_EQ(p.run(R"({"cmd": "debug_status"})"),
            R"({"busy":false,"message":"Debug test started."})");
}

// A debug request made while recording lands in the log, and the log replays it: from the same
// start the replay reaches the same memory.
TEST(ScenarioModule, ARecordedDebugRequestReplaysToTheSameMemory) {
  Play p;
  p.session.launch_debug = [](const debug::Request&, std::uint16_t) {
    return debug::Debug{{debug::WaitMode{3}}, "Starting", debug::kFrameBudget, 0};
  };
  p.frames(3);
  // Taken just before recording starts, with no frame in between, so that restoring it puts the
  // replay at the very point where the log begins.
  const auto saved = p.session.snapshot_bytes();
  ASSERT_TRUE(saved) << saved.error();
  p.run(R"({"cmd": "record"})");
  // These two frames place the request inside the log instead of at its start, so the replay has
  // to issue it at the right time.
  p.frames(2);
  ASSERT_EQ(p.run(R"({"cmd": "debug", "request": {"tool": "worldmap"}})"),
            R"({"busy":true,"message":"Starting"})");
  p.frames(6);
  ASSERT_EQ(p.mode(), 3u);
  const auto recorded = p.session.memory_hash();
  ASSERT_TRUE(recorded) << recorded.error();
  json::Value log = p.send(R"({"cmd": "stop_recording"})");
  ASSERT_FALSE(json::member(log, "error")) << json::write_compact(log);
  const auto failed = p.session.restore_bytes(*saved);
  ASSERT_FALSE(failed) << *failed;
  // Mode 3 is gone after the restore, so reaching it again below is the work of the replay.
  ASSERT_NE(p.mode(), 3u);
  // The reply to stop_recording is the log itself. Setting its cmd is enough to send it back as a
  // replay command.
  log["cmd"] = "replay";
  const json::Value replied = p.session.execute(log);
  ASSERT_FALSE(json::member(replied, "error")) << json::write_compact(replied);
  // Eight frames match the two before the request and the six after it. The hashes are comparable
  // only at the same frame.
  p.frames(8);
  EXPECT_EQ(p.mode(), 3u);
  const auto replayed = p.session.memory_hash();
  ASSERT_TRUE(replayed) << replayed.error();
  EXPECT_EQ(*replayed, *recorded);
}

}  // namespace
}  // namespace qel_core::control
