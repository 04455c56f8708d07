// The effects renderer: its GPU objects, targets, parameter blocks, sprite shadows and the pass
// graph over the shader's entries.

#include "qel_render/enhanced/effects/renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "effects_fs_ao.h"
#include "effects_fs_average.h"
#include "effects_fs_bright.h"
#include "effects_fs_composite.h"
#include "effects_fs_dof.h"
#include "effects_fs_down.h"
#include "effects_fs_light.h"
#include "effects_fs_shafts.h"
#include "effects_fs_up.h"
#include "effects_vs_full.h"
#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/renderer.h"

namespace qel_render::enhanced::effects {

namespace {

namespace usage = qel_gfx::usage;
using qel_gfx::TextureFormat;

// Targets are drawn into, sampled by later passes and open to being copied from.
constexpr std::uint32_t kTargetUsage =
    usage::kRenderAttachment | usage::kTextureBinding | usage::kCopySrc;
constexpr std::uint64_t kParamsBytes = 4096;
// Limit on the cached views and bind groups; a pass that finds either cache above it empties both.
constexpr std::size_t kMostCached = 64;

// Each side is raised to at least 1, so an empty frame still gets a valid texture.
qel_gfx::Texture make_target(qel_gfx::Device& device, const char* label, std::uint32_t w,
                             std::uint32_t h, TextureFormat format, std::uint32_t extra = 0) {
  return device.create_texture(
      {label, {std::max(w, 1u), std::max(h, 1u), 1}, format, kTargetUsage | extra});
}

std::optional<qel_gfx::BlendState> blend_state(Blend blend) {
  using qel_gfx::BlendFactor;
  using qel_gfx::BlendOperation;
  switch (blend) {
    case Blend::Replace:
      return std::nullopt;
    case Blend::Add:
      // Red, green and blue added; the destination's alpha kept, as a mask without alpha.
      return qel_gfx::BlendState{{BlendFactor::One, BlendFactor::One, BlendOperation::Add},
                                 {BlendFactor::Zero, BlendFactor::One, BlendOperation::Add}};
    // Colour is mixed by the source's alpha, and the source's alpha is stored as it is. With alpha
    // 0.12 a pixel keeps 88 percent of its former colour, which is how the scene average can carry
    // over from frame to frame.
    case Blend::Over:
      return qel_gfx::BlendState{
          {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendOperation::Add},
          {BlendFactor::One, BlendFactor::Zero, BlendOperation::Add}};
  }
  return std::nullopt;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// The focus setting is not looked at, since it only shifts the depth ranges. A strength that is
// negative or NaN counts as off.
bool Effects::any() const {
  for (const float s : {lighting, shadows, ambient_occlusion, fog, light_shafts, bloom,
                        color_grading, depth_of_field}) {
    if (s > 0) return true;
  }
  return false;
}

Quality quality_row(std::uint32_t quality) {
  static constexpr Quality kRows[] = {
      {0, 8, 16, 3}, {6, 12, 24, 4}, {10, 20, 40, 4}, {16, 32, 64, 4}};
  // Qualities above 3 use the last row, so 7 gives the same as 3.
  return kRows[std::min<std::uint32_t>(quality, 3)];
}

// Turns the scene's depths into six distances: fog start and end, the nearest and farthest depth
// in focus, and two ramp lengths. With no analysis the scene is 1000 to 8000 with its middle at
// 4000, so the span is 7000 and the subject band 3650 to 4350. At focus 0 that gives 3230 to 4910
// in focus and ramps of 2450 and 4200.
Ranges depth_ranges(const SceneAnalysis& analysis, const Lighting& lighting, float focus) {
  const DepthRange range = analysis.depth.value_or(DepthRange{1000, 4000, 8000});
  // The lower limit of 500 keeps a nearly flat scene from shrinking the margins, fog distances and
  // ramps to nothing.
  const float span = analysis.depth ? std::max(range.far - range.near, 500.0f) : 7000.0f;
  const SubjectRange band = analysis.subject.value_or(
      SubjectRange{range.middle - 0.05f * span, range.middle + 0.05f * span});
  // A focus of 1 moves the band half a span away from the viewer, and a negative one moves it
  // closer.
  const float shift = focus * span * 0.5f;
  const float nearest = std::max(band.near - 0.06f * span + shift, 1.0f);
  // Measured from the already limited near edge, so the band cannot become empty or reversed even
  // when the shift pushes it below depth 1.
  const float farthest = std::max(band.far + 0.08f * span + shift, nearest + 1);
  // The order matters: render copies the first four values into Params::ranges and the last two
  // into Params::ramps.
  return {{range.near + lighting.fog_range[0] * span, range.near + lighting.fog_range[1] * span,
           nearest, farthest, 0.35f * span, 0.6f * span}};
}

// Moves the ranges 15 percent of the way per call, so 1000 heading for 1200 becomes 1030. If even
// one of the six changes by 60 percent or more, as 1000 to 1700 does, all six jump at once, so
// that values of two different scenes are not mixed.
Ranges ease(const std::optional<Ranges>& previous, const Ranges& next) {
  if (!previous) return next;
  for (std::size_t k = 0; k < 6; k++) {
    const float before = previous->values[k];
    // The divisor is at least 1, which avoids dividing by zero. The negated comparison is also
    // true for NaN, so a NaN on either side takes the new ranges instead of being eased onward for
    // ever.
    if (!(std::abs(next.values[k] / std::max(before, 1.0f) - 1) < 0.6f)) return next;
  }
  Ranges eased;
  for (std::size_t k = 0; k < 6; k++) {
    const float before = previous->values[k];
    eased.values[k] = before + (next.values[k] - before) * 0.15f;
  }
  return eased;
}

std::array<float, 4> light_direction(const Lighting& lighting) {
  const auto [x, y, z] = lighting.direction;
  const float length = std::sqrt(x * x + y * y + z * z);
  // A direction without a usable length gives the zero vector instead of NaN components, which
  // would otherwise reach the parameter block.
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0, 0};
  return {x / length, y / length, z / length, 0};
}

// Finds the point a sprite group's shadow lies on. Screen y grows downwards, so the group's lowest
// edge is its largest y. Without an accepted floor the ground is the middle of that edge at the
// group's own depth, with t at 0.
Ground ground_of(const SpriteGroup& g) {
  const float h = std::max(g.max[1] - g.min[1], 1.0f);
  const float bottom = g.max[1];
  Ground ground{(g.min[0] + g.max[0]) / 2, bottom, g.depth, 0};
  if (g.floor) {
    const auto [x, y, depth] = *g.floor;
    const float lift = y - bottom;
    // The floor point must lie no more than 0.15 heights above the lowest edge, under 2.5 heights
    // below it, and within 35 percent of the group's depth. For a height of 40 and an edge at 100,
    // y may run from 94 to just under 200; y 110 gives t = 10 / 40 = 0.25. A group depth of zero
    // fails the last test, because the quotient is then infinite or NaN.
    if (y >= bottom - 0.15f * h && lift < 2.5f * h && std::abs(depth / g.depth - 1) < 0.35f) {
      ground = {x, y, depth, clamp01(lift / h)};
    }
  }
  return ground;
}

// Builds a flat quad under the group that shrinks and fades as the group rises. A width of 50
// gives half sizes of 20 and 6.5 at t 0, but 11 and about 3.6 at t 1, where 40 percent of the
// intensity remains.
std::array<Vertex, 6> contact_shadow(const SpriteGroup& g, const Ground& ground,
                                     const Lighting& lighting) {
  const float width = g.max[0] - g.min[0];
  const float k = 1 - 0.45f * ground.t;
  const float half_w = 0.4f * width * k;
  const float half_h = std::max(0.13f * width, 2.0f) * k;
  const float intensity = (1 - 0.6f * ground.t) * lighting.contact_shadow;
  // Two triangles that share a diagonal. The corners also serve as uv, which puts (0, 0) at the
  // centre of the quad and 1 or -1 at its edges.
  static constexpr std::array<std::array<float, 2>, 6> kCorners{
      {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}}};
  std::array<Vertex, 6> quad{};
  for (std::size_t i = 0; i < 6; i++) {
    const auto [u, v] = kCorners[i];
    quad[i].position = {ground.x + u * half_w, ground.y - 1 + v * half_h};
    quad[i].depth = ground.depth;
    quad[i].w = 1;
    quad[i].color = {intensity, 0, 0, 1};
    quad[i].uv = {u, v};
  }
  return quad;
}

// Projects one sprite vertex onto the ground: the higher it stands, the further it moves along the
// lean and up the screen. At height 40, a lean of 0.5 and a length of 0.25 shift it by 20 sideways
// and 10 up. The vertex comes by value, so whatever is not overwritten here, such as uv, stays as
// the builder made it.
Vertex cast_vertex(Vertex v, const SpriteGroup& g, const Ground& ground, const Lighting& lighting) {
  const float bottom = g.max[1];
  const float cx = (g.min[0] + g.max[0]) / 2;
  // The height is the group's lift above the ground plus the vertex's height within the group.
  // Each part is limited to zero by itself, so a floor slightly above the lowest edge does not
  // shorten the shadow of the parts higher up.
  const float height = std::max(ground.y - bottom, 0.0f) + std::max(bottom - v.position[1], 0.0f);
  v.position = {ground.x + (v.position[0] - cx) + lighting.shadow_lean * height,
                ground.y - lighting.shadow_length * height};
  v.depth = ground.depth;
  v.w = 1;
  v.color = {(1 - 0.7f * ground.t) * lighting.cast_shadow, 0, 0, 1};
  return v;
}

// Gives a triangle list holding, for each group, the cast copies of its primitives followed by six
// contact vertices. The parts of a group are indices into ops, so ops must be the same list the
// groups were analysed from.
std::vector<Vertex> shadow_vertices(const RenderOptions& options,
                                    std::span<const qel_gpu::trace::TraceOp> ops,
                                    std::span<const SpriteGroup> groups, const Lighting& lighting) {
  Builder builder = Builder::new_in(options, ops, std::nullopt);
  std::vector<Vertex> out;
  for (const SpriteGroup& g : groups) {
    const Ground ground = ground_of(g);
    for (const std::size_t i : g.parts) {
      if (i >= ops.size()) continue;
      const auto* p = std::get_if<qel_gpu::trace::Primitive>(&ops[i]);
      if (!p) continue;
      // The builder is reused, so it is emptied first; otherwise the vertices of earlier
      // primitives would be cast again.
      builder.vertices.clear();
      builder.triangles(*p);
      for (const Vertex& v : builder.vertices) out.push_back(cast_vertex(v, g, ground, lighting));
    }
    // Added even when no part of the group was a primitive, so any group at all makes the result
    // non-empty.
    const auto contact = contact_shadow(g, ground, lighting);
    out.insert(out.end(), contact.begin(), contact.end());
  }
  return out;
}

EffectsRenderer::EffectsRenderer(qel_gfx::Device& device, const qel_gfx::Adapter* adapter)
    : params_layout_([&] {
        // The uniform binding takes a dynamic offset, which lets one buffer and one bind group
        // serve the parameter blocks of all the passes.
        const qel_gfx::BindGroupLayoutEntry entries[] = {
            {0, qel_gfx::stage::kVertex | qel_gfx::stage::kFragment,
             qel_gfx::BindingKind::DynamicUniformBuffer, sizeof(Params)},
            {1, qel_gfx::stage::kFragment, qel_gfx::BindingKind::FilteringSampler, 0}};
        return device.create_bind_group_layout("effects params", entries);
      }()),
      textures_layout_([&] {
        // All passes share this layout of six textures, so a pass with fewer inputs has to fill
        // the remaining slots with the dummy view.
        qel_gfx::BindGroupLayoutEntry entries[6];
        for (std::uint32_t k = 0; k < 6; k++) {
          entries[k] = {k, qel_gfx::stage::kFragment, qel_gfx::BindingKind::FloatTexture, 0};
        }
        return device.create_bind_group_layout("effects textures", entries);
      }()),
      pipeline_layout_([&] {
        // The position in this array is the group number: parameters are bound as group 0 and
        // textures as group 1.
        const qel_gfx::BindGroupLayout groups[] = {params_layout_, textures_layout_};
        return device.create_pipeline_layout("effects", groups);
      }()),
      params_buffer_(device.create_buffer(
          {"effects params", kParamsBytes, usage::kUniform | usage::kCopyDst})),
      sampler_(device.create_sampler({qel_gfx::FilterMode::Linear, qel_gfx::FilterMode::Linear})),
      dummy_(device.create_texture(
          {"effects dummy", {1, 1, 1}, TextureFormat::Rgba8Unorm, usage::kTextureBinding})),
      dummy_view_(dummy_.create_view()),
      shadow_pass_(device.create_buffer(
          {"shadow pass", sizeof(PassUniform), usage::kUniform | usage::kCopyDst})),
      shadow_stream_(device, "shadow vertices", usage::kVertex),
      lit_format_(!adapter || adapter->format_features(TextureFormat::Rgba16Float).render_attachment
                      ? TextureFormat::Rgba16Float
                      : TextureFormat::Rgba8Unorm) {
  // The vertex shader has to stay first, because pass takes modules_[0] as the vertex module of
  // every pipeline it makes.
  const std::pair<std::string_view, std::span<const std::uint32_t>> spirv[] = {
      {"vs_full", effects_vs_full},     {"fs_average", effects_fs_average},
      {"fs_ao", effects_fs_ao},         {"fs_light", effects_fs_light},
      {"fs_bright", effects_fs_bright}, {"fs_down", effects_fs_down},
      {"fs_up", effects_fs_up},         {"fs_shafts", effects_fs_shafts},
      {"fs_dof", effects_fs_dof},       {"fs_composite", effects_fs_composite}};
  for (const auto& [entry, words] : spirv) {
    modules_.emplace_back(entry, device.create_shader_module(std::string(entry), words));
  }
  params_group(device);
}

// Must run again whenever params_buffer_ or sampler_ is replaced, since the bind group refers to
// the objects it was made with.
void EffectsRenderer::params_group(qel_gfx::Device& device) {
  qel_gfx::BindGroupEntry entries[2];
  entries[0].binding = 0;
  entries[0].buffer = &params_buffer_;
  // The binding covers one block, not the whole buffer; the dynamic offset moves this window to
  // the wanted block.
  entries[0].size = sizeof(Params);
  entries[1].binding = 1;
  entries[1].sampler = sampler_;
  params_group_ = device.create_bind_group("effects params", params_layout_, entries);
}

// Keeps the targets as long as the size and the number of bloom levels stay the same. That saves
// allocations and also preserves the scene average, which builds on its content from the frame
// before.
void EffectsRenderer::targets(qel_gfx::Device& device, std::uint32_t width, std::uint32_t height,
                              std::uint32_t bloom_levels) {
  const std::uint32_t w = std::max(width, 1u), h = std::max(height, 1u);
  if (targets_ && targets_->width == w && targets_->height == h &&
      targets_->bloom.size() == bloom_levels) {
    return;
  }
  // A new average texture holds no earlier frame, so the next render must take its first average
  // in full.
  reset_ = true;
  // Both caches are keyed by texture state, so their entries for the replaced targets would no
  // longer be looked up.
  groups_.clear();
  views_.clear();
  const std::uint32_t hw = std::max(w / 2, 1u), hh = std::max(h / 2, 1u);
  // The bloom list starts empty, and the dummy view only fills the output view's place until the
  // real one is made below.
  Targets t{w,
            h,
            make_target(device, "effects output", w, h, TextureFormat::Rgba8Unorm, usage::kCopyDst),
            make_target(device, "ambient occlusion and depth", hw, hh, TextureFormat::Rgba8Unorm),
            make_target(device, "lit", w, h, lit_format_),
            make_target(device, "shadow mask", w, h, TextureFormat::Rgba8Unorm),
            make_target(device, "shafts", hw, hh, lit_format_),
            make_target(device, "depth of field", hw, hh, lit_format_),
            make_target(device, "scene average", 1, 1, lit_format_),
            {},
            dummy_view_};
  // Each level halves the one before, starting at a quarter of the frame: 640 by 480 gives 160 by
  // 120, then 80 by 60, then 40 by 30. No side falls below 1.
  for (std::uint32_t i = 0; i < bloom_levels; i++) {
    t.bloom.push_back(make_target(device, "bloom", std::max(hw >> (i + 1), 1u),
                                  std::max(hh >> (i + 1), 1u), lit_format_));
  }
  t.output_view = t.output.create_view();
  targets_ = std::move(t);
}

// Records one full draw of a shader entry into the target, making its pipeline, views and bind
// group on first use. An unknown entry name or more than six inputs records nothing, and recorded_
// then does not list the pass.
void EffectsRenderer::pass(qel_gfx::Device& device, qel_gfx::CommandEncoder& encoder,
                           std::string_view entry, const qel_gfx::Texture& target, Blend blend,
                           std::uint32_t block, std::span<const qel_gfx::Texture> inputs) {
  // Emptied before anything is looked up, because the iterator to this pass's bind group must stay
  // valid until the draw. The pipelines are kept, as their keys name no texture.
  if (groups_.size() > kMostCached || views_.size() > kMostCached) {
    groups_.clear();
    views_.clear();
  }
  const auto module = std::find_if(modules_.begin(), modules_.end(),
                                   [&](const auto& m) { return m.first == entry; });
  if (module == modules_.end() || inputs.size() > 6) return;
  const std::string_view name = module->first;  // the table's own text outlives the caches
  // The format belongs to the key because a pipeline is built for one attachment format, and the
  // targets use both lit_format_ and Rgba8Unorm.
  const auto key = std::tuple{name, target.format(), blend};
  auto pipeline = pipelines_.find(key);
  if (pipeline == pipelines_.end()) {
    pipeline =
        pipelines_
            .emplace(key, device.create_render_pipeline({std::string(name),
                                                         pipeline_layout_,
                                                         modules_[0].second,
                                                         "vs_full",
                                                         module->second,
                                                         std::string(name),
                                                         {{target.format(), blend_state(blend)}}}))
            .first;
  }
  const auto view_of = [&](const qel_gfx::Texture& t) {
    auto it = views_.find(t.state());
    if (it == views_.end()) it = views_.emplace(t.state(), t.create_view()).first;
    return it->second;
  };
  const qel_gfx::TextureView target_view = view_of(target);
  // Unused slots keep their empty value, so the same entry with fewer inputs gets a key of its
  // own.
  TextureKey textures{};
  for (std::size_t k = 0; k < inputs.size(); k++) textures[k] = inputs[k].state();
  auto group = groups_.find({name, textures});
  if (group == groups_.end()) {
    qel_gfx::BindGroupEntry entries[6];
    for (std::uint32_t k = 0; k < 6; k++) {
      entries[k].binding = k;
      entries[k].view = k < inputs.size() ? inputs[k].create_view() : dummy_view_;
    }
    group = groups_
                .emplace(std::pair{name, textures},
                         device.create_bind_group(std::string(name), textures_layout_, entries))
                .first;
  }
  // Only Replace starts from a cleared target. Add and Over have to load what is there, because
  // they blend with it.
  const std::optional<qel_gfx::Color> clear =
      blend == Blend::Replace ? std::optional(qel_gfx::Color{0, 0, 0, 0}) : std::nullopt;
  qel_gfx::RenderPass p = encoder.begin_render_pass(std::string(name), target_view, clear);
  p.set_pipeline(pipeline->second);
  // Block 2, for example, starts at twice kBlockBytes, the same stride write_blocks lays the
  // blocks out with.
  const std::uint32_t offsets[] = {kBlockBytes * block};
  p.set_bind_group(0, *params_group_, offsets);
  p.set_bind_group(1, group->second);
  // No vertex buffer is bound, so vs_full has to make its positions from the vertex index alone.
  p.draw(3, 1);
  p.end();
  recorded_.push_back(name);
}

// Writes all the blocks of a frame in one go, each at a multiple of kBlockBytes with zeros after
// it. Passes differ only in the offset they bind.
void EffectsRenderer::write_blocks(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                   std::span<const Params> blocks) {
  std::vector<std::uint8_t> bytes(blocks.size() * kBlockBytes, 0);
  for (std::size_t i = 0; i < blocks.size(); i++) {
    std::memcpy(bytes.data() + i * kBlockBytes, &blocks[i], sizeof(Params));
  }
  // The buffer grows to the next power of two and never shrinks: 5000 bytes would need 8192. The
  // bind group still refers to the old buffer, hence the call to params_group.
  if (params_buffer_.size() < bytes.size()) {
    params_buffer_ = device.create_buffer(
        {"effects params", std::bit_ceil(bytes.size()), usage::kUniform | usage::kCopyDst});
    sampler_ = device.create_sampler({qel_gfx::FilterMode::Linear, qel_gfx::FilterMode::Linear});
    params_group(device);
  }
  queue.write_buffer(params_buffer_, 0, bytes);
}

// Draws the shadow vertices into the mask in VRAM coordinates, using the pipelines of the core
// renderer and the textures of the frame.
void EffectsRenderer::shadow_pass(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                  qel_gfx::CommandEncoder& encoder, TraceRenderer& core,
                                  frame::FrameRenderer& frame, const qel_gfx::Texture& mask,
                                  std::span<const Vertex> vertices) {
  const qel_gpu::trace::VramRect window = frame.area.value_or(qel_gpu::trace::VramRect{});
  PassUniform block{};
  // The picture is wider than the area by the margin on both sides. With x 0, width 320 and a
  // margin of 53, the origin is -53 and the extent 426. The signed 64-bit subtraction lets the
  // origin go below zero.
  block.origin = {static_cast<float>(std::int64_t{window.x} - frame.margin),
                  static_cast<float>(window.y)};
  block.extent = {static_cast<float>(window.w + 2 * frame.margin), static_cast<float>(window.h)};
  block.scale = static_cast<float>(frame.scale);
  block.options = pass_options(core.options.fidelity);
  queue.write_buffer(shadow_pass_, 0,
                     {reinterpret_cast<const std::uint8_t*>(&block), sizeof(block)});
  const std::vector<Vertex> owned(vertices.begin(), vertices.end());
  shadow_stream_.write(device, queue, bytes_of(owned));

  // The pass begins even without vertices, because its clear is what removes the shadows of the
  // frame before from the mask.
  qel_gfx::RenderPass p =
      encoder.begin_render_pass("sprite shadows", mask.create_view(), qel_gfx::Color{0, 0, 0, 0});
  if (!vertices.empty()) {
    const qel_gfx::Texture& vram = frame.replay_vram.texture;
    // The bind group is kept until the VRAM texture or the frame's group version changes. A
    // different capture is therefore noticed only through that version.
    if (!shadow_group_ || std::get<0>(*shadow_group_).state() != vram.state() ||
        std::get<1>(*shadow_group_) != frame.group_version) {
      const Capture& capture =
          frame.capture && frame.capture->picture ? *frame.capture : core.capture;
      shadow_group_.emplace(
          vram, frame.group_version,
          bind_group(device, core.pipelines.layout(), shadow_pass_, vram, capture, std::nullopt));
    }
    p.set_pipeline(core.pipelines.get(device, {Program::Shadow, 0, DepthMode::Off, Space::Vram}));
    p.set_bind_group(0, std::get<2>(*shadow_group_));
    p.set_vertex_buffer(0, shadow_stream_.buffer());
    p.draw(static_cast<std::uint32_t>(vertices.size()), 1);
  }
  p.end();
  recorded_.push_back("sprite shadows");
}

// Analyses the scene, writes the parameter blocks and records the passes in the order their inputs
// need. The returned view belongs to targets_, which a later call with another size or number of
// bloom levels replaces.
qel_gfx::TextureView EffectsRenderer::render(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                             qel_gfx::CommandEncoder& encoder, TraceRenderer& core,
                                             frame::FrameRenderer& frame,
                                             std::span<const qel_gpu::trace::TraceOp> ops,
                                             const Effects& effects, std::uint32_t quality,
                                             const Lighting& lighting) {
  recorded_.clear();
  const std::uint32_t w = frame.size[0], h = frame.size[1];
  // Without an area no pass is recorded. The single bloom level differs from the 3 or 4 of the
  // quality rows, so the next frame with an area gets new targets and a fresh average.
  if (!frame.area) {
    targets(device, w, h, 1);
    return targets_->output_view;
  }
  const Quality row = quality_row(quality);
  targets(device, w, h, row.bloom_levels);
  const qel_gpu::trace::VramRect area = *frame.area;
  const SceneAnalysis analysis = SceneAnalysis::of(ops, {area.x, area.y, area.w, area.h});

  std::vector<Vertex> shadows;
  if (effects.shadows > 0 && !analysis.groups.empty()) {
    shadows = shadow_vertices(core.options, ops, analysis.groups, lighting);
  }
  shadow_count_ = shadows.size();

  // The eased ranges carry over to the next frame, so the fog and focus distances glide rather
  // than follow each change in the analysis.
  eased_ = ease(eased_, depth_ranges(analysis, lighting, effects.focus));
  const auto& r = eased_->values;
  // Goes to the shaders in step[2]: 1 right after the targets were made, 0.12 on later frames.
  const float easing = reset_ ? 1.0f : 0.12f;
  reset_ = false;

  Params base;
  base.size = {static_cast<float>(targets_->width), static_cast<float>(targets_->height)};
  base.inv_size = {1 / base.size[0], 1 / base.size[1]};
  base.scale = static_cast<float>(frame.scale);
  base.center = {base.size[0] / 2, base.size[1] / 2};
  base.light_dir = light_direction(lighting);
  base.light_color = {lighting.color[0], lighting.color[1], lighting.color[2], 0};
  // The fourth component of several vectors carries the strength of an effect, here that of the
  // ambient occlusion.
  base.ambient = {lighting.ambient[0], lighting.ambient[1], lighting.ambient[2],
                  effects.ambient_occlusion};
  base.fog = {lighting.fog_color[0], lighting.fog_color[1], lighting.fog_color[2],
              effects.fog * 0.7f};
  base.ranges = {r[0], r[1], r[2], r[3]};
  base.shaft = {lighting.shaft_source[0], lighting.shaft_source[1], effects.light_shafts,
                lighting.shaft_threshold};
  base.bloom = {effects.bloom * 0.7f, lighting.bloom_threshold, 0.3f, effects.lighting};
  base.grade = {lighting.exposure, lighting.contrast, lighting.saturation, lighting.warmth};
  // The shadow strength is zero when there are no shadow vertices, whatever the setting says.
  base.grade2 = {lighting.vignette, effects.color_grading, effects.depth_of_field,
                 shadows.empty() ? 0.0f : effects.shadows};
  // A sample count of zero marks an effect as off. The first one also decides below whether the
  // occlusion pass is recorded.
  base.quality = {effects.ambient_occlusion > 0 ? row.ao_samples : 0,
                  effects.depth_of_field > 0 ? row.dof_samples : 0,
                  effects.light_shafts > 0 ? row.shaft_samples : 0, 0};
  base.step = {0, 0, easing, 0};
  base.ramps = {r[4], r[5], 0, 0};
  last_ = base;

  // From here until the end targets_ is empty. Nothing called in between may rely on it, and an
  // early return would lose the targets together with the running average.
  Targets t = std::move(*targets_);
  targets_.reset();
  // Block 0 is the common one, and block i + 1 carries the texel size of bloom level i, such as
  // 1/160 and 1/120 for a level of 160 by 120.
  std::vector<Params> blocks{base};
  for (const qel_gfx::Texture& level : t.bloom) {
    Params b = base;
    b.step = {1.0f / static_cast<float>(level.size().width),
              1.0f / static_cast<float>(level.size().height), 0, 0};
    blocks.push_back(b);
  }
  write_blocks(device, queue, blocks);

  // Recorded even with no vertices, so that the mask is cleared. With a strength of zero the mask
  // keeps its old content while grade2 carries a zero strength.
  if (effects.shadows > 0) shadow_pass(device, queue, encoder, core, frame, t.shadow_mask, shadows);

  const qel_gfx::Texture& colour = frame.color;
  const qel_gfx::Texture& aux = frame.aux;
  const auto inputs = [](std::initializer_list<qel_gfx::Texture> list) {
    return std::vector<qel_gfx::Texture>(list);
  };
  // Comes before the light pass, which reads the average. Over keeps the target's earlier content
  // and mixes the new result into it.
  pass(device, encoder, "fs_average", t.average, Blend::Over, 0, inputs({colour, aux}));
  if (base.quality[0] > 0) {
    pass(device, encoder, "fs_ao", t.occlusion, Blend::Replace, 0, inputs({colour, aux}));
  }
  // Runs whatever the settings are, since bright, depth of field and composite all read the lit
  // picture.
  pass(device, encoder, "fs_light", t.lit, Blend::Replace, 0,
       inputs({colour, aux, t.shadow_mask, t.average, t.occlusion}));
  const std::size_t n = t.bloom.size();
  // Light shafts need this pass even with bloom off, because they read bloom level 0.
  if (effects.bloom > 0 || effects.light_shafts > 0) {
    pass(device, encoder, "fs_bright", t.bloom[0], Blend::Replace, 0, inputs({t.lit, aux}));
  }
  if (effects.bloom > 0) {
    // Block i holds the texel size of level i - 1, the level being read here.
    for (std::size_t i = 1; i < n; i++) {
      pass(device, encoder, "fs_down", t.bloom[i], Blend::Replace, static_cast<std::uint32_t>(i),
           inputs({t.bloom[i - 1]}));
    }
    // Goes back from the smallest level, adding each onto the next larger one; with four levels
    // that is 3 to 2, 2 to 1, 1 to 0. Block i + 1 again describes the level being read. There is
    // at least one level, so n - 1 does not wrap.
    for (std::size_t i = n - 1; i >= 1; i--) {
      pass(device, encoder, "fs_up", t.bloom[i - 1], Blend::Add, static_cast<std::uint32_t>(i + 1),
           inputs({t.bloom[i]}));
    }
  }
  if (effects.light_shafts > 0) {
    pass(device, encoder, "fs_shafts", t.shafts, Blend::Replace, 0, inputs({t.bloom[0]}));
  }
  if (effects.depth_of_field > 0) {
    pass(device, encoder, "fs_dof", t.depth_of_field, Blend::Replace, 0, inputs({t.lit, aux}));
  }
  // All six inputs are bound even if some of their passes were left out. Those textures may hold
  // older content, and the strengths in block 0 tell the shader which effects are off.
  pass(device, encoder, "fs_composite", t.output, Blend::Replace, 0,
       inputs({t.lit, aux, t.bloom[0], t.shafts, t.depth_of_field, t.average}));
  targets_ = std::move(t);
  return targets_->output_view;
}

}  // namespace qel_render::enhanced::effects
