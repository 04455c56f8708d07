/*
 * Builds the synthetic op lists that the benchmarks replay, entirely on the CPU. Each primitive
 * starts from a common base, has its corners filled in one at a time and is appended to the list,
 * so list order is drawing order. The random generators are local and have fixed seeds, so
 * repeated calls in one program return the same list and timings can be compared. The
 * semi-transparent list begins with the complete opaque one and only adds to it.
 */
#pragma once

// One frame of 1,500 traced primitives for the renderer's benchmarks: interface triangles drawn
// as exact rows, projected world and model triangles, sprites and interface lines, over a fill;
// and the same with semi-transparent drawing over it.

#include <cmath>
#include <random>
#include <vector>

#include "qel_gpu/trace.h"

namespace qel_render::bench {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;

constexpr int kInterface = 300, kScene = 600, kSprites = 400, kLines = 200;
// The opening fill is not counted: the plain frame holds 1,501 ops, of which 1,500 are primitives.
constexpr int kPrimitives = kInterface + kScene + kSprites + kLines;

// The shape decides how many corners the caller must set: in this header 0 gets three, 1 and 2 get
// four, and 3 gets two.
inline Primitive base(std::uint8_t shape, Class class_of) {
  Primitive p;
  p.shape = shape;
  p.class_of = class_of;
  p.area = {0, 0, 319, 239};
  return p;
}

// Sets corner k twice over, as whole pixels and as the exact position. Flooring matters for
// negative coordinates: -0.5 becomes -1, where a bare cast would give 0.
inline void at(Primitive& p, std::size_t k, float x, float y, std::uint32_t colour, int u = 0,
               int v = 0) {
  p.vertices[k].x = static_cast<std::int32_t>(std::floor(x));
  p.vertices[k].y = static_cast<std::int32_t>(std::floor(y));
  p.vertices[k].position = {x, y};
  p.vertices[k].colour = colour;
  p.vertices[k].u = static_cast<std::uint16_t>(u);
  p.vertices[k].v = static_cast<std::uint16_t>(v);
}

inline std::vector<TraceOp> frame() {
  // Every draw advances this one generator, so adding, removing or reordering a draw changes all
  // the primitives after it.
  std::mt19937 random(158);
  const auto any = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  std::vector<TraceOp> ops;
  // The fill has to stay the first op: the redraw coverage benchmark erases the first op of its
  // later frames to drop the clear.
  ops.emplace_back(qel_gpu::trace::Fill{{0, 0, 320, 240}, 0x202020});
  for (int i = 0; i < kScene; i++) {
    Primitive p = base(0, i % 3 == 0 ? Class::kModel : Class::kScene);
    p.textured = true;
    p.gouraud = i % 2 == 0;
    p.mode = 8 | 2 << 7;
    p.projection = std::pair{160u | 120u << 16, std::uint16_t{256}};
    // One depth serves all three corners, so each triangle lies parallel to the screen.
    const float x = any(20, 300), y = any(20, 220), z = any(200, 2000);
    for (std::size_t k = 0; k < 3; k++) {
      const float sx = x + any(-12, 12), sy = y + any(-12, 12);
      at(p, k, sx, sy, 0x808080 + static_cast<std::uint32_t>(k), static_cast<int>(k) * 20,
         static_cast<int>(k) * 10);
      p.vertices[k].depth = z;
      // Undoes the projection about (160, 120) at distance 256, so that view and screen position
      // agree. With sx 224 and z 512, view x is 64 * 512 / 256 = 128, and 128 * 256 / 512 + 160
      // gives 224 again.
      p.vertices[k].view = std::array<float, 3>{(sx - 160) * z / 256, (sy - 120) * z / 256, z};
    }
    ops.emplace_back(p);
  }
  for (int i = 0; i < kSprites; i++) {
    Primitive p = base(2, Class::kSpritePiece);
    p.textured = true;
    p.mode = 10;
    p.clut = 480 << 6;
    // The ranges leave room for the 24 × 32 size, so sprites never cross the picture's right or
    // bottom edge.
    const float x = std::floor(any(0, 290)), y = std::floor(any(0, 200));
    at(p, 0, x, y, 0x808080, 0, 0);
    at(p, 1, x + 24, y, 0x808080, 24, 0);
    at(p, 2, x, y + 32, 0x808080, 0, 32);
    at(p, 3, x + 24, y + 32, 0x808080, 24, 32);
    ops.emplace_back(p);
  }
  for (int i = 0; i < kInterface; i++) {
    Primitive p = base(0, Class::kFlat);
    p.gouraud = true;
    const float x = std::floor(any(0, 290)), y = std::floor(any(0, 220));
    at(p, 0, x, y, 0x2040C0);
    at(p, 1, x + std::floor(any(4, 30)), y + std::floor(any(-4, 4)), 0x40C020);
    at(p, 2, x + std::floor(any(-4, 4)), y + std::floor(any(4, 20)), 0xC02040);
    ops.emplace_back(p);
  }
  for (int i = 0; i < kLines; i++) {
    Primitive p = base(3, Class::kFlat);
    const float x = std::floor(any(0, 300)), y = std::floor(any(0, 220));
    at(p, 0, x, y, 0xFFFFFF);
    // The second end may lie outside the picture, as far as 20 pixels left of it or above it.
    at(p, 1, x + std::floor(any(-20, 20)), y + std::floor(any(-20, 20)), 0x00FF00);
    ops.emplace_back(p);
  }
  return ops;
}

// The frame with semi-transparent drawing over it, each piece anywhere, so that many meet ones
// before them: interface windows halving what they cover and additive scene triangles.
constexpr int kSemiWindows = 100, kSemiTriangles = 200;

inline std::vector<TraceOp> semi_frame() {
  std::vector<TraceOp> ops = frame();
  // A separate generator leaves the opaque frame's own sequence alone.
  std::mt19937 random(159);
  const auto any = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  for (int i = 0; i < kSemiWindows; i++) {
    Primitive p = base(1, Class::kFlat);
    p.semi = true;
    const float x = std::floor(any(0, 260)), y = std::floor(any(0, 200));
    const float w = std::floor(any(8, 60)), h = std::floor(any(8, 40));
    at(p, 0, x, y, 0x686868);
    at(p, 1, x + w, y, 0x686868);
    at(p, 2, x, y + h, 0x686868);
    at(p, 3, x + w, y + h, 0x686868);
    ops.emplace_back(p);
  }
  for (int i = 0; i < kSemiTriangles; i++) {
    Primitive p = base(0, Class::kScene);
    p.semi = true;
    p.textured = true;
    // The opaque scene triangles' mode with one more bit, 1 << 5.
    p.mode = 8 | 2 << 7 | 1 << 5;
    p.projection = std::pair{160u | 120u << 16, std::uint16_t{256}};
    const float x = any(20, 300), y = any(20, 220), z = any(200, 2000);
    for (std::size_t k = 0; k < 3; k++) {
      const float sx = x + any(-16, 16), sy = y + any(-16, 16);
      at(p, k, sx, sy, 0x404040, static_cast<int>(k) * 20, static_cast<int>(k) * 10);
      p.vertices[k].depth = z;
      p.vertices[k].view = std::array<float, 3>{(sx - 160) * z / 256, (sy - 120) * z / 256, z};
    }
    ops.emplace_back(p);
  }
  return ops;
}

}  // namespace qel_render::bench
