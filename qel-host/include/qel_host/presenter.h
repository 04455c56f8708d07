#pragma once

// The window's GPU surface: configured once with a plain (not sRGB) format, FIFO and two frames
// in flight, kept usable across resizes, lost surfaces and native-window changes, and asked for
// one frame texture per rendered frame. Main thread only.
//
// `configure` runs inside a validation error scope.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "qel_gfx/surface.h"
#include "qel_host/sdl.h"
#include "qel_render/gpu.h"

namespace qel_host {

// What the presenter reads of the window.
struct WindowView {
  std::pair<std::uint32_t, std::uint32_t> pixel_size;
  std::optional<sdl::NativeSurface> native_surface;
  static WindowView of(const sdl::Window& window) {
    return {window.pixel_size(), window.native_surface()};
  }
};

// The window's surface from its X11 handles; the handle's or the GPU layer's text on failure.
std::expected<qel_gfx::Surface, std::string> create_surface(const qel_gfx::Instance& instance,
                                                            const sdl::Window& window);

struct OpenedGpu {
  qel_render::gpu::Gpu gpu;
  qel_gfx::Surface surface;
};

// The instance (its backends replaced when a set is given), the window's surface, then an
// adapter that presents to it and its device.
std::expected<OpenedGpu, std::string> open_gpu(const sdl::Window& window,
                                               qel_gfx::InstanceDescriptor descriptor,
                                               std::optional<std::uint32_t> backends);

// Makes a fresh surface for the window (after the platform took the old one away).
using SurfaceMaker = std::function<std::expected<qel_gfx::Surface, std::string>()>;

// Configures inside a validation error scope: the captured error's text, or success.
std::expected<void, std::string> configure(qel_render::gpu::Gpu& gpu,
                                           const qel_gfx::Surface& surface,
                                           const qel_gfx::SurfaceConfiguration& configuration);

// The format the presenter picks: the first that is not sRGB, else the first.
qel_gfx::TextureFormat choose_format(const std::vector<qel_gfx::TextureFormat>& formats);

// The answer to a request for the frame's texture: the texture, or none: the frame is skipped,
// or, `later`, the surface gave no image within the time asked (the display still holds them
// all): asked again, it may.
struct Acquired {
  std::optional<qel_gfx::Texture> texture;
  bool later = false;
};

class Presenter {
 public:
  // `extra_usages` besides rendering (copy-source when the picture is read back).
  static std::expected<Presenter, std::string> create(qel_render::gpu::Gpu& gpu,
                                                      qel_gfx::Surface surface,
                                                      const WindowView& window,
                                                      std::uint32_t extra_usages,
                                                      SurfaceMaker make_surface);
  // False when the window has no drawable size; reconfigures only on a real change.
  bool resize(qel_render::gpu::Gpu& gpu, const WindowView& window);
  std::expected<void, std::string> resume(qel_render::gpu::Gpu& gpu, const WindowView& window);
  // The frame's texture, waiting at most `most` for the surface to give one.
  std::expected<Acquired, std::string> acquire(
      qel_render::gpu::Gpu& gpu, const WindowView& window,
      std::chrono::nanoseconds most = std::chrono::seconds(1));

  const qel_gfx::SurfaceConfiguration& configuration() const { return configuration_; }
  bool has_surface() const { return surface_.has_value(); }
  const std::optional<qel_gfx::Surface>& surface() const { return surface_; }

 private:
  Presenter(std::optional<sdl::NativeSurface> identity, qel_gfx::SurfaceConfiguration configuration,
            qel_gfx::Surface surface, SurfaceMaker make_surface)
      : identity_(identity),
        configuration_(configuration),
        surface_(std::move(surface)),
        make_surface_(std::move(make_surface)) {}
  void reconfigure_or_drop(qel_render::gpu::Gpu& gpu);

  std::optional<sdl::NativeSurface> identity_;
  qel_gfx::SurfaceConfiguration configuration_;
  std::optional<qel_gfx::Surface> surface_;
  SurfaceMaker make_surface_;
};

}  // namespace qel_host
