/*
 * Drives the emulated clock by setting its fields directly and asking for the next tick.
 * Programming a counter and starting it are two steps: the first stores target and mode, the
 * second makes it active with a deadline. next_tick then moves cycles forward to the earliest due
 * event within the limit and names it. The expected numbers rest on a frame of 564,480 cycles and
 * a sound tick of 141,120.
 */
#include "qel_core/runtime/clock.h"

#include <gtest/gtest.h>

namespace qel_core::clock {
namespace {

constexpr std::uint32_t kInterrupt = kCounterInterruptMode;

TEST(Clock, HblankCounterWithTargetZeroWrapsAtTheFullRange) {
  Clock clock;
  clock.cycles = 1000;
  clock.set_counter(1, 0, kInterrupt);
  clock.start_counter(1);
  EXPECT_EQ(clock.counters[1].deadline, 1000 + 0x10000ull * kHblankCycles);
}

TEST(Clock, StoppedHblankCounterRunsFreeFromTimeZero) {
  Clock clock;
  clock.cycles = kHblankCycles * 70'000;
  // Counted from cycle 0 without ever being started, 70,000 horizontal blanks pass the 16-bit
  // range once and leave 4,464.
  EXPECT_EQ(clock.read_counter(1), 70'000u % 65'536u);
}

TEST(Clock, CounterWithoutInterruptModeNeverTicksAndWrapsAtTheFullRange) {
  Clock clock;
  clock.set_counter(0, 100, 0);
  clock.start_counter(0);
  EXPECT_FALSE(clock.peek_tick().counter);
  EXPECT_EQ(clock.next_tick(kFrameCycles), (Tick{TickKind::VBlank, 0}));
  EXPECT_EQ(clock.cycles, kFrameCycles);
  // A frame of 564,480 cycles holds eight full ranges of 65,536, which leaves 40,192.
  EXPECT_EQ(clock.read_counter(0), kFrameCycles % 0x10000);
}

TEST(Clock, InterruptingCounterWrapsAtItsTarget) {
  Clock clock;
  clock.set_counter(0, 1000, kInterrupt);
  clock.start_counter(0);
  clock.cycles = 2'500;
  EXPECT_EQ(clock.read_counter(0), 500u);
}

TEST(Clock, SoundTickAtSpeedFiveKeepsItsCountBetweenTicks) {
  Clock clock;
  ASSERT_TRUE(clock.set_audio_speed(5));
  clock.set_counter(2, kSoundTickTarget, kInterrupt);
  clock.start_counter(2);
  std::uint64_t last = 0;
  for (int i = 0; i < 3; i++) {
    Tick tick;
    do {
      // Without a limit next_tick also stops at vertical blanks, so the loop passes over them to
      // reach the sound tick.
      tick = clock.next_tick(~0ull);
    } while (tick.kind == TickKind::VBlank);
    ASSERT_EQ(tick, (Tick{TickKind::Counter, 2}));
    EXPECT_EQ(clock.cycles - last, 705'600u);
    last = clock.cycles;
    EXPECT_EQ(clock.read_counter(2), 0u);
  }
  clock.cycles = last + 705'600 / 2;
  // At speed 5 one count lasts 8 * 5 = 40 cycles: 352,800 / 40 = 8,820, and one cycle before the
  // tick the count is still 17,639.
  EXPECT_EQ(clock.read_counter(2), 8'820u);
  clock.cycles = last + 705'599;
  EXPECT_EQ(clock.read_counter(2), 17'639u);
}

TEST(Clock, DetachedMusicLeavesTheSoundTickToTheAudioPosition) {
  Clock clock;
  clock.set_counter(2, kSoundTickTarget, kInterrupt);
  clock.start_counter(2);
  clock.set_music_detached(true);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(clock.next_tick(~0ull).kind, TickKind::VBlank);
  }
  clock.audio_clock = 80;
  EXPECT_EQ(clock.read_counter(2), 10u);
  clock.audio_clock = kSoundTickCycles - 8;
  EXPECT_EQ(clock.read_counter(2), 17'639u);
}

TEST(Clock, VerticalBlankComesBeforeACounterDueAtTheSameTime) {
  Clock clock;
  clock.set_counter(0, static_cast<std::uint32_t>(kFrameCycles / 16), kInterrupt);
  clock.start_counter(0);
  // Overwrites the deadline of 35,280 so that both events fall on the same cycle; each must then
  // be returned once, the blank first.
  clock.counters[0].deadline = kFrameCycles;
  EXPECT_EQ(clock.next_tick(kFrameCycles), (Tick{TickKind::VBlank, 0}));
  EXPECT_EQ(clock.next_tick(kFrameCycles), (Tick{TickKind::Counter, 0}));
  EXPECT_EQ(clock.cycles, kFrameCycles);
  EXPECT_EQ(clock.next_tick(kFrameCycles).kind, TickKind::Nothing);
}

TEST(Clock, OverdueTickIsGivenAtOnceAndTimeNeverGoesBack) {
  Clock clock;
  clock.set_counter(0, 100, kInterrupt);
  clock.start_counter(0);
  clock.cycles = 450;
  EXPECT_EQ(clock.next_tick(450), (Tick{TickKind::Counter, 0}));
  EXPECT_EQ(clock.cycles, 450u);
  clock.advance_to(10);
  EXPECT_EQ(clock.cycles, 450u);
}

TEST(Clock, NothingDueByTheLimitLeavesTimeAlone) {
  Clock clock;
  clock.cycles = 7;
  EXPECT_EQ(clock.next_tick(kFrameCycles - 1).kind, TickKind::Nothing);
  EXPECT_EQ(clock.cycles, 7u);
}

TEST(Clock, SpeedOutsideItsRangeIsRefused) {
  Clock clock;
  for (std::uint32_t speed : {0u, 21u}) {
    const auto set = clock.set_audio_speed(speed);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), speed_refused(speed));
    EXPECT_EQ(clock.speed, 1u);
  }
}

TEST(Clock, SpeedChangeRescalesTheRestOfTheSoundTickRoundingUp) {
  Clock clock;
  clock.set_counter(2, kSoundTickTarget, kInterrupt);
  clock.start_counter(2);
  clock.cycles = 100'001;  // 41,119 cycles left
  ASSERT_TRUE(clock.set_audio_speed(3));
  // The 41,119 cycles left at speed 1 become 123,357 at speed 3, and then 82,238 at speed 2.
  EXPECT_EQ(clock.counters[2].deadline, 100'001u + 123'357u);
  ASSERT_TRUE(clock.set_audio_speed(2));
  EXPECT_EQ(clock.counters[2].deadline, 100'001u + (2 * 123'357u + 2) / 3);
}

TEST(Clock, SettingTheSoundTickPlacesTheMusicTickMark) {
  Clock clock;
  clock.audio_clock = 5'000;
  clock.set_counter(2, kSoundTickTarget, kInterrupt);
  // The mark counts in audio time from the moment of setting, here 5,000 + 141,120 = 146,120, and
  // needs no start_counter.
  EXPECT_EQ(clock.music_tick, 5'000 + kSoundTickCycles);
  EXPECT_FALSE(clock.counters[2].active);
}

}  // namespace
}  // namespace qel_core::clock
