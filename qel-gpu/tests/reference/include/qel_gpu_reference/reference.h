#pragma once

// A slow rasteriser for comparison: every pixel decided on its own, coverage by exact 128-bit
// half-plane tests and attributes by the plane equation, with no incremental stepping.

#include <cstdint>
#include <vector>

#include "qel_gpu/raster.h"

namespace qel_gpu::reference {

using raster::ClipRect;
using raster::Shader;
using raster::Sprite;
using raster::Vertex;

using Image = std::vector<std::uint16_t>;

// Whether pixel (x, y) lies in the triangle under the top-left rule (any vertex order).
bool covers(const std::array<Vertex, 3>& v, std::int32_t x, std::int32_t y);

// The whole console triangle: size limit, coverage within the drawing area and every pixel's
// rules straight from the shader's flags.
void draw_triangle(Image& vram, const std::array<Vertex, 3>& v, const ClipRect& drawing_area,
                   const Shader& shader);

// Only the pixels of the triangle inside `clip` (no size limit).
void fill_triangle(Image& vram, const std::array<Vertex, 3>& v, const ClipRect& clip,
                   const Shader& shader);

void fill_sprite(Image& vram, const ClipRect& clip, const Shader& shader, const Sprite& sprite);

// A console line with its drawing offset already added: the length limit, each of its points
// placed on its own by the rounded closed form, inside the drawing area and its own box.
struct LineEnd {
  std::int32_t x, y;
  int r, g, b;
};
void draw_line(Image& vram, const LineEnd& start, const LineEnd& end, const ClipRect& drawing_area,
               const Shader& shader);

// The interpolated attribute of the oriented triangle at (x, y), exactly as (true F) >> 46.
std::int64_t attribute(const std::array<Vertex, 3>& v, std::int32_t Vertex::*c, std::int32_t x,
                       std::int32_t y);

}  // namespace qel_gpu::reference
