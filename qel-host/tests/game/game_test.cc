// The game driver's pacing, time settings, option pushes and accessors over the real session.
#include <algorithm>

#include "game_fixture.h"
#include "qel_core/readers/encounters.h"
#include "qel_settings/look.h"

namespace qel_host::game {
namespace {

// Checks how the driver turns elapsed time into frames, sound and rewind steps, and how settings,
// pad words and commands reach the session. Time stands still unless a test moves it: update_after
// adds the given time and runs one update, and a nonzero step makes the driver's own clock reads
// cost time, which is how the frame budget is reached. Settings changed in settings_ reach the
// game with the next update, so tests run one before they look. The sound tests depend on three
// frames making the 50 ms that start the device.
constexpr std::uint32_t kFrameBytes = 735 * 4;  // one frame of stereo 16-bit audio, about

TEST_F(GameTest, AnEarlyUpdateRunsNoFrameButQueuesTheAudio) {
  EXPECT_EQ(update_after(kFramePeriod), 1u);
  const std::uint32_t queued = game_->audio_queued();
  EXPECT_GT(queued, 0u);
  // A frame run outside the driver leaves audio for the next update, which comes too early for
  // a frame of its own.
  game_->session().execute({{"cmd", "frames"}, {"count", 1}});
  // One frame came from the first update and one from the command, so the count below is 2
  // although this update runs none.
  EXPECT_EQ(update_after(5ms), 0u);
  // Half a frame of sound, 1,470 bytes, is enough to show that the extra frame's samples were
  // queued without tying the test to their exact number.
  EXPECT_GT(game_->audio_queued(), queued + kFrameBytes / 2);
  EXPECT_EQ(frames(), 2u);
}

TEST_F(GameTest, AnEarlyUpdateUnderFixedFastForwardAdvancesTheMusicAndFeedsThePacer) {
  game_->session().set_fast_forward(true);
  ASSERT_FALSE(game_->session().pace_fast_forward(5));
  EXPECT_EQ(update_after(5ms), 0u);
  EXPECT_TRUE(services().clock.music_detached);
  // 5 ms of music rendered: about 220 stereo frames.
  const std::uint32_t after_early = game_->audio_queued();
  // 5 ms at 44,100 Hz is 220.5 stereo frames of 4 bytes, about 882 bytes, so the bounds of 800 and
  // 960 leave room for rounding.
  EXPECT_GT(after_early, 200u * 4);
  EXPECT_LT(after_early, 240u * 4);
  // Half a second of updates that each ran every frame they wanted lifts the pace by one.
  for (int k = 0; k < 50; k++) update_after(10ms);
  // Fifty updates of 10 ms make the half second, which moves the pace from 5 to 6 and no further.
  EXPECT_EQ(game_->session().fast_forward_pace(), 6u);
}

// A stall's owed time runs, four periods an update, up to a second of it; past that the rest is
// dropped, and the frames go on one a period.
TEST_F(GameTest, AStallOwesAtMostASecondRunFourPeriodsAnUpdate) {
  struct Case {
    Instant stall;
    std::uint64_t owed;
  };
  // The cases stand for less than one update's share, several updates, exactly a second, and more
  // than a second, where 3 s still owes 60 frames and not 180.
  for (const Case c : {Case{3 * kFramePeriod, 3}, Case{250ms, 15}, Case{1s, 60}, Case{3s, 60}}) {
    SCOPED_TRACE(c.stall.count());
    // Restarts the frame clock, so time left over from the case before is not added to this stall.
    game_->resume();
    const std::uint64_t first = frames();
    std::uint64_t updates = 1;
    EXPECT_EQ(update_after(c.stall), std::min<std::uint64_t>(c.owed, kMostBacklogPeriods));
    for (; game_->behind() && updates < 100; updates++) {
      // While frames are owed the driver asks to be called again at once; a wait here would
      // stretch the catching up.
      EXPECT_EQ(game_->time_until_update(), 0ns);
      EXPECT_LE(update_after(0ns), kMostBacklogPeriods);
    }
    EXPECT_EQ(frames() - first, c.owed);
    // This rounds up: 15 owed frames at four an update take 18 / 4 = 4 updates, the last running
    // three.
    EXPECT_EQ(updates, (c.owed + kMostBacklogPeriods - 1) / kMostBacklogPeriods);
    const Instant until = game_->time_until_update();
    EXPECT_GT(until, 0ns);
    // The wait is exact to the nanosecond: one short of it runs nothing, and the missing one
    // brings the frame.
    EXPECT_EQ(update_after(until - 1ns), 0u);
    EXPECT_EQ(update_after(1ns), 1u);
  }

  // Fast forward keeps no debt.
  game_->session().set_fast_forward(true);
  EXPECT_EQ(update_after(1s), 40u) << "four periods at the fixed rate of 10";
  // A second at ten times the speed would want about 600 frames. The 40 that ran are all of it,
  // and the rest is dropped instead of being owed.
  EXPECT_FALSE(game_->behind());
  // Each clock read inside the frames now takes a millisecond: 12 ms of frame work end it.
  time_.step = 1ms;
  const std::uint32_t ran = update_after(1s);
  // The budget may cut the update short but not to nothing, or slow frames would stop the game
  // altogether. The upper bound leaves the exact number of clock reads open.
  EXPECT_GE(ran, 1u);
  EXPECT_LE(ran, 13u);
}

// While frames are owed a picture is not due, unless the last one is a tenth of a second old;
// with nothing owed one always is.
TEST_F(GameTest, APictureWaitsForOwedFramesAtMostATenthOfASecond) {
  update_after(kFramePeriod);
  // Moves the clock without an update, so ten frames are owed while the checks below ask about
  // pictures.
  time_.now += 10 * kFramePeriod;
  ASSERT_TRUE(game_->behind());
  struct Case {
    Instant since;
    bool due;
  };
  for (const Case c : {Case{0ns, false}, Case{kFramePeriod, false}, Case{100ms - 1ns, false},
                       Case{100ms, true}, Case{1s, true}}) {
    // The argument is the time of the last picture. Owed frames hold the next one back up to 1 ns
    // short of 100 ms, and at exactly 100 ms it is due.
    EXPECT_EQ(game_->presentation_due(time_.now - c.since), c.due) << c.since.count();
  }
  // Ten owed frames go four an update, as 4, 4 and 2; the limit of ten updates only keeps a
  // failure from looping without end.
  for (int k = 0; k < 10 && game_->behind(); k++) update_after(0ns);
  ASSERT_FALSE(game_->behind());
  EXPECT_TRUE(game_->presentation_due(time_.now));
}

// Frames that overrun the update's budget stay owed, so the next update runs them.
TEST_F(GameTest, FramesCutByTheBudgetStayOwed) {
  // Puts the start on a frame boundary, so the division at the end counts whole periods from
  // there.
  update_after(kFramePeriod);
  const Instant start = time_.now;
  const std::uint64_t first = frames();
  // Each clock read now costs 5 ms: the budget ends the update before its four frames.
  time_.step = 5ms;
  ASSERT_LT(update_after(4 * kFramePeriod), 4u);
  EXPECT_TRUE(game_->behind());
  time_.step = 0ns;
  for (int k = 0; k < 10 && game_->behind(); k++) update_after(0ns);
  // The clock reads moved the time on as well, so the frames are counted against all the time
  // since start, not just the four periods asked for.
  EXPECT_EQ(frames() - first, static_cast<std::uint64_t>((time_.now - start) / kFramePeriod));
}

TEST_F(GameTest, RewindStepsAtOnceThenEveryQuarterSecondAndTheReleaseRestartsTheClock) {
  // 150 frames are 2.5 seconds of play, enough to leave the three checkpoints that the steps below
  // go back through.
  for (int k = 0; k < 150; k++) update_after(kFramePeriod);
  ASSERT_GE(game_->session().rewind().checkpoints().size(), 3u);
  ASSERT_TRUE(game_->set_rewind_held(true, 1));
  EXPECT_TRUE(game_->rewind_held());
  const std::uint64_t before = frames();
  // The first step needs no time to pass. The update reports no frames, and the session's own
  // frame count falls, because it goes back with the state.
  EXPECT_EQ(update_after(0ms), 0u);
  const std::uint64_t first_step = frames();
  EXPECT_LT(first_step, before);
  EXPECT_EQ(game_->time_until_update(), kRewindStepPeriod);
  EXPECT_EQ(update_after(100ms), 0u);
  EXPECT_EQ(frames(), first_step);
  // 100 ms and 150 ms together make the quarter second since the first step, so the second step
  // falls due exactly here.
  EXPECT_EQ(update_after(150ms), 0u);
  EXPECT_LT(frames(), first_step);
  EXPECT_TRUE(game_->time_activity().rewinding);

  // 40 ms is more than two frame periods. Without the restart on release this time would be owed
  // as frames, and the wait checked below would be zero, not a full period.
  time_.now += 40ms;
  ASSERT_TRUE(game_->set_rewind_held(false, 1));
  EXPECT_FALSE(game_->rewind_held());
  EXPECT_EQ(game_->time_until_update(), kFramePeriod);
  EXPECT_EQ(update_after(kFramePeriod), 1u);
  EXPECT_FALSE(game_->audio_resumed()) << "the release cleared the stream";
}

TEST_F(GameTest, RewindHoldNeedsTheHistory) {
  settings_.rewind_enabled = false;
  // The setting takes effect in an update, so without this one the history would still be on and
  // the hold would be accepted.
  update_after(kFramePeriod);
  const auto refused = game_->set_rewind_held(true, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Enable rewind history in Settings first.");
  EXPECT_FALSE(game_->rewind_held());
}

TEST_F(GameTest, DisablingRewindReleasesBothSources) {
  ASSERT_TRUE(game_->set_rewind_held(true, 0));
  // Both sources hold at once, so a release that reached only one of them would leave rewind_held
  // true below.
  ASSERT_TRUE(game_->set_rewind_held(true, 1));
  settings_.rewind_enabled = false;
  update_after(kFramePeriod);
  EXPECT_FALSE(game_->rewind_held());
  EXPECT_EQ(game_->session().rewind().max_bytes(), 0u);
}

TEST_F(GameTest, AStateLoadPausesAndClearsTheAudioUntilFiftyMillisecondsAreQueued) {
  for (int k = 0; k < 4; k++) update_after(kFramePeriod);
  ASSERT_TRUE(game_->audio_resumed());
  const auto state = game_->snapshot_bytes();
  ASSERT_TRUE(state) << state.error();
  // An empty result means the state was restored; a value here would be an error.
  ASSERT_FALSE(game_->restore_bytes(*state));
  // The jump restarts the frame clock from now: no frame yet, and the old audio is gone.
  EXPECT_EQ(update_after(kFramePeriod), 0u);
  EXPECT_FALSE(game_->audio_resumed());
  EXPECT_EQ(game_->audio_queued(), 0u);
  int updates = 0;
  while (!game_->audio_resumed() && updates < 10) {
    // Checked before each update: the device must still be paused while less than the resume
    // amount is queued, and the third frame takes the queue there.
    EXPECT_LT(game_->audio_queued(), kAudioResumeBytes);
    EXPECT_EQ(update_after(kFramePeriod), 1u);
    updates += 1;
  }
  EXPECT_EQ(updates, 3) << "three frames make 50 ms";
}

TEST_F(GameTest, AStoppedDeviceHoldsTheQueueAtItsBound) {
  while (!game_->audio_resumed() && frames() < 10) update_after(kFramePeriod);
  ASSERT_TRUE(game_->audio_resumed());
  // The device stops taking samples while the driver believes it plays: five seconds of frames
  // fill the queue to its bound and no further.
  ASSERT_NE(game_->audio_stream(), nullptr);
  // Pauses the stream itself and not the game, so the driver goes on queueing and nothing drains.
  game_->audio_stream()->pause();
  for (int k = 0; k < 300; k++) {
    update_after(kFramePeriod);
    ASSERT_LE(game_->audio_queued(), AudioQueue::kBoundBytes) << k;
  }
  // Full to within one frame: a chunk is cut to fit or dropped, and the queue is not emptied to
  // make room.
  EXPECT_GT(game_->audio_queued(), AudioQueue::kBoundBytes - kFrameBytes);
  const AudioCounts counts = game_->audio_counts();
  EXPECT_LE(counts.largest_queued, AudioQueue::kBoundBytes);
  // Of 300 frames run, more than 250 frames' worth of sound is dropped; what the queue holds makes
  // up the rest.
  EXPECT_GT(counts.dropped_frames, 250u * 735) << "most of the five seconds";
  EXPECT_EQ(counts.underruns, 0u);
}

TEST_F(GameTest, AnUnderrunIsCountedAndTheQueueRefillsBeforeItPlaysAgain) {
  while (!game_->audio_resumed() && frames() < 10) update_after(kFramePeriod);
  ASSERT_TRUE(game_->audio_resumed());
  ASSERT_EQ(game_->audio_counts().underruns, 0u);
  // The device took everything: the next chunk finds the queue empty.
  game_->audio_stream()->clear();
  update_after(kFramePeriod);
  EXPECT_EQ(game_->audio_counts().underruns, 1u);
  EXPECT_FALSE(game_->audio_resumed());
  EXPECT_TRUE(game_->audio_stream()->paused());
  // Starts at one because the update that found the queue empty has already put its own frame in,
  // the first of the three.
  int updates = 1;
  while (!game_->audio_resumed() && updates < 10) {
    EXPECT_LT(game_->audio_queued(), kAudioResumeBytes);
    update_after(kFramePeriod);
    updates += 1;
  }
  EXPECT_EQ(updates, 3) << "three frames make the 50 ms again";
  // Filling up again is not counted as a further underrun, although the device stands still
  // meanwhile.
  EXPECT_EQ(game_->audio_counts().underruns, 1u);
}

// The longest time between two chunks of sound while the device plays, what its queue had to
// bridge: a late update's wait counts; a wait while the device is paused and refilling, or
// after the sound was silenced, does not.
TEST_F(GameTest, TheLongestGapBetweenChunksCountsOnlyWhileTheDevicePlays) {
  while (!game_->audio_resumed() && frames() < 10) update_after(kFramePeriod);
  ASSERT_TRUE(game_->audio_resumed());
  EXPECT_EQ(game_->audio_counts().longest_gap, Instant(0)) << "the device was filling";
  update_after(kFramePeriod);
  EXPECT_EQ(game_->audio_counts().longest_gap, kFramePeriod);
  // Three periods pass before this one update, so the queue had to last that long; the shorter gap
  // after it leaves the longest as it was.
  update_after(3 * kFramePeriod);
  EXPECT_EQ(game_->audio_counts().longest_gap, 3 * kFramePeriod);
  update_after(kFramePeriod);
  EXPECT_EQ(game_->audio_counts().longest_gap, 3 * kFramePeriod);
  game_->pause();
  time_.now += 1s;
  game_->resume();
  // The pause cleared the queue, so three frames are needed before the device plays again;
  // otherwise clearing the stream next would cause no underrun.
  for (int k = 0; k < 3; k++) update_after(kFramePeriod);
  game_->audio_stream()->clear();
  update_after(kFramePeriod);
  ASSERT_FALSE(game_->audio_resumed());
  // The longest wait between updates since the resume, but the device is paused and refilling, so
  // three periods remain the longest gap.
  update_after(5 * kFramePeriod);
  EXPECT_EQ(game_->audio_counts().longest_gap, 3 * kFramePeriod);
}

TEST_F(GameTest, UncappedFastForwardKeepsThePacerAtZeroAndNeverWaits) {
  settings_.fast_forward_rate = qel_core::time::FastForwardRate::unbounded();
  game_->session().set_fast_forward(true);
  // Applies the rate without running an update, so the wait can be checked before a frame has run.
  ASSERT_TRUE(game_->sync_time_settings(settings_));
  EXPECT_EQ(game_->time_until_update(), Instant(0));
  time_.step = 1ms;
  // No time passes between these updates, yet each must run a frame: uncapped play does not wait
  // for a period to go by.
  for (int k = 0; k < 60; k++) EXPECT_GE(update_after(0ms), 1u);
  EXPECT_EQ(game_->session().fast_forward_pace(), std::nullopt);
  EXPECT_EQ(game_->time_until_update(), Instant(0));
}

TEST_F(GameTest, RandomBattlesPushThePlatformingMapsOrNone) {
  const auto maps = qel_core::encounters::platforming_maps();
  update_after(kFramePeriod);
  EXPECT_TRUE(std::ranges::equal(services().battle_free_maps, maps));
  // Keeps the comparison above from passing on two empty lists, and gives the empty list below a
  // meaning.
  ASSERT_FALSE(maps.empty());
  settings_.random_battles = qel_settings::RandomBattles::Original;
  update_after(kFramePeriod);
  EXPECT_TRUE(services().battle_free_maps.empty());
}

TEST_F(GameTest, BinauralOutputPushesStereoWhateverTheOutputSays) {
  settings_.audio_output = qel_settings::AudioOutput::Mono;
  update_after(kFramePeriod);
  // Mono is pushed as 0 and stereo as 1. Binaural output needs two channels, so it wins over the
  // Mono setting, which stays as it was.
  EXPECT_EQ(services().wanted_sound_mode, 0u);
  settings_.binaural.enabled = true;
  update_after(kFramePeriod);
  EXPECT_EQ(services().wanted_sound_mode, 1u);
}

TEST_F(GameTest, TheGamesOwnSoundModeBlocksThePushAndBecomesTheSetting) {
  update_after(kFramePeriod);
  services().wanted_sound_mode = 2;
  // Both fields are set as if the game had picked mode 2 itself. A chosen mode that has not been
  // taken over yet keeps the update from pushing the setting.
  services().chosen_sound_mode = 2;
  update_after(kFramePeriod);
  EXPECT_EQ(services().wanted_sound_mode, 2u) << "the Stereo setting is not pushed over it";
  auto service =
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>());
  // Turns the game's mode 2 into the Wide setting and clears the choice, so later pushes are no
  // longer blocked and carry the same value.
  game_->follow_sound_mode(service);
  EXPECT_EQ(service.settings().audio_output, qel_settings::AudioOutput::Wide);
  EXPECT_EQ(services().chosen_sound_mode, std::nullopt);
  settings_ = service.settings();
  update_after(kFramePeriod);
  EXPECT_EQ(services().wanted_sound_mode, 2u);
}

TEST(GameVolume, ScalesClampsAndTruncatesTowardZero) {
  struct Case {
    std::uint32_t volume;
    std::vector<std::int16_t> in, out;
  };
  const std::vector<Case> cases = {
      {0, {-32768, -1, 0, 1, 32767}, {0, 0, 0, 0, 0}},
      {150, {-32768, -3, 3, 32767}, {-32768, -3, 3, 32767}},
      {100, {-32768, 12345, 32767}, {-32768, 12345, 32767}},
      {50, {-32768, -3, 3, 32767}, {-16384, -1, 1, 16383}},
      {255, {-7, 7}, {-7, 7}},
      // Above 100 plays as 100 does: every sample unchanged, the large ones too.
      {101,
       {-32768, -30000, -200, -101, 101, 200, 30000, 32767},
       {-32768, -30000, -200, -101, 101, 200, 30000, 32767}},
      {255,
       {-32767, -16384, -1000, 1000, 16383, 32766},
       {-32767, -16384, -1000, 1000, 16383, 32766}},
  };
  // Taken by value because apply_volume changes the samples in place. At 50, -3 becomes -1.5 and
  // then -1, where a shift would round down to -2.
  for (Case c : cases) {
    apply_volume(c.in, c.volume);
    EXPECT_EQ(c.in, c.out) << c.volume;
  }
}

TEST_F(GameTest, TheTimeLineOfAnEmptyHistory) {
  settings_.rewind_enabled = false;
  update_after(kFramePeriod);
  EXPECT_EQ(game_->time_status().first, "0 of 30 seconds available \u00b7 0.0 MiB used");
  EXPECT_FALSE(game_->time_status().second);
}

TEST(GameHash, SixteenLowerCaseDigitsOrZeros) {
  EXPECT_EQ(hash_text(0x00ab12ULL), "000000000000ab12");
  EXPECT_EQ(hash_text(0xFEDCBA9876543210ULL), "fedcba9876543210");
  EXPECT_EQ(hash_text(std::unexpected(std::string("memory could not be read"))),
            "0000000000000000");
}

TEST_F(GameTest, TheMemoryHashOfTheRunningGame) {
  update_after(kFramePeriod);
  // Asked for through the driver and compared with the session's own hash as text; differing from
  // kNoHash shows that the memory could be read.
  const std::string hash = game_->memory_hash();
  EXPECT_EQ(hash.size(), 16u);
  EXPECT_NE(hash, kNoHash);
  EXPECT_EQ(hash, hash_text(game_->session().memory_hash()));
}

TEST(GameMusic, ElapsedTimeInConsoleCycles) {
  EXPECT_EQ(music_cycles(Instant(0)), 0u);
  // 100 ms is 3,386,880 cycles, so 1 ms is 33,868.8, cut to 33,868. Time past 100 ms counts as 100
  // ms, which is why a whole second gives the same number.
  EXPECT_EQ(music_cycles(1ms), 33'868u);
  EXPECT_EQ(music_cycles(100ms), 3'386'880u);
  EXPECT_EQ(music_cycles(100ms + 1ns), 3'386'880u);
  EXPECT_EQ(music_cycles(1s), 3'386'880u);
}

TEST_F(GameTest, ThePadWordReachesTheGameAndItsInputRecording) {
  game_->session().execute({{"cmd", "record"}});
  update_after(kFramePeriod, 0x4000);
  EXPECT_EQ(services().pads.ports[0].buttons, 0x4000);
  EXPECT_EQ(game_->session().player_buttons(), 0x4000);
  // The recording has to hold the same word the port received, or a replay would differ from what
  // was played.
  const auto& changes = game_->session().recording->changes;
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().buttons, 0x4000);
}

TEST_F(GameTest, ThePadContextReadsTheGlobalsTheSchemaNames) {
  update_after(kFramePeriod);
  qel_core::memory::GameMemory& memory = game_->session().runtime().memory();
  const std::array<std::uint8_t, 8> swapped{0, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(memory.write(0x80050238, swapped));
  ASSERT_TRUE(memory.write_u16(0x8005957C, 0x0040));
  services().mode_announced = 1;
  services().mode = 3;
  const PadContext pad = game_->pad_context();
  EXPECT_EQ(pad.assignment, qel_core::action::Assignment::from_bytes(swapped));
  EXPECT_TRUE(pad.paused);
  EXPECT_TRUE(pad.world_map);
  EXPECT_EQ(pad.controls, 0u);
  EXPECT_TRUE(std::holds_alternative<qel_core::context::None>(pad.context));
  settings_.mouse_camera = true;
  EXPECT_FALSE(game_->mouse_camera_active(settings_)) << "the sound driver's pause";

  // Clears the first reason for a pause, so the arena's menu alone must account for the next one.
  ASSERT_TRUE(memory.write_u16(0x8005957C, 0));
  services().mode = 4;
  ASSERT_TRUE(memory.write_u8(0x80092758, 1));
  EXPECT_TRUE(game_->pad_context().paused) << "the arena's menu";
  ASSERT_TRUE(memory.write_u8(0x80092758, 0));
  EXPECT_FALSE(game_->pad_context().paused);
  EXPECT_TRUE(game_->mouse_camera_active(settings_));
}

// The built-in schema holds the field's current event actor and the scene selection's columns,
// so inspect answers the one and a battle request launches.
TEST_F(GameTest, TheBuiltInSchemaInspectsTheEventActorAndLaunchesABattleRequest) {
  update_after(kFramePeriod);
  qel_core::memory::GameMemory& memory = game_->session().runtime().memory();
  ASSERT_TRUE(memory.write_u32(0x800B0078, 0x80123400));
  // Four bytes past the address stored above, where the schema places layer_flags; following the
  // pointer from the first address has to end here.
  ASSERT_TRUE(memory.write_u32(0x80123404, 0x11));
  const auto actor = game_->command({{"cmd", "inspect"}, {"path", "field_current_event_actor"}});
  ASSERT_TRUE(actor) << actor.error();
  // A pointer is answered as hexadecimal text, and the plain field below as a number.
  EXPECT_EQ(*actor, "0x80123400");
  const auto flags =
      game_->command({{"cmd", "inspect"}, {"path", "field_current_event_actor->layer_flags"}});
  ASSERT_TRUE(flags) << flags.error();
  EXPECT_EQ(*flags, 0x11);

  const auto launched = game_->command(*qel_core::json::parse_value(
      R"({"cmd": "debug", "request": {"tool": "battle", "formation": 3, "file": 0,
          "party": [0, 11, 11], "gears": [1, 1, 1]}})"));
  ASSERT_TRUE(launched) << launched.error();
  const auto status = game_->command({{"cmd", "debug_status"}});
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["busy"], true) << qel_core::json::write_compact(*status);
}

// Each of the four flags lands in the low bit of its own byte, the bits the input rules test.
TEST(ControlsWord, EachFlagIsTheLowBitOfItsByte) {
  using qel_core::context::FieldControls;
  const struct {
    FieldControls controls;
    std::uint32_t word;
  } cases[] = {
      {{}, 0},
      {{.in_field = true}, qel_settings::look::kInField},
      {{.walking = true}, qel_settings::look::kSelectFree},
      {{.menu_pending = true}, qel_settings::look::kMenuScreen},
      {{.map_item = true}, qel_settings::look::kSelectTaken},
      {{.in_field = true, .walking = true, .menu_pending = true, .map_item = true}, 0x01010101},
  };
  for (const auto& c : cases) EXPECT_EQ(controls_word(c.controls), c.word) << c.word;
}

TEST_F(GameTest, TheAttackFlagComesFromTheBattleReaderOnceNoModeIsPending) {
  Game::Doors doors;
  doors.readers.battle = [](qel_core::memory::GameMemory&) {
    return std::optional(qel_core::context::Battle{.attack = true});
  };
  doors.readers.field_controls = [](qel_core::memory::GameMemory&, qel_core::context::Mode) {
    return 0x01000001u;
  };
  // Readers are handed over when the game is built, so the fixture's game is replaced before the
  // first update.
  open_game(false, std::move(doors));
  update_after(kFramePeriod);
  services().mode_announced = 1;
  services().mode = 2;
  qel_core::memory::GameMemory& memory = game_->session().runtime().memory();
  ASSERT_TRUE(memory.write_u32(0x80018088, 0));
  PadContext pad = game_->pad_context();
  EXPECT_TRUE(pad.attack);
  EXPECT_EQ(pad.controls, 0x01000001u);
  EXPECT_TRUE(game_->deck_scene().first);
  // A nonzero word here means a mode is pending. The battle reader still reports an attack, but
  // the flag is held back until the word is zero again.
  ASSERT_TRUE(memory.write_u32(0x80018088, 3));
  EXPECT_FALSE(game_->pad_context().attack);
}

TEST_F(GameTest, AScheduleThatIsRefusedSaysWhyAndChangesNothing) {
  const auto refused = game_->schedule(
      *qel_core::json::parse_value(R"({"commands": [[5, {"cmd": "state_save"}]]})"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "schedule: \"state_save cannot be scheduled; session logs contain only game input, "
            "setup and pacing\"");
  EXPECT_FALSE(game_->scheduled());
  // The history is still on: a refused schedule must fail before it turns rewind off, which an
  // accepted one does.
  EXPECT_NE(game_->session().rewind().max_bytes(), 0u);
}

TEST_F(GameTest, AScheduleTurnsRewindOffAndStopsFeedingInput) {
  // Held beforehand, so the test also shows that taking a schedule lets go of a rewind in
  // progress.
  ASSERT_TRUE(game_->set_rewind_held(true, 0));
  const auto scheduled = game_->schedule(*qel_core::json::parse_value(R"({"commands": []})"));
  ASSERT_TRUE(scheduled) << scheduled.error();
  EXPECT_TRUE(game_->scheduled());
  EXPECT_EQ(game_->session().rewind().max_bytes(), 0u);
  EXPECT_FALSE(game_->rewind_held());
  update_after(kFramePeriod, 0x0010);
  // Live input would make the run differ from its schedule, so the word 0x0010 given to the update
  // is not passed on.
  EXPECT_EQ(services().pads.ports[0].buttons, 0u) << "no live pad word under a schedule";
}

TEST_F(GameTest, ACommandReplyWithAnErrorBecomesItsMessage) {
  const auto refused = game_->command({{"cmd", "no_such_command"}});
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().empty());
  // The message is plain text, without the quotes it would have if the reply's JSON string were
  // written out as it stands.
  EXPECT_NE(refused.error().front(), '"');
  const auto status = game_->command({{"cmd", "status"}});
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(status->is_object());
}

TEST_F(GameTest, TheFrameCarriesTheTraceAndTheSceneText) {
  // The fixture's own game has no GPU device, and without one there is neither a trace nor a place
  // for the reveal settings.
  open_game(true);
  update_after(kFramePeriod);
  qel_gpu::trace::Reveals reveals;
  // Two numbers share the word, 87 in the low half and 16 in the high half. The shift binds
  // tighter than the or, so no brackets are needed.
  reveals.reach = 87 | 16 << 16;
  reveals.margin = 286;
  const GameFrame frame = game_->take_frame(true, reveals);
  EXPECT_TRUE(frame.display.has_value());
  EXPECT_EQ(frame.scene, game_->session().scene());
  EXPECT_TRUE(services().devices.gpu->trace_on());
  // The reveal settings reach the game through the GPU device, and none clears them.
  auto* gpu = dynamic_cast<qel_core::devices::gpu::Gpu*>(services().devices.gpu.get());
  ASSERT_NE(gpu, nullptr);
  EXPECT_EQ(gpu->core().reveal_reach(), 87u | 16u << 16);
  EXPECT_EQ(gpu->core().reveal_margin(), 286);
  game_->take_frame(false, std::nullopt);
  EXPECT_EQ(gpu->core().reveal_reach(), 0u);
  game_->stop_trace();
  EXPECT_FALSE(services().devices.gpu->trace_on());
}

TEST_F(GameTest, AFrameLimitStopsTheFrames) {
  game_->frame_limit = 2;
  // The limit counts frames in total, not per update: a second would allow four in this update,
  // two run, and the next update gets none.
  EXPECT_EQ(update_after(1s), 2u);
  EXPECT_EQ(update_after(1s), 0u);
}

TEST_F(GameTest, PauseSilencesAndResumeRunsNoBacklog) {
  for (int k = 0; k < 4; k++) update_after(kFramePeriod);
  ASSERT_TRUE(game_->audio_resumed());
  game_->pause();
  EXPECT_FALSE(game_->audio_resumed());
  EXPECT_EQ(game_->audio_queued(), 0u);
  time_.now += 10s;
  game_->resume();
  // Ten seconds passed while paused, yet one period after the resume runs one frame and not four.
  EXPECT_EQ(update_after(kFramePeriod), 1u);
}

}  // namespace
}  // namespace qel_host::game

namespace qel_host::game {
namespace {

TEST_F(GameTest, TheAssistsDestinationAndState) {
  EXPECT_EQ(game_->destination(), std::nullopt);
  EXPECT_EQ(game_->assist_state(), "-");
  game_->session().start_assist(qel_core::assist::Walk{.to = {10, 0, -20}});
  // The extra brackets are for the macro, which would otherwise split its arguments at the commas
  // inside the braces.
  EXPECT_EQ(game_->destination(), (qel_core::field::V3{10, 0, -20}));
  EXPECT_EQ(game_->assist_state(), "moving");
  // A walk carries its target with it, but an interaction names an actor whose place has to be
  // looked up, so without a field there is no destination.
  game_->session().start_assist(qel_core::assist::Interact{.actor = 3});
  EXPECT_EQ(game_->destination(), std::nullopt) << "no field lists the actor";
  first_person_on();
  EXPECT_EQ(game_->session().assist(), std::nullopt) << "first person stops the assist";
  EXPECT_EQ(game_->assist_state(), "stopped");
}

TEST_F(GameTest, CardImagesOfTheTwoSlots) {
  const auto blank = qel_core::devices::card::formatted();
  const auto imported = game_->import_card(0, blank, "blank.mcr");
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(game_->card_image(0), blank);
  // The slots are 0 and 1, so an index past them gives no image instead of an error.
  EXPECT_EQ(game_->card_image(2), std::nullopt);
  EXPECT_NE(game_->storage_status().find(" card writes pending. "), std::string::npos);
}

}  // namespace
}  // namespace qel_host::game
