// The billboards' and particles' picture: the module draws a grove of billboards fading with
// depth and a spray of additive particles over a sky; its ordering table, walked packet by packet
// and drawn by the per-pixel reference rasteriser, gives the golden, and the same table handed to
// the GPU device as a linked list gives the same video memory pixel for pixel. The billboard
// image, its sixteen fading palettes, the particle texture and its palette are the test's own.
#include <cmath>
#include <filesystem>
#include <map>

#include "qel_gpu_reference/commands.h"
#include "tests/shared/host/gpu_picture.h"
#include "worldmap/global_addresses.h"
#include "worldmap_effects_fixture.h"

namespace worldmap_effects_test {
namespace worldmap_effects_picture_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 216;
namespace reference = qel_gpu::reference;

constexpr u32 kLists = 0x80130000;

// A tree in the billboard's 32 x 48 cell (u 0 to 31, v 64 to 111): a trunk (1), a crown of two
// greens (2, 3) with a lit left side, clear (0) round them.
u32 tree_texel(u32 u, u32 v) {
  const s32 x = static_cast<s32>(u) - 16, y = static_cast<s32>(v) - 64;
  if (y >= 34 && x >= -3 && x <= 2) return 1;
  const s32 cy = y - 17, r = x * x + cy * cy * 2 / 3;
  if (r < 200) return x < -3 && cy < 0 ? 3 : 2;
  return 0;
}

// A soft round spot in each 16-texel cell, brightest at its middle.
u32 spot_texel(u32 u, u32 v) {
  const s32 x = static_cast<s32>(u & 15) - 8, y = static_cast<s32>(v & 15) - 8;
  const s32 r = x * x + y * y;
  return r >= 56 ? 0 : static_cast<u32>(255 - r * 4);
}

u16 rgb(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }

class EffectsPicture : public WorldmapEffects {
 protected:
  void SetUp() override {
    WorldmapEffects::SetUp();
    std::vector<u16> sky(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x)
        sky[kWidth * y + x] = y < 120 ? rgb(6 + y / 12, 10 + y / 10, 26) : rgb(6, 12 + y / 40, 5);
    pic.load(0, 0, kWidth, kHeight, sky);
    // The tree: 4-bit texels at (896, 256), rows 64 to 111 of the page.
    std::vector<u16> tree(8 * 48);
    for (u32 v = 0; v < 48; ++v)
      for (u32 u = 0; u < 32; u += 4) {
        u32 h = 0;
        for (u32 i = 0; i < 4; ++i) h |= tree_texel(u + i, 64 + v) << (4 * i);
        tree[8 * v + u / 4] = static_cast<u16>(h);
      }
    pic.load(896, 256 + 64, 8, 48, tree);
    // Sixteen palettes, each a step further toward the sky's haze.
    for (u32 i = 0; i < 16; ++i) {
      const auto fade = [&](u32 near, u32 far) { return (near * (15 - i) + far * i) / 15; };
      std::vector<u16> palette(16, 0);
      palette[1] = rgb(fade(12, 14), fade(7, 16), fade(3, 24));
      palette[2] = rgb(fade(3, 14), fade(14, 16), fade(4, 24));
      palette[3] = rgb(fade(8, 14), fade(22, 16), fade(6, 24));
      pic.load(240, 496 + i, 16, 1, palette);
    }
    // The particles' 8-bit texels at (832, 256): 64 x 48, four cells a row.
    std::vector<u16> spots(32 * 48);
    for (u32 v = 0; v < 48; ++v)
      for (u32 u = 0; u < 64; u += 2)
        spots[32 * v + u / 2] = static_cast<u16>(spot_texel(u, v) | spot_texel(u + 1, v) << 8);
    pic.load(832, 256, 32, 48, spots);
    // A warm ramp; the blend applies to texels with the top bit set.
    std::vector<u16> ramp(256, 0);
    for (u32 i = 1; i < 256; ++i) ramp[i] = static_cast<u16>(0x8000 | rgb(i / 16, i / 24, i / 64));
    pic.load(256, 511, 256, 1, ramp);
  }

  // A reversed ordering table: each entry links to the one before, the first ends the list.
  void chain_ot() {
    w.set(kOt, kEnd);
    for (u32 k = 1; k < 1024; ++k) w.set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
  }

  // The table walked as the device would from its last entry, each packet drawn by the reference.
  void draw_reference() {
    u32 link = (kOt + 4 * 1023) & 0xFFFFFF;
    for (u32 steps = 0; link != kEnd; ++steps) {
      ASSERT_LT(steps, 1024u + 1024u) << "the list loops";
      const u32 at = 0x80000000 | link;
      const u32 tag = w.word(at);
      link = tag & 0xFFFFFF;
      if (at >= kOt && at < kOt + 4096) continue;
      ASSERT_EQ(tag >> 24, 9u);
      std::array<u32, 9> words;
      for (u32 i = 0; i < 9; ++i) words[i] = w.word(at + 4 + 4 * i);
      const auto polygon = reference::decode_polygon(words, {});
      ASSERT_TRUE(polygon.has_value());
      reference::draw_polygon(pic.vram, *polygon, {0, 0, kWidth - 1, kHeight - 1});
    }
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

TEST_F(EffectsPicture, TheModulesBillboardsAndParticlesDrawTheGoldenPicture) {
  w.call(kAllocSlots);
  w.call(kAllocQuads);
  w.set_screen(256);
  // The depth cue: factor 0 at depth 256, 4,096 near depth 3,000.
  w.set(kGteControl + 4 * 27, static_cast<u32>(-280));
  w.set(kGteControl + 4 * 28, 280 * 65536);
  w.set_camera(1000 * 4096, 1000 * 4096);
  const s16 ground = 120;
  // The camera's grid window over blocks 0 to 24, all shown; a grove in four of them.
  for (u32 k = 0; k < 25; ++k) w.set_half(game_globals::worldmap_terrain_visible_blocks + 2 * k, 0);
  for (u32 k = 0; k < 81; ++k)
    w.set_half(game_globals::worldmap_terrain_grid + 2 * k, static_cast<u16>(9 * (k / 9) + k % 9));
  w.set(kBlocksX, 10);
  w.set(kBlocksZ, 10);
  std::map<std::uint8_t, std::vector<kit::BillboardPoint>> blocks;
  for (s32 row = 0; row < 12; ++row)
    for (s32 k = -4; k <= 4; ++k) {
      const s32 depth = 320 + 230 * row;
      const s32 x = 1000 + k * 170 + (row % 2) * 85;
      blocks[static_cast<std::uint8_t>(row % 3)].push_back(
          {static_cast<s16>(x), ground, static_cast<s16>(1000 - depth)});
    }
  const auto lists = kit::billboard_lists(blocks);
  w.put(kLists, lists.data(), lists.size());
  w.set(game_globals::worldmap_billboard_lists, kLists);
  w.call(kResolveLists);
  // A spray rising and falling in an arc before the grove, brighter at its heart.
  for (u32 k = 0; k < 60; ++k) {
    const double t = k / 59.0;
    Particle p{};
    p.emitter = 1, p.life = 10, p.shape = static_cast<s16>(2 + k % 4);
    p.position[0] = static_cast<s32>((1000 - 120 + 240 * t) * 4096);
    p.position[1] = static_cast<s32>((ground - 10 - 160 * std::sin(t * 3.14159)) * 4096);
    p.position[2] = static_cast<s32>((1000 - 420 - 30 * std::cos(t * 9)) * 4096);
    p.scale_x = p.scale_y = static_cast<u16>(4096 + 2048 * (k % 3));
    p.r = static_cast<u8>(40 + k * 2), p.g = static_cast<u8>(60 + k), p.b = 90;
    p.tpage = 0x9D | 1 << 5;  // back plus front
    w.set_particle(k, p);
  }
  chain_ot();
  w.call(kDrawBillboards);
  w.call(kDrawParticles);
  ASSERT_GT(w.word(game_globals::worldmap_billboard_quad_count), 60u);
  draw_reference();
  const auto matched = qel_testkit::golden::match(
      pic.picture(pic.vram),
      std::filesystem::path(QEL_WORLDMAP_EFFECTS_GOLDEN_DIR) / "worldmap_effects.png",
      ::testing::TempDir());
  EXPECT_TRUE(matched) << (matched ? "" : matched.error());
  auto ram = w.module.memory();
  pic.draw_module(ram, kOt + 4 * 1023);
  EXPECT_EQ(pic.differing(), 0u);
}

}  // namespace
}  // namespace worldmap_effects_picture_test
}  // namespace worldmap_effects_test
