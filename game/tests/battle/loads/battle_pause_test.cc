// The battle's pause through the real runtime: the pads read at every vertical blank, the real
// tick and input reader, the sound driver on the sound device and the pause picture uploaded
// through the GPU device. Start while turns run keeps the game inside the tick while host frames
// go on, silent, and the pad's play time comes back as it was; a pad unplugged waits with the
// pause picture in both display areas.
#include "battle_loads_fixture.h"
#include "qel_core/runtime/pad.h"

namespace battle_loads_test {
namespace battle_pause_test {
namespace {

constexpr u16 kBankKey = 0x35;
constexpr u16 kEffectBankId = 0x17;
constexpr u16 kStartButton = 0x0008;  // the runtime's pad word: Start in its low byte
constexpr u16 kPictureColour = 0x7C1F;
constexpr u32 kUpperPictureRow = 100, kLowerPictureRow = 324;
constexpr u32 kGraphicsBytes = 41652, kUiBytes = 268, kTurnStateBytes = 760;

// The runtime's import answers, the pause points the game reports counted on the way.
struct CountedImports final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory& memory) override {
    if (call.name == "pause_reached") pauses_reached += 1;
    return services->import(call, memory);
  }
  qel_core::module::ImportHandler* services = nullptr;
  u32 pauses_reached = 0;
};

class BattlePause : public BattleLoads {
 protected:
  // A battle in frame mode `mode` with turns running (the timers off), its blocks on the heap,
  // the pads started, the tick the real one and battle frames running between commands; a
  // looping sound plays.
  void start_battle(u8 mode) {
    boot_with_held_square(kBankKey);
    if (HasFatalFailure()) return;
    counted.services = &runtime().services();
    runtime().module().set_handler(&counted);
    auto& m = memory();
    ASSERT_TRUE(kit::put_pause_picture(m, kPictureColour));
    set(kit::kGraphics, block_of(Bytes(kGraphicsBytes, 0)));
    set(kit::kUi, block_of(Bytes(kUiBytes, 0)));
    set(kit::kTurnState, block_of(Bytes(kTurnStateBytes, 0)));
    set(kit::kWorkPointer, kit::kWork);
    set_byte(kit::kFrameMode, mode);
    set_byte(kit::kTurnsActive, 1);
    set_byte(kit::kAtbEnabled, 0);
    command(kLoadWaveBank5);
    const u32 bank = block_of(kit::looping_effect_bank(kEffectBankId, kBankKey, 2));
    command(kDriverAddEffectBank, {bank});
    set(kit::kScriptSoundBank, bank);
    command(kPlaySystemSound, {1});
    command(kStartPads);
    set(kTickRuns, 1);
    set(kIdleFrames, 1);
    run_frames(10);
  }

  qel_core::pad::Pad& pad() { return runtime().services().pads.ports[0]; }
  // One host frame; the samples it rendered.
  std::vector<std::int16_t> frame_audio() {
    run_frames(1);
    std::vector<std::int16_t> samples;
    spu().take_output(samples);
    return samples;
  }
  void drop_audio() {
    std::vector<std::int16_t> dropped;
    spu().take_output(dropped);
  }
  u16 vram(u32 x, u32 y) { return gpu().vram()[y * 1024 + x]; }
  bool picture_at(u32 row) {
    for (u32 y = 0; y < kit::kPausePictureHeight; ++y) {
      for (u32 x = 0; x < kit::kPausePictureWidth; ++x) {
        if (vram(kit::kPausePictureX + x, row + kit::kPausePictureDy + y) != kPictureColour) {
          return false;
        }
      }
    }
    return true;
  }
  u32 play_time() { return word(kit::kPadVblankCount); }

  CountedImports counted;
};

TEST_F(BattlePause, StartDuringTurnsHoldsTheGameInsideTheTickWhileHostFramesGoOn) {
  start_battle(1);
  ASSERT_FALSE(silent(frame_audio())) << "the looping sound plays";
  ASSERT_EQ(counted.pauses_reached, 0u);
  pad().buttons = kStartButton;
  run_until([&] { return byte(kit::kPaused) == 1; }, 10);
  pad().buttons = 0;
  ASSERT_EQ(byte(kit::kPaused), 1u);
  const u32 frames_at_pause = word(kFramesRun);
  const u32 time_at_pause = frame_log().back().play_time_before;
  // The sound device hears of the silenced voices at the driver's next register exchange.
  run_frames(4);
  drop_audio();
  for (u32 f = 0; f < 200; ++f) {
    const auto samples = frame_audio();
    ASSERT_FALSE(samples.empty()) << f;
    ASSERT_TRUE(silent(samples)) << "host frame " << f << " of the pause";
    ASSERT_EQ(word(kFramesRun), frames_at_pause) << "no battle frame ran";
    ASSERT_EQ(byte(kit::kPaused), 1u) << f;
    ASSERT_TRUE(picture_at(gpu().display_start().second + kUpperPictureRow))
        << "the shown display area carries the pause picture, host frame " << f;
  }
  EXPECT_EQ(counted.pauses_reached, 1u);
  EXPECT_GE(play_time(), time_at_pause + 200) << "the pad's interrupt went on counting";
  pad().buttons = kStartButton;
  run_until([&] { return byte(kit::kPaused) == 0; }, 10);
  pad().buttons = 0;
  ASSERT_EQ(byte(kit::kPaused), 0u);
  const std::vector<FrameEntry> log = frame_log();
  ASSERT_GE(log.size(), frames_at_pause);
  EXPECT_EQ(log[frames_at_pause - 1].play_time_after, time_at_pause)
      << "the play time back at its value at the pause";
  run_frames(20);
  EXPECT_GT(word(kFramesRun), frames_at_pause + 10) << "battle frames run again";
  EXPECT_FALSE(silent(frame_audio())) << "the sound is back";
  EXPECT_EQ(byte(kit::kPressedKey), 8u);
  EXPECT_EQ(counted.pauses_reached, 1u);
}

TEST_F(BattlePause, AnUnpluggedPadWaitsWithThePausePictureInBothDisplayAreas) {
  start_battle(2);
  ASSERT_FALSE(silent(frame_audio())) << "the looping sound plays";
  ASSERT_FALSE(picture_at(kUpperPictureRow));
  pad().connected = false;
  run_frames(4);
  drop_audio();
  const u32 frames_at_wait = word(kFramesRun);
  ASSERT_TRUE(picture_at(kUpperPictureRow));
  ASSERT_TRUE(picture_at(kLowerPictureRow));
  for (u32 f = 0; f < 30; ++f) {
    ASSERT_TRUE(silent(frame_audio())) << f;
    ASSERT_EQ(word(kFramesRun), frames_at_wait) << f;
  }
  EXPECT_TRUE(picture_at(kUpperPictureRow));
  EXPECT_TRUE(picture_at(kLowerPictureRow));
  pad().connected = true;
  run_frames(10);
  EXPECT_GT(word(kFramesRun), frames_at_wait);
  EXPECT_EQ(byte(kit::kPaused), 0u) << "the wait is no pause";
  const std::vector<FrameEntry> log = frame_log();
  EXPECT_EQ(log[frames_at_wait - 1].play_time_after, log[frames_at_wait - 1].play_time_before);
  EXPECT_FALSE(picture_at(kUpperPictureRow)) << "the next frames draw over it";
  EXPECT_FALSE(silent(frame_audio())) << "the sound is back";
}

}  // namespace
}  // namespace battle_pause_test
}  // namespace battle_loads_test
