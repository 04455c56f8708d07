#pragma once

// Where the field snapshot's records lie in game memory (console addresses and record offsets),
// beside the globals the context readers share, and the little-endian fields read out of them.

#include <cstdint>
#include <span>

#include "context/game_memory.h"
#include "qel_core/memory/little_endian.h"

namespace qel_core::field::layout {

// field_view.
inline constexpr std::uint32_t kScaledWorld = 0x800AFA64;  // MATRIX: s16[3][3], s32[3] at 20
inline constexpr std::uint32_t kScaledWorldSize = 32;
inline constexpr std::uint32_t kMatrixTranslation = 20;
inline constexpr std::uint32_t kProjection = 0x800AF9F8;  // s32, 0 or less while unset
inline constexpr std::uint32_t kViewAngle = 0x800AF98C;   // s16
inline constexpr std::uint32_t kComponents = context::game::kFieldDescriptorCount;  // its start

// FieldComponents.
inline constexpr std::uint32_t kDescriptorCount = 0;   // s32
inline constexpr std::uint32_t kDescriptors = 4;       // FieldDescriptor*
inline constexpr std::uint32_t kAttributes = 20;       // u32*
inline constexpr std::uint32_t kTriangles = 24;        // CollisionTriangle*[4]
inline constexpr std::uint32_t kVertices = 40;         // SVECTOR*[4]
inline constexpr std::uint32_t kTriangleCounts = 56;   // s32[4]
inline constexpr std::uint32_t kLayerCount = 72;       // s16
inline constexpr std::uint32_t kMeshKey = kTriangles;  // the walk-mesh members, through
inline constexpr std::uint32_t kMeshKeySize = 50;      // the layer count

// FieldDescriptor.
using context::game::kDescriptorActor;  // FieldActor*
using context::game::kDescriptorSize;
inline constexpr std::uint32_t kDescriptorTranslation = 32;  // s32[3] of its matrix

// FieldActor.
inline constexpr std::uint32_t kActorSize = 312;
inline constexpr std::uint32_t kActorFlags = 0;          // u32
inline constexpr std::uint32_t kActorLayerFlags = 4;     // u32
inline constexpr std::uint32_t kActorTriangles = 8;      // s16[4]
inline constexpr std::uint32_t kActorLayer = 16;         // s16
inline constexpr std::uint32_t kActorHeight = 26;        // s16
inline constexpr std::uint32_t kActorRadius = 30;        // s16
inline constexpr std::uint32_t kActorHeading = 260;      // s16
inline constexpr std::uint32_t kActorHeadingGoal = 262;  // s16

// CollisionTriangle and the collision vertex (SVECTOR).
inline constexpr std::uint32_t kTriangleSize = 14;
inline constexpr std::uint32_t kTriangleLinks = 6;       // s16[3]
inline constexpr std::uint32_t kTriangleAttribute = 12;  // u8
inline constexpr std::uint32_t kTriangleThickness = 13;  // s8, a quarter of the thickness
inline constexpr std::uint32_t kVertexSize = 8;

// field_work.
inline constexpr std::uint32_t kFieldWork = 0x800B2078;
inline constexpr std::uint32_t kOpenWindows = 252;          // u16
inline constexpr std::uint32_t kPartyProcessingMode = 340;  // u8
inline constexpr std::uint32_t kControlled = 500;           // s32
inline constexpr std::uint32_t kRandomDraw = 540;  // s32 window, period, count; u16 steps[32]
inline constexpr std::uint32_t kRandomDrawSize = 76;
inline constexpr std::uint32_t kRandomSteps = 12;  // within the random draw
inline constexpr std::uint32_t kMaxRandomSteps = 32;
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
