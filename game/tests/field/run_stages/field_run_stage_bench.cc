// The field frame's host time stage by stage, on the kit map with the real runtime and devices:
// the field run's module built with the frame's stage marks, whose debug-break calls a handler in
// front of the runtime's takes and times. A stretch between two marks is one stage (the scripts,
// the actors' motion, ..., the dialogue, the draw); the waits for the drawing, the vertical blank
// and the pace are left out, as is any stretch across the end of a host frame. A stretch in which
// the game yields to the runtime and goes on in the same host frame counts whole. Beside the
// stages the whole field frame's host time. The aim: the stages together within a twentieth of the
// console's 33.4 ms frame.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>

#include "field/stage_marks.h"
#include "tests/field/run/field_run_host.h"

namespace {

namespace marks = field_stage_marks;
using Clock = std::chrono::steady_clock;
using qel_core::module::ImportCall;
using qel_core::module::ImportResult;

constexpr double kConsoleFrame = 33.4e-3;

// The stretch ending at each mark; waits are not the field's work.
struct Stretch {
  const char* name;
  bool wait;
};
constexpr std::array<Stretch, marks::kCount> kStretches = {{
    {"bracket", false},         {"scripts", false},      {"actor_motion", false},
    {"contacts", false},        {"positions", false},    {"triggers", false},
    {"followers", false},       {"camera", false},       {"positional_sound", false},
    {"fades", false},           {"compass", false},      {"host_camera", false},
    {"instances", false},       {"sprites", false},      {"effects", false},
    {"distortion", false},      {"status_panel", false}, {"layers", false},
    {"overlay_sprites", false}, {"draw_sync", true},     {"dialogue", false},
    {"vertical_blank", true},   {"draw", false},         {"pace", true},
}};

// Stands in front of the runtime's import handler: takes the stage marks and passes every other
// import on; the host tells it where its frames end.
class StageClock final : public qel_core::module::ImportHandler {
 public:
  explicit StageClock(qel_core::module::ImportHandler& runtime) : runtime_(runtime) {}

  ImportResult import(const ImportCall& call, qel_core::memory::GameMemory& memory) override {
    if (call.name == "debug_break" && call.arg(0) - marks::kBase < marks::kCount) {
      reach(call.arg(0) - marks::kBase);
      return ImportResult::done();
    }
    return runtime_.import(call, memory);
  }

  void host_frame_ended() { crossed_ = true; }

  // The stretch since the mark before, when the marks follow in order (the bracket runs from the
  // last mark of a frame to the first of the next).
  void reach(std::uint32_t m) {
    const Clock::time_point now = Clock::now();
    const bool follows = m == marks::kStart ? last_ == marks::kPace : last_ + 1 == m;
    if (follows && !crossed_) seconds[m] += std::chrono::duration<double>(now - at_).count();
    if (follows && crossed_) crossings[m] += 1;
    last_ = m;
    at_ = now;
    crossed_ = false;
  }

  std::array<double, marks::kCount> seconds{};
  std::array<std::uint32_t, marks::kCount> crossings{};

 private:
  qel_core::module::ImportHandler& runtime_;
  std::uint32_t last_ = marks::kCount;
  Clock::time_point at_;
  bool crossed_ = false;
};

void BM_FieldFrameStages(benchmark::State& state) {
  field_run::FieldRun& run = field_run::walking_field_run();
  StageClock clock(run.runtime().services());
  run.runtime().module().set_handler(&clock);
  double frame_seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::uint32_t goal = run.frame_count() + 1;
    std::expected<void, std::string> ran;
    for (int host = 0; ran && run.frame_count() < goal; ++host) {
      ran = host < 8 ? run.run_host_frame() : std::unexpected("the field's frames stopped");
      clock.host_frame_ended();
    }
    frame_seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (!ran) {
      state.SkipWithError(ran.error().c_str());
      break;
    }
    state.PauseTiming();
    run.drop_audio();
    state.ResumeTiming();
  }
  run.runtime().module().set_handler(&run.runtime().services());
  const double frames =
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  double stages = 0;
  for (std::uint32_t m = 0; m < marks::kCount; ++m) {
    if (kStretches[m].wait) continue;
    stages += clock.seconds[m];
    state.counters[std::string(kStretches[m].name) + "_us"] = 1e6 * clock.seconds[m] / frames;
    if (clock.crossings[m] != 0) {
      state.counters[std::string(kStretches[m].name) + "_across_frames"] = clock.crossings[m];
    }
  }
  // The stages together and the whole frame (waits, interrupts and devices included), each as a
  // share of the console's frame.
  state.counters["stages_of_console_frame"] = stages / (frames * kConsoleFrame);
  state.counters["frame_of_console_frame"] = frame_seconds / (frames * kConsoleFrame);
}
BENCHMARK(BM_FieldFrameStages)->Unit(benchmark::kMicrosecond);

}  // namespace
