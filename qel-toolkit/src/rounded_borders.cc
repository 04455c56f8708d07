// A rounded rectangle's border filled a band at a time. Its even-odd fill covers a ring a pixel
// or two wide, but Cairo composites the whole of the shape's extent through its coverage, so a
// card's border costs as much as a fill of the card. Cut into bands where the shape runs
// straight (across its sides below the corners, and down through its hole, where no edge runs),
// each band is rasterised and composited alone and the hole is left untouched; every pixel ends
// as the whole path gives it.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "paint.h"

namespace qel_toolkit {
namespace {

// Device coordinates past this are left to the path (Cairo's fixed point ends not far beyond).
constexpr double kBandLimit = 1 << 22;
// A hole smaller than this costs less to composite through than the extra fills cost.
constexpr std::int64_t kSmallestHole = std::int64_t{1} << 14;

// The radius as rounded_rectangle keeps it.
double kept_radius(const RoundedBox& b) {
  return std::clamp(b.radius, 0.0, std::max(std::min(b.width, b.height) / 2, 0.0));
}

void trace_box(cairo_t* cr, const RoundedBox& b) {
  rounded_rectangle(cr, b.x, b.y, b.width, b.height, b.radius);
}

}  // namespace

bool fill_border_in_bands(cairo_t* cr, const RoundedBox& outer, const RoundedBox& inner,
                          Color border) {
  if (border.a == 0) return true;
  if (!(inner.width > 0) || !(inner.height > 0)) return false;
  // Cut, an operator that reaches past the coverage would leave the hole as it was.
  if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const auto x_at = [&](double x) { return m.x0 + x * m.xx; };
  const auto y_at = [&](double y) { return m.y0 + y * m.yy; };
  const double left = x_at(outer.x), right = x_at(outer.x + outer.width);
  const double top = y_at(outer.y), bottom = y_at(outer.y + outer.height);
  for (double v : {left, right, top, bottom})
    if (!(std::abs(v) < kBandLimit)) return false;
  // Below the lower of the two shapes' top corners and above their bottom ones, every edge is
  // one of the four straight sides: a cut across there changes none of them.
  const double corners = std::max(kept_radius(outer), kept_radius(inner) + inner.y - outer.y);
  const double corners_end = std::max(
      kept_radius(outer), kept_radius(inner) + (outer.y + outer.height) - (inner.y + inner.height));
  // The hole: whole pixels a pixel within the inner shape's straight band across, which the
  // ring covers nowhere.
  const int hole_left = int(std::ceil(x_at(inner.x))) + 1;
  const int hole_right = int(std::floor(x_at(inner.x + inner.width))) - 1;
  const int hole_top =
      int(std::ceil(std::max(y_at(inner.y + kept_radius(inner)), y_at(outer.y + corners)))) + 1;
  const int hole_bottom = int(std::floor(std::min(y_at(inner.y + inner.height - kept_radius(inner)),
                                                  y_at(outer.y + outer.height - corners_end)))) -
                          1;
  if (hole_right <= hole_left || hole_bottom <= hole_top ||
      std::int64_t(hole_right - hole_left) * (hole_bottom - hole_top) < kSmallestHole) {
    return false;
  }
  // A pixel to spare all round for the rasteriser's reach.
  const int x0 = int(std::floor(left)) - 1, x1 = int(std::ceil(right)) + 1;
  const int y0 = int(std::floor(top)) - 1, y1 = int(std::ceil(bottom)) + 1;
  // Cairo limits the path's edges to the rectangles of the clip that meet it, and where one's
  // side runs through an arc, the parts it leaves depend on which others there are: cut, they
  // could differ. With one rectangle alone meeting the shape, they are that rectangle's.
  cairo_rectangle_list_t* list = device_clip(cr);
  if (!list) return false;
  int meeting = 0;
  cairo_rectangle_t shown{};
  for (int i = 0; i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    if (r.x < x1 && r.x + r.width > x0 && r.y < y1 && r.y + r.height > y0) {
      ++meeting;
      shown = r;
    }
  }
  cairo_rectangle_list_destroy(list);
  if (meeting != 1 || !on_pixel_grid(shown) || !(std::abs(shown.x) < kBandLimit) ||
      !(std::abs(shown.y) < kBandLimit) || !(shown.width < kBandLimit) ||
      !(shown.height < kBandLimit)) {
    return false;
  }
  const cairo_rectangle_int_t clip{int(shown.x), int(shown.y), int(shown.width), int(shown.height)};
  const std::array<cairo_rectangle_int_t, 4> bands{{
      {x0, y0, x1 - x0, hole_top - y0},
      {x0, hole_bottom, x1 - x0, y1 - hole_bottom},
      {x0, hole_top, hole_left - x0, hole_bottom - hole_top},
      {hole_right, hole_top, x1 - hole_right, hole_bottom - hole_top},
  }};
  cairo_save(cr);
  set_color(cr, border);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (const cairo_rectangle_int_t& band : bands) {
    if (band.x >= clip.x + clip.width || band.x + band.width <= clip.x ||
        band.y >= clip.y + clip.height || band.y + band.height <= clip.y) {
      continue;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, band.x, band.y, band.width, band.height);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    trace_box(cr, outer);
    trace_box(cr, inner);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_restore(cr);
  return true;
}

}  // namespace qel_toolkit
