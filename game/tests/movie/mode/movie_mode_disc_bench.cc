// A playback frame of the movie mode on the host: a requested 320 x 240 24-bit movie with XA
// audio, entered through the mode switch and played to its last frame on the real CD drive,
// movie decoder and GPU, three player polls and the pad a frame; per playback frame (the mode's
// entry and exit spread over them) against a console frame. Aim: a tenth of a console frame.
// The test host moves time to the devices' next event at each wait, so a playback frame here is
// shorter than the console's; the cost per movie frame shown (which on the console takes two to
// four frames) is given beside it.
#include <benchmark/benchmark.h>

#include "movie_mode_disc_fixture.h"

namespace {

using namespace movie_mode_disc_test;

constexpr double kConsoleFrameSeconds = 1.0 / 59.94;
constexpr u32 kMovieFrames = 24;

void BM_PlaybackFrame(benchmark::State& state) {
  const Movies movies = movie_set(kMovieFrames, 8);
  std::optional<cd_test::DiscRunner> disc;
  SetDiscs set;
  double frames = 0;
  double shown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    disc.emplace();
    if (!start_up(*disc, set, movies, 1, false)) return state.SkipWithError("no boot");
    request(*disc, 0x81, 1, 3, 0, kMovieFrames);
    state.ResumeTiming();
    const std::string ended = enter_movie_mode(*disc);
    state.PauseTiming();
    if (ended != "Unreachable instruction executed" ||
        disc->word(kFramesShown) != kMovieFrames - 1) {
      return state.SkipWithError("the movie did not play to its end");
    }
    // Each playback frame checks for the soft reset once.
    frames += static_cast<double>(disc->word(kSoftResets));
    shown += static_cast<double>(disc->word(kFramesShown));
    state.ResumeTiming();
  }
  state.counters["playback_frames"] = frames / static_cast<double>(state.iterations());
  state.counters["share_of_a_console_frame"] = benchmark::Counter(
      frames * kConsoleFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["share_of_a_console_frame_per_movie_frame"] = benchmark::Counter(
      shown * kConsoleFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaybackFrame)->Unit(benchmark::kMillisecond);

}  // namespace
