#pragma once

// The scene effects of the replayed frame: relighting, occlusion, sprite shadows, haze, light
// shafts, bloom, depth of field and grading, worked out from the frame's colour, its auxiliary
// target (depth, class and flags per pixel) and its trace. Interface pixels keep their colour.
// One uniform upload a frame; every pass picks its 256-byte block by dynamic offset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/effects/analysis.h"
#include "qel_render/enhanced/effects/lighting.h"
#include "qel_render/enhanced/stream.h"
#include "qel_render/enhanced/vertex.h"

namespace qel_render::enhanced {
class TraceRenderer;
struct RenderOptions;
namespace frame {
class FrameRenderer;
}
}  // namespace qel_render::enhanced

namespace qel_render::enhanced::effects {

// Strengths 0 to 1, focus -1 to 1.
struct Effects {
  float lighting = 0, shadows = 0, ambient_occlusion = 0, fog = 0, light_shafts = 0, bloom = 0,
        color_grading = 0, depth_of_field = 0;
  float focus = 0;

  // Whether any strength is above 0 (focus does not count).
  bool any() const;
};

struct Quality {
  std::uint32_t ao_samples, dof_samples, shaft_samples, bloom_levels;
};
// Low, Medium, High, Ultra; a larger index reads as Ultra.
Quality quality_row(std::uint32_t quality);

enum class Blend { Replace, Add, Over };

// One block of the "effects params" buffer.
struct Params {
  std::array<float, 2> size{}, inv_size{};
  float scale = 1, focal = 300;
  std::array<float, 2> center{};
  std::array<float, 4> light_dir{}, light_color{}, ambient{}, fog{}, ranges{}, shaft{}, bloom{},
      grade{}, grade2{};
  std::array<std::uint32_t, 4> quality{};
  std::array<float, 4> step{}, ramps{};
};
static_assert(sizeof(Params) == 224);
inline constexpr std::uint32_t kBlockBytes = 256;

// Fog start and end, nearest and farthest sharp depth, the two depth-of-field ramps.
struct Ranges {
  std::array<float, 6> values{};
};
// This frame's ranges from the analysis and the focus.
Ranges depth_ranges(const SceneAnalysis& analysis, const Lighting& lighting, float focus);
// Small changes are approached by 15 % a frame; a jump of 60 % or more in any value (a scene
// change) is taken at once, as is the first frame.
Ranges ease(const std::optional<Ranges>& previous, const Ranges& next);

// The light direction normalised; all 0 when its length is 0 or not finite.
std::array<float, 4> light_direction(const Lighting& lighting);

// Where a sprite's shadows lie: its floor point when it is plausible, else its box's bottom
// centre; t is how far (0 to 1) the sprite is off the ground.
struct Ground {
  float x = 0, y = 0, depth = 0, t = 0;
};
Ground ground_of(const SpriteGroup& group);
// The two triangles of the soft ellipse at the sprite's feet.
std::array<Vertex, 6> contact_shadow(const SpriteGroup& group, const Ground& ground,
                                     const Lighting& lighting);
// A vertex of one of the sprite's parts laid on the ground as its cast silhouette.
Vertex cast_vertex(Vertex v, const SpriteGroup& group, const Ground& ground,
                   const Lighting& lighting);
// Every shadow vertex of the frame, the parts' triangles made by a draw builder.
std::vector<Vertex> shadow_vertices(const RenderOptions& options,
                                    std::span<const qel_gpu::trace::TraceOp> ops,
                                    std::span<const SpriteGroup> groups, const Lighting& lighting);

// The pass targets, made together at one size and bloom level count.
struct Targets {
  std::uint32_t width = 1, height = 1;
  qel_gfx::Texture output;     // "effects output"
  qel_gfx::Texture occlusion;  // "ambient occlusion and depth"
  qel_gfx::Texture lit;        // "lit"
  qel_gfx::Texture shadow_mask;
  qel_gfx::Texture shafts;
  qel_gfx::Texture depth_of_field;
  qel_gfx::Texture average;  // "scene average"
  std::vector<qel_gfx::Texture> bloom;
  qel_gfx::TextureView output_view;
};

class EffectsRenderer {
 public:
  // The lit format is Rgba16Float where the adapter renders to it (and without an adapter).
  EffectsRenderer(qel_gfx::Device& device, const qel_gfx::Adapter* adapter);

  // Records the frame's passes and uploads its blocks and shadow vertices; submits nothing.
  // Returns the "effects output" view.
  qel_gfx::TextureView render(qel_gfx::Device& device, qel_gfx::Queue& queue,
                              qel_gfx::CommandEncoder& encoder, TraceRenderer& core,
                              frame::FrameRenderer& frame,
                              std::span<const qel_gpu::trace::TraceOp> ops, const Effects& effects,
                              std::uint32_t quality, const Lighting& lighting);
  void targets(qel_gfx::Device& device, std::uint32_t width, std::uint32_t height,
               std::uint32_t bloom_levels);
  // One full-screen pass of the entry into the target, with block `block` and the inputs in
  // slots 0, 1, ...
  void pass(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder, std::string_view entry,
            const qel_gfx::Texture& target, Blend blend, std::uint32_t block,
            std::span<const qel_gfx::Texture> inputs);
  // Writes the blocks 256 bytes apart, growing the buffer when they do not fit.
  void write_blocks(qel_gfx::Device& device, qel_gfx::Queue& queue, std::span<const Params> blocks);

  const std::optional<Targets>& current_targets() const { return targets_; }
  qel_gfx::TextureFormat lit_format() const { return lit_format_; }
  // Passes recorded by the last `render`, by entry, in order.
  const std::vector<std::string_view>& recorded() const { return recorded_; }
  // The base block of the last `render`.
  const Params& last_params() const { return last_; }
  // Shadow vertices of the last `render`.
  std::size_t shadow_vertex_count() const { return shadow_count_; }
  std::size_t cached_groups() const { return groups_.size(); }

 private:
  void params_group(qel_gfx::Device& device);
  void shadow_pass(qel_gfx::Device& device, qel_gfx::Queue& queue, qel_gfx::CommandEncoder& encoder,
                   TraceRenderer& core, frame::FrameRenderer& frame, const qel_gfx::Texture& mask,
                   std::span<const Vertex> vertices);

  std::vector<std::pair<std::string_view, qel_gfx::ShaderModule>> modules_;
  qel_gfx::BindGroupLayout params_layout_;
  qel_gfx::BindGroupLayout textures_layout_;
  qel_gfx::PipelineLayout pipeline_layout_;
  qel_gfx::Buffer params_buffer_;
  qel_gfx::Sampler sampler_;
  std::optional<qel_gfx::BindGroup> params_group_;
  qel_gfx::Texture dummy_;
  qel_gfx::TextureView dummy_view_;
  qel_gfx::Buffer shadow_pass_;
  Stream shadow_stream_;
  std::optional<std::tuple<qel_gfx::Texture, std::uint64_t, qel_gfx::BindGroup>> shadow_group_;
  using TextureKey = std::array<std::shared_ptr<qel_gfx::TextureState>, 6>;
  std::map<std::tuple<std::string_view, qel_gfx::TextureFormat, Blend>, qel_gfx::RenderPipeline>
      pipelines_;
  std::map<std::pair<std::string_view, TextureKey>, qel_gfx::BindGroup> groups_;
  std::map<std::shared_ptr<qel_gfx::TextureState>, qel_gfx::TextureView> views_;
  std::optional<Ranges> eased_;
  bool reset_ = true;
  qel_gfx::TextureFormat lit_format_;
  std::optional<Targets> targets_;
  std::vector<std::string_view> recorded_;
  Params last_{};
  std::size_t shadow_count_ = 0;
};

}  // namespace qel_render::enhanced::effects
