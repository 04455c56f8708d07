#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <optional>

#include "qel_host/sdl.h"
#include "qel_testkit/xvfb.h"

namespace qel_host::sdl {
namespace {

// A real window on a private X server of the desktop's window size.
class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = qel_testkit::Xvfb::start(1280, 800);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto sdl = Sdl::init();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    auto window = Window::open("qel", 1280, 800);
    ASSERT_TRUE(window) << window.error();
    window_.emplace(std::move(*window));
  }

  void TearDown() override {
    window_.reset();
    sdl_.reset();
    server_.reset();
  }

  std::optional<qel_testkit::Xvfb> server_;
  std::optional<Sdl> sdl_;
  std::optional<Window> window_;
};

TEST_F(RealWindow, OpensAtItsSizeWithScaleAndDensityOne) {
  EXPECT_EQ(window_->pixel_size(), (std::pair<std::uint32_t, std::uint32_t>{1280, 800}));
  EXPECT_EQ(window_->display_scale(), 1.0f);
  EXPECT_EQ(window_->pixel_density(), 1.0f);
  EXPECT_EQ(window_->safe_area(), (Rect{0, 0, 1280, 800}));
}

TEST_F(RealWindow, HandsItsX11Handles) {
  const auto handles = window_->window_handle();
  ASSERT_TRUE(handles) << handles.error();
  EXPECT_NE(handles->display, nullptr);
  EXPECT_NE(handles->window, 0u);
  EXPECT_EQ(window_->display().handle(), handles->display);
  EXPECT_TRUE(window_->display().debug_text().starts_with("SdlDisplay(0x"));
  EXPECT_EQ(window_->native_surface(), NativeSurface{});
}

TEST_F(RealWindow, TheClipboardKeepsText) {
  const SdlClipboard clipboard;
  EXPECT_EQ(clipboard.text(), std::nullopt);
  clipboard.set_text("Tessalune ✓");
  EXPECT_EQ(clipboard.text(), "Tessalune ✓");
  clipboard.set_text(std::string_view("cut\0off", 7));
  EXPECT_EQ(clipboard.text(), "Tessalune ✓");
}

TEST_F(RealWindow, ATitleWithANulIsRefused) {
  const auto window = Window::open(std::string_view("q\0l", 3), 64, 64);
  ASSERT_FALSE(window);
  EXPECT_TRUE(window.error().starts_with("SDL_CreateWindow: "));
}

TEST(SafeArea, TheReportedAreaIsScaledAndAMissingOneIsTheWholeWindow) {
  struct Case {
    float density;
    std::optional<PointRect> reported;
    Rect expected;
  };
  const Case cases[] = {
      {2.0f, PointRect{10, 0, 600, 400}, {20, 0, 1200, 800}},
      {1.5f, PointRect{-3, 1, 101, 51}, {0, 2, 152, 77}},
      {0.0f, PointRect{10, 20, 30, 40}, {10, 20, 30, 40}},
      {2.0f, PointRect{10, 0, 0, 400}, {0, 0, 1280, 800}},
      {2.0f, std::nullopt, {0, 0, 1280, 800}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safe_area_in_pixels(c.density, c.reported, 1280, 800), c.expected);
  }
  EXPECT_EQ(safe_area_in_pixels(1.0f, std::nullopt, -1, 800), (Rect{0, 0, 0, 800}));
}

TEST(Sdl, AFailedStartCarriesSdlsText) {
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  const auto sdl = Sdl::init();
  ::unsetenv("SDL_VIDEODRIVER");
  ASSERT_FALSE(sdl);
  EXPECT_TRUE(sdl.error().starts_with("SDL_Init: ")) << sdl.error();
  EXPECT_GT(sdl.error().size(), std::string_view("SDL_Init: ").size());
}

}  // namespace
}  // namespace qel_host::sdl
