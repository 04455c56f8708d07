// The Time section through the view's door, as the host drives it: pointer and assistive
// actions go in, settings.json (read with jq) comes out, and the rate's label follows what
// was stored.

#include "door_fixture.h"

namespace qel_ui::bridge {
namespace {

using qel_toolkit::Action;
using qel_toolkit::Role;

// Each test starts with the Time section selected and one frame run. Writes go in through elements
// found by role and label and are checked in the stored file, so the steps of a test depend on the
// values that earlier steps left there.
class TimeSection : public SectionDoorTest {
 protected:
  void SetUp() override {
    SectionDoorTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function; without this check the
    // lines below would go on to use the bridge.
    if (HasFatalFailure()) return;
    bridge->panel().set_selected_section(panel::kTimeSection);
    frame();
  }
};

TEST_F(TimeSection, RewindOffThenOnIsStored) {
  EXPECT_TRUE(reads(Role::Switch, "Rewind history")->checked) << "on by default";
  click(where(Role::Switch, "Rewind history"));
  EXPECT_EQ(stored(".rewind_enabled"), "false");
  click(where(Role::Switch, "Rewind history"));
  EXPECT_EQ(stored(".rewind_enabled"), "true");
  EXPECT_EQ(bridge->panel().get_error(), "");
}

TEST_F(TimeSection, TheFieldsStoreTheirSecondsAndTheHistoryBoundsTheInterval) {
  // The history is set first because it is the interval's upper limit: with 45 stored, 46 is the
  // first value past it and 45 still fits.
  act(Role::SpinBox, "Rewind history length in seconds", Action::SetValue, "45");
  EXPECT_EQ(stored(".rewind_history_seconds"), "45");
  act(Role::SpinBox, "Rewind interval in seconds", Action::SetValue, "46");
  EXPECT_NE(stored(".rewind_interval_seconds"), "46") << "above the history";
  act(Role::SpinBox, "Rewind interval in seconds", Action::SetValue, "45");
  EXPECT_EQ(stored(".rewind_interval_seconds"), "45");
  // The limit works both ways: the interval now stored as 45 has become the lowest history the
  // field offers.
  EXPECT_EQ(reads(Role::SpinBox, "Rewind history length in seconds")->value_minimum, "45");
}

TEST_F(TimeSection, ARateMovedToTenTimesIsStoredAndShown) {
  // The slider takes positions, not rates. Position 5 stores the uncapped rate, and the expected
  // text keeps the quotes of a JSON string.
  act(Role::Slider, "Fast-forward rate", Action::SetValue, "5");
  EXPECT_EQ(stored(".fast_forward_rate"), "\"Uncapped\"");
  EXPECT_TRUE(reads(Role::Text, "Uncapped"));
  // A value between two positions goes to the nearest: 1.6 becomes position 2, which is stored as
  // a fixed rate of 10. Both the chosen rate and the slider's own position must then read 2, not
  // 1.6.
  act(Role::Slider, "Fast-forward rate", Action::SetValue, "1.6");
  EXPECT_EQ(stored(".fast_forward_rate"), "{\"Fixed\":10}");
  EXPECT_EQ(bridge->panel().get_fast_forward_rate(), 2);
  EXPECT_FLOAT_EQ(bridge->panel().get_fast_forward_position(), 2);
}

TEST_F(TimeSection, PauseOnFocusLossIsStored) {
  const char* label = "Pause when the window loses focus";
  EXPECT_TRUE(reads(Role::Switch, label)->checked) << "on by default";
  click(where(Role::Switch, label));
  EXPECT_EQ(stored(".pause_on_focus_loss"), "false");
  click(where(Role::Switch, label));
  EXPECT_EQ(stored(".pause_on_focus_loss"), "true");
}

}  // namespace
}  // namespace qel_ui::bridge
