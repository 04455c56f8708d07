// The input and frame commands: pads, presses and their releases, game actions, plugging a port,
// reset, and frames run by count or until a condition holds.
#include <gtest/gtest.h>

#include "schema/tests/schema_fixture.h"
#include "session/tests/session_fakes.h"

namespace qel_core::session_testing {
namespace input_commands_test {
namespace {

using inspect::testing::fixture_schema;
using inspect::testing::kGameDataAt;
using Change = control::InputLog::Change;

// Has to agree with where the fixture schema puts game_data.map: the tests write the value through
// this address, while the commands read it back through the path.
constexpr std::uint32_t kMapAt = kGameDataAt + 8986;  // game_data.map, u16

// Answers true whatever it is asked, so a test that installs it as the walking reader needs no
// game state behind it.
bool walking(memory::GameMemory&, std::uint32_t, std::uint32_t) { return true; }

// A pad command replaces the whole button word of one port and stays in force across frames. The
// bits add up: up is 0x0010 and circle 0x2000, so the two together read 0x2010.
TEST(PadCommands, PadSetsAPortUntilChangedAndRepliesStatus) {
  Commands c;
  // Assigned directly instead of through the record command, which would open the log with both
  // ports' states and the fast-forward controls. An empty log shows just what the pad commands
  // add.
  c.session.recording = control::InputLog{};
  const std::string reply = c.run(R"({"cmd": "pad", "buttons": ["up", "circle"]})");
  EXPECT_EQ(reply, c.status());
  EXPECT_EQ(c.port(0).buttons, 0x2010);
  // player_buttons follows port 0; the press on port 1 further down does not enter into it.
  EXPECT_EQ(c.session.player_buttons(), 0x2010);
  {
    const std::string reply = c.run(R"({"cmd": "pad", "port": 1, "buttons": ["cross"]})");
    EXPECT_EQ(reply, c.status());
  }
  EXPECT_EQ(c.port(1).buttons, 0x4000);
  // 1.0 is no integer argument: the default port 0.
  c.run(R"({"cmd": "pad", "port": 1.0, "buttons": ["start"]})");
  // The start bit replaces 0x2010 and is not merged into it. Had 1.0 been taken as port 1, port 0
  // would still read 0x2010 here.
  EXPECT_EQ(c.port(0).buttons, 0x0008);
  c.frames(3);
  EXPECT_EQ(c.port(0).buttons, 0x0008) << "held until changed";
  // Each entry is vblank, port, buttons. No frame had run when the commands came, so the three
  // share vblank 0, and the three frames after them add nothing because holding a button is not a
  // change.
  EXPECT_EQ(c.session.recording->changes,
            (std::vector<Change>{{0, 0, 0x2010}, {0, 1, 0x4000}, {0, 0, 0x0008}}));
}

// A refusal comes before any effect: ports, queued releases and the log are checked once after the
// whole list, so one command that acted before failing would show up there.
TEST(PadCommands, RefusalsChangeAndRecordNothing) {
  Commands c;
  c.session.recording = control::InputLog{};
  // The cases also fix which complaint comes first. With port 2 and no buttons, or buttons that
  // are not a list, the message is about the buttons; the port's range is looked at after that.
  // 4294967296 is 2 to the 32nd and would become port 0 if it were cut to 32 bits, so the range
  // check has to see the full number. For connect_pad, -1 counts as no port at all, while 2 is a
  // port out of range.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"cmd": "pad", "port": 2, "buttons": ["up"]})", "port is 0 or 1"},
      {R"({"cmd": "press", "port": 4294967296, "buttons": []})", "port is 0 or 1"},
      {R"({"cmd": "pad", "port": 2})", "pad needs buttons"},
      {R"({"cmd": "press", "frames": 3})", "press needs buttons"},
      {R"({"cmd": "pad", "port": 2, "buttons": "up"})", "buttons must be a list of names"},
      {R"({"cmd": "press", "buttons": ["up", "nope"]})", "unknown button nope"},
      {R"({"cmd": "hold"})", "hold needs actions"},
      {R"({"cmd": "act", "frames": 2})", "act needs actions"},
      {R"({"cmd": "hold", "actions": "Confirm"})", "actions must be a list of names"},
      {R"({"cmd": "act", "actions": ["jump"]})",
       "unknown action jump (actions: Up, Down, Left, Right, Confirm, Cancel, Run, Jump, Menu, "
       "CameraLeft, CameraRight, Start, Select, L2, R2, AttackWeak, AttackStrong, AttackFierce, "
       "AttackEnd)"},
      {R"({"cmd": "connect_pad", "connected": false})", "connect_pad needs port"},
      {R"({"cmd": "connect_pad", "port": -1})", "connect_pad needs port"},
      {R"({"cmd": "connect_pad", "port": 2, "connected": false})", "port is 0 or 1"},
  };
  for (const auto& [line, message] : cases) EXPECT_EQ(c.error(line), message) << line;
  // These are the states a new session starts with: port 0 plugged in, port 1 empty, nothing
  // pressed. The refused connect_pad lines must leave both as they were.
  EXPECT_EQ(c.port(0), (pad::Pad{0, true}));
  EXPECT_EQ(c.port(1), (pad::Pad{0, false}));
  // A press queues its release here, so a refused press that had got as far as queueing would
  // leave an entry behind.
  EXPECT_TRUE(c.session.pending_changes.empty());
  EXPECT_TRUE(c.session.recording->changes.empty());
}

// While inspecting, input that would move the character or the camera is refused on port 0,
// whether it arrives as buttons or as actions. Other input on port 0 and the same buttons on port
// 1 still go through.
TEST(PadCommands, FirstPersonInspectionRefusesMovesOnPortZero) {
  Commands c;
  c.session.inspecting = true;
  // The refusal is tested with the reader reporting that the character is walking; inspecting
  // alone is not the whole setup.
  c.game().services().readers.walking = walking;
  const std::string refusal =
      "first-person inspection keeps the character where it stands: turn it off to walk, jump, "
      "turn the camera or interact";
  // One line for each of the four commands that set buttons, so that none of them gets round the
  // check: pad and press name buttons, hold and act name actions that are turned into buttons
  // first.
  EXPECT_EQ(c.error(R"({"cmd": "pad", "buttons": ["up"]})"), refusal);
  EXPECT_EQ(c.error(R"({"cmd": "press", "buttons": ["triangle"]})"), refusal);
  EXPECT_EQ(c.error(R"({"cmd": "hold", "actions": ["CameraLeft"]})"), refusal);
  EXPECT_EQ(c.error(R"({"cmd": "act", "actions": ["Jump"]})"), refusal);
  EXPECT_EQ(c.port(0).buttons, 0);
  EXPECT_TRUE(c.session.pending_changes.empty());
  // The up that was refused on port 0 is accepted here, since the rule covers port 0 alone.
  c.run(R"({"cmd": "pad", "port": 1, "buttons": ["up"]})");
  // Confirm comes out as 0x4000, which is not among the refused buttons, so hold still works
  // during inspection.
  c.run(R"({"cmd": "hold", "actions": ["Confirm"]})");
  EXPECT_EQ(c.port(1).buttons, 0x0010);
  EXPECT_EQ(c.port(0).buttons, 0x4000);
}

// A press sets the port at once and queues a release for the current vblank plus its frame count.
// The release is applied at the start of the first frame that finds the clock there, so the count
// equals the number of vertical blanks at which the game sees the button.
TEST(PadCommands, APressLastsItsFramesOfVerticalBlanks) {
  struct Case {
    std::string line;
    std::vector<std::uint16_t> seen;  // port 0 at the game's vertical blanks
  };
  // With frames 0 the release is due at vblank 0 and is applied before the first frame runs, so
  // the game sees nothing. Without frames the count is 1. With 3 the release is due at vblank 3,
  // so blanks 1 to 3 see 0x4000 and blank 4 sees 0. act follows the same timing as press.
  const std::vector<Case> cases = {
      {R"({"cmd": "press", "buttons": ["cross"], "frames": 0})", {0, 0, 0, 0}},
      {R"({"cmd": "press", "buttons": ["cross"]})", {0x4000, 0, 0, 0}},
      {R"({"cmd": "press", "buttons": ["cross"], "frames": 3})", {0x4000, 0x4000, 0x4000, 0}},
      {R"({"cmd": "act", "actions": ["Confirm"], "frames": 2})", {0x4000, 0x4000, 0, 0}},
  };
  for (const Case& k : cases) {
    Commands c;
    const std::string reply = c.run(k.line);
    EXPECT_EQ(reply, c.status());
    // Holds for the zero-frame press too: the command itself sets the port, and the release waits
    // for a frame.
    EXPECT_EQ(c.port(0).buttons, 0x4000) << k.line;
    std::vector<std::uint16_t> seen;
    // The port is sampled from inside the running frame, because after the frames have run just
    // the final value would be left to look at.
    c.game().module().state->on_interrupt = [&](FakeModule::Guest&, std::uint32_t kind,
                                                std::uint32_t) {
      if (kind == 0) seen.push_back(c.port(0).buttons);
    };
    // Five frames give the four samples listed in each case, since the count of blanks trails the
    // frames by one.
    c.frames(5);
    EXPECT_EQ(seen, k.seen) << k.line;
    EXPECT_EQ(c.session.player_buttons(), 0) << k.line;
  }
}

// A release clears the whole port when it falls due, whatever was set there after the press. It
// neither remembers the pressed button nor is cancelled by a later pad command.
TEST(PadCommands, AReleaseFollowsWhateverChangedThePortMeanwhile) {
  Commands c;
  // The release of l1 is due two vblanks on. The pad command that follows puts r1 in its place,
  // and that r1 is what the release then clears.
  c.run(R"({"cmd": "press", "port": 1, "buttons": ["l1"], "frames": 2})");
  c.run(R"({"cmd": "pad", "port": 1, "buttons": ["r1"]})");
  c.frames(4);
  EXPECT_EQ(c.port(1).buttons, 0);
  // A press of the largest count stays pressed: its release never wraps round to now.
  c.run(R"({"cmd": "press", "buttons": ["square"], "frames": 18446744073709551615})");
  c.frames(3);
  EXPECT_EQ(c.port(0).buttons, 0x8000);
  // Four frames have brought the clock to vblank 3, and 3 plus this count would wrap to 2, a time
  // already past, which would release the button in the next frame. The due time stops at the
  // largest value instead.
  EXPECT_EQ(c.session.pending_changes.back().vblank, 18446744073709551615u);
}

// Actions are turned into buttons through the assignment held in the game's memory, read when the
// command runs, so a change made by the game takes effect with the next hold or act.
TEST(PadCommands, ActionsFollowTheGamesButtonAssignment) {
  Commands c;
  c.session.recording = control::InputLog{};
  // Naming Confirm twice does no harm, because the buttons are combined as bits: 0x4000 and 0x0010
  // give 0x4010.
  c.run(R"({"cmd": "hold", "actions": ["Confirm", "Up", "Confirm"]})");
  EXPECT_EQ(c.port(0).buttons, 0x4010);
  const std::vector<std::uint8_t> swapped = {0, 1, 3, 2, 4, 5, 6, 7};
  // Written straight into game memory, as if the game had changed its own setting. From here on
  // Confirm gives 0x2000 where it gave 0x4000 before.
  ASSERT_TRUE(c.game().memory().write(action::kPadButtonAssignment, swapped));
  c.run(R"({"cmd": "hold", "actions": ["Confirm"]})");
  EXPECT_EQ(c.port(0).buttons, 0x2000);
  // Without a frame count act lasts one frame, so its release falls due at vblank 1.
  c.run(R"({"cmd": "act", "actions": ["Cancel", "L2"]})");
  EXPECT_EQ(c.port(0).buttons, 0x4100);
  c.frames(3);
  EXPECT_EQ(c.port(0).buttons, 0);
  // The release is logged as a change of its own, at the vblank where it was applied, so a replay
  // of the log needs no knowledge of press lengths.
  EXPECT_EQ(c.session.recording->changes,
            (std::vector<Change>{{0, 0, 0x4010}, {0, 0, 0x2000}, {0, 0, 0x4100}, {1, 0, 0}}));
}

// Plugging a port in or out is left out of the log, both as a change and as a control. A missing
// connected argument counts as true, just as a value that is not a boolean does.
TEST(PadCommands, ConnectPadPlugsAPortWithoutRecordingIt) {
  Commands c;
  c.session.recording = control::InputLog{};
  {
    const std::string reply = c.run(R"({"cmd": "connect_pad", "port": 1, "connected": "no"})");
    EXPECT_EQ(reply, c.status());
  }
  EXPECT_TRUE(c.port(1).connected) << "a non-boolean counts as true";
  // Port 0 starts plugged in, so it is unplugged first; otherwise the command without an argument
  // below would have nothing to show.
  c.run(R"({"cmd": "connect_pad", "port": 0, "connected": false})");
  EXPECT_FALSE(c.port(0).connected);
  c.run(R"({"cmd": "connect_pad", "port": 0})");
  EXPECT_TRUE(c.port(0).connected);
  EXPECT_TRUE(c.session.recording->changes.empty());
  EXPECT_TRUE(c.session.recording->controls.empty());
}

// The reset is logged with the clock value from before the restart, followed by the release of
// both ports. Entries stamped after the restart would no longer line up with the rest of the log.
TEST(PadCommands, ResetIsRecordedBeforeTheGameRestarts) {
  Commands c;
  c.frames(2);
  c.run(R"({"cmd": "pad", "port": 1, "buttons": ["up"]})");
  // Recording starts after the pad command, so the log holds what the reset adds and nothing else.
  c.session.recording = control::InputLog{};
  // Both values are taken before the command, because the reset is what changes them: the entries
  // must carry the old vblank, and the generation must have moved on by one.
  const std::uint64_t vblank = c.game().services().clock.vblanks;
  const std::uint64_t generation = c.session.timeline_generation();
  {
    const std::string reply = c.run(R"({"cmd": "reset"})");
    EXPECT_EQ(reply, c.status());
  }
  ASSERT_EQ(c.session.recording->controls.size(), 1u);
  EXPECT_EQ(c.session.recording->controls[0].vblank, vblank);
  EXPECT_EQ(json::write_compact(c.session.recording->controls[0].command), R"({"cmd":"reset"})");
  // Port 0 had nothing pressed and still gets its entry; a reset logs both ports without comparing
  // them to their earlier state.
  EXPECT_EQ(c.session.recording->changes, (std::vector<Change>{{vblank, 0, 0}, {vblank, 1, 0}}));
  EXPECT_EQ(c.port(1).buttons, 0);
  EXPECT_EQ(c.session.timeline_generation(), generation + 1);
}

// The count defaults to 1 and 0 runs nothing. 2.0 is not an integer argument, so it falls back to
// the default and runs one frame, not two.
TEST(FrameCommands, FramesRunsItsCountAndRepliesStatus) {
  struct Case {
    std::string line;
    std::uint64_t ran;
  };
  const std::vector<Case> cases = {
      {R"({"cmd": "frames", "count": 0})", 0},
      {R"({"cmd": "frames"})", 1},
      {R"({"cmd": "frames", "count": 2.0})", 1},
      {R"({"cmd": "frames", "count": 3})", 3},
  };
  for (const Case& k : cases) {
    Commands c;
    const std::string reply = c.run(k.line);
    EXPECT_EQ(reply, c.status()) << k.line;
    EXPECT_EQ(c.game().frames, k.ran) << k.line;
  }
}

// When a frame cannot go on because disc data is not there yet, the command ends early and says
// how far it came, so the caller can ask for the rest. The plain status reply becomes an object
// with the frames that did run.
TEST(FrameCommands, ADiscReadStillFetchedStopsTheFramesBlocked) {
  Commands c;
  // Two frames get through and the third is blocked, so 2 of the 5 are reported and counted.
  c.stall_after(2);
  const json::Value reply = c.send(R"({"cmd": "frames", "count": 5})");
  EXPECT_EQ(json::write_compact(reply),
            R"({"blocked":true,"frames":2,"status":)" + c.status() + "}");
  EXPECT_EQ(c.game().frames, 2u);

  Commands u;
  u.stall_after(1);
  // run_until adds met to the same reply. It is false here, because the one frame that ran falls
  // short of the 4 asked for.
  const json::Value until =
      u.send(R"({"cmd": "run_until", "max_frames": 5, "until": {"frames": 4}})");
  EXPECT_EQ(json::write_compact(until),
            R"({"blocked":true,"frames":1,"met":false,"status":)" + u.status() + "}");
}

// The frames command passes on the trap's own text. run_until, sent second to the same session,
// answers with the host-stop prefix in front. The frame that trapped is not counted, so the total
// stays 0.
TEST(FrameCommands, AFailingFrameFailsTheCommandWithItsText) {
  Commands c;
  c.trap_next_frame();
  EXPECT_EQ(c.error(R"({"cmd": "frames", "count": 4})"), "game module trap: unreachable executed");
  EXPECT_EQ(c.error(R"({"cmd": "run_until", "max_frames": 4, "until": {"frames": 9}})"),
            "host stopped the game: game module trap: unreachable executed");
  EXPECT_EQ(c.game().frames, 0u);
}

// After the host stopped the game, the next frames command and readiness say why in the same
// words, the stop's prefix once.
TEST(FrameCommands, AHostStopIsSaidOnceByTheNextCommandAndByReadiness) {
  Commands c;
  c.trap_next_frame();
  // With a trap and a pending error both set, the pending error is the one reported, because it
  // tells why the host gave up.
  c.game().services().pending_error = "indirect call to 0x00000000 found no loaded function";
  const std::string stop =
      "host stopped the game: indirect call to 0x00000000 found no loaded function";
  EXPECT_EQ(c.error(R"({"cmd": "frames", "count": 300})"), stop);
  // The second command finds the session already stopped and repeats the stored text, without
  // putting the prefix in front a second time.
  EXPECT_EQ(c.error(R"({"cmd": "frames", "count": 1})"), stop);
  const json::Value ready = c.send(R"({"cmd": "readiness"})");
  const json::Value* stopped = json::member(ready, "stopped");
  // An assertion that ends the test, because the pointer is dereferenced on the next line.
  ASSERT_NE(stopped, nullptr);
  EXPECT_EQ(json::write_compact(*stopped), json::write_compact(json::Value(stop)));
}

// The condition is tested before each frame and once more after the last allowed one. That is why
// a condition that already holds runs nothing, and why 3 frames with a limit of 3 still count as
// met.
TEST(FrameCommands, RunUntilTestsBeforeEachFrameAndOnceAfterTheLast) {
  struct Case {
    std::string line;
    std::string reply;  // without the status
    std::uint64_t ran;
  };
  // With max_frames 0 the condition is still tested once: vblanks 0 holds at once, vblanks 9 does
  // not. A limit of 2 with frames 3 runs both frames and reports met as false, which is an
  // ordinary reply and not an error.
  const std::vector<Case> cases = {
      {R"({"cmd": "run_until", "max_frames": 0, "until": {"vblanks": 9}})",
       R"("frames":0,"met":false)", 0},
      {R"({"cmd": "run_until", "max_frames": 0, "until": {"vblanks": 0}})",
       R"("frames":0,"met":true)", 0},
      {R"({"cmd": "run_until", "max_frames": 5, "until": {"frames": 0}})",
       R"("frames":0,"met":true)", 0},
      {R"({"cmd": "run_until", "max_frames": 9, "until": {"frames": 3}})",
       R"("frames":3,"met":true)", 3},
      // vblanks wins over frames; the count of blanks trails the frames by one.
      {R"({"cmd": "run_until", "max_frames": 9, "until": {"vblanks": 2, "frames": 7}})",
       R"("frames":3,"met":true)", 3},
      {R"({"cmd": "run_until", "max_frames": 2, "until": {"frames": 3}})",
       R"("frames":2,"met":false)", 2},
      {R"({"cmd": "run_until", "max_frames": 3, "until": {"frames": 3}})",
       R"("frames":3,"met":true)", 3},
  };
  for (const Case& k : cases) {
    Commands c;
    const std::string reply = c.run(k.line);
    // The case text leaves out the opening brace, so that the status, which is known only after
    // the run, can be joined on at the end.
    EXPECT_EQ(reply, "{" + k.reply + R"(,"status":)" + c.status() + "}") << k.line;
    EXPECT_EQ(c.game().frames, k.ran) << k.line;
  }
}

TEST(FrameCommands, RunUntilMessages) {
  Commands c(fixture_schema());
  // A negative vblanks and a path that is not text count as absent, hence the common message. The
  // path 3 case has max_frames 0, which shows that the condition is checked even when no frame
  // would run.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"cmd": "run_until", "until": {"frames": 1}})",
       "run_until needs max_frames (it is bounded)"},
      {R"({"cmd": "run_until", "max_frames": 1.0, "until": {"frames": 1}})",
       "run_until needs max_frames (it is bounded)"},
      {R"({"cmd": "run_until", "max_frames": 1})", "run_until needs until"},
      {R"({"cmd": "run_until", "max_frames": 1, "until": 5})", "until needs vblanks or path"},
      {R"({"cmd": "run_until", "max_frames": 1, "until": {"vblanks": -1}})",
       "until needs vblanks or path"},
      {R"({"cmd": "run_until", "max_frames": 0, "until": {"path": 3}})",
       "until needs vblanks or path"},
      {R"({"cmd": "run_until", "max_frames": 1, "until": {"path": "game_data.map"}})",
       "a path condition needs equals or not_equals"},
      {R"({"cmd": "run_until", "max_frames": 1, "until": {"path": "game_date", "equals": 1}})",
       "no global named game_date"},
  };
  for (const auto& [line, message] : cases) EXPECT_EQ(c.error(line), message) << line;
  EXPECT_EQ(c.game().frames, 0u);
  // Without a schema a path cannot be looked up, so this message comes in place of the one about
  // an unknown name.
  Commands bare;
  EXPECT_EQ(
      bare.error(R"({"cmd": "run_until", "max_frames": 1, "until": {"path": "x", "equals": 1}})"),
      "no schema loaded");
}

// Values are compared by type as well as by size: the integer 1 read from memory is not equal to
// 1.0. A list is compared as a whole.
TEST(FrameCommands, APathConditionComparesStrictly) {
  Commands c(fixture_schema());
  ASSERT_TRUE(c.game().memory().write_u16(kMapAt, 1));
  struct Case {
    std::string until;
    bool met;
  };
  // In the case with both keys, not_equals 1.0 holds by itself, yet the result is false because
  // equals 2 fails. One condition that holds does not make up for the other.
  const std::vector<Case> cases = {
      {R"({"path": "game_data.map", "equals": 1})", true},
      {R"({"path": "game_data.map", "equals": 1.0})", false},
      {R"({"path": "game_data.map", "equals": 2})", false},
      {R"({"path": "game_data.map", "not_equals": 1.0})", true},
      {R"({"path": "game_data.map", "not_equals": 1})", false},
      {R"({"path": "game_data.map", "equals": 2, "not_equals": 1.0})", false},
      {R"({"path": "game_data.entry", "equals": [0, 0, 0]})", true},
  };
  for (const Case& k : cases) {
    // Asked of the session directly, so no frame runs between the write and the test. The outer
    // result tells whether the condition could be read, the inner one whether it holds.
    const auto met = c.session.condition_met(*json::parse_value(k.until));
    ASSERT_TRUE(met) << k.until << ": " << met.error();
    EXPECT_EQ(*met, k.met) << k.until;
  }
}

// run_until_value returns nothing on success and the reason as text on failure. It waits for
// exactly 1, testing before each frame.
TEST(FrameCommands, RunUntilValueWaitsForAOne) {
  Commands c(fixture_schema());
  EXPECT_EQ(c.session.run_until_value("game_data.map", 0),
            "game_data.map did not become 1 within 0 frames");
  EXPECT_EQ(c.session.run_until_value("game_data.map", 3),
            "game_data.map did not become 1 within 3 frames");
  EXPECT_EQ(c.game().frames, 3u) << "tested before each frame, not after the last";
  EXPECT_EQ(c.session.run_until_value("game_date", 3), "no global named game_date");
  // The game writes the 1 during its second frame.
  auto& script = c.game().module().state->scripts[0];
  // Queued steps of the game's script: the first passes one frame, the second writes the value and
  // yields again.
  script.push_back([](FakeModule::Guest& g) { g.yield(1); });
  script.push_back([](FakeModule::Guest& g) {
    (void)g.module.memory().write_u16(kMapAt, 1);
    g.yield(1);
  });
  // A fresh fiber is put in place so that the game starts on the queued steps, since the earlier
  // frames have already run without them.
  c.game().fibers[0] = {runtime::Fiber::Kind::Fresh, memory::kInitialStackPointer, 0};
  EXPECT_EQ(c.session.run_until_value("game_data.map", 5), std::nullopt);
  // Three frames had run before. The value is written in the second of the new ones, and the test
  // before a third finds it, so the total is 5.
  EXPECT_EQ(c.game().frames, 5u);
  EXPECT_EQ(c.session.run_until_value("game_data.map", 5), std::nullopt);
  // The value is still 1, so the call returns without running a frame.
  EXPECT_EQ(c.game().frames, 5u);
  c.stall_after(0);
  // Back to 0, because a value of 1 would return before the stalled frame is tried, and the
  // message about the disc read would not appear.
  ASSERT_TRUE(c.game().memory().write_u16(kMapAt, 0));
  EXPECT_EQ(c.session.run_until_value("game_data.map", 5),
            "a disc read is still being fetched; retry");
}

}  // namespace
}  // namespace input_commands_test
}  // namespace qel_core::session_testing
