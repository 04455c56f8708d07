// qel-headless's costs, each beside its yardstick in the same run: frames mode with audio
// capture and a checkpoint every 60 frames against the same frames without checkpoints (and
// the console's 60 frames a second), write_png against ffmpeg encoding the same pixels, and the
// CD trace's RAM search at its worst.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "../tests/known_disc.h"
#include "qel_core/memory.h"
#include "qel_headless/cd_trace.h"
#include "qel_headless/png.h"
#include "qel_headless/run.h"

namespace qel_headless::testing {
namespace {

constexpr std::uint64_t kFrames = 600;

void frames_mode(benchmark::State& state, bool checkpoints) {
  const KnownDisc disc;  // its game only waits for the vertical blank
  TempDir dir;
  Options options;
  options.disc = disc.path();
  options.stubs = dir / "stubs.txt";
  options.frames = kFrames;
  options.wav = dir / "audio.wav";
  if (checkpoints) {
    options.checkpoint_dir = dir / "checkpoints";
    options.checkpoint_every = 60;
  }
  std::FILE* null = std::fopen("/dev/null", "w");
  const Streams quiet{null, null};
  auto booted = qel_game::boot::boot(options.disc, boot_options(options));
  if (!booted || !set_up(*booted, options, quiet)) {
    state.SkipWithError("boot failed");
    return;
  }
  for (auto _ : state) {
    if (!run_frames(*booted, options, {}, quiet)) state.SkipWithError("frames failed");
  }
  std::fclose(null);
  const double frames = static_cast<double>(state.iterations() * kFrames);
  state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["x_console"] = benchmark::Counter(frames / 60, benchmark::Counter::kIsRate);
}

void BM_FramesWithAudio(benchmark::State& state) { frames_mode(state, false); }
void BM_FramesWithAudioAndCheckpoints(benchmark::State& state) { frames_mode(state, true); }
BENCHMARK(BM_FramesWithAudio)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramesWithAudioAndCheckpoints)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::uint8_t> picture() {
  std::vector<std::uint8_t> pixels(640 * 480 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = i % 4 == 3
                    ? 255
                    : static_cast<std::uint8_t>((i / 4 % 640) / 3 + (i / 2560) / 5 + i % 4 * 40);
  }
  return pixels;
}

void BM_WritePng640x480(benchmark::State& state) {
  TempDir dir;
  const auto pixels = picture();
  for (auto _ : state) {
    if (!write_png(dir / "p.png", 640, 480, pixels)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WritePng640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegPng640x480(benchmark::State& state) {
  TempDir dir;
  kit::write_file(dir / "p.rgba", picture());
  const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt rgba -s 640x480 -i " +
                              (dir / "p.rgba").string() + " " + (dir / "p.png").string();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed or is missing");
  }
}
BENCHMARK(BM_FfmpegPng640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RamSearchWorstCase(benchmark::State& state) {
  const std::vector<std::uint8_t> ram(qel_core::memory::kRamSize, 0);
  std::vector<std::uint8_t> file(1 << 20, 0);
  file.back() = 1;
  for (auto _ : state) benchmark::DoNotOptimize(cd_trace::find(ram, file));
}
BENCHMARK(BM_RamSearchWorstCase)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel_headless::testing
