// Debug operations over the blob devices: the request with its checks, reset and dispatch write,
// the steps the frames carry out, the frame budget, the failures that end an operation, and the
// debug, debug_status and debug_tick commands. The tests give their own step programs.
#include <gtest/gtest.h>

#include "schema/tests/schema_fixture.h"
#include "session/tests/session_fakes.h"

namespace qel_core::session_testing {
namespace debug_test {
namespace {

using control::FrameResult;
using inspect::testing::fixture_schema;
using inspect::testing::kNextModeAt;

// The schema built below points a named global here, so a test can let a waiting step go on by
// writing this word of console memory.
constexpr std::uint32_t kWaitAt = 0x80050010;
constexpr std::uint32_t kMenuPointerAt = 0x80050020;
constexpr std::string_view kStarting = "Starting debug test\u2026";
// This request passes its own checks, so when it is refused the cause is the schema, the step
// program or an operation already running.
constexpr std::string_view kBattle =
    R"({"cmd": "debug", "request": {"tool": "battle", "formation": 3, "file": 0,
        "party": [0, 11, 11], "gears": [1, 1, 1]}})";

// Steps find what they read and write by global name, and a request is refused if a name is
// missing. The globals added here let the wait and menu steps be located; tests that need a
// refusal erase one from their own copy.
inspect::Schema debug_schema() {
  inspect::Schema s = fixture_schema();
  s.globals["mode_kernel_menu_running"] = {kWaitAt, "slus_273.01", inspect::testing::kS32};
  s.globals["menu_state_current"] = {kMenuPointerAt, "slus_273.01", inspect::testing::kU32};
  return s;
}

// A session whose requests launch the program the test sets.
struct Debugging : Commands {
  // Passing nullopt gives a session with no schema at all, which is a different refusal from a
  // schema that lacks a global.
  explicit Debugging(std::optional<inspect::Schema> schema = debug_schema())
      : Commands(std::move(schema)) {
    session.launch_debug = [this](const debug::Request&, std::uint16_t last_frame) {
      last_frames.push_back(last_frame);
      return debug::Debug{program, std::string(kStarting), debug::kFrameBudget, 0};
    };
  }
  // A failed ASSERT here returns from start only, and the calling test carries on, so look at the
  // first failure reported.
  void start(std::deque<debug::Step> steps) {
    program = std::move(steps);
    ASSERT_EQ(error(kBattle), "no error");
  }
  std::string debug_status() { return run(R"({"cmd": "debug_status"})"); }
  static std::string status_of(bool busy, std::string_view message) {
    return json::write_compact(json::Value{{"busy", busy}, {"message", message}});
  }

  // The default step waits for a mode that these tests do not bring about, which keeps the
  // operation running for tests that only care about the launch.
  std::deque<debug::Step> program{debug::WaitMode{9}};
  std::vector<std::uint16_t> last_frames;
};

TEST(DebugRequest, RefusalsChangeNothing) {
  Commands unbuilt(debug_schema());
  unbuilt.session.launch_debug.reset();
  // The launcher is already gone here, yet the missing request is what gets reported: that check
  // comes first.
  EXPECT_EQ(unbuilt.error(R"({"cmd": "debug"})"), "debug needs request");
  EXPECT_EQ(unbuilt.error(R"({"cmd": "debug", "request": {"tool": "worldmap"}})"),
            "Invalid debug request: debug requests are not built in");

  Debugging d;
  // Only the prefix is fixed. The size check below makes sure the reader's own reason follows it,
  // without tying the test to its wording.
  const std::string unread = d.error(R"({"cmd": "debug", "request": {"tool": "nowhere"}})");
  EXPECT_TRUE(unread.starts_with("Invalid debug request: ")) << unread;
  EXPECT_GT(unread.size(), std::string("Invalid debug request: ").size());
  // The highest map is 1023, so 1024 is the first value refused. This text comes without the
  // prefix used for requests that cannot be read.
  EXPECT_EQ(d.error(R"({"cmd": "debug", "request": {"tool": "field", "map": 1024, "entry": 0}})"),
            "Field map must be between 0 and 1023.");
  Debugging bare(std::nullopt);
  EXPECT_EQ(bare.error(kBattle), "No game schema loaded.");
  inspect::Schema without = debug_schema();
  // The first dispatch is sent by writing to this global, so the request is refused without it
  // whatever the steps are.
  without.globals.erase("mode_next_mode");
  Debugging lacking(std::move(without));
  EXPECT_EQ(lacking.error(kBattle), "no global named mode_next_mode");

  // Every step's path is located before anything happens.
  for (const debug::Step& step :
       std::vector<debug::Step>{debug::WaitValue{"nothing", 1}, debug::Write{"nowhere.x", 1}}) {
    // The faulty step is put second, behind one that is fine, so a check of the front step alone
    // would let it through and fail this test.
    d.program = {debug::Hold{1}, step};
    EXPECT_TRUE(d.error(kBattle).starts_with("no global named ")) << step.index();
    // The same session has been through every refusal on d so far, so a generation still at 0 also
    // covers the earlier ones.
    EXPECT_EQ(d.session.timeline_generation(), 0u) << "no reset";
    EXPECT_FALSE(d.game().dispatch_write.armed);
    EXPECT_FALSE(d.session.debug.running());
  }
  inspect::Schema no_menu = debug_schema();
  no_menu.globals.erase("menu_state_current");
  Debugging menuless(std::move(no_menu));
  // This step names no global itself. It depends on the menu pointer, which must be located up
  // front just like a path written in a step.
  menuless.program = {debug::MenuCommand{1}};
  EXPECT_EQ(menuless.error(kBattle), "no global named menu_state_current");
}

TEST(DebugRequest, ResetsTheGameAndSendsItsFirstDispatchToTheTestsMode) {
  struct Case {
    std::string request;
    std::uint32_t mode;
  };
  const std::vector<Case> cases{
      {R"({"tool": "field", "map": 3, "entry": 1})", 0},
      {R"({"tool": "battle", "formation": 3, "file": 0, "party": [0, 11, 11],
           "gears": [1, 1, 1]})",
       2},
      {R"({"tool": "worldmap"})", 3},
      {R"({"tool": "battling"})", 4},
      {R"({"tool": "menu", "screen": 0, "parameter": 2})", 5},
  };
  for (const Case& c : cases) {
    Debugging d;
    // Recording is switched on before the request, so that the command can be found among the
    // recorded controls afterwards.
    d.session.recording.emplace();
    d.frames(3);
    const std::string line = R"({"cmd": "debug", "request": )" + c.request + "}";
    EXPECT_EQ(d.run(line), Debugging::status_of(true, kStarting)) << c.request;
    EXPECT_EQ(d.session.timeline_generation(), 1u) << "reset";
    const runtime::DispatchWrite& write = d.game().dispatch_write;
    // No frame has run since the request, so the write must still be armed, with the mode chosen
    // by the request's tool and not by the program.
    EXPECT_TRUE(write.armed);
    EXPECT_EQ(write.address, kNextModeAt);
    EXPECT_EQ(write.value, c.mode) << c.request;
    const auto request = json::parse_value(c.request);
    ASSERT_TRUE(request);
    ASSERT_FALSE(d.session.recording->controls.empty());
    // The two sides are compared as JSON values, so the spaces and line breaks in the request text
    // do not matter.
    EXPECT_EQ(d.session.recording->controls.back().command,
              (json::Value{{"cmd", "debug"}, {"request", *request}}));
    EXPECT_EQ(d.last_frames, std::vector<std::uint16_t>{0});
  }
}

TEST(DebugRequest, ASecondRequestWhileOneRunsIsRefusedWithoutAReset) {
  Debugging d;
  d.start({debug::WaitMode{9}});
  EXPECT_EQ(d.debug_status(), Debugging::status_of(true, kStarting));
  d.frames(2);
  EXPECT_EQ(d.error(kBattle), "A debug operation is still running.");
  EXPECT_EQ(d.session.timeline_generation(), 1u) << "no second reset";
  EXPECT_EQ(d.error(R"({"cmd": "snapshot", "name": "x"})"),
            "Wait for the debug operation to finish before saving a state.");
}

TEST(DebugRequest, AMovieTestIsGivenTheMoviesLastFrame) {
  Debugging d;
  // The value is set on the CD device and must reach the launcher. It differs from the 0 that the
  // requests for other tools pass on.
  cd_of(d.game()).last_frame = std::optional<std::uint16_t>(1234);
  EXPECT_EQ(d.error(R"({"cmd": "debug", "request": {"tool": "movie", "movie": 5, "kind": 1}})"),
            "no error");
  EXPECT_EQ(d.last_frames, std::vector<std::uint16_t>{1234});
  EXPECT_EQ(d.game().dispatch_write.value, 6u);
}

TEST(DebugSteps, TheFramesWorkThroughTheStepsUntilTheTestHasStarted) {
  Debugging d;
  // Frames 1 and 2 stop at the first step. Once the value is 1, frame 3 does the wait, the write
  // and the hold together and counts the delay from 2 to 1. Frame 4 uses up the delay, frame 5
  // waits for a pad read and frame 6 ends the operation.
  d.start({debug::WaitValue{"mode_kernel_menu_running", 1}, debug::Write{"game_data.map", 7},
           debug::Hold{0x4000}, debug::Delay{2}, debug::WaitPadRead{}});
  d.frames(2);
  EXPECT_EQ(d.session.debug.steps.size(), 5u) << "waiting for the value";
  ASSERT_TRUE(d.game().memory().write_u32(kWaitAt, 1));
  d.frames(1);
  EXPECT_EQ(d.session.inspect("game_data.map", 0).value(), 7);
  EXPECT_EQ(d.port(0).buttons, 0x4000);
  ASSERT_EQ(d.session.debug.steps.size(), 2u);
  EXPECT_EQ(std::get<debug::Delay>(d.session.debug.steps.front()).frames, 1u)
      << "counted down after the frame";
  d.frames(1);
  d.port(0).buttons = 0;
  d.frames(1);
  EXPECT_EQ(d.port(0).buttons, 0x4000) << "held again before each frame";
  ASSERT_EQ(d.session.debug.steps.size(), 1u) << "waiting for a pad read";
  // The step looks at the reads of the frame before, so the count is set by hand and the next
  // frame finds it.
  d.game().services().input_reads_last_frame = 1;
  ASSERT_TRUE(d.session.frame().ok());
  EXPECT_EQ(d.debug_status(), Debugging::status_of(false, "Debug test started."));
  // The last frame's steps were done before it ran, so it no longer counts.
  EXPECT_EQ(d.session.debug.frames_left, debug::kFrameBudget - 5);
}

TEST(DebugSteps, ALastStepThatWaitsForEverFailsAfterTheFrameBudget) {
  Debugging d;
  d.session.recording.emplace();
  // The held button gives the failure something to release, which the recorded change at the end
  // of the test depends on.
  d.start({debug::Hold{0x0010}, debug::WaitMode{9}});
  // A stalled frame returns ok but not completed, and such a frame must not use up any of the
  // budget.
  d.stall_after(0);
  const FrameResult stalled = d.session.frame();
  ASSERT_TRUE(stalled.ok());
  EXPECT_FALSE(stalled.completed);
  EXPECT_EQ(d.session.debug.frames_left, debug::kFrameBudget) << "a cut-short frame";
  BlobCd& cd = cd_of(d.game());
  cd.stall_on_run = false;
  cd.stall = false;
  // Exactly the budgeted number of completed frames may run with the operation still alive; it is
  // the next call that ends it.
  for (std::uint32_t k = 0; k < debug::kFrameBudget; k++) {
    const FrameResult ran = d.session.frame();
    ASSERT_TRUE(ran.ok() && ran.completed) << k << ran.display();
  }
  EXPECT_TRUE(d.session.debug.running());
  const std::uint64_t frames = d.game().frames;
  const FrameResult out = d.session.frame();
  EXPECT_EQ(out.kind, FrameResult::Kind::HostStop);
  EXPECT_EQ(out.text, "The debug operation did not finish within 6000 frames.");
  EXPECT_EQ(d.game().frames, frames) << "the console frame does not run";
  EXPECT_EQ(d.debug_status(),
            Debugging::status_of(false, "The debug operation did not finish within 6000 frames."));
  // Running out of frames ends the operation but leaves the session usable, whereas a trap also
  // stops the session.
  EXPECT_FALSE(d.session.stopped());
  // The release of port 0 is recorded.
  const control::InputLog::Change last = d.session.recording->changes.back();
  EXPECT_EQ(last.port, 0u);
  EXPECT_EQ(last.buttons, 0u);
  EXPECT_EQ(last.vblank, d.game().services().clock.vblanks);
  EXPECT_EQ(d.port(0).buttons, 0);
  EXPECT_EQ(d.session.debug.buttons, 0x0010) << "the operation's buttons are kept";
}

TEST(DebugSteps, TheMenuWorkAreaMustLieInConsoleMemory) {
  struct Case {
    std::uint32_t pointer;
    std::string message;  // empty: the byte is written
  };
  // The work area must fit whole: 0x801FE168 leaves 0x1E98 bytes up to 0x80200000, the end of main
  // memory, and one byte more is refused although the byte written, at pointer + 805, would still
  // lie inside. At the low end 0x80000000 is accepted and the address just below it is not.
  const std::vector<Case> cases{
      {0x801FE169, "The menu work area is invalid."},
      {0x7FFFFFFF, "The menu work area is invalid."},
      {0x801FE168, ""},
      {0x80000000, ""},
  };
  for (const Case& c : cases) {
    Debugging d;
    // The second step keeps the operation running after the byte is written, so the step count can
    // show that the first one was done.
    d.start({debug::MenuCommand{0x2A}, debug::WaitMode{9}});
    d.frames(1);
    EXPECT_EQ(d.session.debug.steps.size(), 2u) << "not allocated yet";
    ASSERT_TRUE(d.game().memory().write_u32(kMenuPointerAt, c.pointer));
    const FrameResult ran = d.session.frame();
    if (c.message.empty()) {
      EXPECT_TRUE(ran.ok()) << ran.display();
      EXPECT_EQ(d.session.debug.steps.size(), 1u);
      // Memory is little-endian, so the low byte of the word read is the byte at exactly this
      // address.
      EXPECT_EQ(d.game().memory().read_u32(c.pointer + 805).value() & 0xFF, 0x2Au);
    } else {
      EXPECT_EQ(ran.text, c.message) << std::hex << c.pointer;
      EXPECT_EQ(d.debug_status(), Debugging::status_of(false, c.message));
    }
  }
}

TEST(DebugSteps, AFailingStepEndsTheOperationWithItsText) {
  Debugging d;
  // The global lies across the end of console memory.
  d.start({debug::WaitValue{"edge", 1}});
  const FrameResult ran = d.session.frame();
  EXPECT_EQ(ran.kind, FrameResult::Kind::HostStop);
  EXPECT_FALSE(ran.text.empty());
  EXPECT_EQ(d.debug_status(), Debugging::status_of(false, ran.text));
  // Steps are worked through before the console frame, so a step that fails keeps that frame from
  // running.
  EXPECT_EQ(d.game().frames, 0u);
}

TEST(DebugSteps, ATrapEndsTheOperationWithTheTrapsText) {
  Debugging d;
  d.start({debug::WaitMode{9}});
  d.trap_next_frame();
  const FrameResult trapped = d.session.frame();
  ASSERT_EQ(trapped.kind, FrameResult::Kind::Trap);
  EXPECT_EQ(d.debug_status(), Debugging::status_of(false, trapped.display()));
  EXPECT_EQ(d.session.stopped(), trapped.display());
}

TEST(DebugTick, RunsUpToFourFramesWhileTheOperationRuns) {
  Debugging d;
  EXPECT_EQ(d.run(R"({"cmd": "debug_tick"})"), Debugging::status_of(false, ""));
  EXPECT_EQ(d.game().frames, 0u) << "nothing runs";
  // The first tick runs four frames and brings the delay from 6 to 2. In the second, two frames
  // use up the rest, and a third finds the steps done and still runs, which gives 7 frames and not
  // 8.
  d.start({debug::Delay{6}});
  EXPECT_EQ(d.run(R"({"cmd": "debug_tick"})"), Debugging::status_of(true, kStarting));
  EXPECT_EQ(d.game().frames, 4u);
  EXPECT_EQ(d.run(R"({"cmd": "debug_tick"})"), Debugging::status_of(false, "Debug test started."));
  EXPECT_EQ(d.game().frames, 7u) << "it stops once the steps are done";

  Debugging t;
  t.start({debug::WaitMode{9}});
  t.trap_next_frame();
  // A trap during a tick turns the reply into an error, and the status afterwards carries that
  // same text.
  const std::string failed = t.error(R"({"cmd": "debug_tick"})");
  EXPECT_TRUE(failed.starts_with("game module trap: ")) << failed;
  EXPECT_EQ(t.debug_status(), Debugging::status_of(false, failed));
}

TEST(DebugOperation, ARestoredTimelineClearsIt) {
  Debugging d;
  d.start({debug::Hold{3}, debug::WaitMode{9}});
  // One frame has to run so that the hold takes effect; otherwise the check for cleared buttons
  // would prove nothing. Unlike a failure, which keeps the buttons and leaves a message, a reset
  // clears both.
  d.frames(1);
  d.session.reset_game();
  EXPECT_FALSE(d.session.debug.running());
  EXPECT_EQ(d.session.debug.message, "");
  EXPECT_EQ(d.session.debug.frames_left, 0u);
  EXPECT_EQ(d.session.debug.buttons, 0);
}

}  // namespace
}  // namespace debug_test
}  // namespace qel_core::session_testing
