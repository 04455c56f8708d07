// The footprints and the map overlay in pictures: for seeded frames (camera turn and pitch,
// spots of every shape round the camera's target, the markers' yaw and the dot mask) the module
// lays the footprints and the overlay into its ordering table; the table walked as the
// processor walks it and drawn by the per-pixel reference rasteriser gives the golden, and the
// same table handed to the GPU device as a linked list gives the same video memory.
#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"
#include "worldmap_paths_fixture.h"

namespace worldmap_paths_test {
namespace worldmap_overlay_picture_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 216;
constexpr s32 kTargetX = 1000, kTargetZ = 1000;

u16 colour(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }

class OverlayPicture : public WorldmapPaths {
 protected:
  void SetUp() override {
    WorldmapPaths::SetUp();
    // The ordering table linked from its last entry down to its first.
    set(kOt, 0x00FFFFFF);
    for (u32 k = 1; k < kOtEntries; k++) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
    set(kBufferIndex, 0);
    set(kCurrentBuffer, kDisplayBuffers);
    // A ground of bands, the 4-bit page at (896, 256): the map picture (texels 0 to 127 by 128
    // to 255) a grid of land and sea, the footprint (128 to 143 by 240 to 255) a ring.
    pic.load_backdrop(
        [](u32 x, u32 y) { return colour(8 + (x / 40 + y / 27) % 2 * 3, 14 + y / 30, 6); });
    std::vector<u16> page(64 * 256, 0);
    for (u32 v = 0; v < 256; v++)
      for (u32 u = 0; u < 256; u++) {
        u32 texel = 0;
        if (u < 128 && v >= 128) {
          const double dx = u - 64.0, dy = v - 192.0;
          texel = std::hypot(dx * 1.3, dy) < 40 + 8 * std::sin(u / 9.0) ? 2 : 1;
          if (u % 32 == 0 || v % 32 == 0) texel = 3;
        }
        if (u >= 128 && u < 144 && v >= 240) {
          const double dx = u - 135.5, dy = v - 247.5, r = std::hypot(dx, dy);
          texel = r > 3 && r < 7.5 ? 2 : 0;
        }
        page[64 * v + u / 4] |= static_cast<u16>(texel << 4 * (u % 4));
      }
    pic.load(896, 256, 64, 256, page);
    std::vector<u16> map{0, colour(4, 10, 24), colour(6, 20, 8), colour(20, 18, 10),
                         colour(31, 31, 31)};
    map.resize(16, colour(31, 0, 31));
    pic.load(256, 510, 16, 1, map);
    std::vector<u16> print(16, colour(2, 2, 2));
    print[0] = 0;
    print[2] = colour(28, 26, 22);
    pic.load(288, 510, 16, 1, print);
    call(kOverlayInit);
    call(kFootprintsAlloc);
    set(kViewCenterY, 108);
    set(kProjection, 256);
  }

  // Camera n: turned and pitched down from seed 146 + n, with its spots, yaw and dots.
  void seed_frame(u32 n) {
    std::mt19937 rng(146 + n);
    std::uniform_real_distribution<double> yaw(-0.6, 0.6), pitch(0.35, 0.7);
    const double y = yaw(rng), p = pitch(rng);
    const double cy = std::cos(y), sy = std::sin(y), cp = std::cos(p), sp = std::sin(p);
    const double r[9] = {cy, 0, sy, sp * sy, cp, -sp * cy, -cp * sy, sp, cp * cy};
    for (u32 k = 0; k < 9; k++)
      set_half(kCameraMatrix + 2 * k, static_cast<u16>(std::lround(4096 * r[k])));
    set(kCameraMatrix + 20, 0);
    set(kCameraMatrix + 24, 0);
    set(kCameraMatrix + 28, w(260 + static_cast<s32>(rng() % 80)));
    set(kCamera, w(kTargetX * kUnit));
    set(kCamera + 8, w(kTargetZ * kUnit));
    for (u32 k = 0; k < 9; k++) {
      const s32 x = kTargetX - 90 + static_cast<s32>(rng() % 180);
      const s32 z = kTargetZ - 90 + static_cast<s32>(rng() % 180);
      call(kFootprintsAdd, {k % 3, vector_at(3, {x * kUnit, 0, z * kUnit})});
    }
    set_half(kVehicleHeading, static_cast<u16>(rng() % 4096));
    set_half(kCameraAngle + 2, static_cast<u16>(rng() % 4096));
    set(kFollowTarget, w(static_cast<s32>(rng() % 30000) * kUnit));
    set(kFollowTarget + 8, w(static_cast<s32>(rng() % 30000) * kUnit));
    const u32 mask = static_cast<u32>(rng()) | 1u << 24 | 1u << 26;
    set_half(kDotMask, static_cast<u16>(mask));
    set_half(kDotMask + 2, static_cast<u16>(mask >> 16));
    set_half(kFlyingX, static_cast<u16>(rng() % 30000));
    set_half(kFlyingZ, static_cast<u16>(rng() % 30000));
    set_half(kFerry, static_cast<u16>(rng() % 30000));
    set_half(kFerry + 2, static_cast<u16>(rng() % 30000));
  }

  void draw_and_compare(const std::string& golden) {
    call(kFootprintsDraw);
    call(kOverlayDraw);
    auto ram = module.memory();
    const u32 drawn = draw_reference(kOt + 4 * (kOtEntries - 1), kOtEntries + 200);
    EXPECT_GT(drawn, 12u);  // footprints, the picture, markers and dots
    pic.expect_golden(std::filesystem::path(QEL_WORLDMAP_PATHS_GOLDEN_DIR) / golden,
                      [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
    pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
    EXPECT_EQ(pic.differing(), 0u) << golden;
  }

  // The list walked as the processor walks it, each packet drawn or applied by the reference;
  // a tile (GP0 60h: colour, corner, size), which the reference does not draw, drawn as the flat
  // quad over the same pixels. The packets other than empty links.
  u32 draw_reference(u32 first_link, u32 most) {
    qel_gpu::reference::DrawState state;
    u32 link = first_link & 0xFFFFFF, drawn = 0;
    for (u32 steps = 0; link != 0xFFFFFF && steps < most; ++steps) {
      const u32 at = 0x80000000u | link;
      std::vector<u32> words(word(at) >> 24);
      for (u32 k = 0; k < words.size(); ++k) words[k] = word(at + 4 * (k + 1));
      if (words.size() == 3 && words[0] >> 24 == 0x60) {
        const s32 x = shalf(at + 8), y = shalf(at + 10), wd = shalf(at + 12), ht = shalf(at + 14);
        using gpu_picture::words::xy;
        words = {0x28000000 | (words[0] & 0xFFFFFF), xy(x, y), xy(x + wd, y), xy(x, y + ht),
                 xy(x + wd, y + ht)};
      }
      EXPECT_TRUE(qel_gpu::reference::draw_packet(pic.vram, words, state, pic.area()));
      drawn += words.empty() ? 0 : 1;
      link = word(at) & 0xFFFFFF;
    }
    EXPECT_EQ(link, 0xFFFFFFu) << "the list loops";
    return drawn;
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

TEST_F(OverlayPicture, TheFirstSeededFrameDrawsItsGolden) {
  seed_frame(0);
  draw_and_compare("worldmap_overlay_frame0.png");
}

TEST_F(OverlayPicture, TheSecondSeededFrameDrawsItsGolden) {
  seed_frame(1);
  draw_and_compare("worldmap_overlay_frame1.png");
}

}  // namespace
}  // namespace worldmap_overlay_picture_test
}  // namespace worldmap_paths_test
