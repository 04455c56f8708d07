#pragma once

// The diorama's scene build: one frame's trace ops, in drawing order, sent into the 3-D world
// on the table, onto the back wall, into a tint over the whole scene, flat onto the pane, or
// into the replayed video memory, as draw commands with their vertices and upload texels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/commands.h"
#include "qel_render/enhanced/diorama/placement.h"
#include "qel_render/enhanced/frame/replay_vram.h"
#include "qel_render/enhanced/options.h"
#include "qel_render/enhanced/snapshot.h"
#include "qel_render/enhanced/stream.h"

namespace qel_render::enhanced::diorama {

// The counters of the last scene build, and the builds since the last reset.
struct DioramaStats {
  std::uint32_t placed = 0;        // scene primitives placed in the world
  std::uint32_t sprites = 0;       // sprite primitives stood up at their feet
  std::uint32_t agreeing = 0;      // placed polygons of the scene's majority winding
  std::uint32_t slivers = 0;       // placed primitives the game had dropped at the edge
  std::uint32_t walls = 0;         // primitives and fills on the walls
  std::uint32_t flat = 0;          // flat on the pane, shown uploads included
  std::uint32_t tints = 0;         // full-screen fills and covering primitives
  std::uint32_t unplaceable = 0;   // scene primitives without camera-space points
  std::uint32_t pushed = 0;        // given a layer push or lift
  std::uint32_t largest_push = 0;  // of a sprite, micrometres on the table
  std::uint32_t passes = 0;        // runs of consecutive draw commands
  std::uint32_t builds = 0;        // set by the caller

  bool operator==(const DioramaStats&) const = default;
};

inline constexpr float kLayerStep = 1e-4f;       // metres on the table
inline constexpr float kLayerTolerance = 2e-4f;  // metres on the table
inline constexpr float kLayerCell = 256;         // world units

// What one build reads: the faced ops (the trace with its sprites substituted), the camera,
// the placement and the display area.
struct SceneInput {
  std::span<const qel_gpu::trace::TraceOp> ops;
  const qel_gpu::trace::Camera& camera;
  const Placed& placed;
  qel_gpu::trace::VramRect area;
  bool room = false;  // the real room replaces the backdrop
  const RenderOptions& options;
};

// The build on the CPU into the storage, which holds its commands, vertices and texels
// afterwards; none, with the storage unchanged, when the camera gives no world frame.
std::optional<DioramaStats> build_scene(BuilderBuffers& storage, const SceneInput& input);

using FrameIdentity =
    std::pair<std::optional<std::pair<std::array<std::uint16_t, 2>, std::uint64_t>>, std::uint64_t>;

// The cached scene build that every eye re-renders until the next rebuild.
struct Built {
  FrameIdentity identity;
  qel_gpu::trace::Camera camera;
  Placed placed;
  qel_gpu::trace::VramRect area;
  std::vector<qel_gpu::trace::TraceOp> ops;  // the uploads the replayed video memory needs
  std::shared_ptr<const VramSnapshot> snapshot;
  std::vector<Command> commands;
  std::size_t vertex_count = 0, upload_bytes = 0;
  float yaw = 0, scale = 0;
  Vec3 facing{};
  bool room = false;
  RenderOptions options;  // what the build depends on of the renderer's
};

// The diorama's GPU side, made on its first presentation and kept while it lives: the cached
// build, the replayed video memory, the builder's capture slot, the two streams, the eye and
// pane targets and the builder's storage between builds.
struct Targets {
  explicit Targets(qel_gfx::Device& device);

  // `build_scene`, then the vertices and texels into the streams.
  std::optional<DioramaStats> build(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                    const SceneInput& input);

  std::optional<Built> built;
  frame::ReplayVram replay;  // "diorama vram"
  Capture capture;           // 1 x 1
  Stream vertices;           // "diorama vertices"
  Stream staging;            // "diorama staging"
  std::optional<Target> pane;
  BuilderBuffers storage;
  std::vector<Target> eyes;
};

}  // namespace qel_render::enhanced::diorama
