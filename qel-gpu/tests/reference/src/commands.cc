/*
 * Turns GP0 command words into calls on the reference rasteriser. draw_packet picks the path from
 * the top three bits of the first word: lines, polygons and, when enabled, rectangles are decoded
 * and drawn, and what is left is scanned for state commands. Each path builds its Shader through
 * shader(), which scales the packed fields to video memory columns and rows. The caller carries
 * DrawState from packet to packet, so packets must come in display list order: state commands and
 * textured polygons change what later packets draw with.
 */
#include "qel_gpu_reference/commands.h"

#include <algorithm>

#include "qel_gpu_reference/reference.h"

namespace qel_gpu::reference {

namespace {

// Sign-extends the low 11 bits and ignores the rest: 0x7FF becomes 0x3FF - 0x400 = -1, and 0x400
// becomes -1024. A vertex word can therefore be passed whole for x and shifted by 16 for y.
std::int32_t coordinate(std::uint32_t bits) {
  return static_cast<std::int32_t>((bits & 0x7FF) ^ 0x400) - 0x400;
}

}  // namespace

// Does not set dither; draw_polygon and draw_lines do that afterwards, each by its own rule.
Shader shader(const Fields& f, std::uint32_t page_x, std::uint32_t page_y, std::uint32_t blend,
              std::uint32_t depth) {
  Shader s;
  s.semi_transparent = f.semi;
  s.blend_mode = blend;
  s.page_x = page_x * 64;
  s.page_y = page_y * 256;
  s.texture_depth = depth;
  s.clut_x = f.clut_x * 16;
  s.clut_y = f.clut_y;
  // The window works in steps of 8 texels: masked coordinate bits are cleared and replaced by the
  // offset's. With mask 3 and offset 5 the AND is 0xE7 and the OR is (5 & 3) * 8 = 8, so u = 0x35
  // becomes 0x2D.
  const std::uint32_t mask_x = f.window & 31, mask_y = (f.window >> 5) & 31;
  s.window_and_u = (mask_x * 8) ^ 0xFF;
  s.window_and_v = (mask_y * 8) ^ 0xFF;
  s.window_or_u = (((f.window >> 10) & 31) & mask_x) * 8;
  s.window_or_v = (((f.window >> 15) & 31) & mask_y) * 8;
  s.mask_or = (f.mask & 1) ? 0x8000 : 0;
  s.check_mask = (f.mask & 2) != 0;
  s.textured = f.textured;
  s.raw_texture = f.raw;
  s.gouraud = f.gouraud;
  return s;
}

std::optional<Polygon> decode_polygon(std::span<const std::uint32_t> words,
                                      const DrawState& state) {
  if (words.empty() || (words[0] >> 29) != 1) return std::nullopt;
  const std::uint32_t command = words[0];
  Polygon p;
  Fields& f = p.fields;
  f.gouraud = (command >> 28) & 1;
  f.quad = (command >> 27) & 1;
  f.textured = (command >> 26) & 1;
  f.semi = (command >> 25) & 1;
  f.raw = f.textured && ((command >> 24) & 1) != 0;
  f.mode_low = state.mode & 0x1FF;
  f.dither = ((state.mode >> 9) & 1) != 0;
  f.window = state.window;
  f.mask = state.mask;
  const std::size_t count = f.quad ? 4 : 3;
  const std::size_t per_vertex = 1 + (f.textured ? 1 : 0) + (f.gouraud ? 1 : 0);
  // A flat polygon has one colour word in all, a shaded one a colour per vertex. A flat triangle
  // needs 3 * 1 + 1 = 4 words, a shaded textured quad 4 * 3 = 12. The reads below rely on this
  // check.
  if (words.size() < count * per_vertex + (f.gouraud ? 0 : 1)) return std::nullopt;
  // Without a texture the page, blending and depth come from the draw mode; a textured polygon
  // replaces them with the upper half of its second vertex's texture word.
  std::uint32_t attribute = state.mode;
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // The command word doubles as the first colour. A flat polygon copies it to every vertex,
    // which lets the second half of a quad take its colour from vertex 1.
    const std::uint32_t colour = (k == 0 || f.gouraud) ? words[at++] : words[0];
    Vertex& v = p.vertices[k];
    v.r = static_cast<std::int32_t>(colour & 0xFF);
    v.g = static_cast<std::int32_t>((colour >> 8) & 0xFF);
    v.b = static_cast<std::int32_t>((colour >> 16) & 0xFF);
    const std::uint32_t xy = words[at++];
    v.x = coordinate(xy);
    v.y = coordinate(xy >> 16);
    if (f.textured) {
      const std::uint32_t uv = words[at++];
      v.u = static_cast<std::int32_t>(uv & 0xFF);
      v.v = static_cast<std::int32_t>((uv >> 8) & 0xFF);
      if (k == 0) f.clut_x = (uv >> 16) & 63, f.clut_y = (uv >> 22) & 511;
      if (k == 1) attribute = uv >> 16;
    }
  }
  f.page_x = attribute & 15;
  f.page_y = (attribute >> 4) & 1;
  f.blend = (attribute >> 5) & 3;
  f.depth = (attribute >> 7) & 3;
  return p;
}

void draw_polygon(Image& vram, const Polygon& polygon, const ClipRect& drawing_area) {
  const Fields& f = polygon.fields;
  Shader s = shader(f, f.page_x, f.page_y, f.blend, f.depth);
  s.dither = f.dither && (f.gouraud || (f.textured && !f.raw));
  const auto& v = polygon.vertices;
  draw_triangle(vram, {v[0], v[1], v[2]}, drawing_area, s);
  if (f.quad) draw_triangle(vram, {v[1], v[2], v[3]}, drawing_area, s);
}

namespace {

LineEnd line_end(std::uint32_t colour, std::uint32_t xy) {
  return {coordinate(xy), coordinate(xy >> 16), static_cast<int>(colour & 0xFF),
          static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF)};
}

// Only the top nibble of each half counts, so 0x55555555 and 0x50005000 both end a polyline.
constexpr bool terminates(std::uint32_t word) { return (word & 0xF000F000) == 0x50005000; }

// A line or polyline packet, each segment drawn from the previous end; a polyline stops at its
// terminator (tested only where a Gouraud one's colour or a flat one's vertex is due) or at the
// packet's end. False when the first segment's words are too few.
bool draw_lines(Image& vram, std::span<const std::uint32_t> words, const DrawState& state,
                const ClipRect& drawing_area) {
  const std::uint32_t command = words[0];
  const bool gouraud = (command >> 28) & 1, poly = (command >> 27) & 1;
  if (words.size() < (gouraud ? 4u : 3u)) return false;
  Fields f;
  f.gouraud = gouraud;
  f.semi = (command >> 25) & 1;
  f.window = state.window;
  f.mask = state.mask;
  Shader s = shader(f, state.mode & 15, (state.mode >> 4) & 1, (state.mode >> 5) & 3,
                    (state.mode >> 7) & 3);
  s.dither = gouraud && ((state.mode >> 9) & 1) != 0;
  LineEnd from = line_end(command, words[1]);
  std::size_t at = 2;
  do {
    std::uint32_t colour = command;
    if (gouraud) {
      // Past the first segment (at > 2) a terminator may stand here. The first segment's words are
      // taken as data whatever they hold.
      if (at >= words.size() || (at > 2 && terminates(words[at]))) break;
      colour = words[at++];
    }
    // A shaded polyline cut off after a colour ends here too, and that colour is dropped.
    if (at >= words.size() || (!gouraud && at > 2 && terminates(words[at]))) break;
    const LineEnd to = line_end(colour, words[at++]);
    draw_line(vram, from, to, drawing_area, s);
    from = to;
  } while (poly);
  return true;
}

}  // namespace

// A flat rectangle (a tile of its own size or of 1, 8 or 16 pixels, GP0 60h to 7Fh without
// texture), blended by the draw mode and never dithered, as a sprite fill over its pixels
// inside the drawing area. Textured rectangles are not drawn here. False when its words are
// too few.
bool draw_tile(Image& vram, std::span<const std::uint32_t> words, const DrawState& state,
               const ClipRect& drawing_area) {
  const std::uint32_t command = words[0];
  if ((command >> 26) & 1) return true;
  const std::uint32_t size = (command >> 27) & 3;
  if (words.size() < (size == 0 ? 3u : 2u)) return false;
  const std::int32_t sides[4] = {0, 1, 8, 16};
  // A width or height of 0 puts the far bound one below the near one, which leaves the clip below
  // with no pixels.
  const std::int32_t w = size == 0 ? static_cast<std::int32_t>(words[2] & 0x3FF) : sides[size];
  const std::int32_t h =
      size == 0 ? static_cast<std::int32_t>((words[2] >> 16) & 0x1FF) : sides[size];
  Fields f;
  f.semi = (command >> 25) & 1;
  f.window = state.window;
  f.mask = state.mask;
  const Shader s = shader(f, state.mode & 15, (state.mode >> 4) & 1, (state.mode >> 5) & 3,
                          (state.mode >> 7) & 3);
  const std::int32_t x = coordinate(words[1]), y = coordinate(words[1] >> 16);
  const ClipRect clip{std::max(x, drawing_area.left), std::max(y, drawing_area.top),
                      std::min(x + w - 1, drawing_area.right),
                      std::min(y + h - 1, drawing_area.bottom)};
  if (!clip.empty()) {
    fill_sprite(vram, clip, s,
                Sprite{static_cast<std::int32_t>(command & 0xFF),
                       static_cast<std::int32_t>((command >> 8) & 0xFF),
                       static_cast<std::int32_t>((command >> 16) & 0xFF), x, y, 0, 0, 1, 1});
  }
  return true;
}

bool draw_packet(Image& vram, std::span<const std::uint32_t> words, DrawState& state,
                 const ClipRect& drawing_area) {
  // draw_lines and draw_tile read words[0] without a check, so the empty packet has to be ruled
  // out here.
  if (!words.empty() && (words[0] >> 29) == 2) return draw_lines(vram, words, state, drawing_area);
  if (state.tiles && !words.empty() && (words[0] >> 29) == 3)
    return draw_tile(vram, words, state, drawing_area);
  if (!words.empty() && (words[0] >> 29) == 1) {
    const auto polygon = decode_polygon(words, state);
    if (!polygon) return false;
    draw_polygon(vram, *polygon, drawing_area);
    if (polygon->fields.textured) {
      // The second vertex's texture word: after command, xy, uv and xy it is word 4, and a shaded
      // polygon's extra colour makes it word 5. decode_polygon has already checked the length.
      const std::uint32_t page = words[polygon->fields.gouraud ? 5 : 4] >> 16;
      // Bits 9 and 10 stay as they were, so the dither flag (bit 9) outlives a textured polygon.
      state.mode = (state.mode & ~0x9FFu) | (page & 0x9FF);
    }
    return true;
  }
  for (const std::uint32_t word : words) {
    switch (word >> 24) {
      case 0xE1:
        state.mode = word & 0x3FFF;
        break;
      case 0xE2:
        state.window = word & 0xFFFFF;
        break;
      case 0xE6:
        state.mask = word & 3;
        break;
    }
  }
  return true;
}

}  // namespace qel_gpu::reference
