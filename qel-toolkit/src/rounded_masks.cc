// A rounded rectangle's fill and border put on from coverage masks kept for its shape. Filling
// the paths makes Cairo flatten the arcs and scan every row anew at each frame, and a border's
// even-odd fill runs through the whole inside, where it covers nothing; the many controls and
// cards of a section made afresh have the shapes drawn before. Composited through its own
// coverage, a translucent colour gives the pixels its path's fill gives, as long as the clip
// shows the shape whole (a clip cut into it changes Cairo's raster) and the target is one Cairo
// composites over. An opaque colour, and any colour on a target never drawn on, Cairo fills in
// place with other rounding: those are left to the paths.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "paint.h"

namespace qel_toolkit {
namespace {

// Masks of shapes larger than this are not made (the path is filled instead), and the kept
// ones together stay under the budget.
constexpr std::int64_t kLargestMask = std::int64_t{1} << 20;
constexpr std::int64_t kKeptBytes = std::int64_t{24} << 20;
constexpr std::size_t kKeptMasks = 96;
// Device coordinates past this are left to the path (Cairo's fixed point ends not far beyond).
constexpr double kLimit = 1 << 22;

struct Masks {
  // What they were made for: the matrix less whole device pixels, and the shapes.
  double xx = 0, yy = 0, x0 = 0, y0 = 0;
  RoundedBox outer, inner;
  bool fill = false, ring = false;
  int width = 0, height = 0;
  cairo_surface_t* inside = nullptr;   // the inner shape's coverage
  cairo_surface_t* between = nullptr;  // the border's
  Masks() = default;
  Masks(const Masks&) = delete;
  Masks& operator=(const Masks&) = delete;
  ~Masks() {
    for (cairo_surface_t* s : {inside, between})
      if (s) cairo_surface_destroy(s);
  }
  std::int64_t bytes() const {
    return std::int64_t(cairo_format_stride_for_width(CAIRO_FORMAT_A8, width)) * height *
           (int(fill) + int(ring));
  }
};

bool same(const RoundedBox& a, const RoundedBox& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.radius == b.radius;
}

void trace(cairo_t* cr, const RoundedBox& s) {
  rounded_rectangle(cr, s.x, s.y, s.width, s.height, s.radius);
}

// Cairo's coverage of the even-odd fill of the shapes at the matrix.
cairo_surface_t* raster(int width, int height, const cairo_matrix_t& m,
                        std::initializer_list<const RoundedBox*> shapes) {
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(mask);
  cairo_set_matrix(cr, &m);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const RoundedBox* s : shapes) trace(cr, *s);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_fill(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  if (!drawn || cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return nullptr;
  }
  return mask;
}

// The masks for the shapes at the matrix `at` (the context's, moved by whole pixels so that
// the reach starts at 0, 0), the ones used last first among those kept. A shape is given masks
// the second time it is drawn: one drawn once (a size in an animation, say) has its path
// filled, which costs less than making its masks.
const Masks* masks_for(const cairo_matrix_t& at, const RoundedBox& outer, const RoundedBox& inner,
                       bool fill, bool ring, int width, int height) {
  thread_local std::vector<std::unique_ptr<Masks>> kept, seen;
  const auto match = [&](const auto& k) {
    return k->xx == at.xx && k->yy == at.yy && k->x0 == at.x0 && k->y0 == at.y0 &&
           k->width == width && k->height == height && (k->fill || !fill) &&
           (k->ring || !ring) && same(k->outer, outer) && same(k->inner, inner);
  };
  const auto found = std::find_if(kept.begin(), kept.end(), match);
  if (found != kept.end()) {
    std::rotate(kept.begin(), found, found + 1);
    return kept.front().get();
  }
  const auto once = std::find_if(seen.begin(), seen.end(), match);
  if (once == seen.end()) {
    auto shape = std::make_unique<Masks>();
    Masks& k = *shape;
    k.xx = at.xx, k.yy = at.yy, k.x0 = at.x0, k.y0 = at.y0;
    k.outer = outer, k.inner = inner, k.fill = fill, k.ring = ring;
    k.width = width, k.height = height;
    if (seen.size() == kKeptMasks) seen.pop_back();
    seen.insert(seen.begin(), std::move(shape));
    return nullptr;
  }
  seen.erase(once);
  auto made = std::make_unique<Masks>();
  Masks& k = *made;
  k.xx = at.xx, k.yy = at.yy, k.x0 = at.x0, k.y0 = at.y0;
  k.outer = outer, k.inner = inner, k.fill = fill, k.ring = ring;
  k.width = width, k.height = height;
  if (fill && !(k.inside = raster(width, height, at, {&inner}))) return nullptr;
  if (ring && !(k.between = raster(width, height, at, {&outer, &inner}))) return nullptr;
  std::int64_t bytes = k.bytes();
  for (const auto& m : kept) bytes += m->bytes();
  while (!kept.empty() && (kept.size() >= kKeptMasks || bytes > kKeptBytes)) {
    bytes -= kept.back()->bytes();
    kept.pop_back();
  }
  kept.insert(kept.begin(), std::move(made));
  return kept.front().get();
}

// Whether one rectangle of the context's clip, on whole pixels, holds the whole box (a clip
// cut into the shape, or off the pixel grid, changes Cairo's raster of it).
bool shown_whole(cairo_t* cr, const cairo_rectangle_int_t& box) {
  cairo_rectangle_list_t* list = device_clip(cr);
  if (!list) return false;
  bool whole = false;
  for (int i = 0; !whole && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    whole = on_pixel_grid(r) && r.x <= box.x && r.y <= box.y &&
            r.x + r.width >= double(box.x) + box.width &&
            r.y + r.height >= double(box.y) + box.height;
  }
  cairo_rectangle_list_destroy(list);
  return whole;
}

void put(cairo_t* cr, Color color, cairo_surface_t* mask, int x, int y) {
  set_color(cr, color);
  cairo_mask_surface(cr, mask, x, y);
}

}  // namespace

bool fill_rounded_from_masks(cairo_t* cr, const RoundedBox& outer, const RoundedBox& inner,
                             Color fill, Color border) {
  const bool filled = fill.a > 0, ring = border.a > 0;
  if (!filled && !ring) return true;
  // An opaque colour Cairo fills in place, blending by its own rounding.
  if (fill.a == 255 || border.a == 255) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
  const double left = m.x0 + outer.x * m.xx, top = m.y0 + outer.y * m.yy;
  const double right = m.x0 + (outer.x + outer.width) * m.xx;
  const double bottom = m.y0 + (outer.y + outer.height) * m.yy;
  for (double v : {left, top, right, bottom})
    if (!(std::abs(v) < kLimit)) return false;
  // A pixel to spare all round for the rasteriser's reach.
  cairo_rectangle_int_t reach;
  reach.x = int(std::floor(left)) - 1;
  reach.y = int(std::floor(top)) - 1;
  reach.width = int(std::ceil(right)) + 1 - reach.x;
  reach.height = int(std::ceil(bottom)) + 1 - reach.y;
  if (reach.width <= 0 || reach.height <= 0 ||
      std::int64_t(reach.width) * reach.height > kLargestMask || !shown_whole(cr, reach)) {
    return false;
  }
  cairo_matrix_t at = m;
  at.x0 -= reach.x;
  at.y0 -= reach.y;
  const Masks* masks = masks_for(at, outer, inner, filled, ring, reach.width, reach.height);
  if (!masks) return false;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (filled) put(cr, fill, masks->inside, reach.x, reach.y);
  if (ring) put(cr, border, masks->between, reach.x, reach.y);
  cairo_restore(cr);
  return true;
}

}  // namespace qel_toolkit
