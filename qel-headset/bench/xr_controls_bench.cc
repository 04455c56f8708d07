// Headset play's controls per headset frame with the settings panel shown (the real panel
// bridge at 880 x 1120, scale 2; run with VK_ICD_FILENAMES naming lavapipe's manifest): the
// controllers made a gamepad with a scripted pad entry, the focus and the Back and Start chord,
// then the panel pointer's step, by the scripted pad aim sweeping the panel with its trigger
// going down and up, or by a hand's hit and pinch. The panel's own redraw is not part of it.
// The aim: at most 1% of a 90 Hz headset frame, 111 µs of its 11.1 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "qel_headset/controls.h"
#include "qel_settings/service.h"
#include "qel_ui/bridge/panel_bridge.h"

namespace {

using namespace qel_headset;
using qel_ui::bridge::PanelBridge;

std::optional<qel_render::gpu::Gpu> open_gpu() {
  auto instance = qel_gfx::Instance::create({});
  if (!instance) return std::nullopt;
  auto gpu = qel_render::gpu::Gpu::open(*instance, {qel_gfx::PowerPreference::None, true});
  if (!gpu) return std::nullopt;
  return std::move(*gpu);
}

struct Bench {
  Bench() {
    gpu = open_gpu();
    if (!gpu) return;
    auto made = PanelBridge::create(*gpu, service, 880, 1120, 2, [this] { return time; });
    if (!made) return;
    bridge = std::move(*made);
    (void)wire_panel(*bridge, true);
    (void)bridge->update();
  }
  bool ready(benchmark::State& state) {
    if (bridge) return true;
    state.SkipWithError("no GPU for the panel (VK_ICD_FILENAMES names lavapipe?)");
    return false;
  }

  std::shared_ptr<qel_settings::SettingsService> service =
      std::make_shared<qel_settings::SettingsService>(qel_settings::SettingsService::with_defaults(
          std::make_unique<qel_settings::MemoryStore>()));
  qel_host::Instant time{std::chrono::seconds(1)};
  std::optional<qel_render::gpu::Gpu> gpu;
  std::unique_ptr<PanelBridge> bridge;
};

// A 0.88 m by 1.12 m panel 1 m before a head at 1.5 m, and an aim from the head toward u, v.
const qel_assist::headset::Quad kPanel{{}, {0, 1.5f, -1}, 0.88f, 1.12f};
qel_xr::math::Pose aim_at(float u, float v) {
  const qel_assist::Vec3 forward{0, 0, -1};
  const qel_assist::Vec3 d =
      qel_assist::normalize_or_zero({(u - 0.5f) * 0.88f, (0.5f - v) * 1.12f, -1});
  // The shortest turn from straight ahead to d.
  const qel_assist::Vec3 axis = qel_assist::cross(forward, d);
  const float w = 1 + qel_assist::dot(forward, d);
  const float n = std::sqrt(qel_assist::dot(axis, axis) + w * w);
  qel_xr::math::Pose pose;
  pose.orientation = {axis.x / n, axis.y / n, axis.z / n, w / n};
  pose.position = {0, 1.5f, 0};
  return pose;
}

void frame_controls(Controls& controls, PanelPointer& pointer, PanelBridge& panel, std::uint64_t n,
                    bool by_hand) {
  qel_xr::input::InputState sample;
  sample.controllers[0].thumbstick = {0.1f, 0.2f};
  sample.controllers[1].thumbstick = {0.3f, -0.4f};
  const bool trigger = n / 8 % 2 == 1;
  const std::uint16_t scripted = trigger ? 1u << kR1 : 0;
  const Gamepad pad = gamepad(sample, scripted, {0, 0});
  benchmark::DoNotOptimize(focus(controls, true, panel, pointer));
  benchmark::DoNotOptimize(panel_flip(controls, pad, false));
  const float u = static_cast<float>(n % 64) / 64, v = static_cast<float>(n / 64 % 64) / 64;
  if (by_hand) {
    std::optional<qel_assist::headset::PanelStart> start;
    if (n % 16 == 0) start = qel_assist::headset::PanelStart{qel_assist::gesture::Hand::Right};
    pointer.hand_step(panel, qel_assist::headset::QuadHit{u, v, 1}, start, {false, trigger});
  } else {
    pointer.update(panel, aim_at(u, v), pad.buttons[kR1], kPanel);
  }
}

void run(benchmark::State& state, bool by_hand) {
  Bench bench;
  if (!bench.ready(state)) return;
  Controls controls;
  PanelPointer pointer;
  std::uint64_t n = 0;
  for (auto _ : state) {
    frame_controls(controls, pointer, *bench.bridge, n++, by_hand);
    // The panel takes the events in its own update, outside the measured step; once in a while
    // they are let go of so that its queue stays short.
    if (n % 256 == 0) {
      state.PauseTiming();
      bench.time += std::chrono::milliseconds(11);
      (void)bench.bridge->update();
      state.ResumeTiming();
    }
  }
}

void BM_ControlsPadAim(benchmark::State& state) { run(state, false); }
void BM_ControlsHand(benchmark::State& state) { run(state, true); }

BENCHMARK(BM_ControlsPadAim);
BENCHMARK(BM_ControlsHand);

}  // namespace
