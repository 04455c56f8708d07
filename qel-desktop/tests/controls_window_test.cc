// The Controls section in the desktop's window: its window goldens, wide and narrow, with the
// mouse camera's and the touch controls' rows off and on, and the game controls card idle,
// capturing a row and showing a capture's note.

#include "panel_window_fixture.h"

namespace qel_desktop::testing {
namespace {

using qel_settings::SettingChange;
using qel_settings::bindings::GameAction;
using qel_settings::bindings::InputContext;

class ControlsSectionWindow : public PanelWindowTest {
 protected:
  void expect_section(Arrangement arrangement, bool rows, const std::string& name) {
    ASSERT_TRUE(open_panel(arrangement, 2));
    EXPECT_EQ(panel().panel().get_wide_layout(), arrangement == Arrangement::Wide);
    ASSERT_TRUE(settings_->apply(SettingChange{SettingChange::MouseCamera{rows}}));
    qel_settings::Assisted assisted = settings_->settings().assisted;
    assisted.touch_controls = rows;
    assisted.touch_opacity = 65;
    ASSERT_TRUE(settings_->apply(SettingChange{SettingChange::Assisted{assisted}}));
    expect_goldens(name);
  }

  // The game controls card scrolled to the view's top, or its end to the view's bottom.
  void expect_game_card(const std::string& name, bool at_end = false) {
    expect_card(qel_ui::panel::Card::GameControls, name, at_end);
  }
};

TEST_F(ControlsSectionWindow, Wide) { expect_section(Arrangement::Wide, false, "controls_wide"); }
TEST_F(ControlsSectionWindow, WideWithTheMouseCameraAndTouchRows) {
  expect_section(Arrangement::Wide, true, "controls_rows_wide");
}
TEST_F(ControlsSectionWindow, Narrow) {
  expect_section(Arrangement::Narrow, false, "controls_narrow");
}
TEST_F(ControlsSectionWindow, NarrowWithTheMouseCameraAndTouchRows) {
  expect_section(Arrangement::Narrow, true, "controls_rows_narrow");
}

TEST_F(ControlsSectionWindow, GameControlsIdleWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, 2));
  expect_game_card("game_controls_wide");
}
TEST_F(ControlsSectionWindow, GameControlsCapturingWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, 2));
  ASSERT_TRUE(frame_after_a_period());
  start_capture("Attack: Fierce");
  expect_game_card("game_controls_capturing_wide", true);
  EXPECT_EQ(panel().panel().get_listen_row(), 17) << "still capturing when captured";
}
TEST_F(ControlsSectionWindow, GameControlsNoteNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, 2));
  ASSERT_TRUE(settings_->apply(SettingChange{
      SettingChange::BindGameInput{InputContext::Play, GameAction::Confirm, "Space"}}));
  ASSERT_TRUE(frame_after_a_period());
  panel().panel().set_binding_note("Space no longer plays Jump.");
  expect_game_card("game_controls_note_narrow", true);
}
TEST_F(ControlsSectionWindow, GameControlsCapturingNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, 2));
  ASSERT_TRUE(frame_after_a_period());
  start_capture("Up");
  expect_game_card("game_controls_capturing_narrow");
  EXPECT_EQ(panel().panel().get_listen_row(), 0) << "still capturing when captured";
}

}  // namespace
}  // namespace qel_desktop::testing
