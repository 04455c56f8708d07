// The draw pipelines by key and the group-0 bind group of every pass that draws traced
// primitives.

#include "qel_render/enhanced/pipelines.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <expected>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "draw_fs_mark.h"
#include "draw_fs_mark_nearer.h"
#include "draw_fs_opaque.h"
#include "draw_fs_opaque_nearer.h"
#include "draw_fs_opaque_texels.h"
#include "draw_fs_opaque_texels_nearer.h"
#include "draw_fs_rect.h"
#include "draw_fs_semi.h"
#include "draw_fs_semi_fifteen.h"
#include "draw_fs_semi_fifteen_nearer.h"
#include "draw_fs_semi_nearer.h"
#include "draw_fs_shadow.h"
#include "draw_fs_tint.h"
#include "draw_vs_main.h"
#include "draw_vs_rect.h"
#include "draw_vs_world.h"
#include "qel_render/enhanced/pass.h"
#include "qel_render/enhanced/vertex.h"

namespace qel_render::enhanced {

namespace {

using qel_gfx::BlendComponent;
using qel_gfx::BlendFactor;
using qel_gfx::BlendOperation;
using qel_gfx::BlendState;

// Turns a pipeline key into a finished render pipeline and keeps it for later draws. A key goes
// through `entries`, `blend_state` and `depth_state`, whose results `PipelineRecipe::descriptor`
// joins with the shader modules and the shared layout. `prepare` hands keys to worker threads
// ahead of use; `get` and `ready` look in the cache first, then collect what the workers made, and
// `get` builds on the spot whatever is still lacking. One mutex guards the workers' queue and
// entry table, while `run` leaves the cache alone. `bind_group` fills the seven bindings that
// `pass_layout` declares.
struct EntryCode {
  std::string_view entry;
  std::span<const std::uint32_t> spirv;
};

// The name is both what `descriptor` searches by and the entry point given to the pipeline. Each
// name that `entries` can return needs a row here, because a failed search falls back to the first
// row's module.
const EntryCode kEntries[] = {
    {"vs_main", draw_vs_main},
    {"vs_world", draw_vs_world},
    {"vs_rect", draw_vs_rect},
    {"fs_opaque", draw_fs_opaque},
    {"fs_opaque_nearer", draw_fs_opaque_nearer},
    {"fs_opaque_texels", draw_fs_opaque_texels},
    {"fs_opaque_texels_nearer", draw_fs_opaque_texels_nearer},
    {"fs_semi", draw_fs_semi},
    {"fs_semi_nearer", draw_fs_semi_nearer},
    {"fs_semi_fifteen", draw_fs_semi_fifteen},
    {"fs_semi_fifteen_nearer", draw_fs_semi_fifteen_nearer},
    {"fs_mark", draw_fs_mark},
    {"fs_mark_nearer", draw_fs_mark_nearer},
    {"fs_tint", draw_fs_tint},
    {"fs_rect", draw_fs_rect},
    {"fs_shadow", draw_fs_shadow},
};

// Source times zero plus destination times one: as the alpha half of a blend it leaves the
// target's alpha untouched whatever the shader outputs.
constexpr BlendComponent kKeep{BlendFactor::Zero, BlendFactor::One, BlendOperation::Add};

qel_gfx::BindGroupLayout pass_layout(qel_gfx::Device& device) {
  using qel_gfx::BindingKind;
  namespace stage = qel_gfx::stage;
  // These slot numbers are a contract with `bind_group`, which fills them in the same order, and
  // with the shaders. Slot 1 holds integers, which cannot be filtered, so it is a uint texture and
  // does not use the sampler in slot 3.
  const qel_gfx::BindGroupLayoutEntry bindings[] = {
      {0, stage::kVertex | stage::kFragment, BindingKind::UniformBuffer, sizeof(PassUniform)},
      {1, stage::kFragment, BindingKind::UintTexture, 0},
      {2, stage::kFragment, BindingKind::FloatTexture, 0},
      {3, stage::kFragment, BindingKind::FilteringSampler, 0},
      {4, stage::kFragment, BindingKind::FloatTexture, 0},
      {5, stage::kFragment, BindingKind::FloatTexture, 0},
      {6, stage::kFragment, BindingKind::FloatTexture, 0},
  };
  return device.create_bind_group_layout("trace pass", bindings);
}

qel_gfx::PipelineLayout trace_layout(qel_gfx::Device& device,
                                     const qel_gfx::BindGroupLayout& pass) {
  // A single group makes the pass bindings group 0. Every program shares this layout, so a bind
  // group can stay bound while pipelines change between draws.
  const qel_gfx::BindGroupLayout groups[] = {pass};
  return device.create_pipeline_layout("trace", groups);
}

BlendState semi_blend(std::uint32_t blend, Space space) {
  if (space == Space::Pane) {
    // Scales the subtraction by what the pane already covers: over colour 0.6 and alpha 0.5, a
    // source of 0.4 leaves 0.6 - 0.4 * 0.5 = 0.4. The alpha half adds the source's share of the
    // uncovered rest, so coverage never falls.
    if (blend == 2)
      return {{BlendFactor::DstAlpha, BlendFactor::One, BlendOperation::ReverseSubtract},
              {BlendFactor::OneMinusDstAlpha, BlendFactor::One, BlendOperation::Add}};
    // Blends 0, 1 and 3 share this state, so any difference between them has to come from the
    // colour and alpha the shader outputs, with the colour already multiplied by its alpha.
    const BlendComponent premultiplied{BlendFactor::One, BlendFactor::OneMinusSrcAlpha,
                                       BlendOperation::Add};
    return {premultiplied, premultiplied};
  }
  // Outside the pane the target's alpha is kept, and source alpha sets the strength. Blend 0
  // weights the two colours by alpha and its complement, so alpha 0.5 gives equal halves.
  if (blend == 0) return {{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha}, kKeep};
  if (blend == 2)
    return {{BlendFactor::SrcAlpha, BlendFactor::One, BlendOperation::ReverseSubtract}, kKeep};
  // Blends 1 and 3 use the same state and leave the destination at full weight; a weaker addition
  // comes from a smaller source alpha.
  return {{BlendFactor::SrcAlpha, BlendFactor::One}, kKeep};
}

// Every case weights the tint's colour by destination alpha, so it has no effect on colour where
// the target holds alpha 0, except that case 0 still dims by source alpha.
BlendState tint_blend(std::uint32_t blend) {
  switch (blend) {
    case 0:
      return {{BlendFactor::DstAlpha, BlendFactor::OneMinusSrcAlpha}, kKeep};
    case 2:
      return {{BlendFactor::DstAlpha, BlendFactor::One, BlendOperation::ReverseSubtract}, kKeep};
    case 4:
      // Blend 4 lies outside the four semi-transparent modes and stands for a plain tint, which
      // `Builder::tint` asks for when `semi` is false. At destination alpha 1 the tint replaces
      // the colour entirely.
      return {{BlendFactor::DstAlpha, BlendFactor::OneMinusDstAlpha}, kKeep};
    default:
      return {{BlendFactor::DstAlpha, BlendFactor::One}, kKeep};
  }
}

}  // namespace

std::size_t PipelineKeyHash::operator()(const PipelineKey& key) const {
  // Each field has its own bits: program from 0, the 32-bit blend from 8, depth from 40 and space
  // from 48. The narrow casts keep a field out of its neighbour's bits, so keys that differ give
  // different packed values.
  const std::uint64_t packed = std::uint64_t{static_cast<std::uint8_t>(key.program)} |
                               std::uint64_t{key.blend} << 8 |
                               std::uint64_t{static_cast<std::uint8_t>(key.depth)} << 40 |
                               std::uint64_t{static_cast<std::uint8_t>(key.space)} << 48;
  return std::hash<std::uint64_t>{}(packed);
}

ProgramEntries entries(const PipelineKey& key) {
  // `Nearer` reverses the depth comparison in `depth_state`, and the fragment entry is switched
  // along with it. A new depth mode that reverses the order must be handled in both places.
  const bool nearer = key.depth == DepthMode::Nearer;
  const std::string_view drawn = is_eye(key.space) ? "vs_world" : "vs_main";
  switch (key.program) {
    case Program::Opaque:
      return {drawn, nearer ? "fs_opaque_nearer" : "fs_opaque"};
    case Program::OpaqueTexels:
      return {drawn, nearer ? "fs_opaque_texels_nearer" : "fs_opaque_texels"};
    case Program::Semi:
      return {drawn, nearer ? "fs_semi_nearer" : "fs_semi"};
    case Program::SemiFifteen:
      return {drawn, nearer ? "fs_semi_fifteen_nearer" : "fs_semi_fifteen"};
    case Program::Mark:
      return {drawn, nearer ? "fs_mark_nearer" : "fs_mark"};
    case Program::Rect:
      return {"vs_rect", "fs_rect"};
    case Program::Shadow:
      return {"vs_main", "fs_shadow"};
    case Program::Tint:
      // Fixed to the world vertex entry even for `Space::Pane`, which `keys_drawn_in` also lists
      // for tints; `drawn` would choose by space instead.
      return {"vs_world", "fs_tint"};
  }
  return {drawn, "fs_opaque"};
}

// No state means the fragment output replaces the target. `descriptor` applies the result to each
// colour target of the pipeline.
std::optional<BlendState> blend_state(const PipelineKey& key) {
  switch (key.program) {
    case Program::Opaque:
    case Program::OpaqueTexels:
    case Program::Rect:
      return std::nullopt;
    case Program::Shadow: {
      // The mask's reader wants the strongest caster; replacing lets a faint shadow erase a
      // strong one.
      const BlendComponent strongest{BlendFactor::One, BlendFactor::One, BlendOperation::Max};
      return BlendState{strongest, strongest};
    }
    case Program::Semi:
      return semi_blend(key.blend, key.space);
    case Program::SemiFifteen:
      // The shader blends; source alpha 1 replaces the colour and keeps the rest.
      return BlendState{{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha}, kKeep};
    case Program::Mark: {
      const BlendComponent over{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
      return BlendState{over, over};
    }
    case Program::Tint:
      return tint_blend(key.blend);
  }
  return std::nullopt;
}

std::optional<qel_gfx::DepthState> depth_state(const PipelineKey& key) {
  using qel_gfx::CompareFunction;
  // The shadow pipeline is built without a depth attachment, so it can run only in a pass that has
  // none.
  if (key.program == Program::Shadow) return std::nullopt;
  const auto depth = [](bool write, CompareFunction compare) {
    return qel_gfx::DepthState{qel_gfx::TextureFormat::Depth32Float, write, compare};
  };
  switch (key.depth) {
    case DepthMode::Off:
      // `Off` still names the depth format, since a pipeline must match the attachments of its
      // pass; comparing with `Always` and not writing makes the depth buffer irrelevant to the
      // draw.
      return depth(false, CompareFunction::Always);
    case DepthMode::Ordered:
      // Equality passes, so of two primitives at the same depth the one drawn later wins, as it
      // would without depth.
      return depth(true, CompareFunction::LessEqual);
    case DepthMode::Nearer:
      return depth(true, CompareFunction::GreaterEqual);
    case DepthMode::Tested:
      return depth(false, CompareFunction::LessEqual);
    case DepthMode::Overwrite:
      return depth(true, CompareFunction::Always);
  }
  return depth(false, CompareFunction::Always);
}

qel_gfx::VertexBufferLayout vertex_layout() {
  using qel_gfx::VertexFormat;
  // The last number of each attribute is its shader location. Offsets follow the `Vertex` struct
  // by themselves, but a new or retyped field needs its format here and its input in the vertex
  // shaders changed together.
  return {sizeof(Vertex),
          {{VertexFormat::Float32x2, offsetof(Vertex, position), 0},
           {VertexFormat::Float32, offsetof(Vertex, depth), 1},
           {VertexFormat::Float32, offsetof(Vertex, w), 2},
           {VertexFormat::Float32x4, offsetof(Vertex, color), 3},
           {VertexFormat::Float32x2, offsetof(Vertex, uv), 4},
           {VertexFormat::Uint32x4, offsetof(Vertex, mode), 5},
           {VertexFormat::Uint32, offsetof(Vertex, limits), 6}}};
}

// Lists the keys worth building ahead for one space. The list need not be complete for drawing to
// work, as `get` builds any key it has not met. For `Vram` it has 3 depths times 11 keys, plus the
// rectangle and the shadow, 35 in all.
std::vector<PipelineKey> keys_drawn_in(Space space) {
  std::vector<PipelineKey> keys;
  // With `semi` set, semi-transparent keys are listed once at that depth mode; without it they are
  // repeated for every mode in `depths`.
  const auto primitives = [&](std::span<const DepthMode> depths, std::optional<DepthMode> semi) {
    for (const DepthMode depth : depths) {
      keys.push_back({Program::Opaque, 0, depth, space});
      keys.push_back({Program::OpaqueTexels, 0, depth, space});
      if (!semi)
        for (std::uint32_t blend = 0; blend < 4; blend++)
          keys.push_back({Program::Semi, blend, depth, space});
      if (space == Space::Vram) {
        keys.push_back({Program::Mark, 0, depth, space});
        for (std::uint32_t blend = 0; blend < 4; blend++)
          keys.push_back({Program::SemiFifteen, blend, depth, space});
      }
    }
    if (semi)
      for (std::uint32_t blend = 0; blend < 4; blend++)
        keys.push_back({Program::Semi, blend, *semi, space});
  };
  const auto tints = [&] {
    // Runs to 4 inclusive, since tints have the extra plain blend that `tint_blend` handles.
    for (std::uint32_t blend = 0; blend <= 4; blend++)
      keys.push_back({Program::Tint, blend, DepthMode::Off, space});
  };
  // Flat primitives are ordered by depth or painted; primitives placed in the world test depth,
  // and their semi-transparent passes never write it.
  constexpr DepthMode kFlat[] = {DepthMode::Off, DepthMode::Ordered, DepthMode::Nearer};
  constexpr DepthMode kWorld[] = {DepthMode::Ordered, DepthMode::Tested};
  switch (space) {
    case Space::Vram:
      primitives(kFlat, std::nullopt);
      keys.push_back({Program::Rect, 3, DepthMode::Overwrite, space});
      keys.push_back({Program::Shadow, 0, DepthMode::Off, space});
      break;
    case Space::Pane:
      primitives(kFlat, std::nullopt);
      keys.push_back({Program::Rect, 3, DepthMode::Overwrite, space});
      tints();
      break;
    case Space::Eye:
      primitives(kWorld, DepthMode::Tested);
      tints();
      break;
    case Space::CulledEye:
      primitives(kWorld, DepthMode::Tested);
      break;
  }
  return keys;
}

qel_gfx::RenderPipelineDescriptor PipelineRecipe::descriptor(const PipelineKey& key) const {
  const auto module = [&](std::string_view entry) {
    for (const auto& [name, found] : modules)
      if (name == entry) return found;
    return modules.front().second;
  };
  const ProgramEntries chosen = entries(key);
  qel_gfx::RenderPipelineDescriptor descriptor{
      "trace primitives",      layout,
      module(chosen.vertex),   std::string(chosen.vertex),
      module(chosen.fragment), std::string(chosen.fragment)};
  const qel_gfx::ColorTargetState target{qel_gfx::TextureFormat::Rgba8Unorm, blend_state(key)};
  // Each program but the shadow writes two colour targets with the same blend, so a pass must
  // offer as many attachments as the pipeline declares here.
  descriptor.targets = key.program == Program::Shadow
                           ? std::vector<qel_gfx::ColorTargetState>{target}
                           : std::vector<qel_gfx::ColorTargetState>{target, target};
  descriptor.buffers = {vertex_layout()};
  // Culling is left to `CulledEye`; in the other spaces either winding is drawn, which lets
  // `build_triangles` append a quad's second triangle in corner order 1, 2, 3.
  descriptor.cull =
      key.space == Space::CulledEye ? qel_gfx::CullMode::Back : qel_gfx::CullMode::None;
  descriptor.front = qel_gfx::FrontFace::Ccw;
  descriptor.depth = depth_state(key);
  return descriptor;
}

// The threads making pipelines ahead and what they were handed. A key moves from waiting to
// being made to made; `take` hands it back to the cache or, not yet begun, withdraws it.
struct Pipelines::Makers {
  using Made = std::expected<qel_gfx::RenderPipeline, qel_gfx::ScopedError>;
  struct Entry {
    bool begun = false;
    // Empty until the maker returns. It then holds a pipeline or an error, so a failed attempt
    // also ends the wait in `take`.
    std::optional<Made> made;
  };

  Maker make;
  mutable std::mutex lock;
  std::condition_variable changed;
  std::deque<PipelineKey> waiting;
  std::unordered_map<PipelineKey, Entry, PipelineKeyHash> entries;
  // Counts every key ever accepted and is not lowered by `take`, so `kMostAhead` bounds the total
  // over the object's life and not the number pending.
  std::size_t asked = 0;
  bool stopping = false;
  std::vector<std::thread> threads;

  explicit Makers(Maker make) : make(std::move(make)) {}

  ~Makers() {
    {
      const std::lock_guard held(lock);
      stopping = true;
      // Keys not yet begun are dropped, but a pipeline being made is finished first, because the
      // joins below wait for its thread.
      waiting.clear();
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();
  }

  void run() {
    for (;;) {
      PipelineKey key;
      {
        std::unique_lock held(lock);
        changed.wait(held, [&] { return stopping || !waiting.empty(); });
        if (stopping) return;
        key = waiting.front();
        waiting.pop_front();
        // Set under the same lock that removes the key from the queue, so `take` sees a key either
        // still waiting, which it may withdraw, or begun, which it must wait for.
        entries[key].begun = true;
      }
      // Runs without the lock, so the other workers and the drawing thread can go on during a slow
      // build.
      Made made = make(key);
      {
        const std::lock_guard held(lock);
        entries[key].made = std::move(made);
      }
      changed.notify_all();
    }
  }

  // Whether the key may be handed over: neither asked for before nor past the bound.
  bool ask(const PipelineKey& key) {
    if (asked >= kMostAhead || entries.contains(key)) return false;
    asked++;
    entries.emplace(key, Entry{});
    waiting.push_back(key);
    return true;
  }

  // The key's pipeline made ahead, waiting while it is being made unless `now`; none when it was
  // not asked for, not begun (and no longer asked for unless `now`) or not made.
  std::optional<qel_gfx::RenderPipeline> take(const PipelineKey& key, bool now = false) {
    std::unique_lock held(lock);
    const auto found = entries.find(key);
    if (found == entries.end()) return std::nullopt;
    if (now) {
      // A failed entry stays in the table here; a later `get` takes it out and builds the pipeline
      // itself.
      if (!found->second.made || !*found->second.made) return std::nullopt;
    } else if (!found->second.begun) {
      std::erase(waiting, key);
      entries.erase(found);
      return std::nullopt;
    }
    changed.wait(held, [&] { return entries.at(key).made.has_value(); });
    // The wait releases the lock, and a key added meanwhile may rehash the map and invalidate
    // `found`, so the entry is looked up again.
    const auto entry = entries.find(key);
    Made made = std::move(*entry->second.made);
    entries.erase(entry);
    if (!made) return std::nullopt;
    return *std::move(made);
  }
};

namespace {

PipelineRecipe recipe(qel_gfx::Device& device, const qel_gfx::BindGroupLayout& pass) {
  PipelineRecipe made{{}, trace_layout(device, pass)};
  for (const EntryCode& code : kEntries)
    made.modules.emplace_back(
        code.entry, device.create_shader_module("draw " + std::string(code.entry), code.spirv));
  return made;
}

}  // namespace

Pipelines::Pipelines(qel_gfx::Device& device)
    : layout_(pass_layout(device)), recipe_(recipe(device, layout_)) {}

Pipelines::~Pipelines() = default;
Pipelines::Pipelines(Pipelines&&) noexcept = default;
Pipelines& Pipelines::operator=(Pipelines&&) noexcept = default;

// Always returns a pipeline, at the price of possibly waiting for a worker or building on the
// calling thread. `ready` is the variant that gives null instead of waiting for a build.
const qel_gfx::RenderPipeline& Pipelines::get(qel_gfx::Device& device, const PipelineKey& key) {
  if (const auto found = cache_.find(key); found != cache_.end()) return found->second;
  if (makers_)
    if (std::optional<qel_gfx::RenderPipeline> made = makers_->take(key))
      return cache_.emplace(key, *std::move(made)).first->second;
  return cache_.emplace(key, device.create_render_pipeline(recipe_.descriptor(key))).first->second;
}

const qel_gfx::RenderPipeline* Pipelines::ready(const PipelineKey& key) {
  if (const auto found = cache_.find(key); found != cache_.end()) return &found->second;
  if (!makers_) return nullptr;
  std::optional<qel_gfx::RenderPipeline> made = makers_->take(key, true);
  if (!made) return nullptr;
  return &cache_.emplace(key, *std::move(made)).first->second;
}

void Pipelines::prepare(qel_gfx::Device& device, std::span<const PipelineKey> keys, Maker make) {
  if (!makers_) {
    // The default maker captures the device and recipe by value, since it runs on other threads
    // after this call has returned. A `make` passed once the workers' state exists is ignored.
    if (!make)
      make = [device, recipe = recipe_](const PipelineKey& key) {
        return device.make_render_pipeline(recipe.descriptor(key));
      };
    makers_ = std::make_unique<Makers>(std::move(make));
  }
  std::size_t handed = 0;
  {
    const std::lock_guard held(makers_->lock);
    for (const PipelineKey& key : keys)
      if (!cache_.contains(key) && makers_->ask(key)) handed++;
    // Without a thread the keys wait until `get` withdraws them and builds them itself.
    if (handed > 0 && makers_->threads.empty()) try {
        // New threads block on the lock held here until every key is queued. If starting one
        // fails, those already started carry on with the queue.
        for (std::size_t i = 0; i < kMakers; i++)
          makers_->threads.emplace_back([makers = makers_.get()] { makers->run(); });
      } catch (const std::system_error&) {
      }
  }
  if (handed > 0) makers_->changed.notify_all();
}

std::size_t Pipelines::ahead() const {
  if (!makers_) return 0;
  const std::lock_guard held(makers_->lock);
  return makers_->entries.size();
}

qel_gfx::BindGroup bind_group(
    qel_gfx::Device& device, const qel_gfx::BindGroupLayout& layout, const qel_gfx::Buffer& uniform,
    const qel_gfx::Texture& vram, const Capture& capture,
    const std::optional<std::pair<qel_gfx::Texture, qel_gfx::Texture>>& feedback,
    const std::optional<qel_gfx::Texture>& blend_base) {
  qel_gfx::BindGroupEntry entries[7];
  for (std::uint32_t i = 0; i < 7; i++) entries[i].binding = i;
  entries[0].buffer = &uniform;
  entries[0].size = uniform.size();
  entries[1].view = vram.create_view();
  const CapturePicture& picture = *capture.picture;
  entries[2].view = picture.view;
  entries[3].sampler = picture.sampler;
  // Bindings without a source of their own fall back to the capture's picture, because a bind
  // group has to fill every slot its layout declares, even those a draw does not read.
  entries[4].view = feedback ? feedback->first.create_view() : picture.texture.create_view();
  entries[5].view = feedback ? feedback->second.create_view() : picture.texture.create_view();
  entries[6].view = blend_base ? blend_base->create_view() : picture.texture.create_view();
  return device.create_bind_group("trace pass", layout, entries);
}

}  // namespace qel_render::enhanced
