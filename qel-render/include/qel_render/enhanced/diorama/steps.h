#pragma once

// The small steps of rebuilding one frame's scene on the diorama's table: which 16 x 16 blocks
// of video memory the ops after a point sample, the back wall that flat primitives are drawn
// on, a primitive's facing, the sprites replaced by their facing records, the corner colours
// of a tint, a fill as a primitive and the battle combatants turned into the battle axis.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/options.h"

namespace qel_render::enhanced::diorama {

// Video memory in 16 x 16 blocks: row r holds lines 16 r to 16 r + 15, bit c columns 16 c to
// 16 c + 15.
struct Blocks {
  std::array<std::uint64_t, 32> rows{};

  // Textured primitives and copies mark what they read; a write clears the blocks it covers
  // whole; other ops change nothing.
  void apply(const qel_gpu::trace::TraceOp& op);
  // Whether any block of the rectangle is marked; a zero side counts as 1.
  bool meets(const qel_gpu::trace::VramRect& rect) const;
  // Pixel columns x0..x1 (wrapping at 1024) and block rows, both inclusive.
  void mark(std::int64_t x0, std::int64_t x1, std::int64_t row0, std::int64_t row1);
};

// The back wall: screen pixels of the display area onto the plane z = -0.448 of the table, the
// area's width spanning the box's 0.9 m and its bottom edge on the box's floor.
struct Wall {
  float origin_x = 0, origin_y = 0;
  float scale = 0;  // metres per pixel
  float top = 0;    // the table height of origin_y

  static Wall create(const qel_gpu::trace::VramRect& display);
  std::array<float, 3> map(float x, float y) const;
  // The primitive on the wall; a line as a ribbon one pixel wide.
  void draw(Builder& builder, const qel_gpu::trace::Primitive& primitive) const;
};

// The sign of the triple product of the first three vertices' camera-space points; 0 when one
// has none.
int facing(const qel_gpu::trace::Primitive& primitive);

// The frame's ops with each sprite that carries a facing record replaced, at its first
// primitive, by the record's textures and parts, and the saved pixels written back after them
// when later ops sample what the textures overwrote.
struct Faced {
  std::vector<std::pair<std::size_t, std::vector<qel_gpu::trace::TraceOp>>> replacements;

  static Faced create(std::span<const qel_gpu::trace::TraceOp> ops);
  std::vector<qel_gpu::trace::TraceOp> ops(std::span<const qel_gpu::trace::TraceOp> trace) const;
};

using Colours = std::array<std::array<float, 4>, 4>;  // channels 0-255

// Each corner of the vertices' screen box (top left, top right, bottom left, bottom right)
// coloured as its nearest vertex.
Colours tint_colors(std::span<const qel_gpu::trace::TraceVertex> vertices);
// The fill as an untextured flat quadrilateral of its 15-bit colour.
qel_gpu::trace::Primitive fill_primitive(const qel_gpu::trace::Fill& fill,
                                         const RenderOptions& options);
// M x position, M given column by column.
std::array<float, 3> battle_position(const std::array<float, 9>& m,
                                     const std::array<float, 3>& position);

}  // namespace qel_render::enhanced::diorama
