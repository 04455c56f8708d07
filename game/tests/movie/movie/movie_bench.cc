// The movie player on the host: its bitstream decoder in the translated module against the
// console's 737,280 run-level halfwords a second (3 x 4,096 a frame, 60 frames a second), and a
// 320 x 240 24-bit movie played end to end (stream intake, pump, movie decoder device and
// slices), per frame shown against a tenth of a console frame; and game frames of a movie whose
// sector headers give degenerate picture sizes beside the genuine one.
#include <benchmark/benchmark.h>

#include "movie/global_addresses.h"
#include "movie_disc.h"
#include "system/global_addresses.h"

namespace {

using namespace movie_test;

constexpr double kConsoleHalfwordsPerSecond = 3 * 4096 * 60;
constexpr double kConsoleFrameSeconds = 1.0 / 59.94;
constexpr u32 kBitstream = 0x80120000;
constexpr u32 kOutput = 0x80140000;
constexpr u32 kVlcLimit = game_globals::movie_vlc_limit;
constexpr u32 kVlcPending = game_globals::movie_vlc_pending;
constexpr u32 kImageSize = game_globals::movie_image_width;  // width, then height
constexpr u32 kVlcBuffers = game_globals::movie_decoder + 4;
constexpr u32 kWidthLimits = game_globals::gpu_width_limits;
constexpr u32 kHeightLimits = game_globals::gpu_height_limits;
constexpr u32 kFrames = 6;

kit::Frame textured_frame(u32 seed, u32 version) {
  return kit::encode(kit::test_picture(320, 240, seed, 10), version, 2);
}

// One 320 x 240 frame decoded in one call (no budget), in the module.
void BM_BitstreamDecoding(benchmark::State& state) {
  cd_test::DiscRunner runner;
  const kit::Frame frame = textured_frame(1, static_cast<u32>(state.range(0)));
  (void)runner.module.memory().write(kit::kImageBase, kit::player_image({}));
  (void)runner.module.memory().write(kBitstream, frame.bitstream);
  runner.set(kImageSize, 320 | 240 << 16);
  runner.set(kVlcBuffers, kOutput);
  runner.set(kVlcLimit, 1);
  for (auto _ : state) {
    if (!runner.run(kBitstreamStart, kBitstream, kOutput)) return state.SkipWithError("it stopped");
  }
  if (runner.word(kVlcPending) != 0) return state.SkipWithError("the frame was not finished");
  const double halfwords = static_cast<double>(state.iterations()) * double(frame.codes.size());
  state.counters["halfwords_per_second"] =
      benchmark::Counter(halfwords, benchmark::Counter::kIsRate);
  state.counters["times_the_console"] =
      benchmark::Counter(halfwords / kConsoleHalfwordsPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BitstreamDecoding)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The movie in the drive, the module booted on the devices and the player opened for 240 rows
// in the colour depth; what failed, or null.
const char* open_player(cd_test::DiscRunner& runner, const DiscMovie& movie, u32 color) {
  for (u32 type = 0; type < 5; type++) {
    runner.set(kWidthLimits + 4 * type, 1024);
    runner.set(kHeightLimits + 4 * type, 512);
  }
  if (!runner.run(kGraphicsResetEntry, 0)) return "no graphics";
  insert_movie(runner, movie);
  if (!runner.boot()) return "the drive did not start";
  (void)runner.module.memory().write(kit::kImageBase, kit::player_image({}));
  if (!runner.run(kOpen, 240, color)) return "no player";
  return nullptr;
}

// A 24-bit movie from its start to its last frame, as the movie mode plays it.
void BM_MovieFrames24Bit(benchmark::State& state) {
  cd_test::DiscRunner runner;
  DiscMovie movie;
  for (u32 k = 0; k < kFrames; k++) movie.frames.push_back(textured_frame(3 * k + 1, 2));
  if (const char* failed = open_player(runner, movie, 1)) return state.SkipWithError(failed);
  const std::uint32_t args[] = {1, 0,   1,          kFrames,          1, 0, 0, 0, 0,
                                0, 256, 0xFFFFFFFF, kRecordingRoutine};
  const call_log::Log log{kLog, kLogWords, kLogCapacity};
  std::uint64_t shown = 0;
  for (auto _ : state) {
    runner.set(kLog, 0);
    for (u32 k = 0; k < 13; k++) runner.set(kArgs + 4 * k, args[k]);
    if (!runner.run(kStart) || !runner.run(kPlay, 20000, 3, kFrames)) {
      return state.SkipWithError("the movie stopped");
    }
    shown += log.read(runner.module.memory().base(), {kFrameCallback}).size();
  }
  if (shown != static_cast<std::uint64_t>(state.iterations()) * (kFrames - 1))
    return state.SkipWithError("frames were lost");
  const double frames = static_cast<double>(shown);
  state.counters["seconds_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["console_frames_per_frame"] = benchmark::Counter(
      frames * kConsoleFrameSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MovieFrames24Bit)->Unit(benchmark::kMillisecond);

// 200 game frames of three polls each of a 15-bit movie whose sector headers give the genuine
// 320 x 240 (0), width 8 (1), or width 160 for 320-pixel codes (2): each frame of the last two is
// dropped once decoded. Aim: a game frame on a degenerate header within 2x the genuine one.
void BM_GameFramesByHeader(benchmark::State& state) {
  constexpr u32 kWaits = 200;
  cd_test::DiscRunner runner;
  DiscMovie movie;
  for (u32 k = 0; k < kFrames; k++) movie.frames.push_back(textured_frame(3 * k + 1, 2));
  movie.width = state.range(0) == 0 ? 320 : state.range(0) == 1 ? 8 : 160;
  if (const char* failed = open_player(runner, movie, 0)) return state.SkipWithError(failed);
  // A looping movie, so that every game frame has frames to take.
  const std::uint32_t args[] = {1, 0,   1,          kFrames,          1, 0, 1, 0, 0,
                                0, 256, 0xFFFFFFFF, kRecordingRoutine};
  for (u32 k = 0; k < 13; k++) runner.set(kArgs + 4 * k, args[k]);
  if (!runner.run(kStart)) return state.SkipWithError("no start");
  for (auto _ : state) {
    if (!runner.run(kPlay, 3 * kWaits, 3, 0)) return state.SkipWithError("a poll did not return");
  }
  state.counters["seconds_per_game_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kWaits),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GameFramesByHeader)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("header")
    ->Unit(benchmark::kMillisecond);

}  // namespace
