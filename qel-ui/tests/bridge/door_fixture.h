#pragma once

// A section through the view's door, as the host drives it: the panel bridge on lavapipe over
// a settings service whose store the test gives (settings.json in the test's own folder unless
// told otherwise, read back with jq), pointer and keys sent through the door, and a frame
// drawn after each.

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "bridge_fixture.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_toolkit_testkit/command.h"
#include "qel_ui/bridge/panel_bridge.h"
#include "qel_ui/cards/panel_cards.h"

namespace qel_ui::bridge {

class DoorHarness : public qel_render_testkit::LavapipeTest {
 protected:
  void TearDown() override { bridge.reset(); }

  // A new bridge of these slots over the store (settings.json when none), one frame drawn.
  void open(panel::PanelSlots slots = cards::panel_cards(),
            std::unique_ptr<qel_settings::SettingsStore> store = nullptr) {
    bridge.reset();
    if (!store) store = std::make_unique<qel_settings::FileStore>(file());
    service = std::make_shared<SettingsService>(SettingsService::with_defaults(std::move(store)));
    auto made = PanelBridge::create(
        gpu(), service, 640, 560, 1, [this] { return time_; }, std::move(slots));
    ASSERT_TRUE(made) << made.error();
    bridge = std::move(*made);
    frame();
  }
  std::filesystem::path file() const { return folder.path() / "settings.json"; }
  // The jq filter's compact output over settings.json.
  std::string stored(const std::string& filter) {
    std::string out = qel_toolkit::run_command(std::string(QEL_JQ) + " -c '" + filter + "' '" +
                                               file().string() + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void frame() {
    time_ += std::chrono::milliseconds(16);
    auto drawn = bridge->update();
    ASSERT_TRUE(drawn) << drawn.error();
  }
  std::optional<qel_toolkit::AccessibleNode> reads(qel_toolkit::Role role,
                                                   const std::string& label) {
    for (const auto& node : qel_toolkit::accessibility_tree(bridge->window())) {
      if (node.role == role && node.label == label) return node;
    }
    return std::nullopt;
  }
  void pointer(qel_host::view::PanelPointerEvent::Kind kind, float x, float y) {
    bridge->pointer({kind, x, y});
    frame();
  }
  void click(const qel_toolkit::Rect& r) {
    using Kind = qel_host::view::PanelPointerEvent::Kind;
    pointer(Kind::Pressed, r.x + r.width / 2, r.y + r.height / 2);
    pointer(Kind::Released, r.x + r.width / 2, r.y + r.height / 2);
  }
  void tap(qel_host::view::PanelKey key) {
    using qel_host::view::KeyKind;
    bridge->key({KeyKind::Press, key});
    bridge->key({KeyKind::Release, key});
    frame();
  }
  // A pad button pressed and let go, a poll each a tenth of a second apart; the pad's first
  // poll only records what is held.
  void press_pad(std::string_view button) {
    if (pad_time_ == 0) bridge->gamepad(pad_, pad_sticks_, pad_time_ += 0.1);
    const auto index = static_cast<std::size_t>(
        std::find(kPadInputNames.begin(), kPadInputNames.end(), button) - kPadInputNames.begin());
    for (bool held : {true, false}) {
      pad_.fill(false);
      if (index < pad_.size()) pad_[index] = held;
      bridge->gamepad(pad_, pad_sticks_, pad_time_ += 0.1);
      frame();
    }
  }
  qel_toolkit::Rect where(qel_toolkit::Role role, const std::string& label) {
    auto node = reads(role, label);
    EXPECT_TRUE(node) << label;
    return node ? node->element->window_geometry() : qel_toolkit::Rect{};
  }
  // Scrolls the section so that the element stands 40 below the view's top, and gives its box.
  qel_toolkit::Rect reveal(qel_toolkit::Role role, const std::string& label) {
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
  // The element read so, acted on as assistive technology does, then a frame.
  void act(qel_toolkit::Role role, const std::string& label,
           qel_toolkit::Action action = qel_toolkit::Action::Default,
           std::string_view argument = {}) {
    auto node = reads(role, label);
    ASSERT_TRUE(node) << label;
    qel_toolkit::invoke(*node->element, action, argument);
    frame();
  }
  // Tab until the element read so holds the focus, at most a lap of the panel.
  bool tab_to(qel_toolkit::Role role, const std::string& label) {
    for (int i = 0; i < 24; ++i) {
      tap(qel_host::view::PanelKey::Tab);
      auto* focused = bridge->window().focused();
      auto node = reads(role, label);
      if (focused && node && focused == node->element) return true;
    }
    return false;
  }

  qel_testkit::TempDir folder;
  std::shared_ptr<SettingsService> service;
  std::unique_ptr<PanelBridge> bridge;
  qel_host::Instant time_{std::chrono::seconds(5)};

 private:
  std::array<bool, 16> pad_{};
  std::array<float, 4> pad_sticks_{};
  double pad_time_ = 0;
};

// The host's cards over settings.json, opened before each test.
class SectionDoorTest : public DoorHarness {
 protected:
  void SetUp() override {
    DoorHarness::SetUp();
    open();
  }
};

}  // namespace qel_ui::bridge
