// The Graphics section through the view's door, as the host drives it: pointer, keys and pad go
// in, settings.json (read with jq) comes out.

#include "door_fixture.h"

namespace qel_ui::bridge {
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
  std::array<bool, 16> pad{};
  const std::array<float, 4> sticks{};
  const auto index = [](std::string_view name) {
    return static_cast<std::size_t>(std::find(kPadInputNames.begin(), kPadInputNames.end(), name) -
                                    kPadInputNames.begin());
  };
  double now = 0;
  const auto press = [&](std::string_view button) {
    for (bool held : {true, false}) {
      pad.fill(false);
      pad[index(button)] = held;
      bridge->gamepad(pad, sticks, now += 0.1);
      frame();
    }
  };
  bridge->gamepad(pad, sticks, now);  // the pad's first poll only records what is held
  press("Down");                       // the focus into the section: the Renderer
  press("Down");
  auto* focused = bridge->window().focused();
  ASSERT_TRUE(focused && focused == reads(Role::ComboBox, "Scale")->element);
  press("South");
  ASSERT_TRUE(scale_list_open());
  ASSERT_TRUE(bridge->panel().pad_focus().list_open.get());
  press("Down");
  press("Down");
  EXPECT_EQ(stored(".presentation.scale"), "\"Stretch\"");
  press("Up");
  EXPECT_EQ(stored(".presentation.scale"), "\"Integer\"");
  EXPECT_TRUE(scale_list_open()) << "the list stays open while the pad steps it";
  press("South");
  EXPECT_FALSE(scale_list_open());
  EXPECT_FALSE(bridge->panel().pad_focus().list_open.get());
  EXPECT_EQ(stored(".presentation.scale"), "\"Integer\"");
  EXPECT_EQ(bridge->panel().get_scale(), 1);
}

TEST_F(GraphicsSection, SpaceOnShowFpsStoresIt) {
  ASSERT_TRUE(tab_to(Role::Switch, "Show FPS"));
  // The desktop sends Space as the text it types.
  bridge->key({KeyKind::Press, std::string(" ")});
  bridge->key({KeyKind::Release, std::string(" ")});
  frame();
  EXPECT_EQ(stored(".presentation.show_fps"), "true");
  EXPECT_TRUE(reads(Role::Switch, "Show FPS")->checked);
}

}  // namespace
}  // namespace qel_ui::bridge
