// The Controls section end to end: through the view's door with settings.json (read with jq)
// behind it, and under the virtual pad with the settings in memory.

#include <chrono>

#include "bridge_fixture.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_toolkit_testkit/command.h"
#include "qel_ui/bridge/panel_bridge.h"
#include "qel_ui/cards/panel_cards.h"
#include "qel_ui/chrome/error_bar.h"

namespace qel_ui::bridge {
namespace {

using namespace std::chrono_literals;
using qel_host::view::KeyKind;
using qel_host::view::PanelKey;
using qel_host::view::PanelPointerEvent;
using qel_toolkit::Role;

class FullDisk final : public qel_settings::SettingsStore {
 public:
  qel_storage::Result<std::optional<std::string>> load() const override { return std::nullopt; }
  qel_storage::Result<void> save(std::string_view) override {
    return std::unexpected(qel_storage::Error::other("the disk is full"));
  }
};

class ControlsSection : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    LavapipeTest::SetUp();
    open(std::make_unique<qel_settings::FileStore>(file()));
  }
  void TearDown() override { bridge.reset(); }

  void open(std::unique_ptr<qel_settings::SettingsStore> store) {
    bridge.reset();
    service = std::make_shared<SettingsService>(SettingsService::with_defaults(std::move(store)));
    panel::PanelSlots slots = cards::panel_cards();
    chrome::add_error_bar(slots);
    auto made = PanelBridge::create(
        gpu(), service, 640, 560, 1, [this] { return time_; }, std::move(slots));
    ASSERT_TRUE(made) << made.error();
    bridge = std::move(*made);
    bridge->panel().set_selected_section(panel::kControlsSection);
    frame();
  }
  std::filesystem::path file() const { return folder.path() / "settings.json"; }
  std::string stored(const std::string& filter) {
    std::string out = qel_toolkit::run_command(std::string(QEL_JQ) + " -c '" + filter + "' '" +
                                               file().string() + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void frame() {
    time_ += 16ms;
    auto drawn = bridge->update();
    ASSERT_TRUE(drawn) << drawn.error();
  }
  std::optional<qel_toolkit::AccessibleNode> reads(Role role, const std::string& label) {
    for (const auto& node : qel_toolkit::accessibility_tree(bridge->window())) {
      if (node.role == role && node.label == label) return node;
    }
    return std::nullopt;
  }
  // Scrolls the section so that the element stands 40 below the view's top, and gives its box.
  qel_toolkit::Rect reveal(Role role, const std::string& label) {
    auto node = reads(role, label);
    EXPECT_TRUE(node) << label;
    if (!node) return {};
    qel_toolkit::ScrollView scroll = bridge->panel().elements().section_scroll;
    const float view_top = scroll.viewport->window_geometry().y;
    scroll.offset_y.set(
        std::max(0.0f, scroll.offset_y.get() + node->element->window_geometry().y - view_top - 40));
    frame();
    return node->element->window_geometry();
  }
  void pointer(PanelPointerEvent::Kind kind, float x, float y) {
    bridge->pointer({kind, x, y});
    frame();
  }
  void click(const qel_toolkit::Rect& r) {
    pointer(PanelPointerEvent::Kind::Pressed, r.x + r.width / 2, r.y + r.height / 2);
    pointer(PanelPointerEvent::Kind::Released, r.x + r.width / 2, r.y + r.height / 2);
  }
  void tap(PanelKey key) {
    bridge->key({KeyKind::Press, key});
    bridge->key({KeyKind::Release, key});
    frame();
  }
  bool focused(Role role, const std::string& label) {
    auto node = reads(role, label);
    return node && bridge->window().focused() == node->element;
  }

  qel_testkit::TempDir folder;
  std::shared_ptr<SettingsService> service;
  std::unique_ptr<PanelBridge> bridge;
  qel_host::Instant time_{5s};
};

TEST_F(ControlsSection, TheMouseCameraSwitchWritesItAndShowsItsSlidersAtOnce) {
  EXPECT_FALSE(reads(Role::Slider, "Mouse sensitivity"));
  click(reveal(Role::Switch, "Turn the camera with the mouse"));
  EXPECT_EQ(stored(".mouse_camera"), "true");
  EXPECT_TRUE(reads(Role::Slider, "Mouse sensitivity"));
  EXPECT_TRUE(reads(Role::Slider, "Mouse deadzone"));
  // Tab from the switch the click focused reaches the sensitivity slider first.
  for (int i = 0; i < 4 && !focused(Role::Slider, "Mouse sensitivity"); ++i) tap(PanelKey::Tab);
  ASSERT_TRUE(focused(Role::Slider, "Mouse sensitivity"));
  tap(PanelKey::End);
  EXPECT_EQ(stored(".mouse_sensitivity"), "200");
  EXPECT_EQ(bridge->panel().get_mouse_sensitivity(), 200);
}

TEST_F(ControlsSection, APickOfLeftHandWritesTheAssistedPointer) {
  click(reveal(Role::ComboBox, "Headset pointer"));
  ASSERT_TRUE(reads(Role::ListItem, "Left hand")) << "the list is open";
  click(reads(Role::ListItem, "Left hand")->element->window_geometry());
  EXPECT_EQ(stored(".assisted.pointer"), "\"LeftHand\"");
  EXPECT_EQ(bridge->panel().get_assist_pointer(), 2);
}

TEST_F(ControlsSection, AnOpacityDragTo12AndAHalfWritesFifteenAndTheThumbSettlesThere) {
  ASSERT_TRUE(bridge->panel().get_assist_touch()) << "on by default";
  const qel_toolkit::Rect slider = reveal(Role::Slider, "Touch controls opacity");
  const float track = slider.width - 16;  // between the thumb's centres at the two ends
  const float y = slider.y + slider.height / 2;
  const auto at = [&](float v) { return slider.x + 8 + (v - 10) / 90 * track; };
  pointer(PanelPointerEvent::Kind::Pressed, at(100), y);
  pointer(PanelPointerEvent::Kind::Moved, at(12.5f), y);
  EXPECT_EQ(stored(".assisted.touch_opacity"), "15");
  EXPECT_FLOAT_EQ(bridge->panel().get_assist_touch_opacity(), 15);
  pointer(PanelPointerEvent::Kind::Released, at(12.5f), y);
  auto thumb = reads(Role::Slider, "Touch controls opacity");
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->value, "15");
  EXPECT_EQ(stored(".assisted.touch_opacity"), "15");
}

TEST_F(ControlsSection, AStoreThatFailsSpringsTheSwitchBackAndSaysWhy) {
  open(std::make_unique<FullDisk>());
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
    open_with(cards::panel_cards());
    service->subscribe([this](const auto&) { ++writes; });
    panel->set_selected_section(panel::kControlsSection);
    update();
  }
  // A press and its release of a pad button, polled 100 ms apart.
  void press(std::string_view button) {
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

  press("Up");
  press("Up");
  ASSERT_EQ(focused_label(), "Turn the camera with the mouse");
  press("South");
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(stored().mouse_camera);
  press("Down");
  ASSERT_EQ(focused_label(), "Mouse sensitivity");
  EXPECT_FALSE(panel->pad_focus().number_focused.get());
  const int before = stored().mouse_sensitivity;
  press("Right");
  EXPECT_EQ(stored().mouse_sensitivity, before + 5);
  press("Left");
  press("Left");
  EXPECT_EQ(stored().mouse_sensitivity, before - 5);
  EXPECT_EQ(focused_label(), "Mouse sensitivity") << "the slider took both";
  EXPECT_EQ(writes, 4);
}

}  // namespace
}  // namespace qel_ui::bridge
