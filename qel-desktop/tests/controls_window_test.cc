// The Controls section in the desktop's window: its window goldens, wide and narrow, with the
// mouse camera's and the touch controls' rows off and on.

#include "panel_window_fixture.h"

namespace qel_desktop::testing {
namespace {

using qel_settings::SettingChange;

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

}  // namespace
}  // namespace qel_desktop::testing
