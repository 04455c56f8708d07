// Recording, replay and schedule: the log a recording starts with, the replayed log's checks in
// their order with nothing changed by a refusal, its timing on the session's clock and its
// controls in the frame, and scheduled commands with the stop of a failing one.
#include <gtest/gtest.h>

#include "session/tests/session_fakes.h"

namespace qel_core::session_testing {
namespace {

using control::InputLog;
using Change = InputLog::Change;

// The common refusal for a control that may not be in a log, whether its name is not allowed or
// its arguments do not fit. The refusal test also pins its length.
const std::string kOnlyControls =
    "recorded controls contain only explicit reset, fast-forward, focus-pause, actor-view, "
    "attack-page, sound-mode, random-battles, half-encounters, card-presence, text-speed, "
    "movie-skip, auto-advance, fast-disc, assist, debug and music-clock inputs";

// Turns each control into its vblank, a space and its compact JSON, so that time and command are
// compared together. The writer puts keys in alphabetical order, which is why expected texts can
// differ in order from the commands sent.
std::vector<std::string> commands_of(const InputLog& log) {
  std::vector<std::string> out;
  for (const auto& c : log.controls) {
    out.push_back(std::to_string(c.vblank) + " " + json::write_compact(c.command));
  }
  return out;
}

// The clock that logs are stamped with. It trails the frame count by one: after three frames it
// reads 2.
std::uint64_t vblanks(Commands& c) { return c.game().services().clock.vblanks; }

// Runs nothing if the clock is already there. The assertion leaves the loop when a frame fails;
// without it a clock that stands still would keep the loop going for ever.
void run_to_vblank(Commands& c, std::uint64_t vblank) {
  while (vblanks(c) < vblank) ASSERT_TRUE(c.session.frame().ok());
}

// A recording opens with the state it starts from, so that a replay does not depend on what came
// before. A second record drops the first log and begins again at the current vblank.
TEST(Record, StartsWithBothPortsAndTheFastForwardStateAndARecordReplacesTheLog) {
  Commands c;
  c.frames(3);
  c.run(R"({"cmd": "pad", "port": 1, "buttons": ["up"]})");
  const std::string reply = c.run(R"({"cmd": "record"})");
  EXPECT_EQ(reply, c.status());
  c.run(R"({"cmd": "pad", "buttons": ["cross"]})");
  c.frames(2);
  c.run(R"({"cmd": "fast_forward_pace", "pace": 4})");
  c.run(R"({"cmd": "record"})");
  const std::uint64_t now = vblanks(c);
  // Two entries and no more: the cross press made during the first recording appears as port 0's
  // starting state, not as a change with its old time.
  EXPECT_EQ(c.session.recording->changes,
            (std::vector<Change>{{now, 0, 0x4000}, {now, 1, 0x0010}}));
  const std::string at = std::to_string(now) + " ";
  // The pace of 4 was set during the first recording and is carried over as starting state, next
  // to the default rate and the switch being off.
  EXPECT_EQ(commands_of(*c.session.recording),
            (std::vector<std::string>{
                at + R"({"cmd":"fast_forward_configure","rate":{"Fixed":10}})",
                at + R"({"cmd":"fast_forward","enabled":false})",
                at + R"({"cmd":"fast_forward_pace","pace":4})",
            }));
  EXPECT_EQ(c.session.recording->start_vblank, now);
  EXPECT_TRUE(c.session.recording->restores.empty());
  EXPECT_NE(c.status().find(R"("recording":true)"), std::string::npos);
}

// Stopping replies with the log itself instead of the status. Start and end are both 1 when no
// frame ran in between, and the opening entries are still there. Stopping twice is an error,
// because the first stop took the log away.
TEST(Record, StopRecordingHandsOutTheLogAndAFirstLogOfNoFrames) {
  Commands c;
  EXPECT_EQ(c.error(R"({"cmd": "stop_recording"})"), "not recording");
  c.frames(2);
  c.run(R"({"cmd": "record"})");
  EXPECT_EQ(c.run(R"({"cmd": "stop_recording"})"),
            R"({"changes":[[1,0,0],[1,1,0]],"controls":[[1,{"cmd":"fast_forward_configure",)"
            R"("rate":{"Fixed":10}}],[1,{"cmd":"fast_forward","enabled":false}],)"
            R"([1,{"cmd":"fast_forward_pace","pace":null}]],"end_vblank":1,"restores":[],)"
            R"("start_vblank":1})");
  EXPECT_EQ(c.error(R"({"cmd": "stop_recording"})"), "not recording");
}

// The opening controls follow a fixed order, whatever order the options were set in; the commands
// are sent in nearly the reverse order to show it. Options left at their defaults are not listed,
// apart from the fast-forward entries.
TEST(Record, EveryOptionAwayFromItsDefaultIsRecordedInOrder) {
  Commands c;
  // Set up before the commands, as the card_present lines below are required to succeed.
  c.game().services().devices.card = std::make_unique<runtime::testing::FakeCard>();
  for (const std::string_view line : {
           R"({"cmd": "sound_mode", "mode": 2})",
           R"({"cmd": "auto_advance", "dwell": 9})",
           R"({"cmd": "voices", "language": "ja"})",
           R"({"cmd": "language", "language": "it"})",
           R"({"cmd": "fast_disc", "enabled": true})",
           R"({"cmd": "movie_skip", "enabled": true})",
           R"({"cmd": "text_speed", "glyphs": 3})",
           R"({"cmd": "card_present", "slot": 1, "present": false})",
           R"({"cmd": "card_present", "slot": 0, "present": false})",
           R"({"cmd": "half_encounters", "enabled": true})",
           R"({"cmd": "random_battles", "off": [7]})",
           R"({"cmd": "attack_page", "kept": true})",
           R"({"cmd": "actor_view", "view": 100})",
           R"({"cmd": "focus_pause", "requested": true})",
           R"({"cmd": "music_advance", "cycles": 10})",
       }) {
    // The error helper answers "no error" for a command that went through.
    ASSERT_EQ(c.error(line), "no error") << line;
  }
  c.run(R"({"cmd": "record"})");
  std::vector<std::string> options;
  for (const auto& control : c.session.recording->controls) {
    options.push_back(json::write_compact(control.command));
  }
  // Drops the three fast-forward entries that open a recording, which leaves the options.
  options.erase(options.begin(), options.begin() + 3);
  // Two entries differ from what was sent. music_advance is logged with 0 cycles, so the 10 that
  // already ran are not repeated. sound_mode gains taken, which a replay insists on: without it
  // the control is refused.
  EXPECT_EQ(options, (std::vector<std::string>{
                         R"({"cmd":"music_advance","cycles":0})",
                         R"({"cmd":"focus_pause","requested":true})",
                         R"({"cmd":"actor_view","view":100})",
                         R"({"cmd":"attack_page","kept":true})",
                         R"({"cmd":"random_battles","off":[7]})",
                         R"({"cmd":"half_encounters","enabled":true})",
                         R"({"cmd":"card_present","present":false,"slot":0})",
                         R"({"cmd":"card_present","present":false,"slot":1})",
                         R"({"cmd":"text_speed","glyphs":3})",
                         R"({"cmd":"movie_skip","enabled":true})",
                         R"({"cmd":"fast_disc","enabled":true})",
                         R"({"cmd":"language","language":"it"})",
                         R"({"cmd":"voices","language":"ja"})",
                         R"({"cmd":"auto_advance","dwell":9})",
                         R"({"cmd":"sound_mode","mode":2,"taken":false})",
                     }));
  // What a recording writes must pass the check that a replay makes, or its own logs could not be
  // played back.
  for (const auto& control : c.session.recording->controls) {
    EXPECT_FALSE(control::control_refusal(control.command)) << json::write_compact(control.command);
  }
}

// A replay is checked in full before anything is applied. Many cases are wrong in one place; a few
// are wrong in two, to fix which message comes first.
TEST(Replay, RefusalsComeInTheirOrderAndChangeNothing) {
  Commands c;
  c.frames(50);
  // Gives a refused replay something to disturb: an option off its default, a release waiting for
  // its time and a recording in progress. An accepted replay would reset the first and drop the
  // second.
  c.run(R"({"cmd": "text_speed", "glyphs": 9})");
  c.run(R"({"cmd": "press", "buttons": ["up"], "frames": 30})");
  c.run(R"({"cmd": "record"})");
  // Port 2 with controls 5 reports the port, so changes are checked before controls. Controls are
  // checked for name and arguments: glyphs 256 is one past the largest allowed. For time order,
  // start_vblank 40 counts as the entry before the first, so a change at 10 goes back. In the
  // restores list the 7 is counted but not read, since the message describes the first entry
  // alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"cmd": "replay"})", "replay needs changes"},
      {R"({"cmd": "replay", "changes": {}})", "replay needs changes"},
      {R"({"cmd": "replay", "changes": [5]})", "changes are [vblank, port, buttons]"},
      {R"({"cmd": "replay", "changes": [[1.0, 0, 0]]})", "vblank"},
      {R"({"cmd": "replay", "changes": [[1, "0", 0]]})", "port"},
      {R"({"cmd": "replay", "changes": [[1, 0]]})", "buttons"},
      {R"({"cmd": "replay", "changes": [[1, 2, 0]], "controls": 5})", "port is 0 or 1"},
      {R"({"cmd": "replay", "changes": [], "controls": 5})", "controls are [vblank, command]"},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "reset"}, 2]]})",
       "controls are [vblank, command]"},
      {R"({"cmd": "replay", "changes": [], "controls": [[-1, {"cmd": "reset"}]]})",
       "control vblank"},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "status"}]]})", kOnlyControls},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, "reset"]]})", kOnlyControls},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "text_speed", "glyphs": 256}]]})",
       kOnlyControls},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "sound_mode", "mode": 1}]]})",
       kOnlyControls},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "fast_forward_pace"}]]})",
       kOnlyControls},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "debug"}]]})",
       "debug needs request"},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "debug", "request": {}}]]})",
       "missing field `tool`"},
      {R"({"cmd": "replay", "changes": [],)"
       R"( "controls": [[1, {"cmd": "debug", "request": {"tool": "field", "map": 3}}]]})",
       "missing field `entry`"},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "debug", "request": )"
       R"({"tool": "field", "map": 1024, "entry": 0}}]]})",
       "Field map must be between 0 and 1023."},
      {R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "fast_forward_configure"}]]})",
       "control rate"},
      {R"({"cmd": "replay", "changes": [],)"
       R"( "controls": [[1, {"cmd": "fast_forward_configure", "rate": {"Fixed": 3}}]]})",
       "fast-forward rate must be 1×, 5×, 10×, 15×, 20× or Uncapped"},
      {R"({"cmd": "replay", "start_vblank": 40, "changes": [[10, 0, 1]]})",
       "the log goes back in time at its changes entry 0: vblank 10 after vblank 40. It spans a "
       "restore (a state load or a rewind step), which a replay cannot reproduce"},
      {R"({"cmd": "replay", "changes": [[5, 0, 1], [9, 0, 0]], "end_vblank": 8})",
       "the log goes back in time at its end after its changes: vblank 8 after vblank 9. It spans "
       "a restore (a state load or a rewind step), which a replay cannot reproduce"},
      {R"({"cmd": "replay", "changes": [], "controls": [[3, {"cmd": "reset"}], [2, {"cmd": "reset"}]]})",
       "the log goes back in time at its controls entry 1: vblank 2 after vblank 3. It spans a "
       "restore (a state load or a rewind step), which a replay cannot reproduce"},
      {R"({"cmd": "replay", "changes": [], "restores": [{"kind": "state_load", "from_vblank": 9,)"
       R"( "to_vblank": 4}, 7]})",
       "the log spans 2 restore(s), the first a state load at vblank 9 to vblank 4, which a "
       "replay cannot reproduce"},
      {R"({"cmd": "replay", "changes": [], "restores": [["rewind_step", 30, 20]]})",
       "the log spans 1 restore(s), the first a rewind step at vblank 30 to vblank 20, which a "
       "replay cannot reproduce"},
      {R"({"cmd": "replay", "changes": [], "restores": [["undo", 30, 20]]})",
       "restores: unknown variant `undo`, expected `state_load` or `rewind_step`"},
  };
  // Both are read before the cases run and compared after all of them, so a partial effect of any
  // one refusal would show.
  const std::string before = c.status();
  const auto pending = c.session.pending_changes;
  for (const auto& [line, message] : cases) EXPECT_EQ(c.error(line), message) << line;
  EXPECT_EQ(kOnlyControls.size(), 244u);
  EXPECT_EQ(c.status(), before);
  EXPECT_EQ(c.session.pending_changes, pending);
  EXPECT_TRUE(c.session.replay_controls().empty());
  // The three fast-forward entries and the text speed that a recording starts with. A refused
  // control must not reach the log.
  EXPECT_EQ(c.session.recording->controls.size(), 4u) << "the recording goes on untouched";
  // An empty restores list is no obstacle. This comes last because it is accepted and so does
  // change the session.
  EXPECT_EQ(c.error(R"({"cmd": "replay", "changes": [], "restores": []})"), "no error");
}

// Log times are moved so that start_vblank falls on the current vblank. With the clock at 5000 and
// a start of 40, vblank 100 becomes 5000 + 60 = 5060 and the end at 160 becomes 5120.
TEST(Replay, ChangesLandOnTheSessionsClockFromNow) {
  Commands c;
  run_to_vblank(c, 5000);
  // Its release would be due at 5200. The replay takes over the input, so the release must go, or
  // it would cut into a longer log.
  c.run(R"({"cmd": "press", "buttons": ["up"], "frames": 200})");
  c.run(R"({"cmd": "replay", "start_vblank": 40, "changes": [[100, 0, 8], [100, 1, 16]],)"
        R"( "end_vblank": 160})");
  EXPECT_TRUE(c.session.pending_changes.empty()) << "the press's release is dropped";
  EXPECT_EQ(c.session.replay_changes(), (std::deque<Change>{{5060, 0, 8}, {5060, 1, 16}}));
  EXPECT_TRUE(c.session.replaying());
  run_to_vblank(c, 5060);
  // A change is applied at the start of the frame after the clock reaches its vblank, so the up
  // from the press is still there. The same timing was in force while recording.
  EXPECT_EQ(c.port(0).buttons, 0x0010) << "not yet";
  c.frames(1);
  EXPECT_EQ(c.port(0).buttons, 8);
  EXPECT_EQ(c.port(1).buttons, 16);
  EXPECT_EQ(c.session.player_buttons(), 8);
  // One vblank short of the end. The replay lasts until its end vblank even though its last change
  // was applied long before.
  run_to_vblank(c, 5119);
  EXPECT_TRUE(c.session.replaying());
  c.frames(1);
  EXPECT_FALSE(c.session.replaying()) << "ended at vblank 5120";
}

// Start and end are equal and the entries hold the state the session is already in, so replaying
// them changes nothing and the replay is over when the command returns.
TEST(Replay, ALogOfNoFramesIsANoOpThatEndsAtOnce) {
  Commands c;
  c.frames(4);
  c.run(R"({"cmd": "record"})");
  const json::Value log = c.send(R"({"cmd": "stop_recording"})");
  json::Value replay = log;
  // The reply of stop_recording has the keys a replay reads, so adding the command name is enough
  // to play it.
  replay["cmd"] = "replay";
  const std::string before = c.status();
  EXPECT_EQ(json::write_compact(c.session.execute(replay)), before);
  EXPECT_EQ(c.status(), before);
  EXPECT_FALSE(c.session.replaying());
}

// A replay puts the options back to their defaults before it runs any control, so a log plays the
// same whatever was set earlier. Controls due at the start run inside the command, without waiting
// for a frame.
TEST(Replay, ResetsTheOptionsBeforeItsControlsRunAndRunsDueControlsAtOnce) {
  Commands c;
  c.game().services().devices.card = std::make_unique<runtime::testing::FakeCard>();
  for (const std::string_view line :
       {R"({"cmd": "text_speed", "glyphs": 3})", R"({"cmd": "auto_advance", "dwell": 9})",
        R"({"cmd": "card_present", "slot": 0, "present": false})",
        R"({"cmd": "sound_mode", "mode": 2})", R"({"cmd": "music_advance", "cycles": 10})",
        R"({"cmd": "language", "language": "fr"})", R"({"cmd": "actor_view", "view": 100})",
        R"({"cmd": "random_battles", "off": [3]})",
        R"({"cmd": "focus_pause", "requested": true})"}) {
    ASSERT_EQ(c.error(line), "no error") << line;
  }
  // Makes sure that the clock is detached first; otherwise finding it attached after the replay
  // would prove nothing.
  ASSERT_TRUE(c.game().services().clock.music_detached);
  c.frames(2);
  // Two frames have run, so the clock is at 1 and log vblank 2 falls on it. Log vblank 3 falls on
  // 2, one frame away. Two text speeds at the same vblank show the order: 5, then 6, which stays.
  c.run(
      R"({"cmd": "replay", "start_vblank": 2, "changes": [],)"
      R"( "controls": [[2, {"cmd": "text_speed", "glyphs": 5}],)"
      R"( [2, {"cmd": "text_speed", "glyphs": 6}], [3, {"cmd": "movie_skip", "enabled": true}]]})");
  const runtime::Services& s = c.game().services();
  EXPECT_EQ(s.text_speed, 6u) << "the due controls ran, in log order";
  EXPECT_EQ(s.movie_skip, 0) << "not due yet";
  EXPECT_EQ(c.session.auto_advance_dwell, 0u);
  EXPECT_EQ(s.language, 0);
  EXPECT_EQ(s.actor_view, 0u);
  EXPECT_TRUE(s.battle_free_maps.empty());
  EXPECT_FALSE(s.pause_wanted);
  EXPECT_FALSE(s.wanted_sound_mode);
  // Slot 0 had its card taken out above, and the replay puts it back.
  EXPECT_EQ(json::write_compact(c.session.status()["card_present"]), "[true,true]");
  EXPECT_FALSE(s.clock.music_detached) << "fast-forward is off";
  c.frames(1);
  EXPECT_EQ(s.movie_skip, 1) << "due after the frame that reached vblank 3";
}

// An earlier music advance leaves the clock running on its own; the replay puts it back as
// fast-forward has it, on exactly at Uncapped.
TEST(Replay, TheMusicClockFollowsFastForwardAgain) {
  // live tells whether the music clock should still run on its own after the replay.
  struct Case {
    std::vector<std::string> setup;
    bool live;
  };
  // Fast-forward at its default fixed rate is not enough. It has to be switched on and set to
  // Uncapped, as in the last case.
  const std::vector<Case> cases = {
      {{}, false},
      {{R"({"cmd": "fast_forward", "enabled": true})"}, false},
      {{R"({"cmd": "fast_forward_configure", "rate": "Uncapped"})",
        R"({"cmd": "fast_forward", "enabled": true})"},
       true},
  };
  for (const Case& k : cases) {
    Commands c;
    for (const std::string& line : k.setup) c.run(line);
    // Detaches the clock in each case, so the first two show the replay attaching it again and the
    // third shows it left detached.
    c.run(R"({"cmd": "music_advance", "cycles": 10})");
    ASSERT_TRUE(c.game().services().clock.music_detached);
    c.run(R"({"cmd": "replay", "changes": []})");
    // The number of setup lines, 0, 1 or 2, tells which case failed.
    EXPECT_EQ(c.game().services().clock.music_detached, k.live) << k.setup.size();
  }
}

// Replayed input is logged like live input, with the session's clock and not the times of the
// replayed log. The recording is at vblank 2 and the replayed log starts at 0, so its times 0, 1
// and 2 are written as 2, 3 and 4.
TEST(Replay, ReplayedControlsReachALogBeingRecordedAtTheCurrentVblank) {
  Commands c;
  c.frames(3);
  c.run(R"({"cmd": "record"})");
  c.run(
      R"({"cmd": "replay", "changes": [[1, 0, 32]], "controls": [[0, {"cmd": "text_speed", "glyphs": 1}],)"
      R"( [2, {"cmd": "text_speed", "glyphs": 2}]]})");
  c.frames(3);
  const auto log = c.session.recording;
  ASSERT_TRUE(log);
  const std::vector<std::string> controls = commands_of(*log);
  // Skips the three fast-forward controls the recording opened with. The exact match also shows
  // that the replay's reset of the options adds no entry here.
  EXPECT_EQ(std::vector<std::string>(controls.begin() + 3, controls.end()),
            (std::vector<std::string>{R"(2 {"cmd":"text_speed","glyphs":1})",
                                      R"(4 {"cmd":"text_speed","glyphs":2})"}));
  EXPECT_EQ(log->changes.back(), (Change{3, 0, 32}));
}

// A control that fails when it runs makes that one frame fail and is taken off the queue. Unlike a
// failing scheduled command, it does not stop the session, so the next frame carries on with what
// is left.
TEST(Replay, AFailingControlStopsTheFrameButNotTheSession) {
  // The empty intent is let through by the replay's checks and fails when the control runs, which
  // is what this test needs.
  Commands c;
  c.run(R"({"cmd": "replay", "changes": [], "controls": [[1, {"cmd": "assist", "intent": {}}],)"
        R"( [1, {"cmd": "text_speed", "glyphs": 2}], [9, {"cmd": "text_speed", "glyphs": 3}]]})");
  c.frames(1);  // the session's first frame ends at its first vertical blank
  const control::FrameResult failed = c.session.frame();
  EXPECT_EQ(failed.display(), "host stopped the game: missing field `kind`");
  EXPECT_FALSE(c.session.stopped());
  // The text speed at the same vblank did not run after the failure; it waits with the one due at
  // 9.
  EXPECT_EQ(c.session.replay_controls().size(), 2u) << "the rest stay queued";
  c.frames(1);
  EXPECT_EQ(c.game().services().text_speed, 2u);
  // A control due at vblank 0 runs inside the replay command, so here the command reports the
  // failure and not a later frame.
  EXPECT_EQ(c.error(R"({"cmd": "replay", "changes": [],)"
                    R"( "controls": [[0, {"cmd": "shop_quantity", "op": "plus"}]]})"),
            "host stopped the game: shop_quantity needs a shop's buy or sell list");
}

// Scheduled commands go by the frame count, not by vblanks, and run just before the frame with
// their number. The list is checked in full before any of it is queued.
TEST(Schedule, QueuesCommandsForFramesAndChecksThemAllFirst) {
  Commands c;
  c.frames(5);
  // Five frames have run, so frame 4 is past while 5 is still to come and is accepted further
  // down. In the case with the text "7" the first entry is valid, and it must not be queued
  // either.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"cmd": "schedule"})", "schedule needs commands"},
      {R"({"cmd": "schedule", "commands": [[6, {"cmd": "reset"}, 1]]})",
       "commands are [frame, command]"},
      {R"({"cmd": "schedule", "commands": [[6, "reset"]]})", "scheduled command needs cmd"},
      {R"({"cmd": "schedule", "commands": [[10, {"cmd": "status"}]]})",
       "status cannot be scheduled; session logs contain only game input, setup and pacing"},
      {R"({"cmd": "schedule", "commands": [[6, {"cmd": "reset"}], ["7", {"cmd": "reset"}]]})",
       "a command's frame is a number"},
      {R"({"cmd": "schedule", "commands": [[4, {"cmd": "reset"}]]})", "frame 4 has passed"},
  };
  for (const auto& [line, message] : cases) EXPECT_EQ(c.error(line), message) << line;
  EXPECT_TRUE(c.session.scheduled().empty()) << "a refused schedule adds nothing";
  // The entries need not be in time order: frame 7 comes before frame 5. The reply gives the
  // length of the whole queue, so the next schedule, which adds one, answers 3.
  EXPECT_EQ(c.run(R"({"cmd": "schedule", "commands": [[7, {"cmd": "text_speed", "glyphs": 1}],)"
                  R"( [5, {"cmd": "pad", "buttons": ["up"]}]]})"),
            R"({"scheduled":2})");
  EXPECT_EQ(c.run(R"({"cmd": "schedule", "commands": [[7, {"cmd": "text_speed", "glyphs": 2}]]})"),
            R"({"scheduled":3})");
  // A command for the current frame waits for that frame to run; scheduling it does not carry it
  // out.
  EXPECT_EQ(c.port(0).buttons, 0);
  c.frames(1);
  EXPECT_EQ(c.port(0).buttons, 0x0010) << "frame 5's command ran before the frame";
  c.frames(1);
  // Seven frames have run, and the commands for frame 7 wait for the next one.
  EXPECT_EQ(c.game().services().text_speed, 0u);
  c.frames(1);
  EXPECT_EQ(c.game().services().text_speed, 2u) << "both ran, in the order scheduled";
  EXPECT_TRUE(c.session.scheduled().empty());
}

// A scheduled command that fails stops the session for good, with the reason kept, until a state
// is loaded. Running on would leave the game in a state the schedule did not mean.
TEST(Schedule, AFailingCommandStopsTheSessionUntilAStateLoads) {
  Commands c;
  const auto saved = *c.session.snapshot_bytes();
  // A speed of 300 is accepted when scheduled, because its range is not checked until the command
  // runs before the third frame.
  c.run(R"({"cmd": "schedule", "commands": [[2, {"cmd": "text_speed", "glyphs": 300}]]})");
  c.frames(2);
  // The command's own message is put in as JSON text, hence the quotes inside.
  const std::string stop =
      R"(scheduled command at frame 2 failed: "text_speed glyphs is 0 (the original's speed) or 1-255")";
  // Asked twice, because the second frame must give the kept reason although the command does not
  // run again.
  for (int k = 0; k < 2; k++)
    EXPECT_EQ(c.session.frame().display(), "host stopped the game: " + stop);
  EXPECT_EQ(c.session.stopped(), stop);
  // Neither attempt ran a frame, so the count stays where the command failed.
  EXPECT_EQ(c.game().frames, 2u);
  // False means no error. Loading the state clears the stop, so the next frame runs.
  ASSERT_FALSE(c.session.restore_bytes(saved));
  EXPECT_TRUE(c.session.frame().ok());
}

}  // namespace
}  // namespace qel_core::session_testing
