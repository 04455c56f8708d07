#pragma once

// The software rasteriser: the per-pixel rules of the console's graphics processor, the exact
// triangle coverage walk and the triangle, sprite and line fills over 1024x512 video memory.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace qel_gpu::raster {

inline constexpr int kVramWidth = 1024;
inline constexpr int kVramHeight = 512;
inline constexpr std::size_t kVramPixels = 0x80000;

// Video memory: pixel (x, y) at y * 1024 + x; red bits 0-4, green 5-9, blue 10-14, mask bit 15.
using Vram = std::span<std::uint16_t, kVramPixels>;

// The drawing state of one primitive.
struct Shader {
  bool semi_transparent = false;
  std::uint32_t blend_mode = 0;  // 0 B/2+F/2, 1 B+F, 2 B-F, 3 B+F/4
  std::uint64_t page_x = 0;
  std::uint64_t page_y = 0;
  std::uint64_t clut_x = 0;
  std::uint64_t clut_y = 0;
  std::uint32_t window_and_u = 255;
  std::uint32_t window_and_v = 255;
  std::uint32_t window_or_u = 0;
  std::uint32_t window_or_v = 0;
  std::uint32_t texture_depth = 0;  // 0 4-bit, 1 8-bit, 2 (and 3) 15-bit
  std::uint16_t mask_or = 0;
  bool textured = false;
  bool raw_texture = false;
  bool gouraud = false;
  bool dither = false;
  bool check_mask = false;

  bool windowed() const {
    return window_and_u != 255 || window_and_v != 255 || window_or_u != 0 || window_or_v != 0;
  }
};

struct Vertex {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t r = 0;
  std::int32_t g = 0;
  std::int32_t b = 0;
  std::int32_t u = 0;
  std::int32_t v = 0;
};

// The dither offset of pixel (x, y) is kDitherMatrix[y & 3][x & 3].
inline constexpr std::int8_t kDitherMatrix[4][4] = {
    {-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};

// An inclusive pixel rectangle; empty when right < left or bottom < top.
struct ClipRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = -1;
  std::int32_t bottom = -1;

  bool empty() const { return right < left || bottom < top; }
  bool operator==(const ClipRect&) const = default;
};

// One edge of a triangle as an exact stepper over rows (value + remainder / denominator).
struct RowEdge {
  std::int64_t value = 0;
  std::int64_t remainder = 0;
  std::int64_t step = 0;
  std::int64_t step_remainder = 0;
  std::int64_t denominator = 1;
  std::int64_t left_mask = 0;
  std::int64_t right_mask = 0;
};

// One row of a triangle's coverage: columns left..right inclusive, empty when right < left.
struct RowSpan {
  std::int32_t y = 0;
  std::int32_t left = 0;
  std::int32_t right = -1;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The exact row-by-row coverage of a triangle under the top-left rule: pixel (x, y) is sampled
// at the point (x, y), so triangles sharing an edge cover each of its pixels once.
struct TriangleRows {
  std::int64_t rows_from = 0;
  std::int64_t rows_to = std::numeric_limits<std::int64_t>::max();
  std::array<RowEdge, 3> edges{};
  std::int32_t x_min = 0;
  std::int32_t x_max = 0;
  std::int32_t y_min = 0;
  std::int32_t y_max = 0;
  std::int32_t y = 0;

  // Nothing for a zero-area triangle or an empty clipped bounding box.
  static std::optional<TriangleRows> create(Point p0, Point p1, Point p2, const ClipRect& clip);

  // Every row from y_min to y_max once, in order, empty or not; then nothing. Inlined into
  // the fills' row loops.
  [[gnu::always_inline]] std::optional<RowSpan> next() {
    if (y > y_max) {
      return std::nullopt;
    }
    const std::int64_t k = y - y_min;
    std::int64_t left = x_min;
    std::int64_t right = x_max;
    for (const RowEdge& e : edges) {
      const std::int64_t as_left = x_min - e.value;
      const std::int64_t as_right = x_min + e.value;
      left = ((as_left > left) & (e.left_mask != 0)) ? as_left : left;
      right = ((as_right < right) & (e.right_mask != 0)) ? as_right : right;
    }
    if (k < rows_from || k > rows_to || right < left) {
      right = left - 1;
    }
    for (RowEdge& e : edges) {
      const std::int64_t carry = (e.remainder + e.step_remainder >= e.denominator) ? 1 : 0;
      e.value += e.step + carry;
      e.remainder += e.step_remainder - carry * e.denominator;
    }
    const RowSpan span{y, static_cast<std::int32_t>(left), static_cast<std::int32_t>(right)};
    ++y;
    return span;
  }
};

// The primitives of the fills, as the raster dispatcher keeps them.
struct Triangle {
  std::array<Vertex, 3> vertices{};  // oriented: positive doubled area
  std::int64_t area = 0;             // doubled signed area, positive
};

struct Sprite {
  std::int32_t r = 0;
  std::int32_t g = 0;
  std::int32_t b = 0;
  std::int32_t x = 0;  // top-left, drawing offset applied
  std::int32_t y = 0;
  std::int32_t u = 0;  // texture coordinate at the top-left
  std::int32_t v = 0;
  std::int32_t du = 1;  // +1, or -1 when flipped
  std::int32_t dv = 1;
};

struct Line {
  std::int32_t x0 = 0;  // start, drawing offset applied
  std::int32_t y0 = 0;
  std::int32_t dx = 0;  // signed distance to the end
  std::int32_t dy = 0;
  std::array<std::int32_t, 3> colour0{};  // r, g, b at the start
  std::array<std::int32_t, 3> colour1{};  // at the end
};

// The console's size limit, orientation and clip of one triangle within the drawing area, in
// place on a triangle whose vertices are set: oriented and its area set, and its clip rectangle
// (possibly empty) given. Nothing, with the triangle left to be dropped, when the triangle is too
// large (x extent over 1023 or y extent over 511) or has zero area.
std::optional<ClipRect> prepare_triangle(Triangle& triangle, const ClipRect& drawing_area);

// A line segment ready for the dispatcher. Ends are before the drawing offset.
struct LineEnds {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::array<std::int32_t, 3> colour0{};
  std::array<std::int32_t, 3> colour1{};  // the end colour of a shaded line, else colour0
};

struct PreparedLine {
  ClipRect clip;
  Line line;
};

// Nothing when the segment is too long (|dx| over 1023 or |dy| over 511): it is dropped.
std::optional<PreparedLine> prepare_line(const LineEnds& ends, Point drawing_offset,
                                         const ClipRect& drawing_area);

// The specialisations of the triangle fill, chosen once per primitive.
struct TriangleMember {
  int depth = 0;  // 0 untextured, 1 4-bit, 2 8-bit, 3 15-bit
  bool windowed = false;
  bool modulated = false;
  bool gouraud = false;
  bool blended = false;
  bool operator==(const TriangleMember&) const = default;
};

struct SpriteMember {
  int depth = 0;
  bool windowed = false;
  bool modulated = false;
  bool blended = false;
  bool operator==(const SpriteMember&) const = default;
};

TriangleMember triangle_member(const Shader& shader, const Vertex& first);
SpriteMember sprite_member(const Shader& shader, const Sprite& sprite);

// The fills write only inside their rows or clip area, which must lie inside video memory
// (the run_ entries below cut it to video memory first).
template <int kDepth, bool kWindowed, bool kModulated, bool kBlended>
void fill_sprite(Vram vram, const Shader& shader, std::int32_t left, std::int32_t right,
                 std::int32_t top, std::int32_t bottom, std::int32_t x, std::int32_t y,
                 std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, std::int32_t r,
                 std::int32_t g, std::int32_t b);

using TriangleFill = void (*)(Vram, TriangleRows, const std::array<Vertex, 3>&, std::int64_t,
                              const Shader&);
using SpriteFill = void (*)(Vram, const Shader&, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);

// The member's fill. Untextured members have no window or modulation: those flags are ignored
// at depth 0.
TriangleFill triangle_fill(const TriangleMember& member);
SpriteFill sprite_fill(const SpriteMember& member);

// The ways the spans with an AVX2 form can run (4-bit palette triangles, shaded or not, 4-bit
// sprite rows and shaded untextured triangles); each draws the same pixels. With AVX2, shaded
// 4-bit triangles whose page lies off their rows, 4-bit sprite rows, shaded untextured triangles
// and the rows of four pixels or more of flat-modulated 15-bit triangles take eight or more
// pixels a register (sixteen for the 15-bit rows, and for shaded untextured ones while more than
// eight are left); unshaded 4-bit triangle rows use BMI2's shifts. Fills use the fastest this
// build and processor have unless the thread picks another.
enum class SpanPath { kPlain, kAvx2 };
bool span_path_available(SpanPath path);
// This thread's fills use `path` from now on; one this machine lacks gives way to the plain one.
void use_span_path(SpanPath path);
SpanPath span_path();

// The rows one of `count` drawing workers draws: bands of 16 rows, dealt out in turn. Each
// pixel's draws then come to one worker, in their order.
struct RowShare {
  static constexpr int kBandShift = 4;
  std::uint32_t count = 1;
  std::uint32_t index = 0;

  bool whole() const { return count == 1; }
  bool mine(std::int32_t y) const {
    return (static_cast<std::uint32_t>(y) >> kBandShift) % count == index;
  }
  // The last row of y's band, at most `bottom`.
  static std::int32_t band_end(std::int32_t y, std::int32_t bottom) {
    return std::min(bottom, y | ((1 << kBandShift) - 1));
  }
  // The first row from `y` on that is this share's.
  std::int32_t next_from(std::int32_t y) const {
    const std::uint32_t band = static_cast<std::uint32_t>(y) >> kBandShift;
    const std::uint32_t ahead = (index + count - band % count) % count;
    return ahead == 0 ? y : static_cast<std::int32_t>((band + ahead) << kBandShift);
  }
};

// The expanded 8-bit textures of one image of video memory, kept by its owner (Pixels), which
// tells them of every write to the image.
class TexelCache;

// Run one primitive into video memory within its clip area (already inside the drawing area),
// on the rows of `share` only: the pixels there are those the whole primitive gives them. With
// `texels`, the image's, 8-bit triangles read their texels from it where they draw off their
// page and table: the same pixels.
void run_triangle(Vram vram, const ClipRect& area, const Shader& shader, const Triangle& op,
                  RowShare share = {}, TexelCache* texels = nullptr);
void run_sprite(Vram vram, const ClipRect& area, const Shader& shader, const Sprite& op);
void run_line(Vram vram, const ClipRect& area, const Shader& shader, const Line& op);

}  // namespace qel_gpu::raster
