// The battle's small routines as tables of cases: slot and flag masks read from their tables,
// bounded random numbers from the shared generator, the stage's steps and the scene's pulses
// (with a host model over a thousand frames), and the frame utilities.
#include <gtest/gtest.h>

#include <random>

#include "battle/global_addresses.h"
#include "battle_frame_fixture.h"

namespace battle_frame_test {
namespace {

constexpr u32 kRemainder = game_globals::battle_stage_frame_remainder;
constexpr u32 kWindPhase = game_globals::battle_surface_wind_phase,
              kWindStrength = game_globals::battle_surface_wind_strength;
constexpr u32 kPulsePhase = game_globals::battle_highlight_pulse_phase,
              kPulseLevel = game_globals::battle_highlight_pulse_level;
constexpr u32 kScene = 0x80185000, kSceneAmbient = kScene + 1140;

class BattleUnits : public BattleFrameTest {};

TEST_F(BattleUnits, SlotAndFlagMasksReadTheirTables) {
  // Tables of this test's own: entry n holds a bit other than 1 << n where it can.
  for (u32 n = 0; n < 16; ++n) {
    set_half(kit::kSlotBits + 2 * n, static_cast<u16>(1u << ((n + 5) % 16)));
    set_half(kit::kFlagBits + 2 * n, static_cast<u16>(1u << ((n + 9) % 16)));
  }
  struct Case {
    const char* name;
    u32 entry;
    std::initializer_list<u32> args;
    u32 result;
  };
  const Case cases[] = {
      {"slot 0's bit", kSlotBit, {0}, 1u << 5},
      {"slot 12's bit, an overlay entry", kSlotBit, {12}, 1u << 1},
      {"every slot but 3", kOtherSlotBits, {3}, 0xFFFFu & ~(1u << 8)},
      {"slot 4 in the mask", kSlotInMask, {0xFFFF, 4}, 1u << 9},
      {"slot 4 not in it", kSlotInMask, {0xFDFF, 4}, 0},
      {"slot 15 tests entry 15", kSlotInMask, {1u << 4, 15}, 1u << 4},
      {"slot 16 is in no mask", kSlotInMask, {0xFFFF, 16}, 0},
      {"slot 200 neither", kSlotInMask, {0xFFFF, 200}, 0},
      {"flag 7's bit", kFlagBit, {7}, 1u << 0},
      {"flag 2 in the word", kFlagInMask, {0x0800, 2}, 0x0800},
      {"flag 2 not in it", kFlagInMask, {0xF7FF, 2}, 0},
      {"flag 16 in no word", kFlagInMask, {0xFFFF, 16}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.entry, c.args), c.result) << c.name;
}

TEST_F(BattleUnits, WithTheKitsTablesSlotThreeIsEverySlotButBitThree) {
  EXPECT_EQ(call(kOtherSlotBits, {3}), 0xFFF7u);
  for (u32 slot = 0; slot < 16; ++slot) EXPECT_EQ(call(kSlotBit, {slot}), 1u << slot) << slot;
}

// The shared generator: seed x 1103515245 + 12345, the draw the seed's bits 16 to 30.
u32 next_draw(u32& seed) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7FFF;
}

TEST_F(BattleUnits, RandomRangeDrawsOnceAndBoundsTheDraw) {
  struct Case {
    s32 n;
    bool draws;
  };
  const Case cases[] = {{0, false},    {1, true},     {9, true},     {32767, true},
                        {65534, true}, {65535, true}, {100000, true}};
  for (const Case& c : cases) {
    for (u32 seed : {1u, 0x12345678u, 0xFFFFFFFFu}) {
      set(kRandSeed, seed);
      const u32 got = call(kRandomRange, {static_cast<u32>(c.n)});
      u32 model = seed;
      const u32 draw = next_draw(model);
      if (!c.draws) {
        EXPECT_EQ(got, 0u) << c.n;
        EXPECT_EQ(word(kRandSeed), seed) << c.n;
        continue;
      }
      EXPECT_EQ(word(kRandSeed), model) << c.n;
      const u32 want = c.n <= 65534 ? draw % static_cast<u32>(c.n + 1) : draw;
      EXPECT_EQ(got, want & 0xFFFF) << c.n << " " << seed;
      EXPECT_LE(got, static_cast<u32>(c.n)) << c.n;
    }
  }
}

// A frame of t = frameTicks + remainder console frames: (t + 1) / 2 steps, the odd one carried,
// and from t = 5 on three steps and nothing carried.
TEST_F(BattleUnits, StageStepsFromFrameTicksAndTheCarriedFrame) {
  for (s32 carried : {0, 1}) {
    for (s32 ticks = 0; ticks <= 10; ++ticks) {
      set(kRemainder, static_cast<u32>(carried));
      set(kFrameTicks, static_cast<u32>(ticks));
      const s32 t = ticks + carried;
      const u32 want_steps = t >= 5 ? 3 : static_cast<u32>((t + 1) / 2);
      const u32 want_carried = t >= 5 ? 0 : static_cast<u32>((t + 1) % 2);
      EXPECT_EQ(call(kStageSteps), want_steps) << ticks << " " << carried;
      EXPECT_EQ(word(kRemainder), want_carried) << ticks << " " << carried;
    }
  }
}

TEST_F(BattleUnits, PulsesMoveTheWindByStepsAndTheHighlightEachFrame) {
  set(kit::kModeSceneData, kScene);
  set_byte(kSceneAmbient, 250);
  set_byte(kSceneAmbient + 1, 10);
  set_byte(kSceneAmbient + 2, 0);
  struct Case {
    const char* name;
    s16 wind, pulse;
    u32 steps;
    s16 wind_after, strength, level;
    u32 pulsed;
  };
  const Case cases[] = {
      // Pulse phase 0: level (4096 + 4096) / 32 = 256; 250 + 32 is capped.
      {"phase 0", 0, -128, 0, 0, 14, 256, 255 | 42 << 8 | 32 << 16},
      // Phase 2048: level 0, the ambient colour as it is; the wind at 2048 is at its least.
      {"phase 2048", 2048 - 3 * 56, 2048 - 128, 3, 2048, 4, 0, 250 | 10 << 8},
      // The wind wraps at 16 bits and takes the low 13 bits of the step count.
      {"wraps", 32767, 0, 0x2001, static_cast<s16>(32767 + 56), 0, 0, 0},
  };
  for (const Case& c : cases) {
    set_half(kWindPhase, static_cast<u16>(c.wind));
    set_half(kPulsePhase, static_cast<u16>(c.pulse));
    const u32 pulsed = call(kStagePulses, {c.steps});
    EXPECT_EQ(shalf(kWindPhase), c.wind_after) << c.name;
    EXPECT_EQ(shalf(kPulsePhase), static_cast<s16>(c.pulse + 128)) << c.name;
    if (c.strength != 0) {
      EXPECT_EQ(shalf(kWindStrength), c.strength) << c.name;
      EXPECT_EQ(shalf(kPulseLevel), c.level) << c.name;
      EXPECT_EQ(pulsed, c.pulsed) << c.name;
    }
  }
}

// A host model of the stage's pace, from the rules, over a thousand frames of random ticks.
struct StageModel {
  s32 remainder = 0;
  s16 wind = 0, strength = 0, pulse = 0, level = 0;

  static s32 raised_cosine(s16 angle) {
    return qel_testkit::geometry_tables::cosine(static_cast<u16>(angle) & 4095) + 4096;
  }
  static u8 lifted(s32 level, u8 ambient) {
    const s16 v = static_cast<s16>(level * 32 / 256 + ambient);
    return v >= 256 ? 255 : static_cast<u8>(v);
  }
  u32 frame(s32 ticks, const u8 (&ambient)[3], s32& steps) {
    const s32 t = ticks + remainder;
    steps = t >= 5 ? 3 : (t + 1) / 2;
    remainder = t >= 5 ? 0 : (t + 1) % 2;
    wind = static_cast<s16>(wind + 56 * (steps & 0x1FFF));
    strength = static_cast<s16>(raised_cosine(wind) / 800 + 4);
    pulse = static_cast<s16>(pulse + 128);
    level = static_cast<s16>(raised_cosine(pulse) / 32);
    return lifted(level, ambient[0]) | lifted(level, ambient[1]) << 8 |
           lifted(level, ambient[2]) << 16;
  }
};

TEST_F(BattleUnits, AThousandFramesOfRandomTicksMatchTheModel) {
  std::mt19937 random(177);
  const u8 ambient[3] = {200, 31, 245};
  set(kit::kModeSceneData, kScene);
  for (u32 k = 0; k < 3; ++k) set_byte(kSceneAmbient + k, ambient[k]);
  StageModel model;
  for (u32 frame = 0; frame < 1000; ++frame) {
    // Mostly the usual 0 to 4 catch-up, now and then a skip on top.
    const s32 ticks = static_cast<s32>(random() % 5) + (random() % 8 == 0 ? 6 : 0);
    set(kFrameTicks, static_cast<u32>(ticks));
    s32 want_steps = 0;
    const u32 want_pulsed = model.frame(ticks, ambient, want_steps);
    const u32 steps = call(kStageSteps);
    const u32 pulsed = call(kStagePulses, {steps});
    ASSERT_EQ(steps, static_cast<u32>(want_steps)) << frame;
    ASSERT_EQ(static_cast<s32>(word(kRemainder)), model.remainder) << frame;
    ASSERT_EQ(shalf(kWindPhase), model.wind) << frame;
    ASSERT_EQ(shalf(kWindStrength), model.strength) << frame;
    ASSERT_EQ(shalf(kPulsePhase), model.pulse) << frame;
    ASSERT_EQ(shalf(kPulseLevel), model.level) << frame;
    ASSERT_EQ(pulsed, want_pulsed) << frame;
  }
}

TEST_F(BattleUnits, ScaledCappedBrightensByAnEighthAndCaps) {
  struct Case {
    s32 a;
    u32 b;
    u32 result;
  };
  const Case cases[] = {{256, 250, 255},
                        {-256, 10, 0xEA},
                        {7, 0, 0},
                        {8, 0, 1},
                        {-8, 0, 0xFF},
                        {0, 255, 255},
                        {0, 256, 255},
                        {100000, 0, 255},
                        {-7, 3, 3},
                        {248, 0, 31},
                        // The sum is taken as 16 bits: 131,072 + 5 is 5.
                        {1 << 20, 5, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(call(kScaledCapped, {static_cast<u32>(c.a), c.b}), c.result) << c.a << " " << c.b;
  }
}

TEST_F(BattleUnits, AnimationEventsRunUnlessTheSlotsCodeBlocksTheirFlags) {
  // The current event is the second (index 2): slot s holds code s; the first event's codes
  // are all 6, so reading the wrong event shows.
  kit::BattleEvent first{}, second{};
  for (u32 s = 0; s < 11; ++s) {
    first.codes[s] = 6;
    second.codes[s] = static_cast<u8>(s);
  }
  auto ram = module.memory();
  ASSERT_TRUE(kit::put_event(ram, 0, first));
  ASSERT_TRUE(kit::put_event(ram, 1, second));
  set(kit::kAreaEventIndex, 2);
  struct Case {
    u32 code;  // the slot, holding its own number as its code
    u8 flags;
    u32 runs;
  };
  const Case cases[] = {
      {4, 0x04, 0}, {4, 0x0C, 0}, {4, 0x01, 1}, {6, 0x01, 0}, {6, 0x80, 0},
      {6, 0x00, 1}, {0, 0x01, 0}, {0, 0x02, 1}, {1, 0x01, 0}, {2, 0x08, 0},
      {3, 0x08, 0}, {3, 0x07, 1}, {5, 0x02, 0}, {5, 0xFD, 1}, {10, 0x40, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(kAnimationEventRuns, {c.code, c.flags}), c.runs)
        << int(c.code) << " " << int(c.flags);
  }
  // No current event: its codes read as 255, so only flags 0 let an event run.
  set(kit::kAreaEventIndex, 0);
  EXPECT_EQ(call(kAnimationEventRuns, {4, 0}), 1u);
  EXPECT_EQ(call(kAnimationEventRuns, {4, 0x01}), 0u);
  EXPECT_EQ(call(kAnimationEventRuns, {4, 0x10}), 0u);
}

TEST_F(BattleUnits, AddPrimsLinksTheBuffersQuadsIntoEntryOne) {
  constexpr u32 kTable = 0x80188000, kCells = 0x80189000, kOldHead = 0x00ABCDEF;
  set(kOt, kTable);
  struct Case {
    s32 count, buffer;
  };
  for (const Case c : {Case{3, 1}, Case{2, 0}, Case{0, 1}, Case{-1, 0}}) {
    set(kTable + 4, 0x04000000 | kOldHead);
    for (u32 k = 0; k < 4; ++k) {
      set(kCells + 80 * k, 0x09000000);
      set(kCells + 80 * k + 40, 0x09000000);
    }
    call(kAddPrims, {kCells, static_cast<u32>(c.count), static_cast<u32>(c.buffer)});
    // From the entry: the last cell's quad first, down to the first, then the old head.
    u32 link = word(kTable + 4);
    EXPECT_EQ(link >> 24, 4u);
    for (s32 k = c.count - 1; k >= 0; --k) {
      const u32 quad = kCells + 80 * static_cast<u32>(k) + 40 * static_cast<u32>(c.buffer);
      ASSERT_EQ(link & 0xFFFFFF, quad & 0xFFFFFF) << c.count << " " << k;
      link = word(quad);
      EXPECT_EQ(link >> 24, 9u);
    }
    EXPECT_EQ(link & 0xFFFFFF, kOldHead) << c.count;
    // The other buffer's quads are left alone.
    EXPECT_EQ(word(kCells + 40 * static_cast<u32>(1 - c.buffer)), 0x09000000u) << c.count;
  }
}

}  // namespace
}  // namespace battle_frame_test
