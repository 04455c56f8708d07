// The movie mode's debug menu on the host: 60 frames of the menu (pad read, fading quads, the
// screen's text through the console printf) in the translated module with its doubles, each
// frame against a console frame. Aim: a menu frame within 2% of a console frame.
#include <benchmark/benchmark.h>

#include "movie/global_addresses.h"
#include "movie_mode_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "system/global_addresses.h"

namespace {

using namespace movie_mode_test;
using u32 = std::uint32_t;

constexpr double kConsoleFrameSeconds = 1.0 / 59.94;
constexpr u32 kMenuFrames = 60;
constexpr u32 kRequestKind = game_globals::cd_movie_request_kind;
constexpr u32 kFormatDefaults = game_globals::console_format_defaults;

void BM_MenuFrame(benchmark::State& state) {
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  module.set_handler(&imports);
  auto memory = module.memory();
  (void)memory.write_u32(kFormatDefaults + 12, 10);
  (void)memory.write_u32(kRequestKind, 0xFF);
  (void)memory.write_u32(kPadLength, 1);
  (void)memory.write_u32(kPadScript, 0x2000);  // Right held: the rows change and repeat
  for (auto _ : state) {
    (void)memory.write_u32(kHeapNext, kHeapBase);
    (void)memory.write_u32(kHeapTop, kHeapEnd);
    (void)memory.write_u32(kFrames, 0);
    (void)memory.write_u32(kLog, 0);
    (void)memory.write_u32(kFrameLimit, kMenuFrames + 1);
    const u32 stack = module.stack_pointer();
    const auto ran = qel_testkit::call_test_resumed(module, kMain, 0, 0, 0, 1000, [] {});
    // The frame limit stops the game; its stack starts afresh for the next run.
    module.set_stack_pointer(stack);
    if (ran || memory.read_u32(kFrames).value_or(0) != kMenuFrames + 1) {
      return state.SkipWithError("the menu did not run its frames");
    }
  }
  const double frames = static_cast<double>(state.iterations()) * kMenuFrames;
  state.counters["share_of_a_console_frame"] = benchmark::Counter(
      frames * kConsoleFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond);

}  // namespace
