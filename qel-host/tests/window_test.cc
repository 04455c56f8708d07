/*
 * Runs the window, clipboard, event and start-up wrappers against real SDL. The fixture stacks a
 * private X server, SDL and one window, and its tests mostly change state through the wrappers and
 * read it back through SDL's own queries, or the reverse for focus and resizing. The last two
 * tests need no window: one checks safe-area arithmetic, the other a start that must fail.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "qel_host/events.h"
#include "qel_host/sdl.h"
#include "qel_testkit/time_limit.h"
#include "qel_testkit/xvfb.h"

namespace qel_host::sdl {
namespace {

// A real window on a private X server of the desktop's window size.
class RealWindow : public ::testing::Test {
 protected:
  // Each step relies on the one before. A failed ASSERT returns at once, leaving the later
  // optionals empty, and GoogleTest then skips the test body.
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
    // Newest first, so the window closes while SDL runs and SDL stops while its server is up;
    // resetting an empty optional does nothing.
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
  // The explicit length keeps the NUL inside the view; such text must leave the earlier clipboard
  // contents in place.
  clipboard.set_text(std::string_view("cut\0off", 7));
  EXPECT_EQ(clipboard.text(), "Tessalune ✓");
}

TEST_F(RealWindow, FullScreenTextInputRelativeMouseAndCursorFollowTheCalls) {
  EXPECT_TRUE(window_->set_fullscreen(true));
  // SDL's desktop flag includes the plain FULLSCREEN bit, so either kind of full screen passes
  // here, and the later check of that shared bit rules out both.
  EXPECT_NE(SDL_GetWindowFlags(window_->sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_TRUE(window_->set_fullscreen(false));
  EXPECT_EQ(SDL_GetWindowFlags(window_->sdl_window()) & SDL_WINDOW_FULLSCREEN, 0u);

  window_->set_text_input(true);
  EXPECT_TRUE(SDL_IsTextInputActive());
  window_->set_text_input(false);
  EXPECT_FALSE(SDL_IsTextInputActive());

  window_->show_cursor(false);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  window_->show_cursor(true);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  window_->set_relative_mouse(true);
  EXPECT_TRUE(SDL_GetRelativeMouseMode());
  window_->set_relative_mouse(false);
  EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

// The server gives the window its input focus; the events that tell SDL so are awaited with a
// bound.
TEST_F(RealWindow, FocusIsTheWindowsInputFocus) {
  SDL_SetWindowInputFocus(window_->sdl_window());
  // One deadline bounds both waits; the expectation after each loop tells a focus change from a
  // timeout.
  const auto deadline = std::chrono::steady_clock::now() + qel_testkit::kPatience;
  while (!window_->focused() && std::chrono::steady_clock::now() < deadline) {
    wait_event_timeout(50);
  }
  EXPECT_TRUE(window_->focused());
  auto other = Window::open("other", 64, 64);
  ASSERT_TRUE(other) << other.error();
  SDL_SetWindowInputFocus(other->sdl_window());
  while (window_->focused() && std::chrono::steady_clock::now() < deadline) {
    wait_event_timeout(50);
  }
  EXPECT_FALSE(window_->focused());
}

TEST_F(RealWindow, ASizeChangeCarriesTheWindowsPixelSize) {
  // Empties the queue so that events from opening the window cannot pass for the pushed one.
  while (poll_event()) {
  }
  // The event's own width and height stay zero, so the 1280 by 800 expected below can only come
  // from the window itself.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.windowID = SDL_GetWindowID(window_->sdl_window());
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  std::optional<Event> changed;
  while (auto next = poll_event()) {
    if (next->type == EventType::WindowPixelSizeChanged) changed = next;
  }
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->width, 1280);
  EXPECT_EQ(changed->height, 800);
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
  // Edges are multiplied by the density and rounded: at 1.5, a width of 101 gives 151.5, so 152,
  // while x = -3 is raised to 0 without narrowing the width. A density of 0 counts as 1, and a
  // zero-width area as none reported.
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
  // SDL reads the variable while starting. It is unset before the assertions, which may return
  // early, so that later tests don't inherit the bad driver.
  const auto sdl = Sdl::init();
  ::unsetenv("SDL_VIDEODRIVER");
  ASSERT_FALSE(sdl);
  EXPECT_TRUE(sdl.error().starts_with("SDL_Init: ")) << sdl.error();
  EXPECT_GT(sdl.error().size(), std::string_view("SDL_Init: ").size());
}

}  // namespace
}  // namespace qel_host::sdl
