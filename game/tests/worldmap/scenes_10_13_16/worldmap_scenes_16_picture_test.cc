// Scene 16's haze through the real GPU device: the module's strips and copy linked at entry 0 of
// an ordering table, handed to the device over a picture already drawn in display buffer 0,
// against a host computation over that unhazed picture.
#include "tests/shared/host/gpu_picture.h"
#include "worldmap_scenes_10_13_16_fixture.h"

namespace worldmap_scenes_10_13_16_test {
namespace worldmap_scenes_16_picture_test {
namespace {

constexpr u32 kWidth = 320, kHeight = 216, kStrips = 192;

class HazePicture : public SceneActors {
 protected:
  void SetUp() override {
    SceneActors::SetUp();
    run(kCallRoutine, kHazeStart, 0);
    set(kOt, 0x00FFFFFF);
    // A picture with no pixel of 0, which a raw texel would leave undrawn.
    pic.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>(1 + ((x * 7 + y * 13) & 0x1F) + (((x + 3 * y) & 0x1F) << 5) +
                              ((y & 0x1F) << 10));
    });
    before = std::vector<u16>(pic.device.vram().begin(), pic.device.vram().end());
  }
  void set_spreads(const std::vector<u16>& s) {
    for (u32 i = 0; i < kStrips; i++) set_half(word(kHazeSpreads) + 2 * i, s[i]);
  }
  // The haze's frame drawn by the device, and the offsets its strips were given.
  std::vector<s32> draw(const std::vector<u16>& s) {
    Rand r = rand_now();
    std::vector<s32> offsets;
    for (const u16 spread : s) offsets.push_back(r.next() % spread - spread / 2);
    run(kCallRoutine, kHazeUpdate, 0);
    auto ram = module.memory();
    pic.draw_module(ram, kOt);
    return offsets;
  }
  // Row i of x 64 to 255 laid back shifted by its offset; every other pixel as it was.
  std::vector<u16> hazed(const std::vector<s32>& offsets) const {
    std::vector<u16> want = before;
    for (u32 i = 0; i < kStrips; i++) {
      for (s32 k = 0; k < 192; k++) {
        const s32 x = 64 + offsets[i] + k;
        if (x >= 0 && x < static_cast<s32>(kWidth))
          want[gpu_picture::kVramWidth * i + static_cast<u32>(x)] =
              before[gpu_picture::kVramWidth * i + 64 + static_cast<u32>(k)];
      }
    }
    return want;
  }
  u32 differing(const std::vector<u16>& want) {
    const auto shown = pic.device.vram();
    u32 n = 0;
    for (u32 y = 0; y < kHeight; y++) {
      for (u32 x = 0; x < kWidth; x++)
        n += shown[gpu_picture::kVramWidth * y + x] != want[gpu_picture::kVramWidth * y + x];
    }
    return n;
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
  std::vector<u16> before;
};

TEST_F(HazePicture, SpreadsOfOneLeaveThePictureUnchanged) {
  const auto offsets = draw(std::vector<u16>(kStrips, 1));
  EXPECT_EQ(std::count(offsets.begin(), offsets.end(), 0), static_cast<long>(kStrips));
  EXPECT_EQ(differing(before), 0u);
}

TEST_F(HazePicture, SetSpreadsShiftEachRowByItsOffsetAndLeaveTheRowsBelow) {
  std::vector<u16> s(kStrips);
  for (u32 i = 0; i < kStrips; i++) s[i] = static_cast<u16>(i % 3 == 0 ? 64 : 1 + (i * 5) % 17);
  set_spreads(s);
  const auto offsets = draw(s);
  EXPECT_GT(std::count_if(offsets.begin(), offsets.end(), [](s32 o) { return o != 0; }), 100);
  const auto want = hazed(offsets);
  EXPECT_GT(differing(before), 1000u) << "the haze moved nothing";
  EXPECT_EQ(differing(want), 0u);
  // The copy of the frame area lies at (640, 256).
  const auto shown = pic.device.vram();
  for (const u32 y : {0u, 100u, 215u}) {
    for (const u32 x : {0u, 95u, 191u}) {
      EXPECT_EQ(shown[gpu_picture::kVramWidth * (256 + y) + 640 + x],
                before[gpu_picture::kVramWidth * y + 64 + x])
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace worldmap_scenes_16_picture_test
}  // namespace worldmap_scenes_10_13_16_test
