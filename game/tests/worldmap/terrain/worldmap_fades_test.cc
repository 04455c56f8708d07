// The palette fades in the module: the rules' own cases (one step is the source, the half-way
// row toward white, transparent colours, the darkest red, no steps) and a host model of the
// formula on seeded palettes and targets for 1 to 32 steps.
#include <random>

#include "tests/worldmap/shared/host/worldmap_fades_model.h"
#include "tests/worldmap/shared/worldmap_area_ids.h"
#include "worldmap_terrain_fixture.h"

namespace worldmap_terrain_test {
namespace worldmap_fades_test {
namespace {

using namespace worldmap_area_test;

constexpr u32 kSource = kScratch;
constexpr u32 kColour = kScratch + 0x200;
constexpr u32 kRows = kScratch + 0x1000;
constexpr u32 kMostRows = 33;
constexpr u16 kUntouched = 0x5A5A;
using worldmap_fades_model::Colour;
using worldmap_fades_model::Palette;

class WorldmapFades : public WorldmapTerrainTest {
 protected:
  // The fades of `source` toward `target` in `steps` rows; the rows after them read too, to see
  // they stay as they were.
  std::vector<Palette> fade(const Palette& source, const Colour& target, s32 steps) {
    for (u32 i = 0; i < 256; ++i) set_half(kSource + 2 * i, source[i]);
    for (u32 k = 0; k < 3; ++k) memory[kColour + k] = target[k];
    for (u32 i = 0; i < 256 * kMostRows; ++i) set_half(kRows + 2 * i, kUntouched);
    set(kArgs, kColour);
    call(kBuildPaletteFades, kSource, kRows, static_cast<u32>(steps));
    std::vector<Palette> rows(kMostRows, Palette(256));
    for (u32 v = 0; v < kMostRows; ++v) {
      for (u32 i = 0; i < 256; ++i) rows[v][i] = static_cast<u16>(shalf(kRows + 512 * v + 2 * i));
    }
    return rows;
  }
};

Palette seeded_palette(std::mt19937& random) {
  Palette p(256);
  for (u16& c : p) c = static_cast<u16>(random());
  p[3] = 0;
  p[4] = 0x8000;
  return p;
}

TEST_F(WorldmapFades, TheRulesCasesHold) {
  std::mt19937 random(11);
  const Palette source = seeded_palette(random);
  // One step: the source itself, and nothing after it.
  auto rows = fade(source, {200, 10, 90}, 1);
  EXPECT_EQ(rows[0], source);
  EXPECT_EQ(rows[1], Palette(256, kUntouched));

  // Sixteen steps toward white: semi-transparent black is 15 of 31 in row 8, the bit kept.
  Palette marked(256, 0x4210);
  marked[0] = 0;
  marked[1] = 0x8000;
  marked[2] = 0x0001;
  rows = fade(marked, {255, 255, 255}, 16);
  EXPECT_EQ(rows[8][1], 0xBDEF);
  EXPECT_EQ(rows[0][2], 0x0001);
  EXPECT_EQ(rows[8][2], 0x3DF0);   // red (255 x 2048 + 8 x 2048) >> 15 = 16
  EXPECT_EQ(rows[15][2], 0x77BD);  // 29 of 31 each: never the target itself
  for (u32 v = 0; v < 16; ++v) EXPECT_EQ(rows[v][0], 0) << v;
  EXPECT_EQ(rows[16], Palette(256, kUntouched));

  // No steps, or fewer: nothing written.
  for (const s32 steps : {0, -3}) {
    rows = fade(source, {1, 2, 3}, steps);
    EXPECT_EQ(rows[0], Palette(256, kUntouched)) << steps;
  }
}

TEST_F(WorldmapFades, EveryColourAgreesWithAHostModelFor1To32StepsTowardSeededTargets) {
  std::mt19937 random(2024);
  for (u32 steps = 1; steps <= 32; ++steps) {
    const Palette source = seeded_palette(random);
    const Colour target = {static_cast<u8>(random()), static_cast<u8>(random()),
                           static_cast<u8>(random())};
    const auto rows = fade(source, target, static_cast<s32>(steps));
    for (u32 v = 0; v < steps; ++v) {
      for (u32 i = 0; i < 256; ++i) {
        ASSERT_EQ(rows[v][i], worldmap_fades_model::faded(source[i], target, v, steps))
            << "steps " << steps << ", row " << v << ", colour " << i << " = " << source[i];
      }
    }
    EXPECT_EQ(rows[steps], Palette(256, kUntouched)) << steps;
  }
}

}  // namespace
}  // namespace worldmap_fades_test
}  // namespace worldmap_terrain_test
