// The stream ring end to end on the host: sectors streamed from a synthetic disc through the
// real CD drive device with fast disc access on, against the real drive's 150 sectors a second;
// and the host time of the long wait at a read's third error.
#include <benchmark/benchmark.h>

#include "cd_ids.h"
#include "runtime/cells.h"
#include "tests/shared/host/disc_host.h"

namespace {

using namespace cd_test;

constexpr u32 kSectors = 512;
constexpr u32 kConsumed = 0x80100000;
constexpr double kDriveSectorsPerSecond = 150;
constexpr u32 kInInterrupt = cells::kInInterrupt;
constexpr u32 kErrorEvent = 5;
constexpr u32 kWaitPolls = 20'010'000;

// A drive set up with the file on its disc, as boot leaves it.
struct StreamHost {
  StreamHost() {
    disc.insert({{"DATA/MUSIC.BIN", 1000, file}});
    if (auto booted = disc.boot(); !booted) error = booted.error();
    disc.host.cd.fast_disc = true;
  }
  Bytes file = pattern(kSectors * 2048, 3);
  DiscRunner disc;
  std::string error;
};

// One file of 512 sectors into an eight-slot ring, taken by a consumer that keeps up.
void BM_StreamedSectors(benchmark::State& state) {
  StreamHost host;
  const auto ring = host.disc.run(kCreateRing, 8, 0);
  if (!host.error.empty() || !ring) return state.SkipWithError("the drive did not start");
  for (auto _ : state) {
    host.disc.set(kExtraArgument, 0x100);
    const bool streamed = host.disc.run(kReadFile, 1, *ring, 0) &&
                          host.disc.run(kConsumeChunks, kConsumed, kSectors, 1) &&
                          host.disc.run(kSyncReads, 0);
    if (!streamed) return state.SkipWithError("the stream failed");
  }
  if (host.disc.bytes(kConsumed, kSectors * 2048) != host.file) {
    return state.SkipWithError("the file arrived otherwise");
  }
  const double sectors = static_cast<double>(state.iterations()) * kSectors;
  state.counters["sectors_per_second"] = benchmark::Counter(sectors, benchmark::Counter::kIsRate);
  state.counters["times_the_drive"] =
      benchmark::Counter(sectors / kDriveSectorsPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamedSectors)->Unit(benchmark::kMillisecond);

// A disc error reaching the data-ready callback inside the CD interrupt, with two errors
// counted already: 20,010,000 polls, then the status command of the retry.
void BM_ThirdErrorWait(benchmark::State& state) {
  StreamHost host;
  if (!host.error.empty()) return state.SkipWithError("the drive did not start");
  host.disc.set(kInInterrupt, 1);
  const u32 limits_before = host.disc.word(kStatErrorLimitCount);
  for (auto _ : state) {
    host.disc.set(kErrorCount, 2);
    if (!host.disc.run(kStoreSector, kErrorEvent)) return state.SkipWithError("the wait failed");
    state.PauseTiming();
    host.disc.host.cd.events.clear();  // the retry's commands are not followed here
    state.ResumeTiming();
  }
  if (host.disc.word(kStatErrorLimitCount) - limits_before != state.iterations()) {
    state.SkipWithError("the wait did not happen every time");
  }
}
BENCHMARK(BM_ThirdErrorWait)->Unit(benchmark::kMicrosecond);

// The same number of polls inside an interrupt, made one call at a time.
void BM_PollsOneByOne(benchmark::State& state) {
  StreamHost host;
  host.disc.set(kInInterrupt, 1);
  for (auto _ : state) benchmark::DoNotOptimize(host.disc.run(kPollOneByOne, kWaitPolls));
}
BENCHMARK(BM_PollsOneByOne)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
