// The command layer's costs: one command line parsed, dispatched and its reply written (the
// status reply among them, and a read_memory of its most, 64 KiB, beside the same command
// without its line), 600 frames run by one frames command side by side with 600 direct calls of
// the session's frame, and the memory hash over console RAM and the scratchpad.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>

#include "session/bench/playing_session.h"

namespace {

using namespace qel_core;
using qel_game::native::NativeModule;
using Session = control::Session<NativeModule>;

Session& session() {
  static Session s(runtime::Runtime<NativeModule>(NativeModule::create()),
                   snapshot::standard_kinds(), [] { return rewind::Time{}; });
  return s;
}

// The session test module with the devices its frames use.
Session& playing() {
  static Session s = bench::playing_session();
  return s;
}

void BM_CommandLine(benchmark::State& state, std::string line) {
  Session& s = session();
  std::size_t reply = 0;
  for (auto _ : state) {
    auto command = json::parse_value(line);
    if (!command) std::abort();
    const std::string out = json::write_compact(s.execute(*command));
    reply = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reply_bytes"] = static_cast<double>(reply);
}
BENCHMARK_CAPTURE(BM_CommandLine, readiness, std::string(R"({"cmd": "readiness"})"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommandLine, unknown, std::string(R"({"cmd": "Status", "x": [1, 2.5]})"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommandLine, status, std::string(R"({"cmd": "status"})"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommandLine, read_memory_64k,
                  std::string(R"({"cmd": "read_memory", "address": 2147483648, "length": 65536})"))
    ->Unit(benchmark::kMicrosecond);

// read_memory's own share: the command answered as a value, with no line to parse or write.
void BM_ReadMemoryCommand(benchmark::State& state) {
  Session& s = session();
  const json::Value command = {{"cmd", "read_memory"}, {"address", 0x80000000}, {"length", 65536}};
  for (auto _ : state) {
    const json::Value reply = s.execute(command);
    if (!reply.is_string()) std::abort();
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ReadMemoryCommand)->Unit(benchmark::kMicrosecond);

constexpr int kFrames = 600;

void BM_FramesCommand(benchmark::State& state) {
  Session& s = playing();
  const json::Value command = {{"cmd", "frames"}, {"count", kFrames}};
  for (auto _ : state) {
    const json::Value reply = s.execute(command);
    if (reply.contains("error") || reply.contains("blocked")) std::abort();
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FramesCommand)->Unit(benchmark::kMillisecond);

void BM_FramesDirect(benchmark::State& state) {
  Session& s = playing();
  for (auto _ : state) {
    for (int k = 0; k < kFrames; k++) {
      const control::FrameResult ran = s.frame();
      if (!ran.ok() || !ran.completed) std::abort();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FramesDirect)->Unit(benchmark::kMillisecond);

// RAM filled with random bytes (no zeros to skip), or with a game's mix: a page in seven zero.
void BM_MemoryHash(benchmark::State& state) {
  Session& s = session();
  const int zero_pages_in_seven = static_cast<int>(state.range(0));
  std::mt19937 random(5);
  auto ram = *s.runtime().memory().bytes(memory::kRamBase, memory::kRamSize);
  for (std::size_t page = 0; page < ram.size(); page += 4096) {
    const bool zero = static_cast<int>(random() % 7) < zero_pages_in_seven;
    for (std::size_t k = page; k < page + 4096; k++) {
      ram[k] = zero ? 0 : static_cast<std::uint8_t>(random());
    }
  }
  for (auto _ : state) {
    auto hash = s.memory_hash();
    if (!hash) std::abort();
    benchmark::DoNotOptimize(*hash);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (memory::kRamSize + memory::kScratchpadSize)));
}
BENCHMARK(BM_MemoryHash)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
