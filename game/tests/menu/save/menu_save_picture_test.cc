// The file screen as the player sees it: the display's picture through the GPU device with the
// load screen's view of a save over the title load menu, and the question asked over it.
#include "menu_save_fixture.h"
#include "qel_core/devices/gpu.h"
#include "qel_toolkit_testkit/golden.h"

namespace menu_save_test {
namespace {

constexpr u32 kVramWidth = 1024, kWidth = 320, kHeight = 240;

qel_toolkit::Frame shown_picture(SaveRun& run) {
  auto& gpu = dynamic_cast<qel_core::devices::gpu::Gpu&>(*run.runtime().services().devices.gpu);
  const auto [x0, y0] = gpu.display_start();
  const auto pixels = gpu.core().pixels.deref();
  qel_toolkit::Frame f;
  f.width = kWidth;
  f.height = kHeight;
  f.rgba.resize(std::size_t{kWidth} * kHeight * 4);
  for (u32 y = 0; y < kHeight; ++y) {
    for (u32 x = 0; x < kWidth; ++x) {
      const u16 p = pixels[((y0 + y) % 512) * kVramWidth + (x0 + x) % kVramWidth];
      u8* out = &f.rgba[(std::size_t{y} * kWidth + x) * 4];
      for (u32 i = 0; i < 3; ++i) {
        const u32 c = p >> (5 * i) & 31;
        out[i] = static_cast<u8>(c << 3 | c >> 2);
      }
      out[3] = 255;
    }
  }
  return f;
}

void expect_golden(SaveRun& run, const char* name) {
  const auto matched = qel_toolkit_testkit::match_golden(
      shown_picture(run), std::filesystem::path(MENU_SAVE_GOLDEN) / name, MENU_SAVE_TEST_OUTPUT,
      {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched.has_value()) << (matched ? "" : matched.error().message);
}

TEST(SavePicture, TheLoadScreensViewAndItsQuestionDrawOverTheTitleLoadMenu) {
  CardFolder folder;
  {
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    ASSERT_TRUE(run.save_first_row(false)) << run.error;
  }
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_load_screen()) << run.error;
  run.idle(30);
  expect_golden(run, "menu_save_load_view.png");
  ASSERT_TRUE(run.choose());
  run.idle(30);
  expect_golden(run, "menu_save_load_question.png");
}

}  // namespace
}  // namespace menu_save_test
