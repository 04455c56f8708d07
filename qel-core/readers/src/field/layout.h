#pragma once

// Where the field snapshot's records lie in game memory (console addresses and record offsets),
// beside the globals the context readers share, and the little-endian fields read out of them.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "context/game_memory.h"
#include "field/field.h"
#include "qel_core/game_globals.h"
#include "qel_core/memory/little_endian.h"

namespace qel_core::field::layout {

// field_view.
inline constexpr std::uint32_t kScaledWorld =
    game_globals::field_view + offsetof(FieldView, scaled_world);  // MATRIX
inline constexpr std::uint32_t kScaledWorldSize = sizeof(MATRIX);
inline constexpr std::uint32_t kMatrixTranslation = offsetof(MATRIX, t);
inline constexpr std::uint32_t kProjection =
    game_globals::field_view + offsetof(FieldView, projection);  // s32, 0 or less while unset
inline constexpr std::uint32_t kViewAngle =
    game_globals::field_view + offsetof(FieldView, angle);                          // s16
inline constexpr std::uint32_t kComponents = context::game::kFieldDescriptorCount;  // its start

// FieldComponents.
inline constexpr std::uint32_t kDescriptorCount = offsetof(FieldComponents, descriptor_count);
inline constexpr std::uint32_t kDescriptors = offsetof(FieldComponents, descriptors);
inline constexpr std::uint32_t kAttributes = offsetof(FieldComponents, collision_attributes);
inline constexpr std::uint32_t kTriangles = offsetof(FieldComponents, collision_triangles);
inline constexpr std::uint32_t kVertices = offsetof(FieldComponents, collision_vertices);
inline constexpr std::uint32_t kTriangleCounts = offsetof(FieldComponents, triangle_counts);
inline constexpr std::uint32_t kLayerCount = offsetof(FieldComponents, layer_count);  // s16
// The walk-mesh members, from the triangles through the layer count.
inline constexpr std::uint32_t kMeshKey = kTriangles;
inline constexpr std::uint32_t kMeshKeySize = kLayerCount + sizeof(s16) - kMeshKey;

// FieldDescriptor.
using context::game::kDescriptorActor;  // FieldActor*
using context::game::kDescriptorSize;
inline constexpr std::uint32_t kDescriptorTranslation = offsetof(FieldDescriptor, matrix.t);

// FieldActor.
inline constexpr std::uint32_t kActorSize = sizeof(FieldActor);
inline constexpr std::uint32_t kActorFlags = offsetof(FieldActor, flags);
inline constexpr std::uint32_t kActorLayerFlags = offsetof(FieldActor, layer_flags);
inline constexpr std::uint32_t kActorTriangles = offsetof(FieldActor, triangle);  // s16[4]
inline constexpr std::uint32_t kActorLayer = offsetof(FieldActor, layer);
inline constexpr std::uint32_t kActorHeight = offsetof(FieldActor, height);
inline constexpr std::uint32_t kActorRadius = offsetof(FieldActor, contact_radius);
inline constexpr std::uint32_t kActorHeading = offsetof(FieldActor, heading);
inline constexpr std::uint32_t kActorHeadingGoal = offsetof(FieldActor, heading_goal);

// CollisionTriangle and the collision vertex (SVECTOR).
inline constexpr std::uint32_t kTriangleSize = sizeof(CollisionTriangle);
inline constexpr std::uint32_t kTriangleLinks = offsetof(CollisionTriangle, neighbour);  // s16[3]
inline constexpr std::uint32_t kTriangleAttribute = offsetof(CollisionTriangle, attribute);
// s8, a quarter of the thickness.
inline constexpr std::uint32_t kTriangleThickness = offsetof(CollisionTriangle, clearance);
inline constexpr std::uint32_t kVertexSize = sizeof(SVECTOR);

// field_work.
inline constexpr std::uint32_t kFieldWork = game_globals::field_work;
inline constexpr std::uint32_t kOpenWindows = offsetof(FieldWork, open_windows);  // u16
inline constexpr std::uint32_t kPartyProcessingMode = offsetof(FieldWork, party_processing_mode);
inline constexpr std::uint32_t kControlled = offsetof(FieldWork, controlled);  // s32
// s32 window, period, count; u16 steps[32].
inline constexpr std::uint32_t kRandomDraw = offsetof(FieldWork, encounter_window);
inline constexpr std::uint32_t kRandomSteps =
    offsetof(FieldWork, encounter_steps) - kRandomDraw;  // within the random draw
inline constexpr std::uint32_t kMaxRandomSteps = std::size(FieldWork{}.encounter_steps);
inline constexpr std::uint32_t kRandomDrawSize = kRandomSteps + sizeof(u16) * kMaxRandomSteps;
inline constexpr std::uint32_t kWorkFlag = 732;  // u16

using context::game::kModeFieldMapId;  // s32

using presentation::u16_at;
using presentation::u32_at;

inline std::int16_t s16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(u16_at(b, at));
}

inline std::int32_t s32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(u32_at(b, at));
}

}  // namespace qel_core::field::layout
