// qel-headless's costs, each beside its yardstick in the same run: frames mode with audio
// capture and a checkpoint every 60 frames against the same frames without checkpoints (and
// the console's 60 frames a second), write_png against ffmpeg encoding the same pixels, the
// CD trace's RAM search at its worst, and control mode through pipes as a script drives it:
// "display" round trips, and "reveal_frames" of 60 frames against 60 plain frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "../tests/known_disc.h"
#include "qel_core/memory/memory.h"
#include "qel_formats/png.h"
#include "qel_headless/cd_trace.h"
#include "qel_headless/control.h"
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
    if (!qel_formats::write_png(dir / "p.png", 640, 480, pixels))
      state.SkipWithError("write failed");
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

// Control mode on its own thread between two pipes: a request line written, its reply read.
class PipedControl {
 public:
  explicit PipedControl(const KnownDisc& disc) {
    options_.disc = disc.path();
    options_.stubs = dir_ / "stubs.txt";
    options_.control = true;
    null_ = std::fopen("/dev/null", "w");
    auto booted = qel_game::boot::boot(options_.disc, boot_options(options_));
    if (!booted || !set_up(*booted, options_, {null_, null_})) return;
    booted_.emplace(std::move(*booted));
    int requests[2];
    int replies[2];
    if (::pipe(requests) != 0 || ::pipe(replies) != 0) return;
    to_program_ = ::fdopen(requests[1], "w");
    from_program_ = ::fdopen(replies[0], "r");
    in_ = ::fdopen(requests[0], "r");
    out_ = ::fdopen(replies[1], "w");
    program_ = std::thread([this] {
      (void)control_mode(*booted_, options_, {out_, null_, in_});
      std::fclose(out_);
    });
  }
  ~PipedControl() {
    if (to_program_) std::fclose(to_program_);
    if (program_.joinable()) program_.join();
    if (from_program_) std::fclose(from_program_);
    if (in_) std::fclose(in_);
    std::fclose(null_);
  }
  bool ready() const { return program_.joinable(); }
  // The reply to one request, without its line feed.
  std::string ask(const std::string& request) {
    std::fputs((request + "\n").c_str(), to_program_);
    std::fflush(to_program_);
    std::string reply;
    for (int c = std::fgetc(from_program_); c != EOF && c != '\n'; c = std::fgetc(from_program_)) {
      reply += static_cast<char>(c);
    }
    return reply;
  }

 private:
  TempDir dir_;
  Options options_;
  std::FILE* null_ = nullptr;
  std::optional<qel_game::boot::Booted> booted_;
  std::FILE* to_program_ = nullptr;
  std::FILE* from_program_ = nullptr;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  std::thread program_;
};

void BM_ControlDisplayRoundTrip(benchmark::State& state) {
  const KnownDisc disc(Game{.features = Game::kDraw});
  PipedControl control(disc);
  if (!control.ready()) return state.SkipWithError("boot failed");
  for (auto _ : state) benchmark::DoNotOptimize(control.ask(R"({"cmd":"display"})"));
  state.counters["round_trips_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ControlDisplayRoundTrip)->UseRealTime();

// 60 frames of the game that draws a triangle a frame and, with reveals, a revealed face.
void control_frames(benchmark::State& state, const std::string& request) {
  const KnownDisc disc(Game{.features = Game::kDraw | Game::kTriangles});
  PipedControl control(disc);
  if (!control.ready()) return state.SkipWithError("boot failed");
  for (auto _ : state) {
    if (control.ask(request).starts_with(R"({"error")")) state.SkipWithError("frames failed");
  }
}

void BM_ControlSixtyFrames(benchmark::State& state) {
  control_frames(state, R"({"cmd":"frames","count":60})");
}
void BM_ControlRevealSixtyFrames(benchmark::State& state) {
  control_frames(state, R"({"cmd":"reveal_frames","count":60,"reach":[64,64]})");
}
// Fixed iterations: the game keeps at most 9,000 revealed faces.
BENCHMARK(BM_ControlSixtyFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_ControlRevealSixtyFrames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

}  // namespace
}  // namespace qel_headless::testing
