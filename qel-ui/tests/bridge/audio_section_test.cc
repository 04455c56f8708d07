// The Audio section through the view's door, as the host drives it: pointer, keys and pad go
// in, settings.json (read with jq) comes out.

#include "door_fixture.h"

namespace qel_ui::bridge {
namespace audio_section_test {
namespace {

using qel_host::view::PanelKey;
using qel_host::view::PanelPointerEvent;
using qel_toolkit::Role;

class AudioSection : public SectionDoorTest {
 protected:
  void set_volume(int volume) {
    auto applied = service->apply(
        qel_settings::SettingChange{qel_settings::SettingChange::MasterVolume{volume}});
    ASSERT_TRUE(applied) << applied.error().message();
    frame();
  }
  bool tab_to_volume() { return tab_to(Role::Slider, "Master volume"); }
};

TEST_F(AudioSection, ADragOfTheVolumeEndsWithItsRoundedValueInTheFile) {
  set_volume(80);
  const qel_toolkit::Rect slider = where(Role::Slider, "Master volume");
  const float track = slider.width - 16;  // between the thumb's centres at the two ends
  const float y = slider.y + slider.height / 2;
  const float thumb = slider.x + 8 + 0.8f * track;
  pointer(PanelPointerEvent::Kind::Pressed, thumb, y);
  pointer(PanelPointerEvent::Kind::Moved, thumb - 0.1f * track, y);
  pointer(PanelPointerEvent::Kind::Moved, thumb - 0.173f * track, y);
  pointer(PanelPointerEvent::Kind::Released, thumb - 0.173f * track, y);
  EXPECT_EQ(stored(".master_volume"), "63");
  EXPECT_EQ(bridge->panel().get_master_volume(), 63.0f) << "the stored value, pushed back";
}

TEST_F(AudioSection, TabToTheVolumeAndLeftStepsItDownByFive) {
  set_volume(65);
  ASSERT_TRUE(tab_to_volume());
  tap(PanelKey::ArrowLeft);
  EXPECT_EQ(stored(".master_volume"), "60");
}

TEST_F(AudioSection, APadPlacesTheFocusOnTheVolumeThenStepsItByFive) {
  set_volume(65);
  std::array<bool, 16> pad{};
  const std::array<float, 4> sticks{};
  const auto right = static_cast<std::size_t>(
      std::find(kPadInputNames.begin(), kPadInputNames.end(), "Right") - kPadInputNames.begin());
  double now = 0;
  const auto poll = [&](bool held) {
    pad[right] = held;
    bridge->gamepad(pad, sticks, now += 0.1);
    frame();
  };
  poll(false);  // the pad's first poll only records what is held
  poll(true);   // the first press puts the focus at the section's first control
  poll(false);
  EXPECT_EQ(bridge->window().focused(), reads(Role::Slider, "Master volume")->element);
  EXPECT_EQ(stored(".master_volume"), "65");
  poll(true);
  poll(false);
  EXPECT_EQ(stored(".master_volume"), "70");
}

TEST_F(AudioSection, BinauralThenWideAreStoredAndShowThenHideTheRows) {
  EXPECT_FALSE(reads(Role::Switch, "Spatial music"));
  click(where(Role::RadioButton, "Binaural"));
  EXPECT_EQ(stored(".binaural.enabled"), "true");
  EXPECT_TRUE(reads(Role::Switch, "Spatial music"));
  click(where(Role::RadioButton, "Wide"));
  EXPECT_EQ(stored("[.audio_output, .binaural.enabled]"), "[\"Wide\",false]");
  EXPECT_FALSE(reads(Role::Switch, "Spatial music"));
}

}  // namespace
}  // namespace audio_section_test
}  // namespace qel_ui::bridge
