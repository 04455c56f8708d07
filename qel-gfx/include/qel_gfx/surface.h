#pragma once

// Presentation surfaces in the WebGPU model. `Surface` is a shared handle over `SurfaceApi`,
// which the Vulkan layer implements for X11 windows and tests implement with a script.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"

namespace qel_gfx {

enum class PresentMode { Fifo, Immediate, Mailbox };
enum class AlphaMode { Opaque, PreMultiplied, PostMultiplied, Inherit };

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  std::vector<AlphaMode> alpha_modes;
  std::uint32_t usages = 0;
  // The window system's size of the drawable now; none where the swapchain decides it.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> current_extent;
};

struct SurfaceConfiguration {
  std::uint32_t usage = usage::kRenderAttachment;
  TextureFormat format = TextureFormat::Bgra8Unorm;
  std::uint32_t width = 1, height = 1;
  PresentMode present_mode = PresentMode::Fifo;
  std::uint32_t desired_maximum_frame_latency = 2;
  AlphaMode alpha_mode = AlphaMode::Opaque;
  bool operator==(const SurfaceConfiguration&) const = default;
};

// The answers of a request for the current texture.
enum class SurfaceStatus { Good, Suboptimal, Timeout, Occluded, Outdated, Lost, Validation };

struct SurfaceTexture {
  SurfaceStatus status = SurfaceStatus::Lost;
  std::optional<Texture> texture;
};

class SurfaceApi {
 public:
  virtual ~SurfaceApi() = default;
  virtual std::expected<SurfaceCapabilities, Error> capabilities(const Adapter& adapter) = 0;
  // Errors go to the device's error scopes.
  virtual void configure(Device& device, const SurfaceConfiguration& configuration) = 0;
  // Waits at most `most` for an image the presentation engine has let go of; Timeout when none
  // came by then.
  virtual SurfaceTexture current_texture(std::chrono::nanoseconds most) = 0;
  virtual void present() = 0;
};

class Surface {
 public:
  explicit Surface(std::shared_ptr<SurfaceApi> api) : api_(std::move(api)) {}
  std::expected<SurfaceCapabilities, Error> capabilities(const Adapter& adapter) const {
    return api_->capabilities(adapter);
  }
  void configure(Device& device, const SurfaceConfiguration& configuration) const {
    api_->configure(device, configuration);
  }
  SurfaceTexture current_texture(std::chrono::nanoseconds most) const {
    return api_->current_texture(most);
  }
  void present() const { api_->present(); }

 private:
  std::shared_ptr<SurfaceApi> api_;
};

}  // namespace qel_gfx
