// The "Movement, mouse and triggers" card: its cells and their places, the mouse camera's
// rows, what each switch reports, writes from outside, and the card's height.

#include "controls_fixture.h"
#include "qel_toolkit/layout.h"

namespace qel_ui::cards {
namespace {

using namespace qel_toolkit;
using Names = std::vector<std::string>;

// Checks the card's cells and their places in both arrangements, then flips, a pointer click and
// writes from outside. The harness records each report in `calls` and, in `seen`, the property's
// value at the moment of that report. The two are cleared together before each pair of flips, so
// that they can be compared entry for entry.
class MovementCard : public ControlsHarness {};

// Four rows with three rules between them. The mouse camera row is at index 2, which both the
// insertion and the click below depend on.
const Names kWithoutMouseCamera = {"Run by default",
                                   "rule",
                                   "Turn the camera with the mouse",
                                   "rule",
                                   "Hide the cursor when the mouse is idle",
                                   "rule",
                                   "LT and RT rewind and fast-forward"};

TEST_F(MovementCard, SevenCellsThenNineWithTheMouseCamera) {
  for (auto arrangement : {panel::Arrangement::Wide, panel::Arrangement::Narrow}) {
    open_controls(arrangement);
    EXPECT_EQ(cell_names("Movement"), kWithoutMouseCamera);
    panel->set_mouse_camera(true);
    update();
    Names with = kWithoutMouseCamera;
    // Both sliders go in at index 3, between the mouse camera row and its rule, with no rule
    // between them: 7 cells become 9.
    with.insert(with.begin() + 3, {"Mouse sensitivity", "Mouse deadzone"});
    EXPECT_EQ(cell_names("Movement"), with);
    // Every cell 14 in from the box's sides and 12 below the one before.
    const Rect box = panel::find_by_id(*card("Movement"), "card-box")->window_geometry();
    const auto in_card = cells("Movement");
    for (std::size_t i = 0; i < in_card.size(); ++i) {
      const Rect r = in_card[i]->window_geometry();
      EXPECT_FLOAT_EQ(r.x, box.x + 14) << with[i];
      // 28 is the inset of 14 on both sides.
      EXPECT_FLOAT_EQ(r.width, box.width - 28) << with[i];
      if (i == 0) {
        EXPECT_FLOAT_EQ(r.y, box.y + 12);
      } else {
        const Rect above = in_card[i - 1]->window_geometry();
        EXPECT_FLOAT_EQ(r.y, above.y + above.height + 12) << with[i];
      }
      // With the gaps of 12 above and below it, a rule puts 12 + 1 + 12 = 25 between the rows it
      // parts.
      if (with[i] == "rule") {
        EXPECT_FLOAT_EQ(r.height, 1);
      }
    }
    panel->set_mouse_camera(false);
    update();
    EXPECT_EQ(cell_names("Movement"), kWithoutMouseCamera);
  }
}

TEST_F(MovementCard, EachFlipCallsItsOwnCallbackOnceWithTheNewValue) {
  const struct {
    const char* label;
    const char* call;
  } rows[] = {{"Run by default", "run"},
              {"Turn the camera with the mouse", "mouse"},
              {"Hide the cursor when the mouse is idle", "cursor"},
              {"LT and RT rewind and fast-forward", "triggers"}};
  // All four start on, so each pair of flips reads false and then true, and the mouse camera's
  // sliders are present when its switch is first flipped.
  panel->set_run_by_default(true);
  panel->set_mouse_camera(true);
  panel->set_hide_idle_cursor(true);
  panel->set_invert_trigger_chords(true);
  update();
  for (const auto& row : rows) {
    calls.clear();
    seen.clear();
    flip(row.label);
    EXPECT_FALSE(checked(row.label));
    flip(row.label);
    EXPECT_TRUE(checked(row.label));
    const std::string name = row.call;
    EXPECT_EQ(calls, (Names{name + " false", name + " true"}));
    // A report sent before the property was written would record the old values here, true and
    // then false.
    EXPECT_EQ(seen, (std::vector<bool>{false, true})) << row.label << ": the property first";
  }
}

TEST_F(MovementCard, AClickOnTheMouseCameraRowShowsItsSlidersAtOnce) {
  const Rect row = cells("Movement")[2]->window_geometry();
  // 20 in from the row's left edge is far from the switch at the other end, so this passes only if
  // the whole row takes the click.
  click(row.x + 20, row.y + row.height / 2);  // on the text, away from the switch
  update();
  EXPECT_EQ(calls, Names{"mouse true"});
  EXPECT_TRUE(panel->get_mouse_camera());
  EXPECT_TRUE(reads(Role::Slider, "Mouse sensitivity"));
  EXPECT_TRUE(reads(Role::Slider, "Mouse deadzone"));
}

TEST_F(MovementCard, WritesFromOutsideMoveTheSwitchesUninvertedAndCallNothing) {
  // The trigger switch shows its property as it is, like the others, although the property's name
  // speaks of inverting. Going on and then off makes every switch move at least once.
  for (bool on : {true, false}) {
    panel->set_run_by_default(on);
    panel->set_mouse_camera(on);
    panel->set_hide_idle_cursor(on);
    panel->set_invert_trigger_chords(on);
    update();
    for (const char* label :
         {"Run by default", "Turn the camera with the mouse",
          "Hide the cursor when the mouse is idle", "LT and RT rewind and fast-forward"})
      EXPECT_EQ(checked(label), on) << label;
    EXPECT_EQ(reads(Role::Slider, "Mouse deadzone").has_value(), on);
  }
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace qel_ui::cards
