#pragma once

// A screen the game captured into VRAM: the picture that was presented, kept at the renderer's
// scale, and where the game's native copy of it lies now. Copies share the picture. The frame
// queries and the builder read only where it lies; a record without a picture serves them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"

namespace qel_render::enhanced {

// The texture, its default view and its sampler, bound at bindings 2 and 3 of the draw
// shader (and at 4 and 5 when a pass has no feedback pair).
struct CapturePicture {
  qel_gfx::Texture texture;
  qel_gfx::TextureView view;
  qel_gfx::Sampler sampler;
};

// What the draw pass's uniform says of the capture; a width of 0 means none.
struct CaptureUniform {
  float scale = 0;
  std::uint32_t side = 0;
  std::array<std::uint32_t, 4> rect{};  // x, y, width, height
  bool operator==(const CaptureUniform&) const = default;
};

// A capture's or the presented picture's rectangle list entry: where a copy of the screen lies
// and whether it covers a display area.
using CaptureArea = std::pair<qel_gpu::trace::VramRect, bool>;

struct Capture {
  std::shared_ptr<const CapturePicture> picture;
  std::uint32_t scale = 1;  // picture pixels per VRAM pixel
  std::uint32_t side = 0;   // VRAM pixels of picture kept on each side of the screen
  std::optional<qel_gpu::trace::VramRect> rect;  // the game's native copy of the screen
  bool rect_is_display = false;                  // `rect` covers a display area
  // Further copies of the same screen, each with its own covers-a-display flag.
  std::vector<CaptureArea> extra_areas;
  std::optional<qel_gpu::trace::VramRect> source;  // the displayed rectangle it was copied from
  // The native words of the captured rectangle, row by row, when it was taken.
  std::optional<std::pair<qel_gpu::trace::VramRect, qel_gpu::trace::SharedPixels>> contents;
  std::uint64_t taken_at = 0;  // renderer frame when taken or last renewed
  std::uint64_t serial = 0;    // one more than the capture it replaced as current
  bool kept = false;           // a detached copy kept only for replaying logged frames
  // The frames in which it was in use (first, last), kept by the frame logs.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> in_use;

  // A capture of an empty picture of max(width, 1) x max(height, 1), Rgba8Unorm for copies and
  // sampling, read through a linear, clamped sampler; both labelled "screen capture".
  static Capture create(qel_gfx::Device& device, std::uint32_t width, std::uint32_t height);

  // The scale, side and rectangle when `rect` is present; all zero otherwise.
  CaptureUniform uniform() const;

  // `rect` with its flag (when present), then `extra_areas`.
  std::vector<CaptureArea> areas() const;
  // At `scale` and with contents that the VRAM words still hold.
  bool held_in(std::span<const std::uint16_t> vram, std::uint32_t scale) const;
  // Renewed at `frame`: back at its contents' rectangle alone, with no source, not kept.
  Capture again(std::uint64_t frame) const;
  // Forgets the areas `hit` overlaps and returns them. An upload whose words are given forgets
  // an area whose own words are known only where it puts other words there; without them it
  // forgets a display area only when it covers the whole of it. When `rect` goes, the last
  // extra area takes its place.
  std::vector<CaptureArea> invalidate(const qel_gpu::trace::VramRect& hit, bool uploaded,
                                      std::span<const std::uint16_t> uploaded_words = {});
  // Whether the words written over `written` are the captured screen's own where they meet
  // `at`, one of its areas; false when its words are not known there.
  bool puts_back(const qel_gpu::trace::VramRect& at, const qel_gpu::trace::VramRect& written,
                 std::span<const std::uint16_t> words) const;
  // The areas of the captured screen's size where VRAM no longer holds its words.
  std::vector<qel_gpu::trace::VramRect> areas_not_held(std::span<const std::uint16_t> vram) const;
};

// What was last presented on screen: its picture, its pixels per VRAM pixel, the VRAM pixels
// of extra picture on each side of the screen, and the displayed VRAM area it shows.
struct PresentedPicture {
  qel_gfx::Texture texture;
  std::uint32_t scale = 1;
  std::uint32_t side = 0;
  qel_gpu::trace::VramRect area;
};

// Equal lengths and equal colours, the mask bit aside.
bool same_colours(std::span<const std::uint16_t> a, std::span<const std::uint16_t> b);
// Whether VRAM (1024 words a row) holds the words over the rectangle, rows of max(width, 1).
bool holds(std::span<const std::uint16_t> vram, const qel_gpu::trace::VramRect& rect,
           std::span<const std::uint16_t> words);
// The common part of two rectangles; empty (a zero side) when they do not meet.
qel_gpu::trace::VramRect overlap(const qel_gpu::trace::VramRect& a,
                                 const qel_gpu::trace::VramRect& b);
// The smallest rectangle that holds both.
qel_gpu::trace::VramRect covering(const qel_gpu::trace::VramRect& a,
                                  const qel_gpu::trace::VramRect& b);
inline std::uint64_t area(const qel_gpu::trace::VramRect& r) { return std::uint64_t{r.w} * r.h; }
inline bool meets(const qel_gpu::trace::VramRect& a, const qel_gpu::trace::VramRect& b) {
  return area(overlap(a, b)) != 0;
}
// Whether some record is a VRAM copy out of exactly the rectangle (its position and size).
bool copies(std::span<const qel_gpu::trace::TraceOp> ops, const qel_gpu::trace::VramRect& rect);
// Whether a block of the size is a screen's: 256 x 192 at least.
inline bool is_screen_size(std::uint16_t w, std::uint16_t h) { return w >= 256 && h >= 192; }
// Whether the copy moves a screen-sized block to another place: a copy a capture may take.
bool copies_a_screen(const qel_gpu::trace::Copy& copy);
// Whether some record is such a copy.
bool copies_a_screen(std::span<const qel_gpu::trace::TraceOp> ops);
// Drops captures until their pictures (4 bytes a pixel) fit the budget: first those whose last
// use is oldest, the oldest entry among equals, and those never in use last.
void remember_within(std::vector<Capture>& list, std::uint64_t budget);

}  // namespace qel_render::enhanced
