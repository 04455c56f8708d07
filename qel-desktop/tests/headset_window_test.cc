// The Headset card in the desktop's window, under the Original renderer so that the section is
// the Picture card and this one: Screen and Diorama views, in and out of the headset (set by
// the test: there is no headset here), Diorama with passthrough offered and the bridge's note
// under a Vellum profile, wide and narrow.

#include "panel_window_fixture.h"

namespace qel_desktop::testing {
namespace {

namespace graphics = qel_settings::graphics;

class HeadsetCardWindow : public PanelWindowTest {
 protected:
  void open_on(Arrangement arrangement, graphics::HeadsetView view, bool in_headset) {
    ASSERT_TRUE(open_panel(arrangement, qel_ui::panel::kGraphicsSection));
    panel().properties().fullscreen_offered = false;
    graphics::Graphics g = settings_->settings().graphics;
    g.renderer = graphics::Renderer::Original;
    g.profile = graphics::GraphicsProfile::Vellum;
    g.xr.view = view;
    ASSERT_TRUE(
        settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}}));
    panel().panel().set_in_headset(in_headset);
    panel().panel().set_xr_passthrough_offered(view == graphics::HeadsetView::Diorama);
  }
};

TEST_F(HeadsetCardWindow, ScreenViewWide) {
  open_on(Arrangement::Wide, graphics::HeadsetView::Screen, false);
  expect_goldens("headset_screen_wide");
}

TEST_F(HeadsetCardWindow, ScreenViewInTheHeadsetNarrow) {
  open_on(Arrangement::Narrow, graphics::HeadsetView::Screen, true);
  expect_goldens("headset_screen_in_headset_narrow");
}

TEST_F(HeadsetCardWindow, DioramaViewWithPassthroughAndTheNoteWide) {
  open_on(Arrangement::Wide, graphics::HeadsetView::Diorama, false);
  ASSERT_FALSE(panel().panel().get_gfx_xr_note().empty()) << "the Vellum profile's note";
  expect_goldens("headset_diorama_wide");
}

TEST_F(HeadsetCardWindow, DioramaViewInTheHeadsetNarrow) {
  open_on(Arrangement::Narrow, graphics::HeadsetView::Diorama, true);
  expect_goldens("headset_diorama_in_headset_narrow");
}

}  // namespace
}  // namespace qel_desktop::testing
