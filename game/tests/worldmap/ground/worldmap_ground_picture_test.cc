// The terrain's picture: the host model's packets for one camera, walked through the ordering
// table as the processor walks it and drawn by the per-pixel reference rasteriser, give the
// golden; the module's own packets for the same camera, handed to the GPU device as a linked
// list and drawn by its software rasteriser, give the same video memory pixel for pixel. The
// pages are 8-bit textures of the test's own, the palettes fade toward a haze by depth level.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "qel_gpu_reference/commands.h"
#include "tests/shared/host/gpu_picture.h"
#include "worldmap_ground_fixture.h"

namespace worldmap_ground_test {
namespace {

namespace reference = qel_gpu::reference;

using gpu_picture::kVramWidth;
constexpr u32 kWidth = 320, kHeight = 216;

// Page k: 8-bit, at x 384 + 128 k on the first row of pages, the last two on the second.
u16 page_word(u32 k) {
  const u32 x = k < 5 ? 6 + 2 * k : 6 + 2 * (k - 5), y = k < 5 ? 0 : 1;
  return static_cast<u16>(x | y << 4 | 1u << 7);
}
// Palette 32 b + l at x 256 (n mod 4), row 480 + n / 4.
u16 palette_word(u32 n) { return static_cast<u16>(16 * (n % 4) | (480 + n / 4) << 6); }

// Texel index of page k at (u, v): the page's own band of 32 colours, a tile's shade and a
// border round each tile, so that the corners' order shows.
u32 texel(u32 k, u32 u, u32 v) {
  const u32 x = u & 15, y = v & 15;
  const u32 grain = x == 0 || y == 0 ? 7 : (x + 2 * y) / 8;
  const u32 tile = ((u >> 4) + (v >> 4)) & 3;
  return 32 * k + (grain | tile << 3);
}

// A calm area for the picture: rolling hills, lakes in the hollows, the page by height, tiles
// and flips in runs, both splits and both banks.
kit::Terrain calm_area() {
  kit::Terrain t = std::move(*kit::Terrain::make(kAreaX, kAreaZ));
  for (std::int64_t z = 0; z < t.cells_z(); ++z) {
    for (std::int64_t x = 0; x < t.cells_x(); ++x) {
      const double h =
          28 * std::sin(0.09 * static_cast<double>(x)) * std::cos(0.13 * static_cast<double>(z)) +
          10 * std::sin(0.031 * static_cast<double>(x + 2 * z));
      t.set_height(x, z, static_cast<std::int8_t>(std::lround(h)));
      kit::CellFields& f = t.cell(x, z);
      // y grows downward: the hollows are the high values, the peaks the low ones.
      f.water = h > 20 ? 1 : 0;
      f.texture_page = static_cast<std::uint8_t>(f.water   ? 2
                                                 : h > 12  ? 1
                                                 : h > -4  ? 0
                                                 : h > -16 ? 4
                                                 : h > -30 ? 3
                                                           : 5);
      f.palette_bank = static_cast<std::uint8_t>((x / 16 + z / 16) & 1);
      f.texture_flip = static_cast<std::uint8_t>((x / 3 + z / 5) & 3);
      f.split = static_cast<std::uint8_t>((x + z) & 1);
      f.tile_u = static_cast<std::uint8_t>((x / 2) & 15);
      f.tile_v = static_cast<std::uint8_t>((z / 2) & 15);
    }
  }
  return t;
}

// Colour j of the page band, in bank b at depth level l: the band's colour, lighter by its
// grain and tile, warmer in bank 1, then mixed toward the haze by l / 62.
u16 colour(u32 index, u32 bank, u32 level) {
  static constexpr u32 kBands[8][3] = {{6, 16, 5}, {22, 20, 11}, {5, 10, 22}, {14, 14, 14},
                                       {3, 11, 4}, {27, 27, 28}, {15, 10, 6}, {0, 0, 0}};
  const u32* band = kBands[(index >> 5) & 7];
  const u32 lift = (index & 7) / 2 + ((index >> 3) & 3);
  const u32 haze[3] = {22, 24, 27};
  u16 out = 0;
  for (u32 c = 0; c < 3; ++c) {
    u32 v = std::min(band[c] + lift + (bank == 1 && c == 0 ? 4 : 0), 31u);
    v = (v * (62 - level) + haze[c] * level) / 62;
    out = static_cast<u16>(out | v << (5 * c));
  }
  return out;
}

class WorldmapGroundPicture : public WorldmapGround {
 protected:
  void SetUp() override {
    WorldmapGround::SetUp();
    w.area = calm_area();
    w.place_area();
    for (u32 k = 0; k < 7; ++k) w.scene.pages[k] = page_word(k);
    for (u32 n = 0; n < 64; ++n) w.scene.palettes[n] = palette_word(n);
    w.write_tables();
    for (u32 k = 0; k < 7; ++k) {
      const u32 x0 = 64 * (w.scene.pages[k] & 15), y0 = 256 * ((w.scene.pages[k] >> 4) & 1);
      std::vector<u16> rows(128 * 256);
      for (u32 v = 0; v < 256; ++v)
        for (u32 u = 0; u < 256; u += 2)
          rows[128 * v + u / 2] = static_cast<u16>(texel(k, u, v) | texel(k, u + 1, v) << 8);
      pic.load(x0, y0, 128, 256, rows);
    }
    for (u32 n = 0; n < 64; ++n) {
      std::vector<u16> entries(256);
      for (u32 i = 0; i < 256; ++i) entries[i] = colour(i, n / 32, n % 32);
      pic.load(16 * (w.scene.palettes[n] & 63), w.scene.palettes[n] >> 6, 256, 1, entries);
    }
  }

  // The model's list drawn by the reference.
  void draw_reference(const GroundFrame& f) {
    pic.draw_reference(kOt, f.ot, {kPool, f.pool, 32, 7});
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
  reference::Image& vram = pic.vram;
};

TEST_F(WorldmapGroundPicture, TheModulesTerrainDrawsTheModelsGoldenPicture) {
  // Over the seam's corner, looking down the slopes a little to the right.
  w.scene.target_x = (2048 * 7 + 700) << 12;
  w.scene.target_z = (2048 * 4 + 1500) << 12;
  w.scene.camera = look_at(0.6, 0.4, 1000, -80);
  w.scene.placement = identity();
  w.scene.wave_x = 900;
  w.scene.wave_z = 2300;
  w.reg(32 + 26, 256);
  std::vector<u32> pool(kPoolPackets * kPacketWords), ot(kOtEntries);
  w.start_frame(pool, ot, 7);
  const u32 drawn = w.call(kFrame, kOt, kPool);
  const GroundFrame want = GroundModel(w.area, w.scene, kPool).run(pool, ot);
  ASSERT_EQ(drawn, want.count);
  ASSERT_GT(want.count, 600u);
  draw_reference(want);
  const auto matched = qel_testkit::golden::match(
      pic.picture(vram),
      std::filesystem::path(QEL_WORLDMAP_GROUND_GOLDEN_DIR) / "worldmap_ground_terrain.png",
      ::testing::TempDir());
  EXPECT_TRUE(matched) << (matched ? "" : matched.error());
  auto ram = w.module.memory();
  pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  EXPECT_EQ(pic.differing(), 0u);
  const auto shown = pic.device.vram();
  // Outside the drawing area nothing changed but the loads.
  for (u32 y = 0; y < kHeight; ++y)
    EXPECT_EQ(std::memcmp(&shown[kVramWidth * y + kWidth], &vram[kVramWidth * y + kWidth], 2 * 64),
              0);
}

}  // namespace
}  // namespace worldmap_ground_test
