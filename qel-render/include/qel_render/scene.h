#pragma once

// A small built-in 3-D scene that needs no game data: a sky gradient, a lit floor grid and five
// lit, turning cubes, rendered into any number of views in one call. The desktop shows it while
// there is no game picture.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_render/compositor.h"

namespace qel_render::scene {

using compositor::Matrix;

struct Vertex {
  std::array<float, 3> position;
  std::array<float, 3> normal;
};

// The model matrix's four columns, then the colour (alpha 1).
struct Instance {
  Matrix model;
  std::array<float, 4> color;
};

struct SceneView {
  Matrix view;
  // Depth from 0 (near) to 1 (far).
  Matrix projection;
  // x, y, width, height in target pixels.
  std::array<float, 4> viewport;
  qel_gfx::TextureView target;
};

struct Camera {
  Matrix view;
  Matrix projection;
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
};

// Bytes of one view's uniform block.
inline constexpr std::uint32_t kViewBytes = 144;

// The block's 144 bytes rounded up to the device's uniform offset alignment.
std::uint32_t view_stride(std::uint32_t alignment);

// The viewport rounded outwards to whole pixels and kept inside the target.
struct Scissor {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Scissor&) const = default;
};
Scissor scissor(const std::array<float, 4>& viewport, std::uint32_t target_width,
                std::uint32_t target_height);

// Circles the scene once every 2π / 0.15 seconds, 9 units out and 3 above its centre.
Camera demo_camera(float aspect, float seconds);
// The cube of edge 1 about the origin: faces -x, +x, -y, +y, -z, +z, counter-clockwise outside.
Mesh cube_mesh();
// The five cubes at the time.
std::array<Instance, 5> cube_instances(float seconds);

// The inverse; all zeros for a singular matrix.
Matrix inverse(const Matrix& m);

class SceneRenderer {
 public:
  // Every target later passed has this colour format and one sample.
  SceneRenderer(qel_gfx::Device device, qel_gfx::Queue queue, qel_gfx::TextureFormat format);

  // Records one pass per view into the caller's encoder, which the caller submits; the buffer
  // writes go to the queue at once.
  void render_views(qel_gfx::CommandEncoder& encoder, std::span<const SceneView> views,
                    float seconds);

  std::uint32_t stride() const { return stride_; }
  // Views the uniform buffer holds; only ever grows.
  std::uint32_t capacity() const { return capacity_; }
  std::uint64_t views_buffer_bytes() const { return views_.size(); }
  std::size_t depth_textures() const { return depths_.size(); }
  // Passes recorded and instance writes since creation.
  std::uint64_t passes() const { return passes_; }
  std::uint64_t instance_writes() const { return instance_writes_; }

 private:
  struct Depth {
    qel_gfx::Texture texture;
    qel_gfx::TextureView view;
  };
  void make_views(std::uint32_t capacity);
  const qel_gfx::TextureView& depth_for(std::uint32_t width, std::uint32_t height);

  qel_gfx::Device device_;
  qel_gfx::Queue queue_;
  qel_gfx::BindGroupLayout layout_;
  qel_gfx::PipelineLayout pipeline_layout_;
  qel_gfx::RenderPipeline sky_, floor_, mesh_;
  qel_gfx::Buffer vertices_, indices_, instances_;
  std::uint32_t stride_ = 0;
  std::uint32_t capacity_ = 0;
  qel_gfx::Buffer views_;
  qel_gfx::BindGroup group_;
  std::uint32_t index_count_ = 0;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Depth> depths_;
  std::vector<std::uint8_t> staging_;
  std::uint64_t passes_ = 0;
  std::uint64_t instance_writes_ = 0;
};

}  // namespace qel_render::scene
