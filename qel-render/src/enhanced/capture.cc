#include "qel_render/enhanced/capture.h"

#include <algorithm>

namespace qel_render::enhanced {

Capture Capture::create(qel_gfx::Device& device, std::uint32_t width, std::uint32_t height) {
  namespace usage = qel_gfx::usage;
  qel_gfx::Texture texture = device.create_texture(
      {"screen capture", {std::max(width, 1u), std::max(height, 1u), 1},
       qel_gfx::TextureFormat::Rgba8Unorm,
       usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding});
  qel_gfx::TextureView view = texture.create_view();
  qel_gfx::Sampler sampler = device.create_sampler(
      {qel_gfx::FilterMode::Linear, qel_gfx::FilterMode::Linear, qel_gfx::FilterMode::Nearest, 0,
       32});
  Capture capture;
  capture.picture = std::make_shared<const CapturePicture>(
      CapturePicture{std::move(texture), std::move(view), std::move(sampler)});
  return capture;
}

CaptureUniform Capture::uniform() const {
  if (!rect) return {};
  return {static_cast<float>(scale), side, {rect->x, rect->y, rect->w, rect->h}};
}

}  // namespace qel_render::enhanced
