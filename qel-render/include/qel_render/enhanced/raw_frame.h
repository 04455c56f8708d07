#pragma once

// A frame kept as it was traced, so that it can be drawn at the renderer's scale later and into
// any target, and the target outside the VRAM picture that one is drawn into. Copying a frame
// copies its lists and shares its snapshots and pictures.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/options.h"
#include "qel_render/enhanced/snapshot.h"

namespace qel_render::enhanced {

struct RawFrame {
  Capture capture;  // the current capture when the frame was taken in
  std::vector<qel_gpu::trace::TraceOp> ops;
  // What it drew that still holds its drawing.
  std::vector<qel_gpu::trace::VramRect> regions;
  std::vector<Capture> captures;               // the previous captures then
  std::vector<RecordedFill> fills;             // the fills that opened the frame logs then
  std::shared_ptr<const VramSnapshot> before;  // native VRAM as the frame found it
  std::shared_ptr<const VramSnapshot> after;   // and as it left it
  float sky = 0;                               // the scene's sky depth then
  RenderOptions options;
  bool seal = false;
  bool additive_model_depth = false;
  // The captures changed while it was taken in and the current one is not a display area.
  bool held = false;
};

// Targets covering `area` of VRAM at the renderer's scale.
struct RawTarget {
  // Rectangles of the frame's before-snapshot drawn first, as pictures.
  std::vector<qel_gpu::trace::VramRect> pictures;
  Sampled sampled;  // what the frame's textured drawing may read
  qel_gfx::Texture colour;
  qel_gfx::Texture aux;
  qel_gfx::Texture depth;
  qel_gpu::trace::VramRect area;
};

// Region lists: the VRAM rectangles some drawing still holds.
// Appends a rectangle that is neither empty nor there already.
void mark(std::vector<qel_gpu::trace::VramRect>& list, const qel_gpu::trace::VramRect& rect);
// Removes what the rectangle covers, last entry first: a covered entry goes (the last takes its
// place), a partly covered one is cut into the pieces outside, unless the list holds 64 or more.
void cover(std::vector<qel_gpu::trace::VramRect>& list, const qel_gpu::trace::VramRect& rect);
// The non-empty parts of `rect` outside `cut` (which lies within it): the full-width band
// above, the one below, then the parts left and right between them.
std::vector<qel_gpu::trace::VramRect> outside(const qel_gpu::trace::VramRect& rect,
                                              const qel_gpu::trace::VramRect& cut);
inline constexpr std::size_t kMostSplitRegions = 64;

// Bytes the history's op lists hold reserved, and the ops in them: what bounds the history.
std::uint64_t history_bytes(const std::deque<RawFrame>& frames);
std::uint64_t history_ops(const std::deque<RawFrame>& frames);

// Ops [begin, end) of a frame's list.
struct OpRange {
  std::size_t begin = 0, end = 0;
  bool operator==(const OpRange&) const = default;
};

// For each frame, oldest first, the runs of its primitives and fills (with what lies between)
// that later fills of these frames draw over wholly, where no drawing kept after them reads as
// a texture or CLUT and no later copy reads. The fills leave colour, aux and depth as if they
// had been drawn, so the VRAM picture need not draw them: a console frame the game drew again
// before the host drew costs nothing. A frame that places a capture keeps all of its drawing.
std::vector<std::vector<OpRange>> overdrawn(const std::deque<RawFrame>& frames);

// Notes the texture page a textured primitive reads and, below 15 bits, its CLUT row.
void note_page(Sampled& sampled, const qel_gpu::trace::Primitive& primitive);

// One 64 x 64 cell of VRAM drawn at the renderer's scale.
struct PaintTile {
  static constexpr std::uint16_t kSide = 64;
  static constexpr std::size_t kCells = 128;  // 16 across, 8 down

  // The parts of the cell whose picture here is drawing that still matters.
  std::vector<qel_gpu::trace::VramRect> regions;
  qel_gfx::Texture colour;
  qel_gfx::Texture aux;
  qel_gpu::trace::VramRect rect;
  // Bit c of row r: texel (x + c, y + r) was uploaded since the tile was last painted.
  std::array<std::uint64_t, kSide> uploaded{};

  // Notes the part of the rectangle within the cell as uploaded.
  void note_upload(const qel_gpu::trace::VramRect& uploaded_rect);
  // Rectangles covering exactly the texels whose uploaded bit equals `set`: row runs of equal
  // masks, top to bottom, and bit runs within each, left to right.
  std::vector<qel_gpu::trace::VramRect> uploaded_regions(bool set) const;
  bool wholly_uploaded() const;

  // The cell's rectangle.
  static qel_gpu::trace::VramRect cell(std::size_t index);
};

}  // namespace qel_render::enhanced
