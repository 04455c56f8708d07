#pragma once

// Moving the game's camera after the fact, on a frame's traced primitives: the first-person
// view re-projects the scene from a character's eye, stands sprites up as boards on their feet,
// removes the character's own sprite and lifts coplanar surfaces a hair towards the eye in
// drawing order so the depth test keeps the game's order; the pull-back re-projects the scene
// from further back and drops what comes too close. The interface is never touched.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/frame/view.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::frame {

// The relative pull towards the eye per lift step.
inline constexpr float kLift = 1e-5f;

// A tracked frame's key: its display corner and its log's identity.
using FrameKey = std::pair<std::array<std::uint16_t, 2>, std::uint64_t>;

// The lifts of one tracked frame, kept while the same frame is drawn again.
struct PlaneLayers {
  std::optional<FrameKey> key;
  std::vector<float> lifts;  // one per op, after sprite substitution
  std::size_t ops = 0;
};

// The cache and the key of the frame it is asked for.
struct LiftCache {
  PlaneLayers& layers;
  FrameKey key;
};

// Re-projects the scene from the look's eye, in place. The caller takes the scene offset again.
void first_person_layered(std::vector<qel_gpu::trace::TraceOp>& ops, const Look& look,
                          std::optional<LiftCache> cache);
// One lift per op: the layer steps of each scene polygon over the earlier ones of its plane.
std::vector<float> plane_layers(std::span<const qel_gpu::trace::TraceOp> ops,
                                std::optional<ScreenOffset> scene_offset);
// Re-projects the scene with the eye moved back by the distance; returns the fingerprint of
// the ops it removed, 0 when none.
std::uint64_t pull_back_in(std::vector<qel_gpu::trace::TraceOp>& ops,
                           std::optional<ScreenOffset> scene_offset, float distance);

}  // namespace qel_render::enhanced::frame
