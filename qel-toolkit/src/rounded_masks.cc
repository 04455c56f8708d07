// A rounded rectangle's fill and border put on from coverage masks kept for its shape. Filling
// the paths makes Cairo flatten the arcs and scan every row anew at each frame, and a border's
// even-odd fill runs through the whole inside, where it covers nothing; the many controls and
// cards of a section made afresh have the shapes drawn before. Composited through its own
// coverage, a translucent colour gives the pixels its path's fill gives, as long as the clip
// shows the shape whole (a clip cut into it changes Cairo's raster) and the target is one Cairo
// composites over. An opaque colour Cairo blends in place with its own rounding: the masks put
// it on the pixels themselves the same way. Any colour on a target never drawn on is left to
// the paths.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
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
// Masks smaller than this are put on whole: cutting them up saves less than its clips cost.
constexpr std::int64_t kSmallestSplit = std::int64_t{1} << 12;

struct Masks {
  // What they were made for: the matrix less whole device pixels, and the shapes.
  double xx = 0, yy = 0, x0 = 0, y0 = 0;
  RoundedBox outer, inner;
  bool fill = false, ring = false;
  int width = 0, height = 0;
  cairo_surface_t* inside = nullptr;   // the inner shape's coverage
  cairo_surface_t* between = nullptr;  // the border's
  // Where the border's coverage is not all 0, in the masks' pixels (none: all of them):
  // composited elsewhere it leaves every pixel as it was, and a card's border would go over its
  // whole inside.
  cairo_region_t* ring_reach = nullptr;
  // Where the inner shape's coverage is whole throughout (none: nowhere), and the rest of the
  // masks (none: all of them): the fill is put on there as a plain rectangle, which composites
  // as its coverage of 255 does.
  cairo_region_t* solid = nullptr;
  cairo_region_t* rim = nullptr;
  Masks() = default;
  Masks(const Masks&) = delete;
  Masks& operator=(const Masks&) = delete;
  ~Masks() {
    for (cairo_surface_t* s : {inside, between})
      if (s) cairo_surface_destroy(s);
    for (cairo_region_t* r : {ring_reach, solid, rim})
      if (r) cairo_region_destroy(r);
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

// Whether every byte of the mask within the rectangle is `value`.
bool all_of(cairo_surface_t* mask, const cairo_rectangle_int_t& r, unsigned char value) {
  const unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  for (int y = r.y; y < r.y + r.height; ++y) {
    const unsigned char* row = data + std::size_t(y) * stride + r.x;
    if (std::any_of(row, row + r.width, [&](unsigned char b) { return b != value; })) return false;
  }
  return true;
}

// The inner shape's straight parts (a band across between its corners and one down between
// them), a pixel short of each edge, where the mask is found to hold `value` throughout; none
// where it does not.
cairo_region_t* straight_parts(cairo_surface_t* mask, const cairo_matrix_t& m,
                               const RoundedBox& inner, int width, int height,
                               unsigned char value) {
  cairo_region_t* parts = cairo_region_create();
  const double radius =
      std::clamp(inner.radius, 0.0, std::max(std::min(inner.width, inner.height) / 2, 0.0));
  const auto band = [&](double x0, double y0, double x1, double y1) {
    const int left = int(std::ceil(m.x0 + x0 * m.xx)) + 1,
              top = int(std::ceil(m.y0 + y0 * m.yy)) + 1;
    const int right = int(std::floor(m.x0 + x1 * m.xx)) - 1;
    const int bottom = int(std::floor(m.y0 + y1 * m.yy)) - 1;
    cairo_rectangle_int_t r{std::max(left, 0), std::max(top, 0), 0, 0};
    r.width = std::min(right, width) - r.x;
    r.height = std::min(bottom, height) - r.y;
    return r;
  };
  const double x1 = inner.x + inner.width, y1 = inner.y + inner.height;
  for (const cairo_rectangle_int_t& part : {band(inner.x, inner.y + radius, x1, y1 - radius),
                                            band(inner.x + radius, inner.y, x1 - radius, y1)}) {
    if (part.width <= 0 || part.height <= 0) continue;
    if (!all_of(mask, part, value)) {
      cairo_region_destroy(parts);
      return cairo_region_create();
    }
    cairo_region_union_rectangle(parts, &part);
  }
  return parts;
}

// The mask's pixels less the parts.
cairo_region_t* all_but(const cairo_region_t* parts, int width, int height) {
  const cairo_rectangle_int_t whole{0, 0, width, height};
  cairo_region_t* rest = cairo_region_create_rectangle(&whole);
  cairo_region_subtract(rest, parts);
  return rest;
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
           k->width == width && k->height == height && (k->fill || !fill) && (k->ring || !ring) &&
           same(k->outer, outer) && same(k->inner, inner);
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
  const bool split = std::int64_t(width) * height >= kSmallestSplit;
  if (fill && split) {
    k.solid = straight_parts(k.inside, at, inner, width, height, 255);
    k.rim = all_but(k.solid, width, height);
  }
  if (ring && split) {
    cairo_region_t* hole = straight_parts(k.between, at, inner, width, height, 0);
    k.ring_reach = all_but(hole, width, height);
    cairo_region_destroy(hole);
  }
  std::int64_t bytes = k.bytes();
  for (const auto& m : kept) bytes += m->bytes();
  while (!kept.empty() && (kept.size() >= kKeptMasks || bytes > kKeptBytes)) {
    bytes -= kept.back()->bytes();
    kept.pop_back();
  }
  kept.insert(kept.begin(), std::move(made));
  return kept.front().get();
}

// Whether the context's clip, all on whole pixels, holds the whole box: the masks composite
// through it as through none. A clip cut into the shape, or off the pixel grid, changes Cairo's
// raster of it; one of several rectangles that hold the box between them (damage in bands) only
// changes the path's (it is cut at their edges), and a full render draws the shape unclipped.
bool shown_whole(cairo_t* cr, const cairo_rectangle_int_t& box) {
  cairo_rectangle_list_t* list = device_clip(cr);
  if (!list) return false;
  // Mostly one rectangle holds it.
  for (int i = 0; i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    if (on_pixel_grid(r) && r.x <= box.x && r.y <= box.y &&
        r.x + r.width >= double(box.x) + box.width &&
        r.y + r.height >= double(box.y) + box.height) {
      cairo_rectangle_list_destroy(list);
      return true;
    }
  }
  cairo_region_t* clip = cairo_region_create();
  const bool on_grid = add_whole_pixels(*list, kLimit, clip);
  cairo_rectangle_list_destroy(list);
  const bool whole =
      on_grid && cairo_region_contains_rectangle(clip, &box) == CAIRO_REGION_OVERLAP_IN;
  cairo_region_destroy(clip);
  return whole;
}

// The colour through the mask, within the region of it (moved to x, y; none: all of it).
void put(cairo_t* cr, Color color, cairo_surface_t* mask, const cairo_region_t* within, int x,
         int y) {
  if (!within) {
    set_color(cr, color);
    cairo_mask_surface(cr, mask, x, y);
    return;
  }
  cairo_save(cr);
  cairo_new_path(cr);
  trace_region(cr, within, x, y);
  cairo_clip(cr);
  set_color(cr, color);
  cairo_mask_surface(cr, mask, x, y);
  cairo_restore(cr);
}

// Cairo's blend of an opaque colour in place through a coverage: each byte
// colour * coverage + pixel * (255 - coverage), both products rounded down from a half less
// one, as it does.
std::uint32_t blend_opaque(std::uint32_t colour, std::uint32_t pixel, unsigned coverage) {
  const auto scaled = [](unsigned v, unsigned a) {
    const unsigned t = v * a + 0x7F;
    return (t + (t >> 8)) >> 8;
  };
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16, 24}) {
    const unsigned v =
        scaled(colour >> shift & 0xFF, coverage) + scaled(pixel >> shift & 0xFF, 0xFF - coverage);
    out |= std::uint32_t(std::min(v, 0xFFu)) << shift;
  }
  return out;
}

// The opaque colour through the mask onto the target's pixels, the mask's 0, 0 at x, y of
// them, within the region of it (none: all of it), as Cairo's fill of its path puts it on.
void put_opaque(std::uint32_t colour, cairo_surface_t* mask, const cairo_region_t* within,
                unsigned char* pixels, int stride, int x, int y) {
  const unsigned char* coverage = cairo_image_surface_get_data(mask);
  const int mask_stride = cairo_image_surface_get_stride(mask);
  const cairo_rectangle_int_t whole{0, 0, cairo_image_surface_get_width(mask),
                                    cairo_image_surface_get_height(mask)};
  const int count = within ? cairo_region_num_rectangles(within) : 1;
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r = whole;
    if (within) cairo_region_get_rectangle(within, i, &r);
    for (int row = r.y; row < r.y + r.height; ++row) {
      const unsigned char* c = coverage + std::size_t(row) * mask_stride;
      auto* out = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(row + y) * stride) + x;
      for (int column = r.x; column < r.x + r.width; ++column) {
        if (c[column] == 0xFF) {
          out[column] = colour;
        } else if (c[column] != 0) {
          out[column] = blend_opaque(colour, out[column], c[column]);
        }
      }
    }
  }
}

// The image the context draws on, and where its pixel 0, 0 is in device space, when it is
// ARGB32 pixels holding the rectangle (device space) whole.
struct Pixels {
  unsigned char* data = nullptr;
  int stride = 0;
  int x = 0, y = 0;  // the rectangle's place among the pixels
};
std::optional<Pixels> pixels_holding(cairo_t* cr, const cairo_rectangle_int_t& box) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
    return std::nullopt;
  }
  double dx = 0, dy = 0;
  cairo_surface_get_device_offset(target, &dx, &dy);
  if (dx != std::round(dx) || dy != std::round(dy) || !(std::abs(dx) < kLimit) ||
      !(std::abs(dy) < kLimit)) {
    return std::nullopt;
  }
  const std::int64_t x = box.x + std::int64_t(dx), y = box.y + std::int64_t(dy);
  if (x < 0 || y < 0 || x + box.width > cairo_image_surface_get_width(target) ||
      y + box.height > cairo_image_surface_get_height(target)) {
    return std::nullopt;
  }
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  if (!data) return std::nullopt;
  return Pixels{data, cairo_image_surface_get_stride(target), int(x), int(y)};
}

std::uint32_t opaque_pixel(Color c) {
  return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

}  // namespace

bool fill_rounded_from_masks(cairo_t* cr, const RoundedBox& outer, const RoundedBox& inner,
                             Color fill, Color border, bool onto_clear, OwedClear* owed) {
  const bool filled = fill.a > 0, ring = border.a > 0;
  if (!filled && !ring) return true;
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
  // An opaque colour Cairo blends in place by its own rounding: the masks put it on the
  // pixels themselves, as it does.
  const bool opaque = (filled && fill.a == 255) || (ring && border.a == 255);
  const std::optional<Pixels> pixels = opaque ? pixels_holding(cr, reach) : std::optional<Pixels>{};
  if (opaque && !pixels) return false;
  const Masks* masks = masks_for(at, outer, inner, filled, ring, reach.width, reach.height);
  if (!masks) return false;
  if (owed) {
    // The solid middle is stored; the rest composites over what is there (and coverage 0
    // leaves a pixel as it was).
    if (filled && masks->solid && (onto_clear || fill.a == 255))
      owed->written(masks->solid, reach.x, reach.y);
    owed->clear_within({reach.x, reach.y, reach.x + reach.width, reach.y + reach.height});
  }
  cairo_surface_t* target = cairo_get_group_target(cr);
  // The opaque colour onto the pixels themselves: what Cairo drew before is in them first.
  const auto put_on_pixels = [&](Color colour, cairo_surface_t* mask,
                                 const cairo_region_t* within) {
    cairo_surface_flush(target);
    put_opaque(opaque_pixel(colour), mask, within, pixels->data, pixels->stride, pixels->x,
               pixels->y);
    cairo_surface_mark_dirty_rectangle(target, reach.x, reach.y, reach.width, reach.height);
  };
  cairo_save(cr);
  cairo_identity_matrix(cr);
  if (filled) {
    if (masks->solid && !cairo_region_is_empty(masks->solid)) {
      cairo_new_path(cr);
      trace_region(cr, masks->solid, reach.x, reach.y);
      set_color(cr, fill);
      // Over a transparent pixel the colour composites to itself, and an opaque one is itself
      // over any.
      if (onto_clear || fill.a == 255) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_fill(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    if (fill.a == 255) {
      put_on_pixels(fill, masks->inside, masks->rim);
    } else {
      put(cr, fill, masks->inside, masks->rim, reach.x, reach.y);
    }
  }
  // Beyond its reach the border's coverage is 0: composited there it would change nothing.
  if (ring && border.a == 255) {
    put_on_pixels(border, masks->between, masks->ring_reach);
  } else if (ring) {
    put(cr, border, masks->between, masks->ring_reach, reach.x, reach.y);
  }
  cairo_restore(cr);
  return true;
}

bool fill_rounded_onto_clear(cairo_t* cr, const RoundedBox& box, Color fill, OwedClear* owed) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
  if (!(box.width > 0) || !(box.height > 0)) return false;
  const double edges[4] = {m.x0 + box.x * m.xx, m.y0 + box.y * m.yy,
                           m.x0 + (box.x + box.width) * m.xx, m.y0 + (box.y + box.height) * m.yy};
  for (double v : edges)
    if (!(std::abs(v) < kLimit)) return false;
  // The whole pixels within the box (off the grid its edges run through pixels that the path
  // fills in part).
  const int x0 = int(std::ceil(edges[0])), y0 = int(std::ceil(edges[1]));
  const int x1 = int(std::floor(edges[2])), y1 = int(std::floor(edges[3]));
  // The corners hold the arcs, a pixel to spare: as rounded_rectangle clamps the radius.
  const double radius = std::clamp(box.radius, 0.0, std::min(box.width, box.height) / 2);
  const int corner_x = int(std::ceil(radius * m.xx)) + 1;
  const int corner_y = int(std::ceil(radius * m.yy)) + 1;
  cairo_rectangle_list_t* list = device_clip(cr);
  if (!list) return false;
  cairo_region_t* clip = cairo_region_create();
  const bool whole = add_whole_pixels(*list, kLimit, clip);
  cairo_rectangle_list_destroy(list);
  // Where the shape is straight: the rows between the corners across its width, and the
  // columns between them down its height, as far as the clip shows them.
  cairo_region_t* inside = cairo_region_create();
  for (const cairo_rectangle_int_t& r :
       {cairo_rectangle_int_t{x0, y0 + corner_y, x1 - x0, y1 - y0 - 2 * corner_y},
        cairo_rectangle_int_t{x0 + corner_x, y0, x1 - x0 - 2 * corner_x, y1 - y0}}) {
    if (r.width > 0 && r.height > 0) cairo_region_union_rectangle(inside, &r);
  }
  if (whole) cairo_region_intersect(inside, clip);
  const bool fills = whole && !cairo_region_is_empty(inside);
  if (fills) {
    if (owed) {
      // The path reaches a pixel past the box's edges at most.
      owed->written(inside);
      owed->clear_within({int(std::floor(edges[0])) - 1, int(std::floor(edges[1])) - 1,
                          int(std::ceil(edges[2])) + 1, int(std::ceil(edges[3])) + 1});
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Over a transparent pixel the colour composites to itself: stored, within the clip already.
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    trace_region(cr, inside);
    set_color(cr, fill);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_restore(cr);
    set_color(cr, fill);
    // The rest as a path, cut only where the shape runs straight along whole pixels: clipped
    // to the clip less the stored part, a region of its own.
    cairo_region_subtract(clip, inside);
    cairo_reset_clip(cr);
    trace_region(cr, clip);
    if (cairo_region_is_empty(clip)) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    rounded_rectangle(cr, box.x, box.y, box.width, box.height, box.radius);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_region_destroy(inside);
  cairo_region_destroy(clip);
  return fills;
}

}  // namespace qel_toolkit
