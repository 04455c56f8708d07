// The trace renderer's construction, options and scale.

#include "qel_render/enhanced/renderer.h"

#include <algorithm>

#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/pass.h"

namespace qel_render::enhanced {

namespace {

namespace usage = qel_gfx::usage;

// Zero counts as scale 1, and larger requests are cut to what the device can hold.
std::uint32_t limited(std::uint32_t scale, const qel_gfx::Device& device) {
  return scale == 0 ? 1 : std::min(scale, TraceRenderer::max_scale(device));
}

}  // namespace

// The four textures share one size, so a pixel has the same position in each. At scale 4 that is
// 4096 by 2048. scale must already be within max_scale, as nothing here checks it.
VramPictures VramPictures::create(qel_gfx::Device& device, std::uint32_t scale) {
  const std::uint32_t width = 1024 * scale, height = 512 * scale;
  const std::uint32_t drawn =
      usage::kCopySrc | usage::kCopyDst | usage::kTextureBinding | usage::kRenderAttachment;
  using qel_gfx::TextureFormat;
  return {texture(device, "vram picture", width, height, TextureFormat::Rgba8Unorm, drawn),
          texture(device, "vram picture aux", width, height, TextureFormat::Rgba8Unorm, drawn),
          texture(device, "vram picture depth", width, height, TextureFormat::Depth32Float,
                  usage::kRenderAttachment),
          texture(device, "vram copy scratch", width, height, TextureFormat::Rgba8Unorm,
                  usage::kCopySrc | usage::kCopyDst)};
}

// The parameters have the same names as the members, so this->device picks the member. The pass
// group refers to the pipelines' layout, the pass buffer, the native texture and the capture,
// which must all exist before it. The capture starts as a 1 by 1 texture and no blend base is
// bound yet.
TraceRenderer::TraceRenderer(qel_gfx::Device device, qel_gfx::Queue queue, std::uint32_t scale)
    : device(device),
      queue(queue),
      pipelines(this->device),
      native_vram_texture(texture(this->device, "native vram", 1024, 512,
                                  qel_gfx::TextureFormat::R16Uint,
                                  usage::kCopyDst | usage::kTextureBinding)),
      pass_buffer(this->device.create_buffer(
          {"trace pass", sizeof(PassUniform), usage::kUniform | usage::kCopyDst})),
      capture(Capture::create(this->device, 1, 1)),
      pass_group(bind_group(this->device, pipelines.layout(), pass_buffer, native_vram_texture,
                            capture, std::nullopt)),
      vertex_stream(this->device, "trace vertices", usage::kVertex),
      upload_stream(this->device, "trace uploads", usage::kCopySrc),
      native_vram(kVramWords, 0),
      snapshot(std::make_shared<VramSnapshot>()),
      requested_scale(limited(scale, this->device)),
      scale(requested_scale) {}

// Returns a blend base at least as large as size in both directions. The reference is to a member,
// so a later call that grows it, or a change of scale, replaces what it refers to.
const qel_gfx::Texture& TraceRenderer::blend_base_for(qel_gfx::Extent size) {
  if (blend_base && blend_base->size().width >= size.width &&
      blend_base->size().height >= size.height)
    return *blend_base;
  const qel_gfx::Extent had = blend_base ? blend_base->size() : qel_gfx::Extent{1, 1, 1};
  // Each side only grows: 640 by 240 asked for 320 by 480 becomes 640 by 480, so alternating
  // requests do not recreate it each time. The new texture does not take over the old contents.
  blend_base = texture(device, "blend base", std::max(had.width, size.width),
                       std::max(had.height, size.height), qel_gfx::TextureFormat::Rgba8Unorm,
                       usage::kCopyDst | usage::kTextureBinding);
  // The bind group still names the old texture, so it has to be rebuilt whenever the blend base
  // changes.
  pass_group = bind_group(device, pipelines.layout(), pass_buffer, native_vram_texture, capture,
                          std::nullopt, blend_base);
  return *blend_base;
}

// The scaled picture is 1024 columns a step and only half as high, so the width sets the limit:
// 8192 allows 8, before the cap at kMostScale.
std::uint32_t TraceRenderer::max_scale(const qel_gfx::Device& device) {
  return std::clamp(device.limits().max_texture_dimension_2d / 1024, 1u, kMostScale);
}

// The options and the request are stored even when the effective scale stays the same. Only a real
// change of scale discards the pictures, the recorded frames and the tiles, so changing other
// options keeps them.
void TraceRenderer::set_options(const RenderOptions& chosen, std::uint32_t requested) {
  options = chosen;
  requested_scale = requested;
  const std::uint32_t effective =
      chosen.fidelity.native_resolution ? 1 : limited(requested, device);
  if (effective == scale) return;
  scale = effective;
  pictures.reset();
  // The group must let go of the old blend base as well. blend_base_for makes and binds a new one
  // when it is next needed.
  if (blend_base) {
    blend_base.reset();
    pass_group = bind_group(device, pipelines.layout(), pass_buffer, native_vram_texture, capture,
                            std::nullopt);
  }
  raw_frames.clear();
  pending_regions.clear();
  tiles.clear();
  tile_depth.reset();
  resolved = false;
  primed = false;
}

}  // namespace qel_render::enhanced
