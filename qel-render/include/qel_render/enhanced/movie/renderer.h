#pragma once

// The GPU side of rebuilding the game's movies: the displayed frame's planes are uploaded,
// their chrominance brought to full size guided by the luminance and converted to colour as
// the decoder converts, then enlarged edge-adaptively and sharpened (or blended bilinearly on
// a GPU that rasterises in software). Over a movie's last 15 frames the rebuilt picture is
// blended into the decoder's own picture read from video memory.

#include <cstdint>
#include <optional>
#include <span>

#include "qel_gfx/gfx.h"
#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/movie/tiles.h"

namespace qel_render::enhanced::movie {

// The shader's uniform record.
struct Params {
  float size[4] = {};     // display width, height, output width, height
  float display[4] = {};  // display start x (16-bit units), y, 0, 0
  float sharpness = 0;
  float enhancement = 0;  // share of the rebuilt picture, 0 to 1
  float padding[2] = {};
};
static_assert(sizeof(Params) == 48);

// A quarter of a stop below the sharpest.
inline constexpr float kSharpness = 0.8408964f;

// The GPU objects that do not depend on sizes.
struct Passes {
  qel_gfx::Buffer params;
  qel_gfx::BindGroupLayout frame_layout;   // "movie": params, one float texture
  qel_gfx::BindGroupLayout planes_layout;  // "movie planes": params, two float textures
  qel_gfx::BindGroupLayout output_layout;  // "movie output": params, float texture, VRAM
  qel_gfx::RenderPipeline compose;
  qel_gfx::RenderPipeline upscale;
  qel_gfx::RenderPipeline sharpen;
  qel_gfx::RenderPipeline linear;

  static Passes create(qel_gfx::Device& device);
  // One full-target pass, cleared to opaque black first.
  void pass(qel_gfx::CommandEncoder& encoder, const qel_gfx::RenderPipeline& pipeline,
            const qel_gfx::BindGroup& group, const qel_gfx::TextureView& target) const;
};

struct Size {
  std::uint32_t width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// The size-dependent GPU objects and the sizes they were made for.
struct Targets {
  Size plane, display, output;
  qel_gfx::Texture luminance, chrominance, frame, enlarged, output_texture;
  qel_gfx::TextureView frame_view, enlarged_view, output_view;
  qel_gfx::BindGroup compose;  // params, luminance, chrominance
  qel_gfx::BindGroup enlarge;  // params, frame

  static Targets create(qel_gfx::Device& device, const Passes& passes, Size plane, Size display,
                        Size output);
};

struct Presented {
  qel_gfx::TextureView view;
  std::uint32_t width = 0, height = 0;
  // Rendered by this call, rather than the last output returned unchanged.
  bool fresh = false;
};

// The output size for a display: exactly the given size under `fill`, else the display's
// proportions within it; at least 1 a side.
Size output_size(std::uint32_t display_width, std::uint32_t display_height,
                 std::uint32_t output_width, std::uint32_t output_height, bool fill);

// The share of the rebuilt picture with n frames left: min(n / 15, 1), 1 when unknown.
float enhancement(std::optional<std::uint16_t> frames_left);

// FNV-1a 64 over the blocks' contents (samples, scales and depth), one 64-bit word a step:
// the same for equal lists, whether or not they share their blocks.
std::uint64_t block_list_hash(std::span<const SharedBlock> blocks);

class MovieRenderer {
 public:
  // `software` when the GPU adapter is a CPU.
  explicit MovieRenderer(bool software) : software_(software) {}

  // Every frame's trace, first thing in the frame.
  void observe(std::span<const qel_gpu::trace::TraceOp> ops) { tiles_.observe(ops); }
  // Whether the display shows a complete 24-bit movie frame still to be rebuilt.
  bool shows(const qel_gpu::DisplayInfo& display) const;
  // Records the passes into the encoder (writes go through the queue; nothing is submitted)
  // and answers the "movie" output; nothing when no frame is shown. `vram` is the native
  // 1024 x 512 R16Uint video memory.
  std::optional<Presented> present(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                   qel_gfx::CommandEncoder& encoder,
                                   const qel_gpu::DisplayInfo& display, std::uint32_t output_width,
                                   std::uint32_t output_height, bool fill,
                                   const qel_gfx::Texture& vram);

  // The last output, none before the first.
  std::optional<qel_gfx::Texture> output() const;
  std::optional<qel_gfx::TextureView> output_view() const;

  const MovieTiles& tiles() const { return tiles_; }
  const std::optional<Targets>& targets() const { return targets_; }
  bool software() const { return software_; }

 private:
  struct Key {
    std::uint64_t hash = 0;
    Size output;
    std::uint32_t display_width = 0, display_height = 0;
    std::uint16_t display_x = 0, display_y = 0;
    std::uint32_t enhancement_bits = 0;
    bool operator==(const Key&) const = default;
  };

  bool software_;
  MovieTiles tiles_;
  std::optional<Passes> passes_;
  std::optional<Targets> targets_;
  std::optional<qel_gfx::BindGroup> output_group_;
  std::optional<qel_gfx::Texture> output_vram_;  // what the output group was made for
  std::optional<Key> last_;
};

}  // namespace qel_render::enhanced::movie
