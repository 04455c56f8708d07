// The main menu on the booted game program: one frame of the field's main menu with everything
// shown (the three field-info blocks, the gold and play-time windows, the command window), from
// the frame's start to the game's first wait for the vertical blank, against an aim of 2% of a
// console frame (333 us): the game's own work and the devices' work its calls cause (the GPU's
// drawing of its lists and copies), not the devices catching up to the vertical blank in the
// wait. Beside it the whole frame the runtime runs, wait included. And the scripted run from the
// kernel menu through the debug selection into the main menu and out again, its host time
// against its console time (frames x 16.7 ms, aim 50 times faster).
//
// Under `valgrind --tool=callgrind --collect-atstart=no --instr-atstart=no` only the measured
// frames are counted: up to the wait in `main_menu_frame/counted_until_wait`, whole in
// `main_menu_frame/counted_whole` (run one with `--benchmark_filter`), so the instructions per
// frame read straight off the profile (the total over the sum of its runs' iterations).
#include <benchmark/benchmark.h>

#include <chrono>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "menu_main_disc.h"

namespace {

using namespace menu_main_disc;
using Clock = std::chrono::steady_clock;
using qel_core::module::ImportCall;
using qel_core::module::ImportHandler;
using qel_core::module::ImportResult;
using qel_core::runtime::YieldReason;

constexpr double kConsoleFrame = 16.7e-3;

// Instrumented while the benchmark runs, so that only the frames' windows toggle collection.
struct Instrumented {
  Instrumented() { CALLGRIND_START_INSTRUMENTATION; }
  ~Instrumented() { CALLGRIND_STOP_INSTRUMENTATION; }
  Instrumented(const Instrumented&) = delete;
  Instrumented& operator=(const Instrumented&) = delete;
};

// Which window of each frame callgrind counts.
enum class Counted { UntilWait, Whole };

// Stands in front of the runtime's import handler: passes every import on and notes when the
// game first yields to wait for the vertical blank after the frame began. Inside the game's
// frame its later yields (the wait taken up again after each interrupt) and every other import
// pass untouched.
class BlankWait final : public ImportHandler {
 public:
  BlankWait(ImportHandler& runtime, Counted counted) : runtime_(runtime), counted_(counted) {}

  ImportResult import(const ImportCall& call, qel_core::memory::GameMemory& memory) override {
    if (!reached_ && call.name == "yield" &&
        YieldReason::from_raw(call.arg(0)).kind == YieldReason::Kind::VSync) {
      reached_ = true;
      at_ = Clock::now();
      if (counted_ == Counted::UntilWait) CALLGRIND_TOGGLE_COLLECT;
    }
    return runtime_.import(call, memory);
  }

  void frame_started() {
    reached_ = false;
    CALLGRIND_TOGGLE_COLLECT;
  }
  void frame_ended() {
    if (counted_ == Counted::Whole || !reached_) CALLGRIND_TOGGLE_COLLECT;
  }
  bool reached() const { return reached_; }
  Clock::time_point at() const { return at_; }

 private:
  ImportHandler& runtime_;
  Counted counted_;
  bool reached_ = false;
  Clock::time_point at_;
};

void main_menu_frame(benchmark::State& state, Counted counted) {
  Runner r;
  if (!r.ready() || !r.enter_screen(0) || !r.main_menu_open()) {
    state.SkipWithError(("the main menu did not open: " + r.error).c_str());
    return;
  }
  r.idle(5);
  auto& runtime = r.runtime();
  BlankWait wait(runtime.services(), counted);
  runtime.module().set_handler(&wait);
  // Per frame: the host time up to the wait and whole, the entries of the game's fiber (each
  // rewinds its stack) and the interrupts delivered.
  double until_wait = 0, whole = 0;
  std::uint64_t entries = 0, interrupts = 0;
  const char* failed = nullptr;
  {
    const Instrumented instrumented;
    for (auto _ : state) {
      wait.frame_started();
      const Clock::time_point start = Clock::now();
      const auto report = runtime.run_frame();
      const Clock::time_point end = Clock::now();
      wait.frame_ended();
      if (!report || !wait.reached()) {
        failed = report ? "a frame never waited for the vertical blank" : "a frame failed";
        break;
      }
      const double to_wait = std::chrono::duration<double>(wait.at() - start).count();
      state.SetIterationTime(to_wait);
      until_wait += to_wait;
      whole += std::chrono::duration<double>(end - start).count();
      entries += report->fiber_entries;
      interrupts += report->interrupts;
    }
  }
  runtime.module().set_handler(&runtime.services());
  if (failed) {
    state.SkipWithError(failed);
    return;
  }
  const auto per_frame = [](double total) {
    return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
  };
  state.counters["aim_us"] = kConsoleFrame * 0.02 * 1e6;
  state.counters["until_wait_us"] = per_frame(until_wait * 1e6);
  state.counters["whole_frame_us"] = per_frame(whole * 1e6);
  state.counters["fiber_entries"] = per_frame(static_cast<double>(entries));
  state.counters["interrupts"] = per_frame(static_cast<double>(interrupts));
}
BENCHMARK_CAPTURE(main_menu_frame, counted_until_wait, Counted::UntilWait)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(main_menu_frame, counted_whole, Counted::Whole)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

void scripted_run(benchmark::State& state) {
  double host = 0, console = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Runner r;
    if (!r.ready()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool ran = r.enter_screen(0) && r.main_menu_open() && r.main_menu_left();
    host += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    console += r.frames * kConsoleFrame;
    if (!ran) {
      state.SkipWithError(("the scripted run stopped: " + r.error).c_str());
      return;
    }
  }
  state.counters["times_faster"] = console / host;
}
BENCHMARK(scripted_run)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
