#pragma once

// Read-only questions that reinterpret one frame's trace: where each game sprite stands in the
// game camera's space and how far its pieces reach below that, what depth is drawn near the
// middle of the displayed area, and up to which primitive the frame draws from its own
// displayed picture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>

#include "qel_gpu/trace.h"

namespace qel_render::enhanced::frame {

// Sprite identity to its feet in the game camera's space.
using FeetMap = std::unordered_map<std::uint32_t, std::array<float, 3>>;
// A feet point, as the bit patterns of its three coordinates, to its raise.
using RaiseMap = std::map<std::array<std::uint32_t, 3>, float>;

// The bit patterns of a point's coordinates, as `RaiseMap` keys them.
std::array<std::uint32_t, 3> point_bits(const std::array<float, 3>& p);

// Each projected sprite's feet: those the last of its primitives that carries an anchor gives,
// else the mean of its points at the height of the lowest (camera y grows downwards).
FeetMap sprite_feet(std::span<const qel_gpu::trace::TraceOp> ops);
// How far below its feet each sprite's scene pieces reach; only reaches of 0.01 or more.
RaiseMap sprite_raises(std::span<const qel_gpu::trace::TraceOp> ops, const FeetMap& feet);

struct Area {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The median depth (the upper middle one of an even count) of the game's own scene
// primitives centred within a sixth of the width and a fifth of the height of the area's
// centre; none without one.
std::optional<float> central_depth(std::span<const qel_gpu::trace::TraceOp> ops, const Area& area);

// The last primitive that, once the scene has begun, samples the displayed rectangle or a copy
// of it made after the scene began.
std::optional<std::size_t> framebuffer_end(std::span<const qel_gpu::trace::TraceOp> ops,
                                           const qel_gpu::trace::VramRect& display);
bool framebuffer_effect(std::span<const qel_gpu::trace::TraceOp> ops,
                        const qel_gpu::trace::VramRect& display);

}  // namespace qel_render::enhanced::frame
