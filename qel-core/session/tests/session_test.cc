// The session over a scripted game: its frame and stopped state, reset, fast-forward and its
// pacer, the music clock, save and load, and rewind steps.
#include <gtest/gtest.h>

#include <tuple>

#include "qel_testkit/game_memory/records.h"
#include "session_fakes.h"

namespace qel_core::session_testing {
namespace session_test {
namespace {

using control::FrameResult;
using qel_testkit::game_memory::globals::kSoundDriverFlags;
using time::FastForwardPacer;
using time::FastForwardRate;

// Records what the session tells its observer: a count of the frames reported, and one flag for
// each timeline jump, true for a reset and false for a state load or a rewind step.
struct Watcher final : control::Observer {
  void frame(memory::GameMemory&) override { frames += 1; }
  void timeline(bool reset) override { jumps.push_back(reset); }
  int frames = 0;
  std::vector<bool> jumps;
};

// A session over the blob devices with a clock the test moves by hand. The clock is declared
// before the session, whose callback reads it through this object, so a Play has to stay where it
// was built. The watcher is attached in the constructor's body, once it exists.
struct Play {
  Play() : session(blob_game(), blob_kinds(), [this] { return now; }) { session.attach(&watcher); }
  void frames(int n) {
    for (int k = 0; k < n; k++) {
      // Time is in seconds and nanoseconds, so each frame adds about a sixtieth of a second. Sixty
      // frames make one rewind interval of a second; tests that need a checkpoint sooner move the
      // clock themselves.
      now = now.plus({0, 16'666'667});
      ASSERT_TRUE(session.frame().ok());
    }
  }
  Game& game() { return session.runtime(); }

  rewind::Time now;
  control::Session<FakeModule> session;
  Watcher watcher;
};

TEST(SessionFrame, ATrapStopsTheSessionUntilAStateLoads) {
  Play p;
  p.frames(2);
  const auto saved = p.session.snapshot_bytes();
  ASSERT_TRUE(saved);
  auto& script = p.game().module().state->scripts[0];
  script.push_back([](FakeModule::Guest& g) { g.fail(); });
  // Making fiber 0 fresh sends it into the script again from its start, where the step just added
  // fails. The script alone would not be enough to place the trap in the next frame.
  p.game().fibers[0] = {runtime::Fiber::Kind::Fresh, memory::kInitialStackPointer, 0};
  const FrameResult trapped = p.session.frame();
  EXPECT_EQ(trapped.kind, FrameResult::Kind::Trap);
  EXPECT_EQ(trapped.display(), "game module trap: unreachable executed");
  const std::uint64_t frames = p.game().frames;
  for (int k = 0; k < 2; k++) {
    const FrameResult stopped = p.session.frame();
    EXPECT_EQ(stopped.kind, FrameResult::Kind::HostStop);
    EXPECT_EQ(stopped.display(), "host stopped the game: game module trap: unreachable executed");
  }
  EXPECT_EQ(p.game().frames, frames) << "a stopped session runs nothing";
  // restore_bytes returns an error message or nothing, so a false result is success. The load also
  // lifts the stop, and the next frame runs normally.
  ASSERT_FALSE(p.session.restore_bytes(*saved));
  EXPECT_FALSE(p.session.stopped());
  EXPECT_TRUE(p.session.frame().ok());
  EXPECT_EQ(p.watcher.jumps, std::vector<bool>{false});
}

// The stop is said once by every frame after it and by `stopped`: a host stop's later frames
// repeat it, a trap's name it as the host's stop.
TEST(SessionFrame, EveryLaterFrameSaysTheStopOnce) {
  // The cases differ only in host_reason. Without one the failure is reported as the module's
  // trap; with one the pending reason is reported in its place.
  struct Case {
    const char* name;
    std::optional<std::string> host_reason;
    std::string first, later;
  };
  const std::string lost = "called lost_routine, which the port does not define";
  const std::vector<Case> cases = {
      {"trap", std::nullopt, "game module trap: unreachable executed",
       "host stopped the game: game module trap: unreachable executed"},
      {"host stop", lost, "host stopped the game: " + lost, "host stopped the game: " + lost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play p;
    p.frames(1);
    p.game().module().state->scripts[0].push_back([](FakeModule::Guest& g) { g.fail(); });
    p.game().fibers[0] = {runtime::Fiber::Kind::Fresh, memory::kInitialStackPointer, 0};
    // Set before the frame runs, so the same failing script step yields a host stop when a reason
    // is waiting.
    p.game().services().pending_error = c.host_reason;
    EXPECT_EQ(p.session.frame().display(), c.first);
    // stopped() keeps the text of the first result, without a second "host stopped the game"
    // prefix, however many frames are asked for later.
    EXPECT_EQ(p.session.stopped(), c.first);
    for (int k = 0; k < 2; k++) {
      const FrameResult stopped = p.session.frame();
      EXPECT_EQ(stopped.kind, FrameResult::Kind::HostStop);
      EXPECT_EQ(stopped.display(), c.later);
    }
  }
}

TEST(SessionFrame, AFrameCutShortNeitherCheckpointsNorReachesTheObserver) {
  Play p;
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));
  p.frames(1);
  const std::size_t states = p.session.rewind().checkpoints().size();
  const int observed = p.watcher.frames;
  BlobCd& cd = cd_of(p.game());
  cd.stall_on_run = true;
  // The event falls 100 cycles into the next frame, while the device is set to stall, so that
  // frame ends before it is complete.
  cd.events.push_back({p.game().services().clock.cycles + 100, {2, 0}});
  // Five seconds make a checkpoint overdue. If none appears, the reason is the cut frame and not
  // the interval.
  p.now = p.now.plus({5, 0});
  const FrameResult cut = p.session.frame();
  // A cut frame is still a success: ok() is true and only completed is false, so callers have to
  // check both.
  ASSERT_TRUE(cut.ok());
  EXPECT_FALSE(cut.completed);
  EXPECT_EQ(p.session.rewind().checkpoints().size(), states);
  EXPECT_EQ(p.watcher.frames, observed);
  cd.stall_on_run = false;
  // Called directly, without moving the clock. The rest of the frame completes and the overdue
  // checkpoint is taken then, so it was postponed and not lost.
  EXPECT_TRUE(p.session.frame().completed);
  EXPECT_EQ(p.session.rewind().checkpoints().size(), states + 1);
}

TEST(SessionFrame, APausedGameIsNotCapturedAndItsTimeDoesNotCount) {
  Play p;
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));
  EXPECT_EQ(p.session.rewind().checkpoints().size(), 1u) << "configuring captures at once";
  // The session takes the game as paused while this flag is set in the game's own memory.
  ASSERT_TRUE(p.game().memory().write_u8(kSoundDriverFlags, 0x40));
  p.now = p.now.plus({10, 0});
  p.frames(1);
  EXPECT_EQ(p.session.rewind().checkpoints().size(), 1u);
  // Once resumed, the frame adds only its sixtieth of a second to the interval. Had the ten paused
  // seconds counted, a checkpoint would be taken here.
  ASSERT_TRUE(p.game().memory().write_u8(kSoundDriverFlags, 0));
  p.frames(1);
  EXPECT_EQ(p.session.rewind().checkpoints().size(), 1u) << "the paused ten seconds do not count";
  p.now = p.now.plus({1, 0});
  p.frames(1);
  EXPECT_EQ(p.session.rewind().checkpoints().size(), 2u);
}

TEST(SessionCheckpoint, WhileTracingCapturesCopyWhatWasDrawnAndEveryStepLeavesAMark) {
  Play p;
  BlobGpu& gpu = gpu_of(p.game());
  EXPECT_TRUE(gpu.marks.empty()) << "not tracing when the session began";
  // Tracing has to be on before rewind is configured, since configuring captures at once and that
  // capture should leave the first mark.
  gpu.tracing = true;
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));  // captures at once
  p.frames(1);
  // The frame before this came a sixtieth of a second after the first capture and was not due.
  // With a full second added, the next frame is.
  p.now = p.now.plus({1, 0});
  p.frames(1);
  // The last frame is paused: although another second passes it takes no checkpoint, yet it still
  // leaves its mark.
  ASSERT_TRUE(p.game().memory().write_u8(kSoundDriverFlags, 0x40));
  p.now = p.now.plus({1, 0});
  p.frames(1);
  const std::uint64_t first = p.session.rewind().checkpoints().front().frame;
  using Mark = std::tuple<std::optional<std::uint64_t>, std::uint64_t, bool>;
  std::vector<Mark> marks;
  for (const auto& m : gpu.marks) marks.emplace_back(m.oldest, m.frame, m.checkpoint);
  const std::uint64_t f = first;
  // Each mark holds the oldest checkpoint, its own frame and whether a checkpoint was taken there.
  // The oldest stays f throughout, because nothing has been dropped from the history.
  EXPECT_EQ(marks, (std::vector<Mark>{
                       {f, f, true}, {f, f + 1, false}, {f, f + 2, true}, {f, f + 3, false}}));
  // Each capture first copies the whole of video memory, before its mark.
  using Flush = std::pair<std::uint64_t, std::size_t>;
  // The second number is how many marks existed when the copy was made: 0 before the first
  // capture's mark, and 2 before the mark of frame f + 2.
  EXPECT_EQ(gpu.flushes,
            (std::vector<Flush>{{control::kWholeVideoMemory, 0}, {control::kWholeVideoMemory, 2}}));
}

TEST(SessionCheckpoint, WithoutRewindTheMarkHoldsNoCheckpoint) {
  Play p;
  BlobGpu& gpu = gpu_of(p.game());
  gpu.tracing = true;
  p.frames(1);
  ASSERT_EQ(gpu.marks.size(), 1u);
  EXPECT_FALSE(gpu.marks[0].oldest.has_value());
  EXPECT_EQ(gpu.marks[0].frame, p.game().frames);
  EXPECT_FALSE(gpu.marks[0].checkpoint);
  EXPECT_TRUE(gpu.flushes.empty());
  // Tracing is looked at again in each frame, so switching it off ends the marks at once.
  gpu.tracing = false;
  p.frames(1);
  EXPECT_EQ(gpu.marks.size(), 1u);
}

TEST(SessionFrame, DuePadChangesApplyBeforeTheFrameInOrder) {
  Play p;
  p.frames(2);
  p.session.recording.emplace();
  const std::uint64_t now = p.game().services().clock.vblanks;
  // Each change is a vblank, a port and the buttons. Those due now or earlier are applied in list
  // order and not sorted by time, so port 0 gets 0x0010 and then 0x4000, and keeps the latter.
  p.session.pending_changes = {
      {now, 0, 0x0010}, {now + 5, 1, 0x0020}, {now, 2, 0x0001}, {now - 1, 0, 0x4000}};
  p.frames(1);
  EXPECT_EQ(p.game().services().pads.ports[0].buttons, 0x4000);
  EXPECT_EQ(p.session.player_buttons(), 0x4000);
  EXPECT_EQ(p.game().services().pads.ports[1].buttons, 0);
  using Change = control::InputLog::Change;
  // A change still in the future stays pending and leaves its port untouched.
  EXPECT_EQ(p.session.pending_changes, (std::vector<Change>{{now + 5, 1, 0x0020}}));
  // The overdue change is logged at the vblank where it was applied, not at the now - 1 it asked
  // for, so a replay presses it at the moment the game saw it.
  EXPECT_EQ(p.session.recording->changes,
            (std::vector<Change>{{now, 0, 0x0010}, {now, 2, 0x0001}, {now, 0, 0x4000}}));
}

TEST(SessionFrame, FrameFactor) {
  struct Case {
    bool on;
    FastForwardRate rate;
    std::optional<std::uint32_t> pace;
    std::optional<std::uint32_t> factor;
  };
  // While on, the factor is the smaller of rate and pace: 10 with pace 15 gives 10, with pace 4
  // gives 4. Switched off it is 1 whatever the settings. An unbounded rate without a pace has no
  // factor at all, which is the empty result.
  const std::vector<Case> cases = {
      {true, FastForwardRate::fixed(10), 15, 10}, {true, FastForwardRate::fixed(10), 4, 4},
      {false, FastForwardRate::fixed(20), 4, 1},  {true, FastForwardRate::unbounded(), {}, {}},
      {true, FastForwardRate::fixed(5), {}, 5},   {false, FastForwardRate::unbounded(), {}, 1},
  };
  for (const Case& c : cases) {
    Play p;
    ASSERT_FALSE(p.session.configure_fast_forward(c.rate));
    p.session.set_fast_forward(c.on);
    ASSERT_FALSE(p.session.pace_fast_forward(c.pace));
    EXPECT_EQ(p.session.frame_factor(), c.factor) << c.rate.display();
  }
}

TEST(SessionReset, ClearsPadsWhileRecordingAndTellsTheObserver) {
  Play p;
  p.frames(1);
  p.session.recording.emplace();
  p.session.set_pad(0, 0x4000);
  p.session.set_pad(1, 0x0010);
  p.session.set_pad(2, 0x0001);
  // Read before the reset, because the releases are logged at the vblank the old timeline had
  // reached.
  const std::uint64_t vblank = p.game().services().clock.vblanks;
  const std::uint64_t generation = p.session.timeline_generation();
  p.session.reset_game();
  using Change = control::InputLog::Change;
  // The three presses come first, then a release for port 0 and one for port 1, all at the same
  // vblank.
  EXPECT_EQ(p.session.recording->changes, (std::vector<Change>{{vblank, 0, 0x4000},
                                                               {vblank, 1, 0x0010},
                                                               {vblank, 2, 0x0001},
                                                               {vblank, 0, 0},
                                                               {vblank, 1, 0}}));
  EXPECT_EQ(p.game().services().pads.ports[0].buttons, 0);
  EXPECT_EQ(p.game().services().pads.ports[1].buttons, 0);
  EXPECT_EQ(p.watcher.jumps, std::vector<bool>{true});
  // The generation rises by one, so a holder of the old number can tell that the timeline was
  // replaced.
  EXPECT_EQ(p.session.timeline_generation(), generation + 1);
  EXPECT_EQ(p.game().start_kind, 2u);
}

TEST(FastForward, Ladder) {
  struct Case {
    FastForwardRate rate, up, down;
  };
  const auto f = FastForwardRate::fixed;
  const auto u = FastForwardRate::unbounded();
  // The ladder is 1, 5, 10, 15, 20 and then uncapped. Both ends stay put, and a rate that is not a
  // rung, such as 7, moves neither way.
  for (const Case& c : {Case{f(1), f(5), f(1)}, Case{f(10), f(15), f(5)}, Case{f(20), u, f(15)},
                        Case{u, u, f(20)}, Case{f(7), f(7), f(7)}}) {
    EXPECT_EQ(c.rate.increase(), c.up) << c.rate.display();
    EXPECT_EQ(c.rate.decrease(), c.down) << c.rate.display();
  }
  EXPECT_EQ(f(10).display(), "10×");
  EXPECT_EQ(json::write_compact(u.to_json()), "\"Uncapped\"");
  EXPECT_EQ(json::write_compact(f(15).to_json()), "{\"Fixed\":15}");
  // validate returns the complaint, or nothing for a rate that may be used.
  EXPECT_EQ(*f(7).validate(), "fast-forward rate must be 1×, 5×, 10×, 15×, 20× or Uncapped");
  EXPECT_FALSE(u.validate());
}

TEST(FastForward, RatesReadFromTheirJsonForms) {
  struct Case {
    std::string text;
    std::string read;  // the rate's diagnostic text, or the message
  };
  // Reading checks only the shape, so a rate of 3 is accepted here. The column in a message is
  // where the offending token ends: in {"Slow": 3} the closing quote of the key is the 7th
  // character.
  const std::vector<Case> cases = {
      {R"("Uncapped")", "Uncapped"},
      {R"({"Uncapped": null})", "Uncapped"},
      {R"({"Fixed": 10})", "Fixed(10)"},
      {R"({"Fixed": 3})", "Fixed(3)"},  // refused later, by validation
      {R"({"Slow": 3})",
       "unknown variant `Slow`, expected `Fixed` or `Uncapped` at line 1 column 7"},
      {R"("Fixed")", "invalid type: unit variant, expected newtype variant at line 1 column 7"},
      {R"({"Fixed": "5"})", "invalid type: string \"5\", expected u32 at line 1 column 13"},
      {R"({"Uncapped": 1})", "invalid type: integer `1`, expected unit at line 1 column 14"},
      {R"(10)", "invalid type: integer `10`, expected string or map at line 1 column 2"},
  };
  for (const Case& c : cases) {
    const auto d = json::parse(c.text);
    // Each text is well-formed JSON, so the errors compared below come from reading the rate and
    // not from parsing.
    ASSERT_TRUE(d) << c.text;
    const auto rate = FastForwardRate::read(d->root());
    EXPECT_EQ(rate ? rate->diagnostic() : rate.error().message(), c.read) << c.text;
  }
  // What to_json writes has to be readable again, as rates travel inside recorded commands.
  const FastForwardRate back =
      *FastForwardRate::read(json::Document::of(FastForwardRate::fixed(15).to_json()).root());
  EXPECT_EQ(back, FastForwardRate::fixed(15));
}

TEST(FastForward, PacerDecidesOverHalfSecondWindows) {
  // A window closes once the noted time reaches half a second, so the first 0.3 s decide nothing
  // and the second call judges both together. With the flag true the pace falls to what was
  // achieved. With it false the pace tries one step more, up to the limit: 5 becomes 6. An empty
  // result means no change.
  FastForwardPacer pacer;
  EXPECT_EQ(pacer.note(0.3, 90, true, 10, 10), std::nullopt);
  EXPECT_EQ(pacer.note(0.3, 90, true, 10, 10), 5u) << "floor(180 / 0.6 / 60) = 5";
  EXPECT_EQ(pacer.note(0.5, 150, true, 10, 10), 5u);
  EXPECT_EQ(pacer.note(0.5, 300, false, 10, 10), std::nullopt) << "min(11, 10) is the factor";
  EXPECT_EQ(pacer.note(0.5, 150, false, 5, 10), 6u);
  EXPECT_EQ(pacer.note(0.5, 0, true, 5, 10), 1u) << "nothing achieved still runs one";
}

TEST(FastForward, SessionSetsSpeedMusicAndRecordsOnlyChanges) {
  Play p;
  p.session.recording.emplace();
  // These three calls ask for what is already in force, so they succeed and leave nothing in the
  // log.
  EXPECT_FALSE(p.session.configure_fast_forward(FastForwardRate::fixed(10)));
  EXPECT_FALSE(p.session.pace_fast_forward(std::nullopt));
  p.session.set_fast_forward(false);
  EXPECT_TRUE(p.session.recording->controls.empty());
  EXPECT_EQ(*p.session.pace_fast_forward(21), "fast-forward pace must be 1-20");
  EXPECT_EQ(*p.session.pace_fast_forward(0), "fast-forward pace must be 1-20");
  // A rate off the ladder can be read from JSON but is refused here, and the rate of 10 stays, as
  // the speed below shows.
  EXPECT_TRUE(p.session.configure_fast_forward(FastForwardRate::fixed(3)));

  const clock::Clock& clock = p.game().services().clock;
  p.session.set_fast_forward(true);
  EXPECT_EQ(clock.speed, 10u);
  // The pace of 4 is below the rate of 10, so the clock follows the pace.
  ASSERT_FALSE(p.session.pace_fast_forward(4));
  EXPECT_EQ(clock.speed, 4u);
  // A pace of 0 is refused, not taken as 1: the pace in force stays.
  EXPECT_EQ(*p.session.pace_fast_forward(0), "fast-forward pace must be 1-20");
  EXPECT_EQ(p.session.fast_forward_pace(), 4u);
  EXPECT_EQ(p.session.frame_factor(), 4u);
  EXPECT_EQ(clock.speed, 4u);
  // An uncapped rate gives the clock no factor to follow, so its speed returns to 1 and the music
  // is detached from it. The pace set for the earlier rate is dropped as well.
  ASSERT_FALSE(p.session.configure_fast_forward(FastForwardRate::unbounded()));
  EXPECT_EQ(clock.speed, 1u);
  EXPECT_TRUE(clock.music_detached);
  EXPECT_FALSE(p.session.fast_forward_pace());
  p.session.set_fast_forward(false);
  EXPECT_FALSE(clock.music_detached);
  std::vector<std::string> recorded;
  for (const auto& c : p.session.recording->controls) {
    recorded.push_back(json::write_compact(c.command));
  }
  // Only calls that changed something are logged. The refused paces and rate are absent, and so is
  // the dropped pace, since replaying the configure command drops it again.
  EXPECT_EQ(recorded, (std::vector<std::string>{
                          R"({"cmd":"fast_forward","enabled":true})",
                          R"({"cmd":"fast_forward_pace","pace":4})",
                          R"({"cmd":"fast_forward_configure","rate":"Uncapped"})",
                          R"({"cmd":"fast_forward","enabled":false})",
                      }));
}

TEST(MusicClock, BoundsSwitchOnAndRecords) {
  Play p;
  p.session.recording.emplace();
  // The limit is 3,386,880 cycles, which is 100 ms at 33,868,800 cycles a second. This is one
  // cycle over; the exact limit is accepted further down.
  EXPECT_EQ(*p.session.advance_music(3'386'881), "music advance is bounded to 100 ms");
  EXPECT_FALSE(p.game().services().clock.music_detached) << "a refusal changes nothing";
  EXPECT_EQ(p.session.begin_live_music(), false) << "fast-forward is off";
  EXPECT_FALSE(p.game().services().clock.music_detached);
  // Even an advance of zero cycles detaches the music and is recorded, since the switch changes
  // how the clock behaves from here on.
  EXPECT_FALSE(p.session.advance_music(0));
  EXPECT_TRUE(p.game().services().clock.music_detached);
  ASSERT_EQ(p.session.recording->controls.size(), 1u);
  EXPECT_EQ(json::write_compact(p.session.recording->controls[0].command),
            R"({"cmd":"music_advance","cycles":0})");
  const std::uint64_t audio = p.game().services().clock.audio_clock;
  EXPECT_FALSE(p.session.advance_music(3'386'880));
  EXPECT_EQ(p.game().services().clock.audio_clock, audio + 3'386'880);
  // Live music applies only during fast-forward. Outside it the call succeeds and does nothing, so
  // the audio clock stays where the last explicit advance left it.
  EXPECT_FALSE(p.session.advance_live_music(1000)) << "fast-forward off: nothing happens";
  EXPECT_EQ(p.game().services().clock.audio_clock, audio + 3'386'880);
}

TEST(SoundMode, RefusesModesAboveWideAndRecordsOnlyChangesNotTaken) {
  Play p;
  p.session.recording.emplace();
  const runtime::Services& s = p.game().services();
  EXPECT_EQ(p.session.apply_sound_mode(3, false), "sound_mode is 0 (Mono), 1 (Stereo) or 2 (Wide)");
  EXPECT_FALSE(s.wanted_sound_mode) << "a refusal changes nothing";
  // The second argument says that the game has already taken the mode. It is then noted as the
  // wanted mode without being queued for the game.
  EXPECT_FALSE(p.session.apply_sound_mode(1, true));
  EXPECT_EQ(s.wanted_sound_mode, 1u);
  EXPECT_FALSE(s.sound_mode_change_pending) << "the game chose it: nothing to pick up";
  EXPECT_FALSE(p.session.apply_sound_mode(1, false));
  EXPECT_FALSE(s.sound_mode_change_pending) << "already the mode";
  // A new mode that the game has not taken is left pending for it to pick up. This is also the
  // only one of the four calls that reaches the log.
  EXPECT_FALSE(p.session.apply_sound_mode(2, false));
  EXPECT_EQ(s.wanted_sound_mode, 2u);
  EXPECT_TRUE(s.sound_mode_change_pending);
  ASSERT_EQ(p.session.recording->controls.size(), 1u);
  EXPECT_EQ(json::write_compact(p.session.recording->controls[0].command),
            R"({"cmd":"sound_mode","mode":2,"taken":false})");
}

TEST(SaveLoad, AFlippedByteFailsOnItsChecksumAndKeepsEverything) {
  Play p;
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));
  p.frames(3);
  auto saved = *p.session.snapshot_bytes();
  // A single changed bit is enough. The size is still valid, so the checksum is what refuses the
  // state.
  saved[40] ^= 1;
  const auto states = p.session.rewind().checkpoints().size();
  const auto memory = regions_of(p.game());
  EXPECT_EQ(*p.session.restore_bytes(saved), "bad snapshot: checksum");
  // The refusal comes before anything is touched: history, memory and timeline are all as they
  // were.
  EXPECT_EQ(p.session.rewind().checkpoints().size(), states);
  EXPECT_EQ(regions_of(p.game()), memory);
  EXPECT_TRUE(p.watcher.jumps.empty());
  // One byte under the minimum, so the message is about the size and not the checksum.
  EXPECT_EQ(*p.session.restore_bytes(std::vector<std::uint8_t>(31)),
            "bad snapshot: state size 31 bytes, outside 32 bytes to 64 MiB");
}

TEST(SaveLoad, ALoadIsRecordedAndStartsTheRewindHistoryAfresh) {
  Play p;
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));
  p.frames(2);
  const auto saved = *p.session.snapshot_bytes();
  // Each pass moves the clock by a second and so adds a checkpoint, which gives the load a history
  // to discard.
  for (int k = 0; k < 3; k++) {
    p.now = p.now.plus({1, 0});
    p.frames(1);
  }
  EXPECT_GT(p.session.rewind().checkpoints().size(), 1u);
  p.session.recording.emplace();
  // Taken before the load, which sets the clock back. The log needs both vblanks to place the
  // jump.
  const std::uint64_t from = p.game().services().clock.vblanks;
  ASSERT_FALSE(p.session.restore_bytes(saved));
  ASSERT_EQ(p.session.recording->restores.size(), 1u);
  const control::Restore restore = p.session.recording->restores[0];
  EXPECT_EQ(restore, (control::Restore{from, p.game().services().clock.vblanks,
                                       control::RestoreKind::StateLoad}));
  EXPECT_LT(restore.to_vblank, from);
  // Checkpoints of the abandoned timeline are gone, and one of the loaded state takes their place,
  // so stepping back cannot cross the load.
  ASSERT_EQ(p.session.rewind().checkpoints().size(), 1u);
  EXPECT_EQ(p.session.rewind().checkpoints()[0].frame, p.game().frames);
}

TEST(SaveLoad, NoSaveDuringADebugOperation) {
  Play p;
  p.frames(1);
  // One unfinished step is enough to make the debug operation count as running.
  p.session.debug.steps.push_back(debug::WaitPadRead{});
  const std::uint64_t hint = p.game().save_state_size_hint;
  EXPECT_EQ(p.session.snapshot_bytes().error(),
            "Wait for the debug operation to finish before saving a state.");
  // The refusal comes before a state is built, so the size hint kept from earlier saves does not
  // move.
  EXPECT_EQ(p.game().save_state_size_hint, hint);
}

TEST(RewindStep, RefusedWhileOffAndSteppingBackRestoresAnOlderFrame) {
  Play p;
  EXPECT_EQ(p.session.rewind_step().error(), "Enable rewind history in Settings first.");
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));
  for (int k = 0; k < 20; k++) {
    // The clock gains a second before the frames for k = 0, 5, 10 and 15, so checkpoints follow
    // the 1st, 6th, 11th and 16th frames, besides the one from configuring.
    if (k % 5 == 0) p.now = p.now.plus({1, 0});
    p.frames(1);
    ASSERT_TRUE(p.game().memory().write_u32(0x80004000, static_cast<std::uint32_t>(k)));
  }
  const auto frames = p.game().frames;
  const auto& history = p.session.rewind().checkpoints();
  ASSERT_GE(history.size(), 3u);
  // The newest checkpoint is just four frames old here, and the step goes to the one before it.
  // That one follows the 11th of 20 frames, so the expected end is the smaller of 19 and 23, which
  // is 19.
  const std::uint64_t target = history[history.size() - 2].frame;
  p.session.recording.emplace();
  const auto stepped = p.session.rewind_step();
  ASSERT_TRUE(stepped) << stepped.error();
  EXPECT_TRUE(*stepped);
  // Back at the older checkpoint, then the frames up to where the step began, at most 12.
  EXPECT_EQ(p.game().frames, std::min(frames - 1, target + 12));
  EXPECT_EQ(p.session.recording->restores.at(0).kind, control::RestoreKind::RewindStep);
  EXPECT_EQ(p.watcher.jumps, std::vector<bool>{false});
  // Checkpoints later than the restored one are dropped, so the next step goes further back
  // instead of returning to them.
  EXPECT_TRUE(std::none_of(history.begin(), history.end(),
                           [&](const rewind::Checkpoint& c) { return c.frame > target; }));
}

TEST(RewindStep, StopsOnceThePictureMovedThreeTimes) {
  Play p;
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));
  p.now = p.now.plus({1, 0});
  p.frames(1);
  const std::uint64_t restored = p.session.rewind().checkpoints().back().frame;
  // Twenty frames are a third of a second, too little for another checkpoint, so the one noted
  // above is still the newest when the step begins.
  p.frames(20);
  std::uint32_t reads = 0;
  // The start position moves at every second reading.
  p.session.display_start = [&] {
    reads += 1;
    // Integer division gives 0, 240, 240, 480, 480, 720 for readings 1 to 6, so every second
    // reading differs from the one before.
    return std::pair<std::uint32_t, std::uint32_t>{0, (reads / 2) * 240};
  };
  ASSERT_EQ(p.session.rewind_step(), true);
  // Readings 1 (before), 2 (moved), 3, 4 (moved), 5, 6 (moved): five frames ran.
  EXPECT_EQ(p.game().frames, restored + 5);
}

TEST(RewindStep, AFailedStepKeepsItsCheckpoint) {
  Play p;
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));
  for (int k = 0; k < 3; k++) {
    p.now = p.now.plus({1, 0});
    p.frames(1);
  }
  const auto states = p.session.rewind().checkpoints().size();
  const auto frames = p.game().frames;
  // The disc the checkpoints hold is no longer here.
  BlobCd& cd = cd_of(p.game());
  cd.disc_number = 3;
  // Only disc 3 is available now, while the checkpoints were taken with disc 1 in the drive, so
  // restoring the device state is refused.
  cd.discs = {3};
  const auto failed = p.session.rewind_step();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "snapshot device state: the state has disc 1 in the drive, which is not here");
  // The failed step neither consumes a checkpoint nor moves the game, so it can be tried again
  // once the disc is back.
  EXPECT_EQ(p.session.rewind().checkpoints().size(), states);
  EXPECT_EQ(p.game().frames, frames);
  cd.discs = {1, 3};
  EXPECT_EQ(p.session.rewind_step(), true);
  // This time the step succeeds and uses up part of the history.
  EXPECT_LT(p.session.rewind().checkpoints().size(), states);
}

TEST(RewindStep, NothingOlderRetained) {
  Play p;
  ASSERT_FALSE(p.session.configure_rewind(1 << 30, 1, 60));
  // The only checkpoint is of the present frame. Having nowhere to go is a plain false and not an
  // error.
  EXPECT_EQ(p.session.rewind_step(), false);
}

TEST(RewindStep, ACaptureFailureIsStoredAndStepsFailWithIt) {
  Play p;
  // 64 bytes cannot hold even one state. Configuring still succeeds; the failed capture is kept in
  // the history, and each step reports it until the timeline starts afresh.
  ASSERT_FALSE(p.session.configure_rewind(64, 1, 60));
  ASSERT_TRUE(p.session.rewind().failure());
  EXPECT_TRUE(p.session.rewind().failure()->starts_with("one state needs "));
  EXPECT_EQ(p.session.rewind_step().error(), *p.session.rewind().failure());
  p.session.reset_game();
  EXPECT_FALSE(p.session.rewind().failure()) << "a reset leaves the failed state";
}

}  // namespace
}  // namespace session_test
}  // namespace qel_core::session_testing
