// Redraw coverage: a one-bit map of a rectangle painted with a trace's drawing from its last
// frame backwards, and the blended pictures that never count as drawing over an area.

#include "qel_render/enhanced/redraw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <variant>

#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;

// A float as an integer row or column, saturating; NaN is 0.
std::int64_t saturated(double value) {
  // NaN is the one value that differs from itself. It is caught first because converting it to an
  // integer is undefined, and clamp would pass it through.
  if (!(value == value)) return 0;
  // The limit is a whole number that a double holds exactly and lies far inside int64, so the cast
  // is defined and callers can still add small offsets without overflow.
  constexpr double kMost = 1e15;
  return static_cast<std::int64_t>(std::clamp(value, -kMost, kMost));
}

}  // namespace

// Each row starts on a fresh 64-bit word, so a width of 65 takes two words a row. bits_ is sized
// from words_, which therefore has to be initialised first. left_ starts at the rectangle's pixel
// count and falls to zero once the whole map is painted.
Coverage::Coverage(const VramRect& rect)
    : rect_(rect),
      words_((std::uint64_t{rect.w} + 63) / 64),
      bits_(words_ * rect.h, 0),
      left_(area(rect)) {}

// Paints the columns from x_start up to but not including x_end of one VRAM row. Both are turned
// into offsets in the rectangle and clipped to it, so callers may pass rows and columns that lie
// outside.
void Coverage::span(std::int64_t row, std::int64_t x_start, std::int64_t x_end) {
  const std::int64_t local = row - rect_.y;
  if (local < 0 || local >= rect_.h) return;
  const std::int64_t a = std::max<std::int64_t>(x_start - rect_.x, 0);
  const std::int64_t b =
      std::min<std::int64_t>(std::max<std::int64_t>(x_end - rect_.x, 0), rect_.w);
  if (a >= b) return;
  std::uint64_t* line = bits_.data() + static_cast<std::size_t>(local) * words_;
  // Columns 60 to 69 touch two words: bits 60 to 63 of the first and bits 0 to 5 of the second.
  for (std::int64_t word = a / 64; word <= (b - 1) / 64; word++) {
    const std::int64_t from = std::max(a, word * 64) - word * 64;
    const std::int64_t to = std::min(b, word * 64 + 64) - word * 64;  // 1 to 64
    // A shift by 64 is undefined, so a span that reaches the word's end takes all ones instead.
    // from is at most 63 and needs no such case.
    const std::uint64_t mask = (to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1) &
                               ~((std::uint64_t{1} << from) - 1);
    // Only bits not yet set lower left_. Counting a pixel twice would bring left_ to zero before
    // the map is full.
    const std::uint64_t fresh = mask & ~line[word];
    left_ -= static_cast<std::uint64_t>(std::popcount(fresh));
    line[word] |= mask;
  }
}

// The ends are summed in 64 bits, so a rectangle near the top of the 16-bit range does not wrap.
void Coverage::fill(const VramRect& r) {
  for (std::int64_t j = r.y; j < std::int64_t{r.y} + r.h; j++)
    span(j, r.x, std::int64_t{r.x} + r.w);
}

// Paints a primitive's triangles into the map if its drawing can be relied on to replace what was
// there. True means only that it qualified and its drawing area meets the rectangle; it may still
// have painted no new pixel.
bool Coverage::primitive(const Primitive& p, std::size_t index, std::span<const VramRect> areas,
                         std::span<const std::size_t> blended) {
  // Shape 3 is not split into triangles here, mask bit 1 makes drawing depend on the pixels
  // already present, and a revealed primitive draws nothing in the native picture.
  if (p.shape == 3 || (p.mask & 2) != 0 || p.revealed) return false;
  // Whether a shape 2 primitive carries over a picture from another area. An area that meets this
  // rectangle does not qualify, as its old contents would then feed the new ones. The binary
  // search needs blended in ascending order, with indices into the same ops as index.
  const auto copies_screen = [&] {
    if (p.shape != 2 || std::binary_search(blended.begin(), blended.end(), index)) return false;
    return std::any_of(areas.begin(), areas.end(),
                       [&](const VramRect& a) { return !meets(a, rect_) && samples(p, a); });
  };
  const bool scene = p.class_of == Class::kScene || p.class_of == Class::kModel;
  // The conditional binds last: a textured primitive outside the scene and model classes counts
  // only as a screen copy, while the others count when opaque, or when semi-transparent but a
  // screen copy.
  const bool counts = p.textured && !scene ? copies_screen() : !p.semi || copies_screen();
  if (!counts) return false;
  const auto [x0, y0, x1, y1] = p.area;
  // The drawing area's right and bottom edges are inclusive, unlike the rectangle's, hence the mix
  // of strict and non-strict comparisons.
  if (!(x0 < rect_.x + rect_.w && x1 >= rect_.x && y0 < rect_.y + rect_.h && y1 >= rect_.y))
    return false;
  // A four-cornered shape is split along the edge between corners 1 and 2. Shape 0 uses the first
  // row only, so its fourth vertex is not read.
  static constexpr std::size_t kTriangles[2][3] = {{0, 1, 2}, {1, 2, 3}};
  const std::size_t triangles = p.shape == 0 ? 1 : 2;
  for (std::size_t t = 0; t < triangles; t++) {
    float xs[3], ys[3];
    for (std::size_t k = 0; k < 3; k++) {
      xs[k] = static_cast<float>(p.vertices[kTriangles[t][k]].x);
      ys[k] = static_cast<float>(p.vertices[kTriangles[t][k]].y);
    }
    // Rounding outwards may add a row above or below the triangle. No edge crosses such a row's
    // centre, so it is skipped further down.
    const std::int64_t top =
        std::max<std::int64_t>(saturated(std::floor(std::min({ys[0], ys[1], ys[2]}))), y0);
    const std::int64_t bottom =
        std::min<std::int64_t>(saturated(std::ceil(std::max({ys[0], ys[1], ys[2]}))), y1);
    for (std::int64_t j = top; j <= bottom; j++) {
      // A pixel counts when its centre is inside, so rows are tested at half past their number.
      const float yc = static_cast<float>(j) + 0.5f;
      float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
      for (std::size_t e = 0; e < 3; e++) {
        const std::size_t a = e, b = (e + 1) % 3;
        // Each edge includes its upper end and excludes its lower one, so a corner exactly on the
        // centre line is not lost or counted by both edges of a side. A horizontal edge passes
        // neither test, which keeps the division below from dividing by zero.
        if (!((ys[a] <= yc && yc < ys[b]) || (ys[b] <= yc && yc < ys[a]))) continue;
        const float x = xs[a] + (yc - ys[a]) * (xs[b] - xs[a]) / (ys[b] - ys[a]);
        if (x != x) continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      // With no crossing, lo and hi keep their starting values and lo is the greater.
      if (!(lo <= hi)) continue;
      // Takes the columns whose centres lie from lo up to but not including hi. With lo 10.2 and
      // hi 13.5 that is ceil(9.7) = 10 to ceil(13.0) = 13, so columns 10, 11 and 12. x1 is
      // inclusive, so one is added for the exclusive end.
      span(j, std::max<std::int64_t>(saturated(std::ceil(lo - 0.5f)), x0),
           std::min<std::int64_t>(saturated(std::ceil(hi - 0.5f)), std::int64_t{x1} + 1));
    }
  }
  return true;
}

// Returns true only when this op counts as drawing and leaves no pixel unpainted. A Write without
// the upload flag paints nothing, like the op kinds not named here.
bool Coverage::add(const TraceOp& op, std::size_t index, std::span<const VramRect> areas,
                   std::span<const std::size_t> blended) {
  if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) {
    fill(f->rect);
  } else if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&op)) {
    fill({c->destination_x, c->destination_y, c->width, c->height});
  } else if (const auto* w = std::get_if<Write>(&op); w && w->upload) {
    fill(w->rect);
  } else if (const auto* p = std::get_if<Primitive>(&op)) {
    if (!primitive(*p, index, areas, blended)) return false;
  } else {
    return false;
  }
  return left_ == 0;
}

// Finds the latest start from which the drawing up to the end of ops covers the whole rectangle,
// or none. starts must ascend, and ops before the first start are not considered.
std::optional<std::size_t> covered_from(std::span<const TraceOp> ops,
                                        std::span<const std::size_t> starts, const VramRect& rect,
                                        std::span<const VramRect> areas,
                                        std::span<const std::size_t> blended) {
  // No area of VRAM is larger than VRAM; a larger one would only cost memory.
  if (area(rect) == 0 || rect.w > 1024 || rect.h > 512) return std::nullopt;
  Coverage map(rect);
  std::size_t end = ops.size();
  // The map is kept from one step to the next, so each earlier stretch only has to fill the gaps
  // left by the later ones.
  for (std::size_t k = starts.size(); k-- > 0;) {
    const std::size_t s = starts[k];
    for (std::size_t i = s; i < end && i < ops.size(); i++)
      if (map.add(ops[i], i, areas, blended)) return s;
    // The next stretch ends where this one began, so no op is painted twice.
    end = s;
  }
  return std::nullopt;
}

// Returns, in ascending order, the indices of semi-transparent shape 2 primitives that sample one
// of the areas where a texel has its top bit set. Coverage needs that order for its binary search.
// vram is the state before the first op, and Writes are replayed over it so that each primitive is
// judged by the texels of its own time.
std::vector<std::size_t> blended_pictures(std::span<const TraceOp> ops,
                                          std::span<const std::uint16_t> vram,
                                          std::span<const VramRect> areas) {
  const auto candidate = [&](const TraceOp& op) {
    const auto* p = std::get_if<Primitive>(&op);
    return p && p->semi && p->shape == 2 &&
           std::any_of(areas.begin(), areas.end(),
                       [&](const VramRect& a) { return samples(*p, a); });
  };
  std::size_t last = ops.size();
  // Finding the last candidate first lets the replay stop there, and with no candidate nothing is
  // replayed.
  for (std::size_t i = ops.size(); i-- > 0;)
    if (candidate(ops[i])) {
      last = i;
      break;
    }
  if (last == ops.size()) return {};
  std::vector<std::uint16_t> copy;
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i <= last; i++) {
    if (const auto* w = std::get_if<Write>(&ops[i])) {
      // VRAM is copied only at the first Write; until then the caller's words are read directly.
      if (copy.empty()) copy.assign(vram.begin(), vram.end());
      // With a width of zero the row test below would hold for ever.
      const std::size_t width = std::max<std::size_t>(w->rect.w, 1);
      const std::vector<std::uint16_t>& words = *w->pixels;
      // Only complete rows are copied, so a shorter remainder at the end is ignored.
      for (std::size_t r = 0; (r + 1) * width <= words.size(); r++) {
        const std::size_t start = (w->rect.y + r) * 1024 + w->rect.x;
        if (start + width > copy.size()) continue;
        std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(r * width), width,
                    copy.begin() + static_cast<std::ptrdiff_t>(start));
      }
      continue;
    }
    if (!candidate(ops[i])) continue;
    const Primitive& p = std::get<Primitive>(ops[i]);
    const std::int64_t page_x = (p.mode & 15) * 64, page_y = (p.mode & 16) != 0 ? 256 : 0;
    std::int64_t u0 = std::numeric_limits<std::int64_t>::max(),
                 u1 = std::numeric_limits<std::int64_t>::min();
    std::int64_t v0 = u0, v1 = u1;
    for (std::size_t k = 0; k < 4; k++) {
      // Coordinates are read as signed, so one just left of or above the page stays a small
      // negative number instead of becoming about 65535.
      const std::int64_t u = static_cast<std::int16_t>(p.vertices[k].u),
                         v = static_cast<std::int16_t>(p.vertices[k].v);
      u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    const std::span<const std::uint16_t> now =
        copy.empty() ? vram : std::span<const std::uint16_t>(copy);
    const std::int64_t left = std::clamp<std::int64_t>(page_x + u0, 0, 1024),
                       right = std::clamp<std::int64_t>(page_x + u1, 0, 1024);
    const std::int64_t top = std::clamp<std::int64_t>(page_y + v0, 0, 512),
                       bottom = std::clamp<std::int64_t>(page_y + v1, 0, 512);
    bool masked = false;
    // One texel with bit 15 set decides the matter, so both loops stop at it. The size test covers
    // a vram span shorter than the full 1024 by 512 words.
    for (std::int64_t y = top; y < bottom && !masked; y++)
      for (std::int64_t x = left; x < right && !masked; x++)
        masked = static_cast<std::size_t>(y * 1024 + x) < now.size() &&
                 (now[static_cast<std::size_t>(y * 1024 + x)] & 0x8000) != 0;
    if (masked) found.push_back(i);
  }
  return found;
}

}  // namespace qel_render::enhanced
