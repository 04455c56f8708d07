// A playback frame of the movie mode on the host: a requested 320 x 240 24-bit movie with XA
// audio, entered through the mode switch and played to its last frame on the real CD drive,
// movie decoder and GPU, three player polls and the pad a frame; per playback frame (the mode's
// entry and exit spread over them) against a console frame. Aim: a tenth of a console frame.
#include <benchmark/benchmark.h>

#include "movie_mode_disc_fixture.h"

namespace {

using namespace movie_mode_disc_test;

constexpr double kConsoleFrameSeconds = 1.0 / 59.94;
constexpr u32 kMovieFrames = 24;

void BM_PlaybackFrame(benchmark::State& state) {
  const Movies movies = movie_set(kMovieFrames, 8);
  const call_log::Log log{kLog, kLogWords, kLogCapacity};
  std::optional<cd_test::DiscRunner> disc;
  SetDiscs set;
  double frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    disc.emplace();
    if (!start_up(*disc, set, movies, 1, false)) return state.SkipWithError("no boot");
    request(*disc, 0x81, 1, 3, 0, kMovieFrames);
    state.ResumeTiming();
    const std::string ended = enter_movie_mode(*disc);
    state.PauseTiming();
    const auto base = disc->module.memory().base();
    if (ended != "Unreachable instruction executed" ||
        log.read(base, {kFrameShown}).size() != kMovieFrames - 1) {
      return state.SkipWithError(("the movie did not play to its end: " + ended).c_str());
    }
    // Each playback frame checks for the soft reset once.
    frames += static_cast<double>(log.read(base, {kSoftReset}).size());
    state.ResumeTiming();
  }
  state.counters["playback_frames"] = frames / static_cast<double>(state.iterations());
  state.counters["share_of_a_console_frame"] = benchmark::Counter(
      frames * kConsoleFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaybackFrame)->Unit(benchmark::kMillisecond);

}  // namespace
