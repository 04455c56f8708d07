// The Audio section through the view's door, as the host drives it: pointer, keys and pad go
// in, settings.json (read with jq) comes out.

#include <chrono>

#include "bridge_fixture.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_toolkit_testkit/command.h"
#include "qel_ui/bridge/panel_bridge.h"
#include "qel_ui/cards/panel_cards.h"

namespace qel_ui::bridge {
namespace {

using namespace std::chrono_literals;
using qel_host::view::KeyKind;
using qel_host::view::PanelKey;
using qel_host::view::PanelPointerEvent;
using qel_toolkit::Role;

class AudioSection : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    LavapipeTest::SetUp();
    service = std::make_shared<SettingsService>(
        SettingsService::with_defaults(std::make_unique<qel_settings::FileStore>(file())));
    auto made = PanelBridge::create(gpu(), service, 640, 560, 1, [this] { return time_; },
                                    cards::panel_cards());
    ASSERT_TRUE(made) << made.error();
    bridge = std::move(*made);
    frame();
  }
  void TearDown() override { bridge.reset(); }

  std::filesystem::path file() const { return folder.path() / "settings.json"; }
  std::string stored(const std::string& filter) {
    std::string out =
        qel_toolkit::run_command(std::string(QEL_JQ) + " -c '" + filter + "' '" + file().string() + "'");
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
  qel_toolkit::Rect where(Role role, const std::string& label) {
    auto node = reads(role, label);
    EXPECT_TRUE(node) << label;
    return node ? node->element->window_geometry() : qel_toolkit::Rect{};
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
  void set_volume(int volume) {
    auto applied = service->apply(qel_settings::SettingChange{
        qel_settings::SettingChange::MasterVolume{volume}});
    ASSERT_TRUE(applied) << applied.error().message();
    frame();
  }
  // Tab until the volume slider holds the focus, at most a lap of the panel.
  bool tab_to_volume() {
    for (int i = 0; i < 20; ++i) {
      tap(PanelKey::Tab);
      auto* focused = bridge->window().focused();
      if (focused && focused == reads(Role::Slider, "Master volume")->element) return true;
    }
    return false;
  }

  qel_testkit::TempDir folder;
  std::shared_ptr<SettingsService> service;
  std::unique_ptr<PanelBridge> bridge;
  qel_host::Instant time_{5s};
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
}  // namespace qel_ui::bridge
