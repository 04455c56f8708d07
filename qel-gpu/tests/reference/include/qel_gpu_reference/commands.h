#pragma once

// Polygon commands for the reference: the fields a test chooses or a GP0 packet holds, the
// reference's shader they describe, and the whole polygon drawn as the processor draws it (a
// quad as two triangles, dithered only when shaded or modulated).

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "qel_gpu_reference/reference.h"

namespace qel_gpu::reference {

// The fields of one primitive and the draw state round it.
struct Fields {
  bool textured = false, raw = false, gouraud = false, semi = false, quad = false;
  bool dither = false;
  std::uint32_t page_x = 0, page_y = 0, blend = 0, depth = 0;  // of the texture page
  std::uint32_t clut_x = 0, clut_y = 0;                        // in units of 16 and rows
  std::uint32_t mode_low = 0;  // draw mode bits 0-8 before the primitive
  std::uint32_t window = 0;    // GP0 E2h bits
  std::uint32_t mask = 0;      // GP0 E6h bits
};

// The shader the fields describe with the page, blending and depth given.
Shader shader(const Fields& f, std::uint32_t page_x, std::uint32_t page_y, std::uint32_t blend,
              std::uint32_t depth);

// The draw state a polygon meets: draw mode bits 0-9 (GP0 E1h), the texture window (E2h) and
// the mask bits (E6h). The drawing offset is taken as 0.
struct DrawState {
  std::uint32_t mode = 0;
  std::uint32_t window = 0;
  std::uint32_t mask = 0;
  // Whether flat tiles are drawn: the suites whose goldens were drawn without them leave it off.
  bool tiles = false;
};

struct Polygon {
  Fields fields;
  std::array<Vertex, 4> vertices{};
};

// A polygon command's words (GP0 20h to 3Fh, the command word first) decoded under `state`;
// none when the words are not a polygon or too few for it.
std::optional<Polygon> decode_polygon(std::span<const std::uint32_t> words, const DrawState& state);

// The polygon drawn into `vram` within `drawing_area`.
void draw_polygon(Image& vram, const Polygon& polygon, const ClipRect& drawing_area);

// One packet of a display list (its words after the tag): a polygon drawn under `state`, a
// textured one's page word then kept in the draw mode (bits 0 to 8 and 11), as the processor
// keeps it; a line or a polyline up to its terminator or the packet's end; a flat rectangle
// (a tile of its own or a fixed size) when the state draws tiles, blended by the draw mode;
// draw-mode, texture-window and mask commands (E1h, E2h, E6h) kept in `state`, any number of them
// in the packet; other commands change nothing. False when a polygon's, a line's or a tile's words
// are too few.
bool draw_packet(Image& vram, std::span<const std::uint32_t> words, DrawState& state,
                 const ClipRect& drawing_area);

}  // namespace qel_gpu::reference
