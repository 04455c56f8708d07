// The settings panel in the desktop's window: the picture the bridge draws shown centred where
// the view places it, and the window goldens of the sections.

#include <cmath>

#include "panel_window_fixture.h"
#include "qel_desktop/options.h"

namespace qel_desktop::testing {
namespace {

TEST(ScrollOffsets, SeeEveryPartOfTheSectionOnce) {
  const struct {
    float content, viewport;
    std::vector<float> offsets;
  } cases[] = {
      {300, 500, {0}},
      {500, 500, {0}},
      {501, 500, {0, 1}},
      {1200, 500, {0, 500, 700}},
      {1500, 500, {0, 500, 1000}},
      {800, 0, {0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scroll_offsets(c.content, c.viewport), c.offsets) << c.content;
}

TEST(PanelVersion, IsTheNumberTheProgramsVersionLinePrints) {
  EXPECT_TRUE(kVersionLine.ends_with(std::string(" v") + qel_ui::bridge::kVersion + "\n"))
      << kVersionLine;
}

TEST_F(PanelWindowTest, ShowSettingsShowsThePanelsPictureCentredInTheWindow) {
  ASSERT_TRUE(open_panel(Arrangement::Wide));
  auto captured = capture_panel();
  ASSERT_TRUE(captured) << captured.error();
  ASSERT_EQ(panel().size(), (std::pair<std::uint32_t, std::uint32_t>{640, 560}));
  // The panel's own premultiplied picture over black is what the screen shows.
  const qel_toolkit::Frame& drawn = panel().window().frame();
  ASSERT_EQ(drawn.rgba.size(), captured->rgba.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < drawn.rgba.size(); i += 4) {
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(int(drawn.rgba[i + k]) - int(captured->rgba[i + k])) > 1) {
        differing++;
        break;
      }
  }
  EXPECT_EQ(differing, 0u);
  // Around it the window is black: the 320-pixel margins left and right, 120 above and below.
  auto screen = server_->capture_root();
  ASSERT_TRUE(screen) << screen.error();
  for (const auto& [x, y] : {std::pair{319u, 400u}, {960u, 400u}, {640u, 119u}, {640u, 680u}}) {
    const std::uint8_t* p = &screen->rgba[(std::size_t{y} * screen->width + x) * 4];
    EXPECT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
  }
  const std::uint8_t* inside = &screen->rgba[(std::size_t{400} * screen->width + 640) * 4];
  EXPECT_GT(inside[0] + inside[1] + inside[2], 0) << "the panel's background";
}

// The Audio section, with its binaural rows while the sound mode is Binaural.
class AudioSectionWindow : public PanelWindowTest {
 protected:
  void expect_section(Arrangement arrangement, bool binaural, const std::string& name) {
    ASSERT_TRUE(open_panel(arrangement, 0));
    EXPECT_EQ(panel().panel().get_wide_layout(), arrangement == Arrangement::Wide);
    qel_core::binaural::Config config = settings_->settings().binaural;
    config.enabled = binaural;
    ASSERT_TRUE(settings_->apply(
        qel_settings::SettingChange{qel_settings::SettingChange::Binaural{config}}));
    expect_goldens(name);
  }
};

TEST_F(AudioSectionWindow, Wide) { expect_section(Arrangement::Wide, false, "audio_wide"); }
TEST_F(AudioSectionWindow, WideWithTheBinauralRows) {
  expect_section(Arrangement::Wide, true, "audio_binaural_wide");
}
TEST_F(AudioSectionWindow, Narrow) { expect_section(Arrangement::Narrow, false, "audio_narrow"); }
TEST_F(AudioSectionWindow, NarrowWithTheBinauralRows) {
  expect_section(Arrangement::Narrow, true, "audio_binaural_narrow");
}

// The section navigation on Saves: highlighted in the column, scrolled to in the strip.
TEST_F(PanelWindowTest, TheNavigationOnSavesWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, 5));
  expect_goldens("navigation_saves_wide");
}

TEST_F(PanelWindowTest, TheNavigationOnSavesNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, 5));
  expect_goldens("navigation_saves_narrow");
}

// The panel's chrome over the Saves section: the error bar of three lines, the quit dialog.
TEST_F(PanelWindowTest, TheErrorBarOfThreeLinesWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, 5));
  panel().set_error(
      "The memory card could not be written because the file that holds it is read-only; copy "
      "it somewhere writable, or choose another card in the Saves section, then try again and "
      "the game will keep the progress made since the last save.");
  expect_goldens("error_bar_three_lines_wide");
}

// The Gameplay section, and with Japanese offered (its voices row, the list's last entry) and
// auto-advance on (the wait block, its seconds drawn).
class GameplaySectionWindow : public PanelWindowTest {
 protected:
  void expect_section(Arrangement arrangement, bool japanese_and_wait, const std::string& name) {
    ASSERT_TRUE(open_panel(arrangement, qel_ui::panel::kGameplaySection));
    if (japanese_and_wait) {
      ASSERT_TRUE(settings_->apply(qel_settings::SettingChange{
          qel_settings::SettingChange::AutoAdvance{qel_settings::AutoAdvance{true, 45}}}));
      panel().set_japanese_offered(true, settings_->settings());
    }
    expect_goldens(name);
  }
};

TEST_F(GameplaySectionWindow, Wide) { expect_section(Arrangement::Wide, false, "gameplay_wide"); }
TEST_F(GameplaySectionWindow, WideWithJapaneseAndTheWait) {
  expect_section(Arrangement::Wide, true, "gameplay_japanese_wide");
}
TEST_F(GameplaySectionWindow, Narrow) {
  expect_section(Arrangement::Narrow, false, "gameplay_narrow");
}
TEST_F(GameplaySectionWindow, NarrowWithJapaneseAndTheWait) {
  expect_section(Arrangement::Narrow, true, "gameplay_japanese_narrow");
}

// The About section's five cards, the version the bridge set.
TEST_F(PanelWindowTest, TheAboutSectionWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, qel_ui::panel::kAboutSection));
  expect_goldens("about_wide");
}

TEST_F(PanelWindowTest, TheAboutSectionNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, qel_ui::panel::kAboutSection));
  expect_goldens("about_narrow");
}

TEST_F(PanelWindowTest, TheQuitDialogOverThePanelWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, 5));
  panel().panel().set_quit_confirming(true);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame_after_a_period()) << "past the fade";
  expect_goldens("quit_dialog_wide");
}

TEST_F(PanelWindowTest, TheQuitDialogOverThePanelNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, 5));
  panel().panel().set_quit_confirming(true);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame_after_a_period()) << "past the fade";
  expect_goldens("quit_dialog_narrow");
}

// The quit confirmation by keys through SDL's queue: Escape opens the panel, Tab reaches Quit,
// Return opens the dialog (its backdrop on the screen), Escape closes only the dialog; opened
// again, Tab, Tab and Return on its Quit end the run.
class QuitByKeys : public PanelWindowTest {
 protected:
  void press(SDL_Keycode code) {
    for (Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
      SDL_Event event{};
      event.type = type;
      event.key.windowID = SDL_GetWindowID(window_->sdl_window());
      event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.sym = code;
      event.key.keysym.scancode = SDL_GetScancodeFromKey(code);
      SDL_PushEvent(&event);
    }
    SDL_PumpEvents();
    while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
    ASSERT_TRUE(frame_after_a_period());
  }
  static qel_toolkit::Element* find(qel_toolkit::Element& e, const std::string& id) {
    if (e.id == id) return &e;
    for (const auto& child : e.children()) {
      if (auto* found = find(*child, id)) return found;
    }
    return nullptr;
  }
  // Tab until the header's Quit button has the focus, at most four times.
  bool tab_to_quit() {
    for (int i = 0; i < 4; ++i) {
      press(SDLK_TAB);
      qel_toolkit::Element* quit = find(*panel().panel().elements().quit_slot, "quit");
      if (quit && panel().window().focused() == find(*quit, "focus")) return true;
    }
    return false;
  }
};

TEST_F(QuitByKeys, EscapeTabReturnThenQuitInTheDialog) {
  ASSERT_TRUE(make_host(Options{}));
  host_->view().set_scene(std::make_unique<qel_host::view::StandInScene>());
  ASSERT_TRUE(frame_after_a_period());
  ASSERT_FALSE(host_->view().panel_visible());
  press(SDLK_ESCAPE);
  ASSERT_TRUE(host_->view().panel_visible());
  ASSERT_TRUE(panel().panel().get_can_quit());
  ASSERT_TRUE(tab_to_quit());
  press(SDLK_RETURN);
  ASSERT_TRUE(panel().panel().get_quit_confirming());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame_after_a_period()) << "past the fade";
  auto captured = capture_panel();
  ASSERT_TRUE(captured) << captured.error();
  // Near the top right of the body, away from the card: #B80A0B0E over the panel's background
  // over black, which the bridge draws as #F715171C over black.
  const std::uint8_t* p = &captured->rgba[(std::size_t{100} * captured->width + 600) * 4];
  const double a = 0xB8 / 255.0, under = 0xF7 / 255.0;
  const int expected[3] = {int(std::lround(0x0A * a + 0x15 * under * (1 - a))),
                           int(std::lround(0x0B * a + 0x17 * under * (1 - a))),
                           int(std::lround(0x0E * a + 0x1C * under * (1 - a)))};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], expected[k], 2) << "channel " << k;

  press(SDLK_ESCAPE);
  EXPECT_FALSE(panel().panel().get_quit_confirming());
  EXPECT_TRUE(host_->view().panel_visible()) << "Escape closes only the dialog";
  EXPECT_FALSE(*host_->view().quit());

  ASSERT_TRUE(tab_to_quit());
  press(SDLK_RETURN);
  ASSERT_TRUE(panel().panel().get_quit_confirming());
  // The dialog takes the focus once it is laid out, a frame after it opens.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(frame_after_a_period());
  press(SDLK_TAB);
  press(SDLK_TAB);
  ASSERT_TRUE(panel().window().focused());
  EXPECT_EQ(panel().window().focused()->id, "quit") << "the dialog's Quit";
  EXPECT_FALSE(*host_->view().quit());
  press(SDLK_RETURN);
  EXPECT_FALSE(panel().panel().get_quit_confirming());
  EXPECT_TRUE(*host_->view().quit()) << "the run ends";
}

}  // namespace
}  // namespace qel_desktop::testing
