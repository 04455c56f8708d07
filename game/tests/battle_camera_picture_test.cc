// The screen fade on the screen: over a banded picture, the fade's quad and draw mode as the
// rules give them, drawn by the per-pixel reference rasteriser, make the golden; the module's
// ordering table handed to the GPU device draws the same pixels, for every rate.
#include <filesystem>

#include "qel_gpu_reference/commands.h"
#include "tests/battle_camera_fixture.h"
#include "tests/gpu_picture.h"

namespace battle_camera_test {
namespace {

namespace reference = qel_gpu::reference;
constexpr u32 kOt = kStaging + 0x100, kOtEntries = 8, kQueue = kStaging + 0x200;
constexpr u32 kMainFadeColour = 0x800C3C50 + 72;
constexpr u32 kWidth = 320, kHeight = 216;

class FadePicture : public BattleCameraTest {
 protected:
  // Bands of colour across the picture, the same in the device and the reference.
  void load_background() {
    std::vector<u16> pixels(kWidth * kHeight);
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x) {
        const u32 r = (x / 10) & 31, g = (y / 7) & 31, b = ((x + y) / 16) & 31;
        pixels[kWidth * y + x] = static_cast<u16>(r | g << 5 | b << 10);
      }
    pic.load(0, 0, kWidth, kHeight, pixels);
  }
  // The module's table: each entry leads to the one below, entry 0 ends the list.
  void clear_table() {
    set(kOt, 0x00FFFFFF);
    for (u32 k = 1; k < kOtEntries; ++k) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
    set(kSpriteOt, kOt);
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + 0x100);
  }
  // The rules' fade over the whole screen: rate `blend`, then the flat semi-transparent quad
  // from (-32, -32) to (320, 240) in the colour shown.
  void draw_model(u32 blend, std::array<u32, 3> c) {
    auto corner = [](s32 x, s32 y) { return (static_cast<u32>(x) & 0xFFFF) | static_cast<u32>(y) << 16; };
    const std::vector<u32> words = {0x2A000000 | c[2] << 16 | c[1] << 8 | c[0], corner(-32, -32),
                                    corner(320, -32), corner(-32, 240), corner(320, 240)};
    const auto polygon = reference::decode_polygon(words, {blend << 5, 0, 0});
    ASSERT_TRUE(polygon.has_value());
    reference::draw_polygon(pic.vram, *polygon,
                            {0, 0, kWidth - 1, kHeight - 1});
  }
  std::array<u32, 3> shown() const {
    return {byte(kMainFadeColour), byte(kMainFadeColour + 1), byte(kMainFadeColour + 2)};
  }
  // One frame: the fade's draw into the table, handed to the device.
  void draw_frame() {
    clear_table();
    call(kRunDrawList);
    auto ram = module.memory();
    pic.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  }

  gpu_picture::PictureMemory pic{kWidth, kHeight};
};

TEST_F(FadePicture, AFadeOutToBlackHalfWayDrawsTheGoldenPicture) {
  load_background();
  call(kFadeStart, {8, 2, 255, 255, 255});
  for (u32 k = 0; k < 7; ++k) call(kRunMainList);  // eight updates of sixteen
  const auto c = shown();
  ASSERT_GT(c[0], 60u);
  ASSERT_LT(c[0], 200u);
  draw_model(2, c);
  const auto matched = qel_testkit::golden::match(
      pic.picture(pic.vram),
      std::filesystem::path(QEL_BATTLE_CAMERA_GOLDEN_DIR) / "battle_camera_fade.png",
      ::testing::TempDir());
  EXPECT_TRUE(matched) << (matched ? "" : matched.error());
  draw_frame();
  EXPECT_EQ(pic.differing(), 0u);
}

TEST_F(FadePicture, EveryRateDrawsWhatTheReferenceDraws) {
  for (const u32 blend : {0u, 1u, 3u}) {
    gpu_picture::PictureMemory fresh{kWidth, kHeight};
    std::swap(pic.vram, fresh.vram);
    pic.device = std::move(fresh.device);
    load_background();
    call(kFadeStart, {0, blend, 40, 90, 200});
    draw_model(blend, shown());
    draw_frame();
    EXPECT_EQ(pic.differing(), 0u) << blend;
  }
}

}  // namespace
}  // namespace battle_camera_test
