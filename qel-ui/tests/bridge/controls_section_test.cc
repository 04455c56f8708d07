// The Controls section end to end: through the view's door with settings.json (read with jq)
// behind it, and under the virtual pad with the settings in memory.

#include "door_fixture.h"
#include "qel_ui/chrome/error_bar.h"

namespace qel_ui::bridge {
namespace controls_section_test {
namespace {

using qel_host::view::PanelKey;
using qel_host::view::PanelPointerEvent;
using qel_toolkit::Role;

// No settings.json is put in the test's folder beforehand, so the controls stand at their defaults
// until a test acts on them.
class ControlsSection : public DoorHarness {
 protected:
  void SetUp() override {
    DoorHarness::SetUp();
    open_controls();
  }
  // The panel's cards and its error bar over the store, on the Controls section.
  void open_controls(std::unique_ptr<qel_settings::SettingsStore> store = nullptr) {
    // The cards and the error bar must both be in the slots before open, which moves them into the
    // new bridge.
    panel::PanelSlots slots = cards::panel_cards();
    chrome::add_error_bar(slots);
    open(std::move(slots), std::move(store));
    // Each open makes a new panel, so the section has to be chosen again every time; the frame
    // after it brings the section's controls up before a test reads them.
    bridge->panel().set_selected_section(panel::kControlsSection);
    frame();
  }
  // A control missing from the tree gives false and no failure, so a loop can ask again after each
  // Tab.
  bool focused(Role role, const std::string& label) {
    auto node = reads(role, label);
    return node && bridge->window().focused() == node->element;
  }
};

TEST_F(ControlsSection, TheMouseCameraSwitchWritesItAndShowsItsSlidersAtOnce) {
  // With the camera switch off, as it is by default, the slider is absent from the accessibility
  // tree altogether.
  EXPECT_FALSE(reads(Role::Slider, "Mouse sensitivity"));
  click(reveal(Role::Switch, "Turn the camera with the mouse"));
  EXPECT_EQ(stored(".mouse_camera"), "true");
  EXPECT_TRUE(reads(Role::Slider, "Mouse sensitivity"));
  EXPECT_TRUE(reads(Role::Slider, "Mouse deadzone"));
  // Tab from the switch the click focused reaches the sensitivity slider first.
  for (int i = 0; i < 4 && !focused(Role::Slider, "Mouse sensitivity"); ++i) tap(PanelKey::Tab);
  // The loop above also ends after four Tabs without success, and End would then go to some other
  // control.
  ASSERT_TRUE(focused(Role::Slider, "Mouse sensitivity"));
  tap(PanelKey::End);
  EXPECT_EQ(stored(".mouse_sensitivity"), "200");
  EXPECT_EQ(bridge->panel().get_mouse_sensitivity(), 200);
}

TEST_F(ControlsSection, APickOfLeftHandWritesTheAssistedPointer) {
  click(reveal(Role::ComboBox, "Headset pointer"));
  ASSERT_TRUE(reads(Role::ListItem, "Left hand")) << "the list is open";
  click(reads(Role::ListItem, "Left hand")->element->window_geometry());
  // jq prints a string with its quotes, hence the escaped ones here; the file holds the choice by
  // name while the panel holds it as a number.
  EXPECT_EQ(stored(".assisted.pointer"), "\"LeftHand\"");
  EXPECT_EQ(bridge->panel().get_assist_pointer(), 2);
}

TEST_F(ControlsSection, AnOpacityDragTo12AndAHalfWritesFifteenAndTheThumbSettlesThere) {
  ASSERT_TRUE(bridge->panel().get_assist_touch()) << "on by default";
  const qel_toolkit::Rect slider = reveal(Role::Slider, "Touch controls opacity");
  const float track = slider.width - 16;  // between the thumb's centres at the two ends
  const float y = slider.y + slider.height / 2;
  // Maps a value from 10 to 100 onto the track: on a slider 196 wide the track is 180, so 12.5
  // falls at 8 + 2.5 / 90 * 180 = 13 from the left edge and 100 at 188.
  const auto at = [&](float v) { return slider.x + 8 + (v - 10) / 90 * track; };
  pointer(PanelPointerEvent::Kind::Pressed, at(100), y);
  pointer(PanelPointerEvent::Kind::Moved, at(12.5f), y);
  // Checked before the release: the drag itself writes, and 12.5, midway between 10 and 15, goes
  // to the upper of the two.
  EXPECT_EQ(stored(".assisted.touch_opacity"), "15");
  EXPECT_FLOAT_EQ(bridge->panel().get_assist_touch_opacity(), 15);
  pointer(PanelPointerEvent::Kind::Released, at(12.5f), y);
  auto thumb = reads(Role::Slider, "Touch controls opacity");
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->value, "15");
  EXPECT_EQ(stored(".assisted.touch_opacity"), "15");
}

TEST_F(ControlsSection, AStoreThatFailsSpringsTheSwitchBackAndSaysWhy) {
  // This replaces the bridge and service that SetUp made. The failing store never touches
  // settings.json, so the test asks the service for its settings and does not use jq.
  open_controls(std::make_unique<FullDisk>());
  click(reveal(Role::Switch, "Run by default"));
  auto run = reads(Role::Switch, "Run by default");
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->checked) << "back where the settings hold it";
  EXPECT_FALSE(service->settings().run_by_default);
  EXPECT_EQ(bridge->panel().get_error(), "Not saved: the disk is full");
  auto* text = panel::find_by_id(*bridge->panel().elements().error_bar_slot, "error-text");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text().text.get(), "Not saved: the disk is full");
}

// The section under the virtual pad, the settings in memory.
class ControlsSectionPad : public PadHarness {
 protected:
  void SetUp() override {
    PadHarness::SetUp();
    // The base SetUp opened a panel without cards. Opening again also makes a new service, so the
    // subscription has to come after it or it would count on the discarded one.
    open_with(cards::panel_cards());
    service->subscribe([this](const auto&) { ++writes; });
    panel->set_selected_section(panel::kControlsSection);
    update();
  }
  // A press and its release of a pad button, polled 100 ms apart.
  void press(std::string_view button) {
    // poll_at counts from the script's start, so adding 100 to the time already elapsed moves on
    // by 100: after a poll at 16, the press lands at 116 and the release at 216.
    hold(button);
    poll_at(now - start + 100);
    update();
    let_go(button);
    poll_at(now - start + 100);
    update();
  }
  std::string focused_label() {
    for (const auto& n : tree()) {
      if (n.element == window.focused()) return n.label;
    }
    return "";
  }
  int writes = 0;
};

TEST_F(ControlsSectionPad, DownWalksTheSwitchesSouthFlipsOneAndLeftRightStepTheSensitivity) {
  // A poll with nothing held comes first, because the pad's first poll only records the buttons'
  // state and would swallow a press.
  poll();
  press("Down");  // the first press puts the focus at the section's start and tabs in
  EXPECT_EQ(focused_label(), "Run by default");
  std::vector<std::string> walked{focused_label()};
  for (int i = 0; i < 3; ++i) {
    press("Down");
    walked.push_back(focused_label());
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"Run by default", "Turn the camera with the mouse",
                                              "Hide the cursor when the mouse is idle",
                                              "LT and RT rewind and fast-forward"}));
  EXPECT_EQ(writes, 0);

  // Two steps back from the fourth switch, over the third, to the second.
  press("Up");
  press("Up");
  ASSERT_EQ(focused_label(), "Turn the camera with the mouse");
  press("South");
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(stored().mouse_camera);
  // The switch just flipped has put its sliders in the walk, so Down now reaches the sensitivity
  // where it reached the idle cursor switch before.
  press("Down");
  ASSERT_EQ(focused_label(), "Mouse sensitivity");
  EXPECT_FALSE(panel->pad_focus().number_focused.get());
  const int before = stored().mouse_sensitivity;
  press("Right");
  EXPECT_EQ(stored().mouse_sensitivity, before + 5);
  press("Left");
  press("Left");
  // Right added 5 and each Left takes 5 away: from 100 the value would go 105, 100, 95.
  EXPECT_EQ(stored().mouse_sensitivity, before - 5);
  EXPECT_EQ(focused_label(), "Mouse sensitivity") << "the slider took both";
  // One write for the switch, one for Right and two for Left; moving the focus added none.
  EXPECT_EQ(writes, 4);
}

}  // namespace
}  // namespace controls_section_test
}  // namespace qel_ui::bridge
