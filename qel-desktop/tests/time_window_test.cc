// The Time section in the desktop's window: its window goldens wide and narrow (the rate
// labels on two lines, the host's status wrapped), with a game whose rewind fails and says why
// in a long status, and while "Hold to rewind" is held by the pointer (no game: the error bar
// says so).

#include "panel_window_fixture.h"
#include "qel_toolkit/accessibility.h"

namespace qel_desktop::testing {
namespace {

using qel_host::view::PanelPointerEvent;

class TimeSectionWindow : public PanelWindowTest {
 protected:
  void open(Arrangement arrangement) {
    ASSERT_TRUE(open_panel(arrangement, qel_ui::panel::kTimeSection));
    ASSERT_TRUE(frame_after_a_period());
  }
  qel_toolkit::Rect hold_button() {
    for (const auto& node : qel_toolkit::accessibility_tree(panel().window())) {
      if (node.role == qel_toolkit::Role::Button && node.label == "Hold to rewind")
        return node.element->window_geometry();
    }
    ADD_FAILURE() << "no Hold to rewind";
    return {};
  }
};

TEST_F(TimeSectionWindow, Wide) {
  open(Arrangement::Wide);
  expect_goldens("time_wide");
}

TEST_F(TimeSectionWindow, Narrow) {
  open(Arrangement::Narrow);
  EXPECT_FALSE(panel().panel().get_wide_layout());
  expect_goldens("time_narrow");
}

TEST_F(TimeSectionWindow, WideWithALongStatus) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, qel_ui::panel::kTimeSection,
                         write_disc(data_ / "discs" / "game.bin")));
  ASSERT_NE(host_->game(), nullptr);
  // A budget smaller than one state: every capture fails, and the status says why.
  ASSERT_EQ(host_->game()->session().configure_rewind(4096, 1, 30), std::nullopt);
  for (int i = 0; i < 90; ++i) ASSERT_TRUE(frame_after_a_period());
  const std::string status = panel().panel().get_time_status();
  EXPECT_NE(status.find(" \u2014 one state needs "), std::string::npos) << status;
  EXPECT_NE(status.find("rewind budget is 4096"), std::string::npos) << status;
  expect_goldens("time_long_status_wide");
}

TEST_F(TimeSectionWindow, WideDuringAHold) {
  open(Arrangement::Wide);
  const qel_toolkit::Rect at = hold_button();
  panel().pointer({PanelPointerEvent::Kind::Pressed, at.x + at.width / 2, at.y + at.height / 2});
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(frame_after_a_period()) << "past the fades";
  EXPECT_EQ(panel().properties().error, "No game session.");
  expect_goldens("time_hold_wide");
  panel().pointer({PanelPointerEvent::Kind::Released, at.x + at.width / 2, at.y + at.height / 2});
}

}  // namespace
}  // namespace qel_desktop::testing
