// The section navigation under the pad: L1 and R1 through the input's gamepad door move the
// navigation's highlight, wrapping at both ends, and scroll the strip to it.

#include "bridge_fixture.h"
#include "qel_toolkit/accessibility.h"
#include "qel_ui/chrome/navigation.h"

namespace qel_ui::bridge {
namespace navigation_pad_test {
namespace {

using qel_toolkit::Element;

class NavigationPadTest : public PadHarness {
 protected:
  // The label of the tab shown selected; empty when none is.
  std::string highlighted() {
    std::string label;
    for (const auto& node : qel_toolkit::accessibility_tree(window)) {
      if (node.role == qel_toolkit::Role::Tab && node.selected) label += node.label;
    }
    return label;
  }
};

TEST_F(NavigationPadTest, TheShouldersWrapAndMoveTheHighlightInBothForms) {
  panel::PanelSlots slots = panel::probe_cards();
  chrome::add_navigation(slots);
  open_with(std::move(slots));
  struct Step {
    const char* button;
    int to;
  };
  const Step steps[] = {{"L1", 9}, {"R1", 0}, {"R1", 1}, {"L1", 0}};
  for (bool narrow : {false, true}) {
    if (narrow) resize_to(440, 560, 2);
    panel->set_selected_section(0);
    update();
    std::int64_t ms = now - start;
    for (const Step& s : steps) {
      let_go_of_everything();
      poll_at(ms += 100);
      hold(s.button);
      poll_at(ms += 100);
      update();
      update();
      EXPECT_EQ(panel->get_selected_section(), s.to) << narrow << " " << s.button;
      EXPECT_EQ(highlighted(), panel::section_list()[std::size_t(s.to)].title)
          << narrow << " " << s.button;
      if (narrow) {
        Element* strip = panel::find_by_id(*panel->elements().narrow_navigation_slot, "strip");
        ASSERT_TRUE(strip);
        float offset = panel::find_by_id(*strip, "strip-flick")->flickable().offset_x.get();
        EXPECT_NEAR(-offset, *chrome::settle(panel::kSectionCount, strip->geometry().width, s.to),
                    0.001)
            << s.button;
      }
    }
  }
}

}  // namespace
}  // namespace navigation_pad_test
}  // namespace qel_ui::bridge
