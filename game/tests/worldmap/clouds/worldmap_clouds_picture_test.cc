// The clouds' picture: the host model's packets for one camera, walked through the ordering
// table and drawn by the per-pixel reference rasteriser over a sky, give the golden; the
// module's own packets for the same camera, handed to the GPU device as a linked list, give the
// same video memory pixel for pixel. The cloud texture and its palette are the test's own: soft
// patches, each cell's rim transparent, added to the sky at the quads' blend rate.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "qel_gpu_reference/commands.h"
#include "tests/shared/host/gpu_picture.h"
#include "tests/worldmap/ground/worldmap_ground_fixture.h"
#include "worldmap_clouds_frame.h"

namespace worldmap_clouds_test {
namespace worldmap_clouds_picture_test {
namespace {

namespace reference = qel_gpu::reference;

using gpu_picture::kVramWidth;
constexpr u32 kWidth = 320, kHeight = 216;
constexpr u32 kPalette = 510 << 6 | 304 >> 4;        // (304, 510)
constexpr u32 kPage = 1 << 5 | 1 << 4 | 960 >> 6;    // 4-bit, back plus front, (960, 256)
constexpr u32 kTexelsWide = 192, kTexelsHigh = 128;  // every origin's cells

// A soft patch in each 16-texel cell, brighter toward its middle and dimmer to the right, its rim
// clear (index 0), lopsided so that a corner's texture coordinates out of order show.
u32 texel(u32 u, u32 v) {
  const s32 x = static_cast<s32>(u & 15) - 7, y = static_cast<s32>(v & 15) - 9;
  const s32 r = x * x + 2 * y * y;
  return r >= 60 ? 0 : static_cast<u32>(std::max(1, 15 - r / 5 - static_cast<s32>(u & 15) / 3));
}

class CloudPicture : public WorldmapClouds {
 protected:
  void SetUp() override {
    WorldmapClouds::SetUp();
    // A sky from pale at the horizon to deep blue at the top.
    std::vector<u16> sky(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x)
        sky[kWidth * y + x] = static_cast<u16>((4 + y / 24) | (8 + y / 16) << 5 | 24 << 10);
    pic.load(0, 0, kWidth, kHeight, sky);
    std::vector<u16> rows(kTexelsWide / 4 * kTexelsHigh);
    for (u32 v = 0; v < kTexelsHigh; ++v)
      for (u32 u = 0; u < kTexelsWide; u += 4) {
        u32 h = 0;
        for (u32 i = 0; i < 4; ++i) h |= texel(u + i, v) << (4 * i);
        rows[kTexelsWide / 4 * v + u / 4] = static_cast<u16>(h);
      }
    pic.load(960, 256, kTexelsWide / 4, kTexelsHigh, rows);
    std::vector<u16> palette(16);
    // The blend applies to texels with the top bit set.
    for (u32 i = 1; i < 16; ++i)
      palette[i] = static_cast<u16>(0x8000 | i | i << 5 | (i * 3 / 4) << 10);
    pic.load(304, 510, 16, 1, palette);
  }

  // The model's list drawn by the reference.
  void draw_reference(const CloudFrame& f) {
    pic.draw_reference(kOt, f.ot, {kQuads0, f.packets, 40, 9});
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
  reference::Image& vram = pic.vram;
};

TEST_F(CloudPicture, TheModulesCloudsDrawTheModelsGoldenPicture) {
  CloudScene s;
  std::mt19937 random(1431);
  std::uniform_int_distribution<s32> aside(-2200, 2200), ahead(400, 3600), up(0, 248);
  s.target_x = 0x00800000;
  s.target_z = 0x01000000;
  s.heading = 0;
  s.pitch = -300;
  s.camera = worldmap_ground_test::look_at(0, -0.35, 600, 0);
  s.eye_z = -280;
  for (Cloud& c : s.clouds) {
    c.x = (s.target_x + aside(random) * 4096) & 0x1FFFFFF;
    c.z = (s.target_z - ahead(random) * 4096) & 0x1FFFFFF;
    c.y = -(512 + up(random)) * 4096;
    c.variant = static_cast<s16>(random() & 1);
  }
  // Two clouds close enough for the very near grid, two for the near level.
  const std::array<std::array<s32, 2>, 4> close{
      {{-350, 150}, {300, 200}, {-1200, 650}, {1100, 700}}};
  for (u32 k = 0; k < close.size(); ++k) {
    s.clouds[k].x = (s.target_x + close[k][0] * 4096) & 0x1FFFFFF;
    s.clouds[k].z = (s.target_z - close[k][1] * 4096) & 0x1FFFFFF;
    s.clouds[k].y = -512 * 4096;
  }
  std::vector<u32> quads, ot;
  starting_buffers(random, quads, ot);
  for (u32 n = 0; n < kPackets; ++n) {
    quads[kPacketWords * n + 3] = (quads[kPacketWords * n + 3] & 0xFFFF) | kPalette << 16;
    quads[kPacketWords * n + 5] = (quads[kPacketWords * n + 5] & 0xFFFF) | kPage << 16;
  }
  place_scene(w, s, 0, quads, ot, 256);
  w.call(kDraw);
  const CloudFrame want = CloudModel(s, kQuads0, kOt).run(quads, ot);
  ASSERT_EQ(w.word(kScratchCount), want.count);
  ASSERT_GT(want.count, 60u);
  EXPECT_GT(want.levels[0] * want.levels[1] * want.levels[2], 0u)
      << "levels " << want.levels[0] << " " << want.levels[1] << " " << want.levels[2];
  draw_reference(want);
  const auto matched = qel_testkit::golden::match(
      pic.picture(vram),
      std::filesystem::path(QEL_WORLDMAP_CLOUDS_GOLDEN_DIR) / "worldmap_clouds.png",
      ::testing::TempDir());
  EXPECT_TRUE(matched) << (matched ? "" : matched.error());
  auto ram = w.module.memory();
  pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  EXPECT_EQ(pic.differing(), 0u);
}

}  // namespace
}  // namespace worldmap_clouds_picture_test
}  // namespace worldmap_clouds_test
