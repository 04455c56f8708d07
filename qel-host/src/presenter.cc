// The window's GPU surface: configured, kept usable across resizes and losses, and one frame
// texture a rendered frame.
#include "qel_host/presenter.h"

#include <algorithm>
#include <tuple>

namespace qel_host {

namespace {

using qel_gfx::SurfaceStatus;

// A query that yields nothing becomes an empty capability set, so callers test for an empty format
// list and need no second error path for a surface that cannot answer.
qel_gfx::SurfaceCapabilities capabilities_or_empty(qel_render::gpu::Gpu& gpu,
                                                   const qel_gfx::Surface& surface) {
  return surface.capabilities(gpu.adapter).value_or(qel_gfx::SurfaceCapabilities{});
}

// Keeps a zero side out of the configuration that create and resume build; resize instead turns
// zero sizes away at its start.
std::uint32_t at_least_one(std::uint32_t value) { return std::max(value, 1u); }

// The drawable's size as the window system has it now, else the size SDL told: SDL tells a
// fullscreen window's size before the window system has made it so.
std::pair<std::uint32_t, std::uint32_t> drawable_size(
    const qel_gfx::SurfaceCapabilities& capabilities,
    std::pair<std::uint32_t, std::uint32_t> told) {
  // Both sides must be above zero for the extent to count. An extent of 0 by 600 is ignored as a
  // whole, and the told size is used for both sides, never a mix.
  if (capabilities.current_extent && capabilities.current_extent->first > 0 &&
      capabilities.current_extent->second > 0)
    return *capabilities.current_extent;
  return told;
}

}  // namespace

std::expected<qel_gfx::Surface, std::string> create_surface(const qel_gfx::Instance& instance,
                                                            const sdl::Window& window) {
  const auto handles = window.window_handle();
  if (!handles) return std::unexpected(handles.error());
  return instance.create_surface({handles->display, handles->window});
}

// The instance comes first, then the surface, then the GPU, which is created against that surface.
// The first step that fails ends the chain with its own error text, and what was made before it is
// released on return.
std::expected<OpenedGpu, std::string> open_gpu(const sdl::Window& window,
                                               qel_gfx::InstanceDescriptor descriptor,
                                               std::optional<std::uint32_t> backends) {
  // Given backends replace the descriptor's own choice; without them the descriptor's value
  // stands.
  if (backends) descriptor.backends = *backends;
  auto instance = qel_gfx::Instance::create(descriptor);
  if (!instance) return std::unexpected(instance.error());
  auto surface = create_surface(*instance, window);
  if (!surface) return std::unexpected(surface.error());
  auto gpu = qel_render::gpu::Gpu::create(*instance, *surface);
  if (!gpu) return std::unexpected(gpu.error().text());
  return OpenedGpu{std::move(*gpu), std::move(*surface)};
}

// Configuring returns no result of its own, so an error scope is pushed around this one call and a
// validation error comes back as a value. The push and the pop must stay paired, with nothing else
// between them, or another call's error would be taken for this one's.
std::expected<void, std::string> configure(qel_render::gpu::Gpu& gpu,
                                           const qel_gfx::Surface& surface,
                                           const qel_gfx::SurfaceConfiguration& configuration) {
  gpu.device.push_error_scope(qel_gfx::ErrorFilter::Validation);
  surface.configure(gpu.device, configuration);
  if (auto error = gpu.device.pop_error_scope()) return std::unexpected(std::move(*error));
  return {};
}

// Takes the first format in the surface's order that is not sRGB, or the first of all when every
// one is sRGB. The list must not be empty, since front() has nothing to return then; create checks
// that before calling.
qel_gfx::TextureFormat choose_format(const std::vector<qel_gfx::TextureFormat>& formats) {
  const auto plain = std::find_if(formats.begin(), formats.end(),
                                  [](qel_gfx::TextureFormat f) { return !qel_gfx::is_srgb(f); });
  return plain != formats.end() ? *plain : formats.front();
}

// Everything that can be refused from the capabilities is refused before the surface is touched.
// The Presenter takes over the surface and its maker only once the configuration has succeeded, so
// a Presenter starts with a usable surface.
std::expected<Presenter, std::string> Presenter::create(qel_render::gpu::Gpu& gpu,
                                                        qel_gfx::Surface surface,
                                                        const WindowView& window,
                                                        std::uint32_t extra_usages,
                                                        SurfaceMaker make_surface) {
  const qel_gfx::SurfaceCapabilities capabilities = capabilities_or_empty(gpu, surface);
  if (capabilities.formats.empty())
    return std::unexpected("the surface has no formats (its native window is gone)");
  // Masks out the supported bits and refuses if one is left over: asking for 0b110 where 0b010 is
  // supported leaves 0b100.
  if ((extra_usages & ~capabilities.usages) != 0)
    return std::unexpected("this surface does not support " +
                           qel_gfx::texture_usage_text(extra_usages));
  if (capabilities.alpha_modes.empty()) return std::unexpected("the surface lists no alpha mode");
  qel_gfx::SurfaceConfiguration configuration;
  configuration.usage = qel_gfx::usage::kRenderAttachment | extra_usages;
  // The format is chosen once here and kept for the Presenter's life; resume demands the same one
  // from a new surface.
  configuration.format = choose_format(capabilities.formats);
  const auto [width, height] = drawable_size(capabilities, window.pixel_size);
  configuration.width = at_least_one(width);
  configuration.height = at_least_one(height);
  configuration.present_mode = qel_gfx::PresentMode::Fifo;
  configuration.desired_maximum_frame_latency = 2;
  configuration.alpha_mode = capabilities.alpha_modes.front();
  if (auto configured = configure(gpu, surface, configuration); !configured)
    return std::unexpected(configured.error());
  return Presenter(window.native_surface, configuration, std::move(surface),
                   std::move(make_surface));
}

// Configures the present surface again with the stored settings. If that fails the surface is
// dropped, and acquire then hands out no frames until resume has made another.
void Presenter::reconfigure_or_drop(qel_render::gpu::Gpu& gpu) {
  if (!surface_) return;
  // The drawable may have changed size with no word from SDL (a window manager's late resize).
  std::tie(configuration_.width, configuration_.height) = drawable_size(
      capabilities_or_empty(gpu, *surface_), {configuration_.width, configuration_.height});
  if (!configure(gpu, *surface_, configuration_)) surface_.reset();
}

// Returns false only for a window with a zero side, and then changes nothing. True means that the
// size was taken in, not that a surface exists: it may have been dropped on the way.
bool Presenter::resize(qel_render::gpu::Gpu& gpu, const WindowView& window) {
  if (window.pixel_size.first == 0 || window.pixel_size.second == 0) return false;
  // The surface is queried only while it belongs to the window's present native surface; otherwise
  // the empty set leads into the same branch as a surface that cannot answer.
  const qel_gfx::SurfaceCapabilities capabilities = surface_ && window.native_surface == identity_
                                                        ? capabilities_or_empty(gpu, *surface_)
                                                        : qel_gfx::SurfaceCapabilities{};
  // No surface, another native window, or a surface whose window is gone: resume rebuilds it.
  if (capabilities.formats.empty()) {
    std::tie(configuration_.width, configuration_.height) = window.pixel_size;
    surface_.reset();
    return true;
  }
  const auto size = drawable_size(capabilities, window.pixel_size);
  // An unchanged size skips configuring, so repeated resize events with the same size cost only
  // the query.
  if (size == std::pair(configuration_.width, configuration_.height)) return true;
  std::tie(configuration_.width, configuration_.height) = size;
  if (!configure(gpu, *surface_, configuration_)) surface_.reset();
  return true;
}

// Builds a new surface with the maker given to create and keeps the old format and modes. Any
// failure leaves the Presenter without a surface, so resume can be called again later.
std::expected<void, std::string> Presenter::resume(qel_render::gpu::Gpu& gpu,
                                                   const WindowView& window) {
  // The old surface is released before the maker runs, so this Presenter never holds two surfaces
  // at once.
  surface_.reset();
  const std::optional<sdl::NativeSurface> identity = window.native_surface;
  auto fresh = make_surface_();
  if (!fresh) return std::unexpected(fresh.error());
  const auto formats = capabilities_or_empty(gpu, *fresh).formats;
  // An empty list, as from a surface that cannot answer, also ends here, because the format is not
  // found in it.
  if (std::find(formats.begin(), formats.end(), configuration_.format) == formats.end())
    return std::unexpected("the new surface cannot present " +
                           std::string(qel_gfx::format_name(configuration_.format)) +
                           " (its native window is gone?)");
  const auto [width, height] = drawable_size(capabilities_or_empty(gpu, *fresh), window.pixel_size);
  configuration_.width = at_least_one(width);
  configuration_.height = at_least_one(height);
  if (auto configured = configure(gpu, *fresh, configuration_); !configured)
    return std::unexpected(configured.error());
  // Surface and identity are stored together and only after configuring succeeded, since acquire
  // drops a surface whose identity differs from the window's.
  surface_ = std::move(*fresh);
  identity_ = identity;
  return {};
}

// An error is returned only for a validation failure. Every other status without a usable texture
// gives an empty Acquired, so the caller skips the frame and tries again; a timeout is marked
// apart by the second field.
std::expected<Acquired, std::string> Presenter::acquire(qel_render::gpu::Gpu& gpu,
                                                        const WindowView& window,
                                                        std::chrono::nanoseconds most) {
  if (window.native_surface != identity_) surface_.reset();
  if (!surface_) return Acquired{};
  qel_gfx::SurfaceTexture frame = surface_->current_texture(most);
  switch (frame.status) {
    case SurfaceStatus::Good:
      return Acquired{std::move(frame.texture)};
    case SurfaceStatus::Suboptimal:
      // The texture is let go first, so that no frame of the surface is still held while the
      // surface is configured again.
      frame.texture.reset();
      reconfigure_or_drop(gpu);
      return Acquired{};
    case SurfaceStatus::Timeout:
      return Acquired{std::nullopt, true};
    case SurfaceStatus::Occluded:
      return Acquired{};
    case SurfaceStatus::Outdated:
      // resize picks up a new window size but returns early when the size is unchanged, and an
      // outdated surface must be configured even then, hence the second call. If resize dropped
      // the surface, the second call does nothing.
      resize(gpu, window);
      reconfigure_or_drop(gpu);
      return Acquired{};
    case SurfaceStatus::Lost:
      surface_.reset();
      return Acquired{};
    case SurfaceStatus::Validation:
      break;
  }
  return std::unexpected("surface validation error");
}

}  // namespace qel_host
