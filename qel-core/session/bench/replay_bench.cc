// Input logs: frames of the session test module while a long log replays (a pad change every
// vertical blank, an option control every tenth), side by side with the same frames without one,
// so that the difference is the replay's cost per frame; and a log of 100,000 changes written as
// JSON and read back, both as a log and through the replay command's checks.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "playing_session.h"

namespace {

using namespace qel_core;
using Session = bench::PlayingSession;

// A log from vblank 0 with a change on port 0 at every vblank and a control at every tenth.
control::InputLog busy_log(std::uint64_t vblanks) {
  control::InputLog log;
  for (std::uint64_t v = 0; v < vblanks; v++) {
    log.changes.push_back(
        {v, static_cast<std::uint32_t>(v % 2), static_cast<std::uint16_t>(0x0010 << (v % 4))});
    if (v % 10 == 0) {
      log.controls.push_back({v, {{"cmd", "text_speed"}, {"glyphs", v % 200}}});
    }
  }
  log.end_vblank = vblanks;
  return log;
}

json::Value replay_command(const control::InputLog& log) {
  json::Value command = log.to_json();
  command["cmd"] = "replay";
  return command;
}

constexpr int kFrames = 600;

// Frames in batches of 600, with a replay reinstalled before each batch when `replay` is set.
void BM_Frames(benchmark::State& state, bool replay) {
  Session s = bench::playing_session();
  for (int k = 0; k < 30; k++) (void)s.frame();
  const json::Value command = replay_command(busy_log(kFrames + 10));
  for (auto _ : state) {
    if (replay) {
      state.PauseTiming();
      const json::Value reply = s.execute(command);
      if (reply.contains("error")) std::abort();
      state.ResumeTiming();
    }
    for (int k = 0; k < kFrames; k++) {
      const control::FrameResult ran = s.frame();
      if (!ran.ok() || !ran.completed) std::abort();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK_CAPTURE(BM_Frames, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, replaying, true)->Unit(benchmark::kMillisecond);

constexpr std::uint64_t kChanges = 100'000;

void BM_LogToJsonAndBack(benchmark::State& state) {
  const control::InputLog log = busy_log(kChanges);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = json::write_compact(log.to_json());
    const auto document = json::parse(text);
    if (!document) std::abort();
    const auto read = control::read_input_log(document->root());
    if (!read || read->changes.size() != kChanges) std::abort();
    bytes = text.size();
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LogToJsonAndBack)->Unit(benchmark::kMillisecond);

// The replay command's own way in: the command line parsed and every entry checked and mapped.
void BM_LogToJsonAndReplayPlan(benchmark::State& state) {
  const control::InputLog log = busy_log(kChanges);
  for (auto _ : state) {
    const std::string text = json::write_compact(replay_command(log));
    const auto command = json::parse_value(text);
    if (!command) std::abort();
    const auto plan = control::replay_plan(*command, 5000);
    if (!plan || plan->changes.size() != kChanges) std::abort();
  }
}
BENCHMARK(BM_LogToJsonAndReplayPlan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
