// One frame of the menu mode's debug selection inside the translated test module, with the heap
// report shown beside one without it; each figure also as the number of such frames that fit in
// one console frame (aim: at least 100 with the report, 1% of the frame each).
#include <benchmark/benchmark.h>

#include <chrono>

#include "menu/global_addresses.h"
#include "menu_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/scripted_imports.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"

namespace {

using u32 = std::uint32_t;

constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kCharOutput = game_globals::console_char_output;
constexpr u32 kReportOutput = game_globals::console_heap_report_output;
constexpr u32 kReportToConsole = 0x800379C8;
// The constructor writes this as one word with 1024 in its low half and 512 in its high half,
// which makes 0x02000400.
constexpr u32 kMaxWidth = game_globals::gpu_max_width;
constexpr u32 kStateCurrent = game_globals::menu_state_current;
constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer;
constexpr u32 kDiscModeWord = 0x80001A00;
constexpr u32 kScreenNames = game_globals::menu_state_screen_names;
constexpr u32 kName = 0x80001A10;
constexpr u32 kState = 0x80004000;
// One console frame at 59.94 frames per second lasts about 16.68 ms, so the 1% aimed at is about
// 167 microseconds.
constexpr double kConsoleFrameSeconds = 1.0 / 59.94;

// The module is prepared once in the constructor, and frame() then steps that same state again and
// again, so the set-up costs nothing inside the measured loop.
class SelectionHost {
 public:
  explicit SelectionHost(bool report_shown) {
    module_.set_handler(&imports_);
    // A GPU that is always ready and keeps nothing, so that only the game's work is timed.
    imports_.answer("gpu_status", 0x1C000000);
    // Each yield moves the vblank count on by one, so code that yields until the count changes
    // goes on at once instead of waiting for real time.
    imports_.on("yield", [](const auto&, auto& memory) {
      (void)memory.write_u32(kVblankCount, memory.read_u32(kVblankCount).value() + 1);
      return qel_core::module::ImportResult::done();
    });
    auto memory = module_.memory();
    (void)memory.write_u32(kMaxWidth, 1024 | 512u << 16);
    (void)memory.write_u32(kCharOutput, mode_test::kRecordingChar);
    call(menu_test::kHeapInit);
    call(menu_test::kOpenConsole);
    (void)memory.write_u32(kReportOutput, kReportToConsole);
    (void)memory.write_u32(kDiscModePointer, kDiscModeWord);
    (void)memory.write_u32(kName, 0x4E49414D);  // "MAIN"
    (void)memory.write_u32(kScreenNames, kName);
    (void)memory.write_u32(kStateCurrent, kState);
    (void)memory.write_u32(kState + 468, kState + 108 + 180);
    // No mode entry runs here, so the state is filled by hand. Offsets 805, 7828 and 7829 are the
    // fixture's kInputEvent, kHeapReportShown and kHeapReportPage; 8 and 1 are the values a fresh
    // state has.
    memory.base()[kState + 805] = 8;
    memory.base()[kState + 7828] = report_shown ? 1 : 0;
    memory.base()[kState + 7829] = 1;
  }

  // The output count goes back to 0 first, so recorded text does not pile up from frame to frame.
  // The result only tells whether the call came back with a value; the value itself is not looked
  // at.
  bool frame() {
    mode_test_output_count(0);
    auto result = qel_testkit::call_test(module_, menu_test::kSelectionFrame);
    return result.has_value();
  }

 private:
  void call(u32 entry) { qel_testkit::bench_call(module_, entry); }
  void mode_test_output_count(u32 n) {
    (void)module_.memory().write_u32(mode_test::kOutputCount, n);
  }

  qel_game::native::NativeModule module_ = qel_game::native::NativeModule::create();
  // The module is given the address of this member, so a host has to stay where it was built.
  qel_testkit::ScriptedImports imports_;
};

// The host is built before the clock starts. The counter divides console time by the time taken:
// 10,000 frames in 0.5 s give 10,000 * 0.01668 / 0.5, about 334 per console frame.
void run_frames(benchmark::State& state, bool report_shown) {
  SelectionHost host(report_shown);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!host.frame()) state.SkipWithError("the frame stopped");
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  state.counters["per_console_frame"] =
      static_cast<double>(state.iterations()) * kConsoleFrameSeconds / took.count();
}

void BM_DebugSelectionFrameWithHeapReport(benchmark::State& state) { run_frames(state, true); }
BENCHMARK(BM_DebugSelectionFrameWithHeapReport)->Unit(benchmark::kMicrosecond);

void BM_DebugSelectionFrame(benchmark::State& state) { run_frames(state, false); }
BENCHMARK(BM_DebugSelectionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
