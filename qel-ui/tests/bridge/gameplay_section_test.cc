// The Gameplay section through the view's door, as the host drives it: pointer, assistive
// actions and pad go in, settings.json (read with jq) comes out.

#include "door_fixture.h"

namespace qel_ui::bridge {
namespace gameplay_section_test {
namespace {

using qel_toolkit::Action;
using qel_toolkit::Role;

class GameplaySection : public SectionDoorTest {
 protected:
  void SetUp() override {
    SectionDoorTest::SetUp();
    if (HasFatalFailure()) return;
    bridge->panel().set_selected_section(panel::kGameplaySection);
    frame();
  }
};

TEST_F(GameplaySection, EachEditIsStored) {
  click(where(Role::RadioButton, "Fast"));
  EXPECT_EQ(stored(".text_speed"), "\"Fast\"");
  click(where(Role::RadioButton, "Half"));
  EXPECT_EQ(stored(".encounter_rate"), "\"Half\"");
  act(Role::ComboBox, "Game text language", Action::Expand);
  act(Role::ListItem, "Français");
  EXPECT_EQ(stored(".language"), "\"French\"");
  EXPECT_EQ(bridge->panel().get_error(), "");
}

TEST_F(GameplaySection, AWaitMovedTo37AndAHalfStores45AndShowsItsSeconds) {
  click(where(Role::Switch, "Auto-advance dialogue"));
  ASSERT_TRUE(reads(Role::Slider, "Auto-advance wait on each page")) << "the wait block";
  act(Role::Slider, "Auto-advance wait on each page", Action::SetValue, "37.5");
  EXPECT_EQ(stored(".auto_advance.dwell"), "45");
  EXPECT_TRUE(reads(Role::Text, "0.75 s")) << "the text after the write-back";
}

TEST_F(GameplaySection, WithJapaneseOfferedTheVoicesAreStored) {
  bridge->panel().set_japanese_offered(true);
  frame();
  click(where(Role::RadioButton, "\u65E5\u672C\u8A9E"));
  EXPECT_EQ(stored(".voices"), "\"Japanese\"");
}

// A pad alone: down through the section's controls to the text speed, then Right and Left
// step it, each step stored at once.
TEST_F(GameplaySection, APadStepsTheTextSpeed) {
  bool reached = false;
  for (int i = 0; i < 8 && !reached; ++i) {
    press_pad("Down");
    // The segmented control's focus area carries its label.
    auto* focused = bridge->window().focused();
    reached = focused && focused->accessibility() &&
              focused->accessibility()->label.peek() == "Text speed";
  }
  ASSERT_TRUE(reached) << "the text speed never took the focus";
  press_pad("Right");
  EXPECT_EQ(stored(".text_speed"), "\"Fast\"");
  press_pad("Left");
  EXPECT_EQ(stored(".text_speed"), "\"Original\"");
}

}  // namespace
}  // namespace gameplay_section_test
}  // namespace qel_ui::bridge
