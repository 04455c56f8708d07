// A 1280x800 window on a private Xvfb, presented to by lavapipe: a frame's acquire, clear and
// present against the console's 60 frames a second, and the readback of that frame against an
// `xwd -root` capture of the same screen, side by side in one run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

#include "qel_host/presenter.h"
#include "qel_testkit/xvfb.h"

namespace {

using namespace qel_host;

// Brings up a private X server, SDL, a window, the GPU and a presenter once, and lends them to the
// three benchmarks below. Each step needs the one before it, so the constructor stops at the first
// failure, keeps its text in `failure` and leaves the later members empty. Members are destroyed
// in reverse order, so the presenter goes before the GPU and window it draws with, and the server
// goes last.
struct Stage {
  std::optional<qel_testkit::Xvfb> server;
  std::optional<sdl::Sdl> sdl;
  std::optional<sdl::Window> window;
  std::optional<OpenedGpu> opened;
  std::optional<Presenter> presenter;
  std::string failure;

  Stage() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto started = qel_testkit::Xvfb::start(1280, 800);
    if (!started) {
      failure = started.error();
      return;
    }
    server.emplace(std::move(*started));
    auto s = sdl::Sdl::init();
    if (!s) {
      failure = s.error();
      return;
    }
    sdl.emplace(std::move(*s));
    auto w = sdl::Window::open("qel", 1280, 800);
    if (!w) {
      failure = w.error();
      return;
    }
    window.emplace(std::move(*w));
    auto o = open_gpu(*window, qel_gfx::InstanceDescriptor::from_env(), std::nullopt);
    if (!o) {
      failure = o.error();
      return;
    }
    opened.emplace(std::move(*o));
    // The copy-source usage lets the readback benchmark copy from the acquired texture. The
    // callback captures `this`, so the Stage must stay at one address while the presenter lives.
    auto p = Presenter::create(opened->gpu, opened->surface, WindowView::of(*window),
                               qel_gfx::usage::kCopySrc,
                               [this] { return create_surface(opened->gpu.instance, *window); });
    if (!p) {
      failure = p.error();
      return;
    }
    presenter.emplace(std::move(*p));
  }

  // One frame: acquire, clear, submit; the texture stays acquired until `present`.
  std::optional<qel_gfx::Texture> draw() {
    auto acquired = presenter->acquire(opened->gpu, WindowView::of(*window));
    // An acquire can succeed and still bring no texture; callers see both cases as no frame.
    if (!acquired || !acquired->texture) return std::nullopt;
    qel_gfx::CommandEncoder encoder = opened->gpu.device.create_command_encoder();
    encoder.clear(*acquired->texture, {0.2, 0.6, 1.0, 1.0});
    opened->gpu.queue.submit(encoder.finish());
    return acquired->texture;
  }
};

Stage& stage() {
  // Built on the first call and kept, since the library may enter a benchmark function several
  // times while it settles the iteration count.
  static Stage s;
  return s;
}

void BM_AcquireClearPresent(benchmark::State& state) {
  Stage& s = stage();
  if (!s.presenter) return state.SkipWithError(s.failure.c_str());
  for (auto _ : state) {
    if (!s.draw()) return state.SkipWithError("no frame");
    s.presenter->surface()->present();
  }
  // Frames a second, against the console's 60.
  state.SetItemsProcessed(state.iterations());
}
// Wall time counts waits that CPU time would miss: 10 ms an iteration reads as 100 items a second.
BENCHMARK(BM_AcquireClearPresent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadbackOfTheFrame(benchmark::State& state) {
  Stage& s = stage();
  if (!s.presenter) return state.SkipWithError(s.failure.c_str());
  // Drawn once, outside the timed loop, so only the readback is measured.
  auto texture = s.draw();
  if (!texture) return state.SkipWithError("no frame");
  for (auto _ : state) {
    auto pixels = qel_render::gpu::read_rgba8(s.opened->gpu.device, s.opened->gpu.queue, *texture);
    if (!pixels) return state.SkipWithError(pixels.error().c_str());
    benchmark::DoNotOptimize(pixels->data());
  }
  // Hands back the texture that `draw` left acquired.
  s.presenter->surface()->present();
}
BENCHMARK(BM_ReadbackOfTheFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XwdRootCapture(benchmark::State& state) {
  Stage& s = stage();
  // Needs only the server, so the capture still runs when SDL or the GPU failed to open.
  if (!s.server) return state.SkipWithError(s.failure.c_str());
  for (auto _ : state) {
    auto capture = s.server->capture_root();
    if (!capture) return state.SkipWithError(capture.error().c_str());
    benchmark::DoNotOptimize(capture->rgba.data());
  }
}
BENCHMARK(BM_XwdRootCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
