#pragma once

// What a frame of the game would draw, as numbers, so that the window need not draw again what
// is on show. A taken trace holds one or more console frames (the records up to and with each
// vertical blank, and those after the last one). A console frame draws areas of video memory:
// its drawing records (primitives, fills, copies, uploads, movie blocks) whose areas meet (a
// primitive's is its drawing area: a buffer) are one area's drawing, with a digest of those
// records in order, the pixels, movie blocks and sprite facings they carry counted by content
// and never by where they lie, and for each record where it draws (a primitive within its
// vertices' bounds) and what it reads (the texels and palette of a texture, a copy's source). A
// primitive's link to its placement counts by the placement's place among the frame's, which
// are numbered on from frame to frame. Records that draw nothing are in none: the frame's
// identity, the timeline, vertical blanks, the scene's camera, placements and view points, and
// the words the device writes back after drawing (what video memory holds already). What the
// frame shows gets another digest. Equal digests mean the same drawing; any difference, even a
// float's sign, makes them differ.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"

namespace qel_render::enhanced::view {

// One drawing record: its digest, where it draws, and what it reads (up to four spans of
// texels and a palette row, or a copy's source).
struct RecordDrawing {
  std::uint64_t digest = 0;
  std::uint32_t at = 0;  // its place among the console frame's records
  qel_gpu::trace::VramRect area;
  bool replaces = false;  // it writes every word of its area (a fill, copy, upload, movie block)
  std::array<qel_gpu::trace::VramRect, 5> sampled{};
  std::uint8_t samples = 0;

  std::span<const qel_gpu::trace::VramRect> reads() const { return {sampled.data(), samples}; }
};

struct AreaDrawing {
  qel_gpu::trace::VramRect area;  // the bounds of its records' areas
  std::uint64_t digest = 0;       // of its records in order
  // Of its records in order and its size, where they draw taken from the area's corner: the
  // same drawing in another buffer, its drawing offset moved with it, has the same.
  std::uint64_t placed = 0;
  std::vector<RecordDrawing> records;

  bool operator==(const AreaDrawing& other) const {
    return area == other.area && digest == other.digest;
  }
};

// Each console frame's drawing, area by area (in the order of their first records).
std::vector<std::vector<AreaDrawing>> frame_drawings(const qel_gpu::trace::Trace& trace);

// Whether a record draws: a primitive, fill, copy, write or movie block.
bool draws(const qel_gpu::trace::TraceOp& op);
// The trace of a frame that repeats what was drawn, less the records that draw: the renderer
// still meets its vertical blanks, identity, timeline and scene records, and keeps the drawing
// it holds.
void drop_drawing(qel_gpu::trace::Trace& trace);
// What a frame shows: its display, the scene it is drawn as, and the backdrop's depth and zoom
// cap in force (the game's last: a trace that gives none keeps them).
std::uint64_t shown_digest(std::optional<std::uint16_t> backdrop_depth,
                           std::optional<std::uint16_t> zoom,
                           const std::optional<qel_gpu::DisplayInfo>& display,
                           std::string_view scene);
// The video memory a display shows (a 24-bit pixel is one and a half words).
qel_gpu::trace::VramRect displayed_area(const qel_gpu::DisplayInfo& display);

}  // namespace qel_render::enhanced::view
