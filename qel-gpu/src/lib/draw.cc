#include <algorithm>
#include <array>
#include <initializer_list>

#include "lib/fields.h"

// Drawing commands turned into primitives for the single drawing entry, which draws at once or
// queues while tracing; drawn at once may mean handed to the drawing thread.

namespace qel_gpu {
namespace {

using fields::bit;
using fields::channels;
using fields::signed11;
using raster::ClipRect;
using raster::PixelsOp;
using raster::Shader;
using raster::Vertex;

// Opaque plain rectangles at least this large let the queue drop what they paint over.
constexpr std::int64_t kOverwriteArea = 4096;

void set_colour(Vertex& v, std::uint32_t colour) {
  v.r = static_cast<std::int32_t>(colour & 0xFF);
  v.g = static_cast<std::int32_t>((colour >> 8) & 0xFF);
  v.b = static_cast<std::int32_t>((colour >> 16) & 0xFF);
}

// Whether a polygon's vertices all lie off one side of the drawing area, so that no triangle of
// it draws a pixel: each triangle's clip is its own box within the area.
// Inlined, so that the list's loop unrolls over the polygon's own vertices.
[[gnu::always_inline]] inline bool outside(const ClipRect& area,
                                           std::initializer_list<const Vertex*> vertices) {
  bool left = true, right = true, above = true, below = true;
  for (const Vertex* v : vertices) {
    left = left && v->x < area.left;
    right = right && v->x > area.right;
    above = above && v->y < area.top;
    below = below && v->y > area.bottom;
  }
  return left || right || above || below;
}

}  // namespace

ClipRect Gpu::drawing_area() const {
  return {static_cast<std::int32_t>(area_top_left & 0x3FF),
          static_cast<std::int32_t>((area_top_left >> 10) & 0x1FF),
          static_cast<std::int32_t>(area_bottom_right & 0x3FF),
          static_cast<std::int32_t>((area_bottom_right >> 10) & 0x1FF)};
}

raster::Point Gpu::offset() const {
  return {signed11(drawing_offset), signed11(drawing_offset >> 11)};
}

namespace {

// Worked out afresh each time: a few shifts cost less than checking a kept copy against the
// registers, which a textured polygon's page changes anyway. Inlined into each primitive's
// intake, where a call and the copy of its record cost as much as the shifts.
[[gnu::always_inline]] inline Shader registers_shader(std::uint32_t draw_mode,
                                                      std::uint32_t texture_window,
                                                      std::uint32_t mask_setting) {
  Shader s;
  s.blend_mode = (draw_mode >> 5) & 3;
  s.page_x = (draw_mode & 0xF) * 64;
  s.page_y = ((draw_mode >> 4) & 1) * 256;
  s.texture_depth = (draw_mode >> 7) & 3;
  const std::uint32_t mask_x = texture_window & 0x1F, mask_y = (texture_window >> 5) & 0x1F;
  const std::uint32_t offset_x = (texture_window >> 10) & 0x1F;
  const std::uint32_t offset_y = (texture_window >> 15) & 0x1F;
  s.window_and_u = (mask_x * 8) ^ 0xFF;
  s.window_and_v = (mask_y * 8) ^ 0xFF;
  s.window_or_u = (offset_x & mask_x) * 8;
  s.window_or_v = (offset_y & mask_y) * 8;
  s.mask_or = bit(mask_setting, 0) ? 0x8000 : 0;
  s.check_mask = bit(mask_setting, 1);
  return s;
}

}  // namespace

Shader Gpu::base_shader() const {
  return registers_shader(draw_mode, texture_window, mask_setting);
}

// Only this file's intakes ask for it, each with it inlined.
[[gnu::always_inline]] inline Shader Gpu::primitive_shader(std::uint32_t command,
                                                           std::uint32_t clut_word) const {
  Shader s = registers_shader(draw_mode, texture_window, mask_setting);
  s.semi_transparent = bit(command, 25);
  s.clut_x = ((clut_word >> 16) & 0x3F) * 16;
  s.clut_y = (clut_word >> 22) & 0x1FF;
  // The draw mode's texture disable holds only once GP1 09h has allowed it.
  s.textured = bit(command, 26) && !(bit(draw_mode, 11) && texture_disable_allowed);
  s.raw_texture = bit(command, 24);
  return s;
}

// The vertices are copied once, into the triangle that is drawn: it is oriented and clipped
// where it lies. Only the polygon intake below asks for it, with it inlined.
[[gnu::always_inline]] inline void Gpu::draw_triangle(const Vertex& a, const Vertex& b,
                                                      const Vertex& c, const ClipRect& area,
                                                      const Shader& shader) {
  raster::Triangle triangle{{a, b, c}, 0};
  if (const std::optional<ClipRect> clip = raster::prepare_triangle(triangle, area)) {
    raster(*clip, shader, triangle);
  }
}

void Gpu::execute_polygon(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0];
  const bool textured = bit(command, 26), gouraud = bit(command, 28);
  const bool quad = bit(command, 27);
  std::array<std::uint32_t, 4> texture_words{};
  const raster::Point off = offset();
  std::size_t i = 1;
  // Each vertex is built whole as it is read: zeroing all four first takes a string store,
  // which costs more than the rest of a small primitive's intake.
  const auto read_vertex = [&](std::size_t k) {
    Vertex p;
    set_colour(p, gouraud && k > 0 ? words[i++] : command);
    const std::uint32_t xy = words[i++];
    p.x = signed11(xy) + off.x;
    p.y = signed11(xy >> 16) + off.y;
    if (textured) {
      texture_words[k] = words[i++];
      p.u = static_cast<std::int32_t>(texture_words[k] & 0xFF);
      p.v = static_cast<std::int32_t>((texture_words[k] >> 8) & 0xFF);
    }
    return p;
  };
  const Vertex a = read_vertex(0);
  const Vertex b = read_vertex(1);
  const Vertex c = read_vertex(2);
  Vertex d;
  if (quad) d = read_vertex(3);
  if (textured) {
    draw_mode = (draw_mode & ~0x9FFu) | ((texture_words[1] >> 16) & 0x9FF);
  }
  // Many polygons of a scene lie off the screen: they take only their texture page.
  const ClipRect area = drawing_area();
  if (quad ? outside(area, {&a, &b, &c, &d}) : outside(area, {&a, &b, &c})) return;
  Shader s = primitive_shader(command, texture_words[0]);
  s.gouraud = gouraud;
  s.dither = bit(draw_mode, 9) && (gouraud || (s.textured && !s.raw_texture));
  draw_triangle(a, b, c, area, s);
  if (quad) draw_triangle(b, c, d, area, s);
}

void Gpu::execute_line(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0];
  const bool gouraud = bit(command, 28);
  const std::uint32_t colour1 = gouraud ? words[2] : command;
  const std::uint32_t vertex1 = gouraud ? words[3] : words[2];
  draw_line(command, command, words[1], colour1, vertex1);
  if (bit(command, 27)) {
    receiver = Polyline{command, colour1, vertex1, std::nullopt};
  }
}

void Gpu::execute_rectangle(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0];
  const bool textured = bit(command, 26);
  const std::uint32_t size_bits = (command >> 27) & 3;
  const std::uint32_t texture_word = textured ? words[2] : 0;
  static constexpr std::int32_t kSizes[] = {0, 1, 8, 16};
  std::int32_t width = kSizes[size_bits], height = kSizes[size_bits];
  if (size_bits == 0) {
    const std::uint32_t size = words[textured ? 3 : 2];
    width = static_cast<std::int32_t>(size & 0x3FF);
    height = static_cast<std::int32_t>((size >> 16) & 0x1FF);
  }
  const raster::Point off = offset();
  const std::int32_t x = signed11(words[1]) + off.x;
  const std::int32_t y = signed11(words[1] >> 16) + off.y;
  const ClipRect area = drawing_area();
  const ClipRect clip{std::max(x, area.left), std::max(y, area.top),
                      std::min(x + width - 1, area.right), std::min(y + height - 1, area.bottom)};
  if (clip.empty()) {
    return;
  }
  const Shader s = primitive_shader(command, texture_word);
  const std::int64_t pixel_count =
      std::int64_t{clip.right - clip.left + 1} * (clip.bottom - clip.top + 1);
  if (trace && !s.semi_transparent && !s.textured && !s.check_mask &&
      pixel_count >= kOverwriteArea) {
    pixels.overwrite(clip);
  }
  const auto [r, g, b] = channels(command);
  const raster::Sprite sprite{r,
                              g,
                              b,
                              x,
                              y,
                              static_cast<std::int32_t>(texture_word & 0xFF),
                              static_cast<std::int32_t>((texture_word >> 8) & 0xFF),
                              bit(draw_mode, 12) ? -1 : 1,
                              bit(draw_mode, 13) ? -1 : 1};
  raster(clip, s, sprite);
}

void Gpu::draw_line(std::uint32_t command, std::uint32_t colour0, std::uint32_t vertex0,
                    std::uint32_t colour1, std::uint32_t vertex1) {
  Shader s = base_shader();
  s.semi_transparent = bit(command, 25);
  s.gouraud = bit(command, 28);
  s.dither = bit(draw_mode, 9) && s.gouraud;
  raster::LineEnds ends{signed11(vertex0), signed11(vertex0 >> 16),
                        signed11(vertex1), signed11(vertex1 >> 16),
                        channels(colour0), channels(s.gouraud ? colour1 : colour0)};
  const std::optional<raster::PreparedLine> prepared =
      raster::prepare_line(ends, offset(), drawing_area());
  if (!prepared) {
    return;
  }
  trace_line(command, colour0, vertex0, colour1, vertex1);
  raster(prepared->clip, s, prepared->line);
}

void Gpu::raster(const ClipRect& area, const Shader& shader, const PixelsOp& op) {
  if (area.empty()) {
    return;
  }
  if (trace) {
    defer_raster(area, shader, op);
    return;
  }
  pixels.draw(area, shader, op);
}

void Gpu::raster(const ClipRect& area, const Shader& shader, const raster::Triangle& op) {
  if (area.empty()) {
    return;
  }
  if (trace) {
    defer_raster(area, shader, op);
    return;
  }
  pixels.draw(area, shader, op);
}

void Gpu::raster(const ClipRect& area, const Shader& shader, const raster::Sprite& op) {
  if (area.empty()) {
    return;
  }
  if (trace) {
    defer_raster(area, shader, op);
    return;
  }
  pixels.draw(area, shader, op);
}

void Gpu::defer_raster(const ClipRect& area, const Shader& shader, const PixelsOp& op) {
  // A read in progress must prepare its rectangle again before its next word.
  read_prepared = false;
  pixels.defer(raster::RasterDraw::of(area, shader, op));
}

}  // namespace qel_gpu
