#pragma once

// Puts finished pictures on a screen: every layer the host shows is one textured rectangle
// (`Quad`) drawn with premultiplied alpha, later quads over earlier ones. Also the placement
// helpers the callers place their quads with.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"

namespace qel_render::compositor {

// Column-major 4 × 4.
using Matrix = std::array<float, 16>;

// a × b.
Matrix multiply(const Matrix& a, const Matrix& b);

enum class Filter : std::uint32_t { Nearest = 0, Linear = 1 };

struct Quad {
  // Takes the unit quad (u right, v down, z 0, w 1) to clip space.
  Matrix transform{};
  qel_gfx::TextureView texture;
  float opacity = 1;
  Filter filter = Filter::Linear;
  // The texture holds sRGB-encoded values in a linear format.
  bool decode = false;
  // The texture's alpha is not coverage (the console's mask bit): drawn with alpha 1.
  bool opaque = false;

  // A w × h rectangle centred on the pose's origin in its x-y plane, y up.
  static Quad world(const qel_gfx::TextureView& texture, const Matrix& view_projection,
                    const Matrix& pose, float width, float height);
};

// A rectangle in window pixels (left, top, width, height) as a quad transform for a window
// of that pixel size.
Matrix window_transform(float left, float top, float width, float height, float window_width,
                        float window_height);

struct QuadTarget {
  // Linear colour; absent keeps the contents and draws over them.
  std::optional<qel_gfx::Color> clear;
  qel_gfx::TextureView view;
  std::vector<Quad> quads;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

enum class ScaleMode : std::uint32_t { Fit = 0, Integer = 1, Stretch = 2 };

// The game picture fitted into the window; the aspect, when given, replaces the picture's width
// by aspect × height. Position rounded halves away from zero, size not rounded.
Rect present_rect(std::uint32_t picture_width, std::uint32_t picture_height,
                  std::uint32_t window_width, std::uint32_t window_height, ScaleMode mode,
                  std::optional<float> aspect);

// Where the game picture lies in the window, for input mapping.
struct Picture {
  float x = 0, y = 0, width = 0, height = 0;
  float screen_width = 0, screen_height = 0;
  // Console pixels the widened view shows beyond the 4:3 screen on each side.
  float margin = 0;

  // The game-screen point under a window point; none outside the picture or for a picture
  // narrower or lower than one pixel. The right and bottom edges are outside.
  std::optional<std::pair<float, float>> to_screen(float px, float py) const;
  bool operator==(const Picture&) const = default;
};

// The per-quad uniform record, 80 bytes.
inline constexpr std::uint32_t kQuadUniformBytes = 80;

// The linear-to-sRGB encoding of one channel, in double precision.
double encode_srgb(double linear);

class Compositor {
 public:
  // Every target drawn later has this format.
  Compositor(qel_gfx::Device device, qel_gfx::Queue queue, qel_gfx::TextureFormat format);

  // One render pass per target, in order, and one queue write of the uniforms; the caller
  // submits the encoder.
  void draw_targets(qel_gfx::CommandEncoder& encoder, std::span<const QuadTarget> targets);
  void draw(qel_gfx::CommandEncoder& encoder, const qel_gfx::TextureView& view,
            std::optional<qel_gfx::Color> clear, std::span<const Quad> quads);

  std::uint32_t stride() const { return stride_; }
  std::uint32_t capacity() const { return capacity_; }
  // Bind groups made since creation, for telling cache hits from misses.
  std::uint64_t bind_groups_made() const { return bind_groups_made_; }
  // Uniform writes made since creation.
  std::uint64_t uniform_writes() const { return uniform_writes_; }

 private:
  struct CacheEntry {
    qel_gfx::TextureView view;
    Filter filter;
    qel_gfx::BindGroup group;
  };
  qel_gfx::Buffer make_uniforms(std::uint32_t quads);
  qel_gfx::BindGroup make_uniform_group();
  void write_uniform(std::size_t index, const Quad& quad, bool encode);
  void fit_cache(std::size_t index, const Quad& quad);

  qel_gfx::Device device_;
  qel_gfx::Queue queue_;
  qel_gfx::BindGroupLayout quad_layout_;
  qel_gfx::BindGroupLayout texture_layout_;
  qel_gfx::RenderPipeline pipeline_;
  qel_gfx::RenderPipeline covering_;  // without blending
  qel_gfx::RenderPipeline straight_;  // without blending, the values as they are
  std::array<qel_gfx::Sampler, 2> samplers_;
  std::uint32_t stride_ = 0;
  std::uint32_t capacity_ = 4;
  qel_gfx::Buffer uniforms_;
  qel_gfx::BindGroup uniform_group_;
  std::vector<std::uint8_t> staging_;
  std::vector<CacheEntry> cache_;
  bool srgb_target_ = false;
  std::uint64_t bind_groups_made_ = 0;
  std::uint64_t uniform_writes_ = 0;
};

}  // namespace qel_render::compositor
