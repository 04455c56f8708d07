// The Graphics section through the view's door, as the host drives it: pointer, keys and pad go
// in, settings.json (read with jq) comes out.

#include <algorithm>

#include "door_fixture.h"
#include "qel_ui/cards/graphics/motion_card.h"

namespace qel_ui::bridge {
namespace graphics_section_test {
namespace {

using qel_host::view::KeyKind;
using qel_host::view::PanelKey;
using qel_toolkit::Role;

class GraphicsSection : public SectionDoorTest {
 protected:
  void SetUp() override {
    SectionDoorTest::SetUp();
    if (HasFatalFailure()) return;
    bridge->panel().set_selected_section(panel::kGraphicsSection);
    frame();
  }
  void use_original_renderer() {
    auto g = service->settings().graphics;
    g.renderer = qel_settings::graphics::Renderer::Original;
    ASSERT_TRUE(service->apply(SettingChange{SettingChange::Graphics{g}}));
    frame();
  }
  void apply(const qel_settings::graphics::Graphics& g) {
    ASSERT_TRUE(service->apply(SettingChange{SettingChange::Graphics{g}}));
    frame();
  }
  void use_profile(qel_settings::graphics::GraphicsProfile profile) {
    auto g = service->settings().graphics;
    g.profile = profile;
    apply(g);
  }
  // Scrolled so the element read so sits 200 below the window's top, in the pointer's reach.
  qel_toolkit::Rect in_view(Role role, const std::string& label) {
    qel_toolkit::ScrollView scroll = bridge->panel().elements().section_scroll;  // handles
    scroll.offset_y.set(std::max(0.0f, scroll.offset_y.peek() + where(role, label).y - 200));
    frame();
    return where(role, label);
  }
  // A drag of the slider read so, its thumb taken at `from` and let go at `to`, of a range
  // from `low` to `high`; the thumb is 16 wide, so the track is 16 shorter than the slider.
  void drag(const std::string& slider, float low, float high, float from, float to) {
    using Kind = qel_host::view::PanelPointerEvent::Kind;
    const qel_toolkit::Rect r = in_view(Role::Slider, slider);
    const float track = r.width - 16, y = r.y + r.height / 2;
    const auto x_of = [&](float v) { return r.x + 8 + (v - low) / (high - low) * track; };
    pointer(Kind::Pressed, x_of(from), y);
    pointer(Kind::Moved, x_of(to), y);
    pointer(Kind::Released, x_of(to), y);
  }
  // The desktop sends Space as the text it types.
  void type_space() {
    bridge->key({KeyKind::Press, std::string(" ")});
    bridge->key({KeyKind::Release, std::string(" ")});
    frame();
  }
  bool scale_list_open() {
    auto node = reads(Role::ComboBox, "Scale");
    return node && node->expanded;
  }
};

TEST_F(GraphicsSection, APointerPickOfOstravelIsStoredAndBringsTheLookCardUnderThePicture) {
  use_original_renderer();
  ASSERT_EQ(stored(".graphics.renderer"), "\"Original\"");
  EXPECT_FALSE(reads(Role::GroupBox, "Look"));
  click(where(Role::RadioButton, "Ostravel"));
  EXPECT_EQ(stored(".graphics.renderer"), "\"Ostravel\"");
  const qel_toolkit::Rect picture = where(Role::GroupBox, "Picture");
  const qel_toolkit::Rect look = where(Role::GroupBox, "Look");
  EXPECT_FLOAT_EQ(look.y, picture.y + picture.height + 12) << "the next card, 12 below";
  EXPECT_EQ(bridge->panel().get_error(), "");
}

TEST_F(GraphicsSection, ReturnDownReturnOnTheScaleStoresInteger) {
  ASSERT_TRUE(tab_to(Role::ComboBox, "Scale"));
  tap(PanelKey::Return);
  ASSERT_TRUE(scale_list_open());
  tap(PanelKey::ArrowDown);
  tap(PanelKey::Return);
  EXPECT_FALSE(scale_list_open());
  EXPECT_EQ(stored(".presentation.scale"), "\"Integer\"");
  EXPECT_EQ(bridge->panel().get_scale(), 1);
}

// A pad alone: into the section, down to the Scale, South opens its list, the directions
// then arrive in the list as arrows, each a pick stored at once, and South closes it.
TEST_F(GraphicsSection, APadOpensTheScaleStepsItsListAndSouthConfirms) {
  press_pad("Down");  // the focus into the section: the Renderer
  press_pad("Down");
  auto* focused = bridge->window().focused();
  ASSERT_TRUE(focused && focused == reads(Role::ComboBox, "Scale")->element);
  press_pad("South");
  ASSERT_TRUE(scale_list_open());
  ASSERT_TRUE(bridge->panel().pad_focus().list_open.get());
  press_pad("Down");
  press_pad("Down");
  EXPECT_EQ(stored(".presentation.scale"), "\"Stretch\"");
  press_pad("Up");
  EXPECT_EQ(stored(".presentation.scale"), "\"Integer\"");
  EXPECT_TRUE(scale_list_open()) << "the list stays open while the pad steps it";
  press_pad("South");
  EXPECT_FALSE(scale_list_open());
  EXPECT_FALSE(bridge->panel().pad_focus().list_open.get());
  EXPECT_EQ(stored(".presentation.scale"), "\"Integer\"");
  EXPECT_EQ(bridge->panel().get_scale(), 1);
}

TEST_F(GraphicsSection, SpaceOnShowFpsStoresIt) {
  ASSERT_TRUE(tab_to(Role::Switch, "Show FPS"));
  type_space();
  EXPECT_EQ(stored(".presentation.show_fps"), "true");
  EXPECT_TRUE(reads(Role::Switch, "Show FPS")->checked);
}

TEST_F(GraphicsSection, ADragOfLightingStoresTheLevelItRestsAtAndRightStepsItOn) {
  use_profile(qel_settings::graphics::GraphicsProfile::Vellum);
  drag("Lighting", 0, 100, 60, 42.4f);
  EXPECT_EQ(stored(".graphics.vellum.lighting"), "42");
  EXPECT_EQ(reads(Role::Slider, "Lighting")->value, "42") << "at the stored level";
  // The slider keeps the focus the press gave it.
  tap(PanelKey::ArrowRight);
  EXPECT_EQ(stored(".graphics.vellum.lighting"), "47");
  EXPECT_EQ(stored(".graphics.custom_effects.lighting"), "0") << "the Vellum profile's only";
  EXPECT_EQ(bridge->panel().get_error(), "");
}

TEST_F(GraphicsSection, ResetDefaultsUnderVellumStoresTheVellumLevels) {
  auto g = service->settings().graphics;
  g.profile = qel_settings::graphics::GraphicsProfile::Vellum;
  g.vellum.lighting = 5;
  g.vellum.focus = -40;
  apply(g);
  ASSERT_EQ(stored(".graphics.vellum.focus"), "-40");
  click(in_view(Role::Button, "Reset Defaults"));
  EXPECT_EQ(stored(".graphics.vellum"),
            R"({"lighting":60,"shadows":80,"ambient_occlusion":60,"fog":50,"light_shafts":40,)"
            R"("bloom":50,"color_grading":70,"depth_of_field":60,"focus":0})");
  EXPECT_EQ(reads(Role::Slider, "Focus")->value, "0") << "the rows follow the refill";
}

TEST_F(GraphicsSection, SpaceOnDitheringUnderCustomStoresIt) {
  use_profile(qel_settings::graphics::GraphicsProfile::Custom);
  ASSERT_TRUE(tab_to(Role::Switch, "Dithering"));
  type_space();
  EXPECT_EQ(stored(".graphics.custom_fidelity.dithering"), "true");
  EXPECT_TRUE(reads(Role::Switch, "Dithering")->checked);
}

TEST_F(GraphicsSection, AZoomDragToOneThirtySevenStoresOneTwentyFive) {
  drag(std::string(cards::kZoomOutName), 100, 500, 100, 137);
  EXPECT_EQ(stored(".graphics.zoom_out"), "125");
  EXPECT_EQ(bridge->panel().get_gfx_zoom_out(), 125);
}

TEST_F(GraphicsSection, WidescreenUnderForcedFourByThreeStoresNothing) {
  auto g = service->settings().graphics;
  g.force_4x3 = true;
  apply(g);
  const std::string before = stored(".graphics");
  click(in_view(Role::Switch, "Widescreen"));
  click(where(Role::Text, "Widescreen"));
  EXPECT_EQ(stored(".graphics"), before);
  EXPECT_FALSE(reads(Role::Switch, "Widescreen")->checked);
}

}  // namespace
}  // namespace graphics_section_test
}  // namespace qel_ui::bridge
