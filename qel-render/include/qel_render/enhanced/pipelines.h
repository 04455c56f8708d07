#pragma once

// Every draw of the draw shader goes through one cache of render pipelines, built the first
// time a key is asked for and kept as long as the cache, and binds the one group-0 layout that
// `bind_group` fills. Keys a view will draw can be made ahead on a few threads of the cache's
// own, since a software device spends milliseconds on each pipeline; a pipeline made ahead is
// the one the same key would make on demand.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_render/enhanced/capture.h"

namespace qel_render::enhanced {

// Which shader entries and blend family a pipeline uses.
enum class Program : std::uint8_t {
  Opaque = 0,
  OpaqueTexels = 1,
  Semi = 2,
  Rect = 3,
  Shadow = 4,
  Mark = 5,
  Tint = 6,
  // Semi-transparent fragments at 15-bit colour, blended in 5-bit units over the blend-base
  // snapshot of the target, as the console blends.
  SemiFifteen = 7,
};

enum class DepthMode : std::uint8_t {
  Off = 0,        // always, no write
  Ordered = 1,    // less or equal, write
  Nearer = 2,     // greater or equal, write: the reversed depth of a camera within the scene
  Tested = 3,     // less or equal, no write
  Overwrite = 4,  // always, write
};

// What a pipeline draws into, as its key byte: a headset eye (back faces culled or not), a VRAM
// picture or frame target in VRAM coordinates, or the headset's interface pane.
enum class Space : std::uint8_t { Eye = 0, CulledEye = 1, Vram = 2, Pane = 4 };
constexpr Space eye_space(bool cull) { return cull ? Space::CulledEye : Space::Eye; }
constexpr bool is_eye(Space space) { return space == Space::Eye || space == Space::CulledEye; }

struct PipelineKey {
  Program program = Program::Opaque;
  // The primitive's semi-transparency mode 0-3 (4 for an opaque fade); part of the key even
  // for programs that do not blend.
  std::uint32_t blend = 0;
  DepthMode depth = DepthMode::Off;
  Space space = Space::Vram;
  bool operator==(const PipelineKey&) const = default;
};

struct PipelineKeyHash {
  std::size_t operator()(const PipelineKey& key) const;
};

struct ProgramEntries {
  std::string_view vertex;
  std::string_view fragment;
  bool operator==(const ProgramEntries&) const = default;
};

// The key's vertex and fragment entries of the draw shader.
ProgramEntries entries(const PipelineKey& key);
// The blend state both colour targets share (the shadow's one target for `Shadow`); none
// replaces.
std::optional<qel_gfx::BlendState> blend_state(const PipelineKey& key);
// The depth compare and write; none for `Shadow`, which has no depth buffer.
std::optional<qel_gfx::DepthState> depth_state(const PipelineKey& key);
// The vertex buffer of `Vertex` records: seven attributes at locations 0 to 6.
qel_gfx::VertexBufferLayout vertex_layout();

// Every key the builders form for what they draw in the space, each once: the keys a view
// drawing there can ask for.
std::vector<PipelineKey> keys_drawn_in(Space space);

// The draw shader's modules and the "trace" pipeline layout: what a key's pipeline is made of.
struct PipelineRecipe {
  std::vector<std::pair<std::string_view, qel_gfx::ShaderModule>> modules;
  qel_gfx::PipelineLayout layout;

  // The key's pipeline, labelled "trace primitives".
  qel_gfx::RenderPipelineDescriptor descriptor(const PipelineKey& key) const;
};

class Pipelines {
 public:
  // Threads that make pipelines ahead, started by the first `prepare`.
  static constexpr std::size_t kMakers = 2;
  // Keys that may ever be asked for ahead: what the makers may hold at once (on lavapipe a
  // pipeline holds about 2 MB, its first draw's compiled code a little more).
  static constexpr std::size_t kMostAhead = 64;

  // The shader modules, the "trace pass" bind group layout and the "trace" pipeline layout;
  // no pipeline yet.
  explicit Pipelines(qel_gfx::Device& device);
  // Keys not yet begun are dropped; the makers finish the pipelines they are on and end.
  ~Pipelines();
  Pipelines(Pipelines&&) noexcept;
  Pipelines& operator=(Pipelines&&) noexcept;

  // The key's pipeline, built and kept on its first request. One asked for ahead is taken from
  // the makers, waiting while one is on it; one not yet begun, or one that failed there, is
  // built here, its failure reported to the device's scopes as any.
  const qel_gfx::RenderPipeline& get(qel_gfx::Device& device, const PipelineKey& key);
  // The key's pipeline when it is kept or made ahead already, taken into the cache; none while
  // it is not, without waiting or building (a failure made ahead is left for `get`).
  const qel_gfx::RenderPipeline* ready(const PipelineKey& key);
  // What makes a key's pipeline on a maker thread.
  using Maker = std::function<std::expected<qel_gfx::RenderPipeline, qel_gfx::ScopedError>(
      const PipelineKey&)>;
  // Hands the makers the keys neither kept nor asked for yet, within kMostAhead in all. The
  // first call starts them with `make`, or the device's own pipeline of the key without one.
  void prepare(qel_gfx::Device& device, std::span<const PipelineKey> keys, Maker make = {});
  const qel_gfx::BindGroupLayout& layout() const { return layout_; }
  std::size_t size() const { return cache_.size(); }
  // Keys asked for ahead that `get` has not taken: waiting, being made or made.
  std::size_t ahead() const;

 private:
  struct Makers;

  qel_gfx::BindGroupLayout layout_;
  PipelineRecipe recipe_;
  std::unordered_map<PipelineKey, qel_gfx::RenderPipeline, PipelineKeyHash> cache_;
  std::unique_ptr<Makers> makers_;
};

// Binds, in group 0 labelled "trace pass": the whole uniform buffer (a `PassUniform`), the
// native VRAM copy (R16Uint, 1024 x 512), the capture's view and sampler, the feedback colour
// and auxiliary textures, and the blend base that `SemiFifteen` reads (the target's pixels at
// the same positions); the capture's texture stands in for what is not given. The capture
// must have its picture (`Capture::create` makes one).
qel_gfx::BindGroup bind_group(
    qel_gfx::Device& device, const qel_gfx::BindGroupLayout& layout, const qel_gfx::Buffer& uniform,
    const qel_gfx::Texture& vram, const Capture& capture,
    const std::optional<std::pair<qel_gfx::Texture, qel_gfx::Texture>>& feedback,
    const std::optional<qel_gfx::Texture>& blend_base = std::nullopt);

}  // namespace qel_render::enhanced
