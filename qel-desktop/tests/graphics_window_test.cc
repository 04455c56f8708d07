// The Graphics section in the desktop's window: its goldens with the Original renderer, with
// Ostravel under each profile, narrow under Vellum and under Custom forced to 4:3, and the frame
// counter switched on from the panel by keys through SDL's queue.

#include "panel_window_fixture.h"

namespace qel_desktop::testing {
namespace {

namespace graphics = qel_settings::graphics;

class GraphicsSectionWindow : public PanelWindowTest {
 protected:
  void open_on(Arrangement arrangement, graphics::Renderer renderer,
               graphics::GraphicsProfile profile) {
    ASSERT_TRUE(open_panel(arrangement, 1));
    graphics::Graphics g = settings_->settings().graphics;
    g.renderer = renderer;
    g.profile = profile;
    g.internal_scale = 2;
    g.quality = graphics::QualityTier::High;
    ASSERT_TRUE(
        settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}}));
  }
};

// The desktop offers full screen, so its panel holds the Fullscreen row; taken away here.
TEST_F(GraphicsSectionWindow, TheOriginalRendererWithoutFullScreen) {
  open_on(Arrangement::Wide, graphics::Renderer::Original, graphics::GraphicsProfile::Modern);
  panel().properties().fullscreen_offered = false;
  expect_goldens("graphics_original_wide");
}

TEST_F(GraphicsSectionWindow, OstravelUnderEachProfile) {
  const struct {
    graphics::GraphicsProfile profile;
    const char* name;
  } cases[] = {{graphics::GraphicsProfile::Modern, "graphics_modern_wide"},
               {graphics::GraphicsProfile::Vellum, "graphics_vellum_wide"},
               {graphics::GraphicsProfile::Ps1, "graphics_console_wide"},
               {graphics::GraphicsProfile::Custom, "graphics_custom_wide"}};
  for (const auto& c : cases) {
    open_on(Arrangement::Wide, graphics::Renderer::Ostravel, c.profile);
    ASSERT_TRUE(panel().panel().get_can_fullscreen()) << "the desktop's Fullscreen row";
    expect_goldens(c.name);
  }
}

TEST_F(GraphicsSectionWindow, Narrow) {
  open_on(Arrangement::Narrow, graphics::Renderer::Ostravel, graphics::GraphicsProfile::Vellum);
  expect_goldens("graphics_vellum_narrow");
}

// Every card of the section, the picture forced to 4:3, so the Widescreen row is dimmed.
TEST_F(GraphicsSectionWindow, NarrowUnderCustomWithWidescreenDimmed) {
  open_on(Arrangement::Narrow, graphics::Renderer::Ostravel, graphics::GraphicsProfile::Custom);
  graphics::Graphics g = settings_->settings().graphics;
  g.force_4x3 = true;
  ASSERT_TRUE(
      settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}}));
  expect_goldens("graphics_custom_forced_4x3_narrow");
}

// Escape opens the panel on the Graphics section; Tab reaches "Show FPS" and Space (the text it
// types) switches it on: stored, and the counter shows over the view.
class ShowFpsByKeys : public PanelWindowTest {
 protected:
  void push(SDL_Event event) {
    event.key.windowID = SDL_GetWindowID(window_->sdl_window());
    SDL_PushEvent(&event);
  }
  void key(SDL_Keycode code, const char* typed = nullptr) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = code;
    down.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    push(down);
    if (typed) {
      SDL_Event text{};
      text.type = SDL_TEXTINPUT;
      text.text.windowID = SDL_GetWindowID(window_->sdl_window());
      SDL_strlcpy(text.text.text, typed, sizeof text.text.text);
      SDL_PushEvent(&text);
    }
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    push(up);
    SDL_PumpEvents();
    while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
    ASSERT_TRUE(frame_after_a_period());
  }
  bool show_fps_focused() {
    for (const auto& node : qel_toolkit::accessibility_tree(panel().window())) {
      if (node.role == qel_toolkit::Role::Switch && node.label == "Show FPS")
        return panel().window().focused() == node.element;
    }
    return false;
  }
};

TEST_F(ShowFpsByKeys, TabToShowFpsAndSpaceShowsTheCounter) {
  ASSERT_TRUE(make_host(Options{}));
  host_->view().set_scene(std::make_unique<qel_host::view::StandInScene>());
  ASSERT_TRUE(frame_after_a_period());
  key(SDLK_ESCAPE);
  ASSERT_TRUE(host_->view().panel_visible());
  panel().panel().set_selected_section(1);
  ASSERT_TRUE(frame_after_a_period());
  bool reached = false;
  for (int i = 0; i < 16 && !reached; ++i) {
    key(SDLK_TAB);
    reached = show_fps_focused();
  }
  ASSERT_TRUE(reached);
  EXPECT_FALSE(host_->view().overlay().showing());
  key(SDLK_SPACE, " ");
  EXPECT_TRUE(settings_->settings().presentation.show_fps);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame_after_a_period());
  EXPECT_TRUE(host_->view().overlay().showing());
}

}  // namespace
}  // namespace qel_desktop::testing
