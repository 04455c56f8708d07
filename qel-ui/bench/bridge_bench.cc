// The panel bridge on the software Vulkan driver (run with VK_ICD_FILENAMES naming lavapipe's
// manifest): the update after a section switch, drawn and uploaded into the texture, at
// 640 x 560 scale 1 and 880 x 1120 scale 2; and an edit's round trip (the callback, the
// service's apply with a settings.json written durably or kept in memory, the listener's
// show, the next frame drawn and uploaded); and a pad poll that moves the focus (Down and Up in
// turn) or switches the section (R1 and L1 in turn), with the update that draws it; and one
// pointer move of a drag of the Sound card's volume slider, through the file to the next frame;
// and one release of an effect level's slider (the Graphics section's real cards under Vellum),
// through the file to the next frame; and a game binding capture's end (the held key let go,
// the binding applied and written, the rows refreshed and the next frame drawn).
// A 60 Hz frame is 16.7 ms: the update and the round trips through the file should fit in one,
// the round trip in memory and the pad poll in a tenth.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "qel_toolkit/accessibility.h"
#include "qel_ui/bridge/panel_bridge.h"
#include "qel_ui/cards/panel_cards.h"
#include "qel_ui/cards/sound_card.h"
#include "qel_ui/widgets/ring_slider.h"
#include "stand_in_cards.h"

namespace {

using namespace std::chrono_literals;
using qel_ui::bridge::PanelBridge;

std::optional<qel_render::gpu::Gpu> open_gpu() {
  auto instance = qel_gfx::Instance::create({});
  if (!instance) return std::nullopt;
  auto gpu = qel_render::gpu::Gpu::open(*instance, {qel_gfx::PowerPreference::None, true});
  if (!gpu) return std::nullopt;
  return std::move(*gpu);
}

// The stand-in cards, the Sound card's showing the master volume, as the real one's slider
// value does.
qel_ui::panel::PanelSlots cards() {
  qel_ui::panel::PanelSlots slots = qel_ui::bench::stand_in_cards();
  slots.cards[0] = [](qel_ui::panel::SettingsPanel& panel) {
    auto card = qel_ui::bench::make_stand_in(0);
    auto value = qel_toolkit::make_text("");
    value->text().color.set(qel_toolkit::Color::argb(0xFF60CDFF));
    value->text().text.bind([volume = panel.master_volume()] {
      return std::to_string(static_cast<int>(volume.get())) + "%";
    });
    card->add(value);
    return card;
  };
  return slots;
}

// The stand-in cards with a slider each, whose ring shows where the pad's focus is.
qel_ui::panel::PanelSlots cards_with_sliders() {
  qel_ui::panel::PanelSlots slots;
  for (int i = 0; i < qel_ui::panel::kCardCount; ++i) {
    slots.cards[static_cast<std::size_t>(i)] = [i](qel_ui::panel::SettingsPanel& panel) {
      auto card = qel_ui::bench::make_stand_in(i);
      card->children().front()->add(qel_ui::widgets::make_ring_slider(panel.pad_focus()).root);
      return card;
    };
  }
  return slots;
}

struct Bench {
  Bench(std::shared_ptr<qel_settings::SettingsService> settings, std::uint32_t width,
        std::uint32_t height, float scale, qel_ui::panel::PanelSlots slots = cards()) {
    gpu = open_gpu();
    if (!gpu) return;
    auto made = PanelBridge::create(
        *gpu, std::move(settings), width, height, scale, [this] { return time; }, std::move(slots));
    if (made) bridge = std::move(*made);
    if (bridge) update();
  }
  bool update() {
    time += 16ms;
    auto drawn = bridge->update();
    return drawn && *drawn;
  }
  std::optional<qel_render::gpu::Gpu> gpu;
  std::unique_ptr<PanelBridge> bridge;
  qel_host::Instant time{1s};
};

std::shared_ptr<qel_settings::SettingsService> in_memory() {
  return std::make_shared<qel_settings::SettingsService>(
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>()));
}

// Graphics (six cards with the enhanced renderer) and Debug (seven) in turn.
void BM_UpdateAfterASectionSwitch(benchmark::State& state) {
  const bool wide = state.range(0) == 1;
  Bench bench(in_memory(), wide ? 640 : 880, wide ? 560 : 1120, wide ? 1 : 2);
  if (!bench.bridge) return state.SkipWithError("no lavapipe device for the panel");
  bool graphics = false;
  for (auto _ : state) {
    graphics = !graphics;
    bench.bridge->panel().set_selected_section(graphics ? qel_ui::panel::kGraphicsSection
                                                        : qel_ui::panel::kDebugSection);
    if (!bench.update()) return state.SkipWithError("the switch drew nothing");
  }
  // The upload must be done for the next frame to use the texture.
  benchmark::DoNotOptimize(bench.gpu->device.poll_wait());
}
BENCHMARK(BM_UpdateAfterASectionSwitch)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// Polls with one of two buttons held in turn, each newly pressed, on the Debug section's cards.
void pad_polls(benchmark::State& state, std::size_t first, std::size_t second) {
  Bench bench(in_memory(), 640, 560, 1, cards_with_sliders());
  if (!bench.bridge) return state.SkipWithError("no lavapipe device for the panel");
  bench.bridge->panel().set_selected_section(qel_ui::panel::kDebugSection);
  std::array<bool, 16> pad{};
  const std::array<float, 4> sticks{};
  double seconds = 0;
  bench.bridge->gamepad(pad, sticks, seconds);  // the first poll only records
  pad[0] = true;  // South: the first press puts the focus into the panel
  bench.bridge->gamepad(pad, sticks, seconds += 0.016);
  pad[0] = false;
  pad[first] = true;
  for (auto _ : state) {
    std::swap(pad[first], pad[second]);
    bench.bridge->gamepad(pad, sticks, seconds += 0.016);
    if (!bench.update()) return state.SkipWithError("the poll drew nothing");
  }
  benchmark::DoNotOptimize(bench.gpu->device.poll_wait());
}

void BM_PadPollThatMovesTheFocus(benchmark::State& state) { pad_polls(state, 13, 12); }
BENCHMARK(BM_PadPollThatMovesTheFocus)->Unit(benchmark::kMillisecond);

void BM_PadPollThatSwitchesTheSection(benchmark::State& state) { pad_polls(state, 5, 4); }
BENCHMARK(BM_PadPollThatSwitchesTheSection)->Unit(benchmark::kMillisecond);

void round_trip(benchmark::State& state, std::shared_ptr<qel_settings::SettingsService> settings) {
  Bench bench(std::move(settings), 640, 560, 1);
  if (!bench.bridge) return state.SkipWithError("no lavapipe device for the panel");
  int volume = 40;
  for (auto _ : state) {
    volume = volume == 40 ? 41 : 40;
    bench.bridge->panel().invoke_master_volume_edited(volume);
    if (!bench.update()) return state.SkipWithError("the edit drew nothing");
    if (bench.bridge->panel().get_error() != "") return state.SkipWithError("the edit was refused");
  }
  benchmark::DoNotOptimize(bench.gpu->device.poll_wait());
}

void BM_EditRoundTripInMemory(benchmark::State& state) { round_trip(state, in_memory()); }
BENCHMARK(BM_EditRoundTripInMemory)->Unit(benchmark::kMillisecond);

// A settings service on a settings.json in a folder of its own, removed with it.
struct FileSettings {
  FileSettings() {
    folder = (std::filesystem::temp_directory_path() / "qel-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return;
    service = std::make_shared<qel_settings::SettingsService>(
        qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::FileStore>(
            std::filesystem::path(folder) / "settings.json")));
  }
  ~FileSettings() {
    if (service) std::filesystem::remove_all(folder);
  }
  std::string folder;
  std::shared_ptr<qel_settings::SettingsService> service;
};

void BM_EditRoundTripThroughTheFile(benchmark::State& state) {
  FileSettings file;
  if (!file.service) return state.SkipWithError("no folder for the file");
  round_trip(state, file.service);
}
BENCHMARK(BM_EditRoundTripThroughTheFile)->Unit(benchmark::kMillisecond);

// The volume slider held at its thumb, moved back and forth between two values that round
// apart, each move stored in the file and drawn.
void BM_VolumeDragMoveThroughTheFile(benchmark::State& state) {
  FileSettings file;
  if (!file.service) return state.SkipWithError("no folder for the file");
  qel_ui::panel::PanelSlots slots = qel_ui::bench::stand_in_cards();
  slots.cards[0] = qel_ui::cards::make_sound_card;
  Bench bench(file.service, 640, 560, 1, std::move(slots));
  if (!bench.bridge) return state.SkipWithError("no lavapipe device for the panel");
  qel_toolkit::Rect slider;
  for (const auto& node : qel_toolkit::accessibility_tree(bench.bridge->window())) {
    if (node.role == qel_toolkit::Role::Slider && node.label == "Master volume")
      slider = node.element->window_geometry();
  }
  if (slider.width <= 16) return state.SkipWithError("no volume slider");
  using Kind = qel_host::view::PanelPointerEvent::Kind;
  const float track = slider.width - 16, y = slider.y + slider.height / 2;
  const float thumb = slider.x + 8 + bench.bridge->panel().get_master_volume() / 100 * track;
  bench.bridge->pointer({Kind::Pressed, thumb, y});
  bool left = false;
  for (auto _ : state) {
    left = !left;
    bench.bridge->pointer({Kind::Moved, thumb - (left ? 0.2f : 0.1f) * track, y});
    if (!bench.update()) return state.SkipWithError("the move drew nothing");
  }
  bench.bridge->pointer({Kind::Released, thumb, y});
  if (bench.bridge->panel().get_error() != "") return state.SkipWithError("the edit was refused");
  benchmark::DoNotOptimize(bench.gpu->device.poll_wait());
}
BENCHMARK(BM_VolumeDragMoveThroughTheFile)->Unit(benchmark::kMillisecond);

// The Lighting slider focused, stepped right and left in turn by a key press and release: the
// release sends the level, stored in the file, and the refill moves the slider and its number.
void BM_EffectReleaseThroughTheFile(benchmark::State& state) {
  FileSettings file;
  if (!file.service) return state.SkipWithError("no folder for the file");
  auto g = file.service->settings().graphics;
  g.profile = qel_settings::graphics::GraphicsProfile::Vellum;
  if (!file.service->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}}))
    return state.SkipWithError("no Vellum profile");
  Bench bench(file.service, 640, 560, 1, qel_ui::cards::panel_cards());
  if (!bench.bridge) return state.SkipWithError("no lavapipe device for the panel");
  bench.bridge->panel().set_selected_section(qel_ui::panel::kGraphicsSection);
  bench.update();
  qel_toolkit::Element* slider = nullptr;
  for (const auto& node : qel_toolkit::accessibility_tree(bench.bridge->window())) {
    if (node.role == qel_toolkit::Role::Slider && node.label == "Lighting") slider = node.element;
  }
  if (!slider || !bench.bridge->window().set_focus(*slider))
    return state.SkipWithError("no Lighting slider");
  using qel_host::view::KeyKind;
  using qel_host::view::PanelKey;
  bool right = false;
  for (auto _ : state) {
    right = !right;
    const PanelKey key = right ? PanelKey::ArrowRight : PanelKey::ArrowLeft;
    bench.bridge->key({KeyKind::Press, key});
    bench.bridge->key({KeyKind::Release, key});
    if (!bench.update()) return state.SkipWithError("the release drew nothing");
  }
  const int stored = file.service->settings().graphics.vellum.lighting;
  if (stored != (right ? 65 : 60)) return state.SkipWithError("the level was not stored");
  if (bench.bridge->panel().get_error() != "") return state.SkipWithError("the edit was refused");
  benchmark::DoNotOptimize(bench.gpu->device.poll_wait());
}
BENCHMARK(BM_EffectReleaseThroughTheFile)->Unit(benchmark::kMillisecond);

// The Jump row's capture started and a key pressed (not timed), then the key let go: the
// capture binds it, the file is written, the rows refresh and the next frame is drawn. Five
// keys in turn: the row holds at most four, so each release adds the one it lacks.
void BM_CaptureEndThroughTheFile(benchmark::State& state) {
  FileSettings file;
  if (!file.service) return state.SkipWithError("no folder for the file");
  Bench bench(file.service, 640, 560, 1, qel_ui::cards::panel_cards());
  if (!bench.bridge) return state.SkipWithError("no lavapipe device for the panel");
  bench.bridge->panel().set_selected_section(qel_ui::panel::kControlsSection);
  bench.update();
  qel_toolkit::Element* field = nullptr;
  for (const auto& node : qel_toolkit::accessibility_tree(bench.bridge->window())) {
    if (node.role == qel_toolkit::Role::Button && node.label == "Bind Jump") field = node.element;
  }
  if (!field) return state.SkipWithError("no Jump row");
  const std::array<std::string, 5> keys = {"KeyJ", "KeyK", "KeyL", "KeyI", "KeyO"};
  std::size_t turn = 0;
  std::string key;
  for (auto _ : state) {
    state.PauseTiming();
    key = keys[turn++ % keys.size()];
    qel_toolkit::invoke(*field, qel_toolkit::Action::Default);
    bench.update();
    bench.bridge->listen_key(key, true);
    bench.update();
    state.ResumeTiming();
    bench.bridge->listen_key(key, false);
    if (!bench.update()) return state.SkipWithError("the capture's end drew nothing");
  }
  if (bench.bridge->panel().get_listen_list() != 0) return state.SkipWithError("still capturing");
  const auto& jump =
      file.service->settings().game_bindings.play.at(qel_settings::bindings::GameAction::Jump);
  if (jump.keyboard.empty() || jump.keyboard.back() != key)
    return state.SkipWithError("the key was not bound");
  benchmark::DoNotOptimize(bench.gpu->device.poll_wait());
}
BENCHMARK(BM_CaptureEndThroughTheFile)->Unit(benchmark::kMillisecond);

}  // namespace
