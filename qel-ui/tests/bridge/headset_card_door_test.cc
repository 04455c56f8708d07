// The Headset card through the view's door over settings.json (read with jq): the view picked,
// the table height stepped by a key, the distance stepped by a pad, the diorama reset and the
// depth of field switched by Space, with the bridge's note under a Vellum profile.

#include "door_fixture.h"

namespace qel_ui::bridge {
namespace headset_card_door_test {
namespace {

using qel_host::view::KeyKind;
using qel_host::view::PanelKey;
using qel_toolkit::Role;
namespace graphics = qel_settings::graphics;

class HeadsetCardDoor : public SectionDoorTest {
 protected:
  void SetUp() override {
    SectionDoorTest::SetUp();
    if (HasFatalFailure()) return;
    bridge->panel().set_selected_section(panel::kGraphicsSection);
    frame();
  }
  void apply(const graphics::Graphics& g) {
    ASSERT_TRUE(service->apply(SettingChange{SettingChange::Graphics{g}}));
    frame();
  }
  void focus(Role role, const std::string& label) {
    auto node = reads(role, label);
    ASSERT_TRUE(node) << label;
    ASSERT_TRUE(bridge->window().set_focus(*node->element));
    frame();
  }
};

TEST_F(HeadsetCardDoor, ThePickKeysAndPadReachTheSettings) {
  click(reveal(Role::RadioButton, "Diorama"));
  EXPECT_EQ(stored(".graphics.xr.view"), "\"Diorama\"");
  ASSERT_TRUE(reads(Role::Slider, "Diorama scale")) << "the diorama rows came";
  // Down on the table height's field steps it by 5.
  auto g = service->settings().graphics;
  g.xr.diorama_height_cm = -40;
  apply(g);
  reveal(Role::SpinBox, "Diorama table height from the head in centimetres");
  click(where(Role::SpinBox, "Diorama table height from the head in centimetres"));
  tap(PanelKey::ArrowDown);
  EXPECT_EQ(stored(".graphics.xr.diorama_height_cm"), "-45");
  // A pad's right on the focused distance box is its Up arrow: one step of 10.
  const std::string before = stored(".graphics.xr.distance_cm");
  // The pad walks down to it from its first press into the section.
  const auto distance_focused = [this] {
    auto node = reads(Role::SpinBox, "Headset screen distance in centimetres");
    auto* focused = bridge->window().focused();
    for (auto* at = focused; node && at; at = at->parent())
      if (at == node->element) return true;
    return false;
  };
  for (int i = 0; i < 60 && !distance_focused(); ++i) press_pad("Down");
  ASSERT_TRUE(distance_focused());
  ASSERT_TRUE(bridge->panel().pad_focus().number_focused.get());
  press_pad("Right");
  EXPECT_EQ(std::stoi(stored(".graphics.xr.distance_cm")), std::stoi(before) + 10);
}

TEST_F(HeadsetCardDoor, ResetDioramaPutsThePlacementBackAndLeavesTheRest) {
  auto g = service->settings().graphics;
  g.xr.view = graphics::HeadsetView::Diorama;
  g.xr.diorama_scale = 250;
  g.xr.diorama_height_cm = 10;
  g.xr.diorama_distance_cm = 150;
  g.xr.diorama_tilt_deg = 30;
  g.xr.diorama_turns = graphics::DioramaTurns::Fixed;
  g.xr.distance_cm = 400;
  g.xr.width_cm = 500;
  g.xr.passthrough = true;
  g.xr.depth_of_field = true;
  apply(g);
  click(reveal(Role::Button, "Reset diorama"));
  EXPECT_EQ(stored(".graphics.xr"),
            "{\"distance_cm\":400,\"width_cm\":500,\"depth_of_field\":true,\"view\":\"Diorama\","
            "\"diorama_scale\":100,\"diorama_height_cm\":-45,\"diorama_distance_cm\":60,"
            "\"diorama_tilt_deg\":0,\"diorama_turns\":\"Smooth\",\"passthrough\":true}");
  EXPECT_EQ(bridge->panel().get_gfx_xr_scale(), 100) << "pushed back into the panel";
  EXPECT_EQ(reads(Role::RadioButton, "Smooth")->checked, true);
}

TEST_F(HeadsetCardDoor, DepthOfFieldBySpaceAndTheNoteUnderVellum) {
  auto g = service->settings().graphics;
  g.renderer = graphics::Renderer::Ostravel;
  g.profile = graphics::GraphicsProfile::Vellum;
  g.vellum = graphics::EffectLevels::none();
  g.vellum.depth_of_field = 50;  // the profile's only effect
  g.xr.view = graphics::HeadsetView::Diorama;
  g.xr.depth_of_field = false;
  apply(g);
  EXPECT_FALSE(reads(Role::Text,
                     "The diorama does not draw the profile's Vellum effects; the "
                     "screen it gives way to keeps them."))
      << "depth of field alone counts only with the headset's switch on";
  reveal(Role::Switch, "Depth of field");
  focus(Role::Switch, "Depth of field");
  bridge->key({KeyKind::Press, std::string(" ")});
  bridge->key({KeyKind::Release, std::string(" ")});
  frame();
  EXPECT_EQ(stored(".graphics.xr.depth_of_field"), "true");
  EXPECT_TRUE(reads(Role::Text,
                    "The diorama does not draw the profile's Vellum effects; the "
                    "screen it gives way to keeps them."));
}

}  // namespace
}  // namespace headset_card_door_test
}  // namespace qel_ui::bridge
