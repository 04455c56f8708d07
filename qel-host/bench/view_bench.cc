// The view's render of the plain console picture into a 1280 × 800 window on lavapipe, beside
// the same window only cleared, so that the figure reads as a ratio to the bare pass.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "qel_host/presenter.h"
#include "qel_host/view.h"
#include "qel_testkit/xvfb.h"

namespace {

using namespace qel_host;

struct Bench {
  std::optional<qel_testkit::Xvfb> server;
  std::optional<sdl::Sdl> sdl;
  std::optional<sdl::Window> window;
  std::optional<OpenedGpu> opened;
  std::optional<qel_gfx::Texture> target;
  std::unique_ptr<view::View> view;
  std::string error;

  Bench() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto started = qel_testkit::Xvfb::start(1280, 800);
    if (!started) {
      error = started.error();
      return;
    }
    server.emplace(std::move(*started));
    auto opened_sdl = sdl::Sdl::init();
    if (!opened_sdl) {
      error = opened_sdl.error();
      return;
    }
    sdl.emplace(std::move(*opened_sdl));
    auto opened_window = sdl::Window::open("qel", 1280, 800);
    if (!opened_window) {
      error = opened_window.error();
      return;
    }
    window.emplace(std::move(*opened_window));
    auto gpu = open_gpu(*window, qel_gfx::InstanceDescriptor::from_env(), std::nullopt);
    if (!gpu) {
      error = gpu.error();
      return;
    }
    opened.emplace(std::move(*gpu));
    // The window surface's own format, drawn as the main loop draws it.
    target = opened->gpu.device.create_texture({"surface",
                                                {1280, 800, 1},
                                                qel_gfx::TextureFormat::Bgra8Unorm,
                                                qel_gfx::usage::kRenderAttachment});
    auto settings = std::make_shared<qel_settings::SettingsService>(
        qel_settings::SettingsService::with_defaults(
            std::make_unique<qel_settings::MemoryStore>()));
    auto made = view::View::create(opened->gpu, qel_gfx::TextureFormat::Bgra8Unorm, 1280, 800, 1,
                                   settings, false, view::Doors::stand_ins());
    if (!made) {
      error = made.error();
      return;
    }
    view = std::move(*made);
  }
};

Bench& bench() {
  static Bench instance;
  return instance;
}

std::vector<std::uint8_t> console_picture() {
  std::vector<std::uint8_t> pixels(320 * 240 * 4);
  for (std::size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<std::uint8_t>(i * 7);
  return pixels;
}

// A frame of the main loop: the new console picture, the composed window, the work done.
void BM_RenderConsolePicture(benchmark::State& state) {
  Bench& b = bench();
  if (!b.view) return state.SkipWithError(b.error.c_str());
  const std::vector<std::uint8_t> pixels = console_picture();
  const qel_gfx::TextureView target = b.target->create_view();
  for (auto _ : state) {
    b.view->set_game_image(b.opened->gpu, 320, 240, pixels);
    const auto drawn = b.view->render(b.opened->gpu, target, 0);
    if (!drawn) return state.SkipWithError(drawn.error().c_str());
    (void)b.opened->gpu.device.poll_wait();
  }
}
BENCHMARK(BM_RenderConsolePicture)->Unit(benchmark::kMillisecond);

// The same window with the picture unchanged: the composition alone.
void BM_RenderUnchangedPicture(benchmark::State& state) {
  Bench& b = bench();
  if (!b.view) return state.SkipWithError(b.error.c_str());
  b.view->set_game_image(b.opened->gpu, 320, 240, console_picture());
  const qel_gfx::TextureView target = b.target->create_view();
  for (auto _ : state) {
    const auto drawn = b.view->render(b.opened->gpu, target, 0);
    if (!drawn) return state.SkipWithError(drawn.error().c_str());
    (void)b.opened->gpu.device.poll_wait();
  }
}
BENCHMARK(BM_RenderUnchangedPicture)->Unit(benchmark::kMillisecond);

// The floor under it: one pass that only clears the same target.
void BM_ClearWindow(benchmark::State& state) {
  Bench& b = bench();
  if (!b.view) return state.SkipWithError(b.error.c_str());
  for (auto _ : state) {
    qel_gfx::CommandEncoder encoder = b.opened->gpu.device.create_command_encoder();
    encoder.clear(*b.target, {0, 0, 0, 1});
    b.opened->gpu.queue.submit(encoder.finish());
    (void)b.opened->gpu.device.poll_wait();
  }
}
BENCHMARK(BM_ClearWindow)->Unit(benchmark::kMillisecond);

}  // namespace
