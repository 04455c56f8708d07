// The painter: each element's drawing kept in its record and redrawn only where it changed, with
// shadows, paths, text, images, groups, fades and the backdrop they put back.
#include "paint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "qel_toolkit/path.h"
#include "qel_toolkit/window.h"
#include "text_faces.h"

namespace qel_toolkit {
namespace {

// Masks (shadows, path rasters) are bounded whatever sizes an element is given.
constexpr int kMaxMaskSide = 4096;
constexpr float kMaxBlur = 512;
// Past this a blur is as wide as any mask, and its passes' windows stay under 2^11.
constexpr int kMaxBlurRadius = 3 * 1000;

// What lies under an element's own drawing: earlier drawing; transparent pixels and nothing
// drawn yet; or memory never cleared, which a rectangle clears where its fill does not write.
enum class Target { Drawn, Clear, Uncleared };

// Sets the brush as the source over a box of the given size at the origin.
void set_brush(cairo_t* cr, const Brush& brush, double width, double height) {
  if (auto* color = std::get_if<Color>(&brush)) {
    set_color(cr, *color);
    return;
  }
  const auto& gradient = std::get<LinearGradient>(brush);
  // CSS: the line runs through the centre at the angle (0 up, clockwise), long enough that
  // its ends' perpendiculars touch the corners.
  double angle = gradient.angle * std::numbers::pi / 180.0;
  double dx = std::sin(angle), dy = -std::cos(angle);
  double half = (std::fabs(width * dx) + std::fabs(height * dy)) / 2;
  double cx = width / 2, cy = height / 2;
  cairo_pattern_t* pattern =
      cairo_pattern_create_linear(cx - dx * half, cy - dy * half, cx + dx * half, cy + dy * half);
  for (const GradientStop& stop : gradient.stops) {
    cairo_pattern_add_color_stop_rgba(pattern, stop.position, stop.color.r / 255.0,
                                      stop.color.g / 255.0, stop.color.b / 255.0,
                                      stop.color.a / 255.0);
  }
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

// The device pixels the context maps the rectangle onto, when they are whole ones, so that
// its fill covers each pixel it touches entirely; none otherwise.
PixelBox whole_pixels(cairo_t* cr, double x, double y, double width, double height) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return {};
  const double edges[4] = {m.x0 + x * m.xx, m.y0 + y * m.yy, m.x0 + (x + width) * m.xx,
                           m.y0 + (y + height) * m.yy};
  constexpr double kLimit = 1 << 30;
  for (double v : edges)
    if (!(std::abs(v) < kLimit) || v != std::round(v)) return {};
  const int x0 = int(edges[0]), y0 = int(edges[1]), x1 = int(edges[2]), y1 = int(edges[3]);
  return PixelBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The device pixels drawing within the box may touch, whatever the matrix, a pixel to spare.
PixelBox device_reach(cairo_t* cr, double x, double y, double width, double height) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (double cx : {x, x + width}) {
    for (double cy : {y, y + height}) {
      double dx = cx, dy = cy;
      cairo_user_to_device(cr, &dx, &dy);
      x0 = std::min(x0, dx), y0 = std::min(y0, dy), x1 = std::max(x1, dx), y1 = std::max(y1, dy);
    }
  }
  constexpr double kFar = 1 << 30;
  if (!std::isfinite(x0 + y0 + x1 + y1)) return {-int(kFar), -int(kFar), int(kFar), int(kFar)};
  const auto at = [&](double v) { return int(std::clamp(v, -kFar, kFar)); };
  return {at(std::floor(x0)) - 1, at(std::floor(y0)) - 1, at(std::ceil(x1)) + 1,
          at(std::ceil(y1)) + 1};
}

// `over_drawing`: the target is one Cairo composites over (see fill_rounded_from_masks).
// `onto_clear`: every pixel it reaches is transparent, on a target Cairo composites over.
// `owed`: what the target still owes of its clear.
void paint_rectangle(RectangleStyle& style, cairo_t* cr, Rect box, Target target = Target::Drawn,
                     bool over_drawing = false, bool onto_clear = false,
                     OwedClear* owed = nullptr) {
  float radius = std::max(style.border_radius.get(), 0.0f);
  float border = std::clamp(style.border_width.get(), 0.0f, std::min(box.width, box.height) / 2);
  Brush background = style.background.get();
  if (over_drawing && target == Target::Drawn && radius > 0) {
    const Color* fill = std::get_if<Color>(&background);
    const Color border_color = style.border_color.get();
    if ((fill || is_transparent(background)) &&
        fill_rounded_from_masks(cr, {0, 0, box.width, box.height, radius},
                                {border, border, box.width - 2 * border, box.height - 2 * border,
                                 std::max(radius - border, 0.0f)},
                                fill && !is_transparent(background) ? *fill : Color{},
                                border > 0 ? border_color : Color{}, onto_clear, owed)) {
      return;
    }
  }
  // Blended over nothing, a fill that covers whole pixels is its colour: written, it costs a
  // store instead of a read and a blend (a window-sized backdrop fading in, say). Partly
  // covered pixels are left to the blend, whose rounding a write need not share.
  const PixelBox written =
      target != Target::Drawn && !is_transparent(background) && radius - border <= 0
          ? whole_pixels(cr, border, border, box.width - 2 * border, box.height - 2 * border)
          : PixelBox{};
  if (target == Target::Uncleared) {
    // What the fill does not write is cleared first.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    if (!written.empty()) {
      double x0, y0, x1, y1;
      cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
      cairo_rectangle(cr, written.x0, written.y0, written.x1 - written.x0, written.y1 - written.y0);
      cairo_fill(cr);
    } else {
      cairo_paint(cr);
    }
    cairo_restore(cr);
  }
  // A rounded fill onto transparent pixels that the masks cannot serve (one the clip cuts, a
  // long card at a scroll view's edge) stores its colour where the shape runs straight.
  const Color* fill = std::get_if<Color>(&background);
  const bool stored =
      onto_clear && target == Target::Drawn && fill && !is_transparent(background) &&
      radius - border > 0 &&
      fill_rounded_onto_clear(
          cr, {border, border, box.width - 2 * border, box.height - 2 * border, radius - border},
          *fill, owed);
  Color border_color = style.border_color.get();
  const bool bordered = border > 0 && border_color.a > 0;
  if (owed && ((!stored && !is_transparent(background)) || bordered))
    owed->clear_within(device_reach(cr, 0, 0, box.width, box.height));
  if (!stored && !is_transparent(background)) {
    rounded_rectangle(cr, border, border, box.width - 2 * border, box.height - 2 * border,
                      std::max(radius - border, 0.0f));
    set_brush(cr, background, box.width, box.height);
    if (!written.empty()) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    if (!written.empty()) cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  if (bordered && !fill_border_in_bands(cr, {0, 0, box.width, box.height, radius},
                                        {border, border, box.width - 2 * border,
                                         box.height - 2 * border, std::max(radius - border, 0.0f)},
                                        border_color)) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    rounded_rectangle(cr, 0, 0, box.width, box.height, radius);
    rounded_rectangle(cr, border, border, box.width - 2 * border, box.height - 2 * border,
                      std::max(radius - border, 0.0f));
    set_color(cr, border_color);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
}

void clip_rectangle(RectangleStyle& style, cairo_t* cr, Rect box) {
  float radius = std::max(style.border_radius.get(), 0.0f);
  float border = std::clamp(style.border_width.get(), 0.0f, std::min(box.width, box.height) / 2);
  rounded_rectangle(cr, border, border, box.width - 2 * border, box.height - 2 * border,
                    std::max(radius - border, 0.0f));
  cairo_clip(cr);
}

using ShadowKey = std::tuple<float, float, float, float, float, float>;

// A mask sampled once at a fraction of a device pixel off the grid: drawn there, a mask is
// filtered at every frame, and the filtered copy gives the same pixels from a whole-pixel place.
struct PlacedMask {
  PlacedMask() = default;
  PlacedMask(PlacedMask&& other) noexcept { *this = std::move(other); }
  PlacedMask& operator=(PlacedMask&& other) noexcept {
    std::swap(surface, other.surface);
    std::swap(phase_x, other.phase_x);
    std::swap(phase_y, other.phase_y);
    return *this;
  }
  ~PlacedMask() { release(); }
  void release() {
    if (surface) cairo_surface_destroy(surface);
    surface = nullptr;
  }
  cairo_surface_t* surface = nullptr;
  double phase_x = 0, phase_y = 0;
};

// A blurred shadow shape at the device scale, and the logical offset of its corner from the
// shape's.
struct ShadowMask {
  cairo_surface_t* surface = nullptr;
  double origin_x = 0, origin_y = 0;
  // The places it was last drawn at off the grid, shared by the shadows of its shape; the one
  // used last first.
  mutable std::array<PlacedMask, 4> placed;
  ShadowMask() = default;
  ShadowMask(const ShadowMask&) = delete;
  ShadowMask& operator=(const ShadowMask&) = delete;
  ~ShadowMask() {
    if (surface) cairo_surface_destroy(surface);
  }
};

std::shared_ptr<const ShadowMask> make_shadow_mask(float width, float height, float radius,
                                                   float spread, float blur, float scale) {
  auto mask = std::make_shared<ShadowMask>();
  int blur_pixels = static_cast<int>(std::lround(std::min(blur * scale, kMaxBlur)));
  int margin = blur_pixels + 1;
  int mask_width = static_cast<int>(std::ceil(width * scale)) + 2 * margin;
  int mask_height = static_cast<int>(std::ceil(height * scale)) + 2 * margin;
  mask_width = std::clamp(mask_width, 1, kMaxMaskSide);
  mask_height = std::clamp(mask_height, 1, kMaxMaskSide);
  mask->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, mask_width, mask_height);
  cairo_t* mask_cr = cairo_create(mask->surface);
  cairo_translate(mask_cr, margin, margin);
  cairo_scale(mask_cr, scale, scale);
  rounded_rectangle(mask_cr, 0, 0, width, height, radius + std::max(spread, -radius));
  cairo_set_source_rgba(mask_cr, 0, 0, 0, 1);
  cairo_fill(mask_cr);
  cairo_destroy(mask_cr);
  cairo_surface_flush(mask->surface);
  if (blur_pixels > 0) {
    int stride = cairo_image_surface_get_stride(mask->surface);
    unsigned char* data = cairo_image_surface_get_data(mask->surface);
    std::vector<std::uint8_t> pixels(std::size_t(mask_width) * mask_height);
    for (int y = 0; y < mask_height; ++y)
      std::copy_n(data + y * stride, mask_width, &pixels[std::size_t(y) * mask_width]);
    box_blur(pixels, mask_width, mask_height, blur_pixels);
    for (int y = 0; y < mask_height; ++y)
      std::copy_n(&pixels[std::size_t(y) * mask_width], mask_width, data + y * stride);
    cairo_surface_mark_dirty(mask->surface);
  }
  mask->origin_x = -spread - margin / double(scale);
  mask->origin_y = -spread - margin / double(scale);
  return mask;
}

// Shadows of one shape share their mask: a dialog opened again, or the many controls of a
// section made afresh, blur nothing new. The few shapes used last are kept.
std::shared_ptr<const ShadowMask> shadow_mask(const ShadowKey& key) {
  constexpr std::size_t kKept = 8;
  thread_local std::vector<std::pair<ShadowKey, std::shared_ptr<const ShadowMask>>> recent;
  auto found =
      std::find_if(recent.begin(), recent.end(), [&](const auto& e) { return e.first == key; });
  if (found != recent.end()) {
    std::rotate(recent.begin(), found, found + 1);
    return recent.front().second;
  }
  auto [width, height, radius, spread, blur, scale] = key;
  auto mask = make_shadow_mask(width, height, radius, spread, blur, scale);
  if (recent.size() == kKept) recent.pop_back();
  recent.insert(recent.begin(), {key, mask});
  return mask;
}

struct ShadowCache {
  ShadowKey key{-1, -1, -1, -1, -1, -1};
  std::shared_ptr<const ShadowMask> mask;
};

// The mask's samples at the phase, one pixel wider and higher, where the filter reaches (a mask
// cut to the largest side may end in drawn pixels). None if they cannot be made.
cairo_surface_t* place_mask(const ShadowMask& mask, double phase_x, double phase_y) {
  auto& placed = mask.placed;
  auto found = std::find_if(placed.begin(), placed.end(), [&](const PlacedMask& p) {
    return p.surface && p.phase_x == phase_x && p.phase_y == phase_y;
  });
  if (found == placed.end()) {
    found = placed.end() - 1;
    found->release();
    const int width = cairo_image_surface_get_width(mask.surface) + 1;
    const int height = cairo_image_surface_get_height(mask.surface) + 1;
    found->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* in = cairo_create(found->surface);
    cairo_set_source_rgba(in, 0, 0, 0, 1);
    cairo_mask_surface(in, mask.surface, phase_x, phase_y);
    const bool drawn = cairo_status(in) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(in);
    if (!drawn) {
      found->release();
      return nullptr;
    }
    found->phase_x = phase_x;
    found->phase_y = phase_y;
  }
  std::rotate(placed.begin(), found, found + 1);
  return placed.front().surface;
}

template <class T>
T& cache_of(Element& element) {
  if (!element.paint_cache)
    element.paint_cache = std::allocate_shared<T>(detail::BlockAllocator<T>{});
  return *static_cast<T*>(element.paint_cache.get());
}

void paint_shadow(Element& element, cairo_t* cr, Rect box, float scale) {
  ShadowStyle& style = element.shadow();
  Color color = style.color.get();
  if (color.a == 0) return;
  float spread = style.spread.get();
  float blur = std::max(style.blur.get(), 0.0f);
  float radius = std::max(style.radius.get(), 0.0f);
  float width = box.width + 2 * spread, height = box.height + 2 * spread;
  if (width <= 0 || height <= 0) return;
  auto& cache = cache_of<ShadowCache>(element);
  ShadowKey key{width, height, radius, spread, blur, scale};
  if (cache.key != key || !cache.mask) {
    cache.mask = shadow_mask(key);
    cache.key = key;
  }
  cairo_save(cr);
  cairo_translate(cr, cache.mask->origin_x + style.offset_x.get(),
                  cache.mask->origin_y + style.offset_y.get());
  cairo_scale(cr, 1.0 / scale, 1.0 / scale);
  set_color(cr, color);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  const double x = std::floor(matrix.x0), y = std::floor(matrix.y0);
  const bool unscaled = matrix.xx == 1 && matrix.yy == 1 && matrix.xy == 0 && matrix.yx == 0;
  cairo_surface_t* placed = unscaled && (x != matrix.x0 || y != matrix.y0)
                                ? place_mask(*cache.mask, matrix.x0 - x, matrix.y0 - y)
                                : nullptr;
  if (placed) {
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, placed, x, y);
  } else {
    cairo_mask_surface(cr, cache.mask->surface, 0, 0);
  }
  cairo_restore(cr);
}

// The thread's font options, freed as it ends (a scaled font keeps its own copy). Weights are
// the faces' own: Cairo 1.16 loses the copies it makes of variations set here.
cairo_font_options_t* font_options() {
  struct Options {
    cairo_font_options_t* options = cairo_font_options_create();
    Options() {
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    }
    ~Options() { cairo_font_options_destroy(options); }
  };
  thread_local Options options;
  return options.options;
}

// Each run of a line's glyphs in one face, placed from (left, top) into `run`, while `each`
// answers true; false when one answered false.
template <typename Each>
bool each_face_run(const TextLine& line, float left, float top, std::vector<cairo_glyph_t>& run,
                   Each each) {
  for (std::size_t i = 0; i < line.glyphs.size();) {
    const Face face = line.glyphs[i].face;
    run.clear();
    for (; i < line.glyphs.size() && line.glyphs[i].face == face; ++i) {
      const PlacedGlyph& glyph = line.glyphs[i];
      run.push_back({glyph.id, left + glyph.x, top + line.baseline + glyph.y});
    }
    if (!each(face)) return false;
  }
  return true;
}

void paint_text(TextStyle& style, cairo_t* cr, Rect box) {
  std::string content = style.text.get();
  Color color = style.color.get();
  if (content.empty() || color.a == 0 || !(style.font_size.get() > 0)) return;
  Font font{style.family.get(), style.font_size.get(), style.font_weight.get()};
  // Every property is read first: nothing lays out another text while the kept lines are used.
  const Wrap wrap = style.wrap.get();
  const Overflow overflow = style.overflow.get();
  const VerticalAlignment vertical = style.vertical_alignment.get();
  const HorizontalAlignment alignment = style.horizontal_alignment.get();
  const TextBlock& block =
      TextEngine::current().kept_lines(font, content, wrap, overflow, box.width);
  float top = 0;
  switch (vertical) {
    case VerticalAlignment::Top:
      break;
    case VerticalAlignment::Center:
      top = (box.height - block.height) / 2;
      break;
    case VerticalAlignment::Bottom:
      top = box.height - block.height;
      break;
  }
  set_color(cr, color);
  std::vector<cairo_glyph_t> run;
  for (const TextLine& line : block.lines) {
    float left = alignment == HorizontalAlignment::Left     ? 0
                 : alignment == HorizontalAlignment::Center ? (box.width - line.width) / 2
                                                            : box.width - line.width;
    each_face_run(line, left, top, run, [&](Face face) {
      cairo_set_font_face(cr, cairo_face(face, font.weight));
      cairo_set_font_size(cr, std::clamp(font.size, 0.0f, 1024.0f));
      cairo_set_font_options(cr, font_options());
      cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
      return true;
    });
  }
}

// A one-colour path's raster in device pixels, room kept round it for the widest miter, and
// the part of it with coverage at its place in it (see inked_part).
struct PathRaster {
  cairo_surface_t* mask = nullptr;
  int margin = 0;
  cairo_surface_t* ink = nullptr;
  int ink_x = 0, ink_y = 0;
  PathRaster() = default;
  PathRaster(const PathRaster&) = delete;
  PathRaster& operator=(const PathRaster&) = delete;
  ~PathRaster() {
    for (cairo_surface_t* s : {mask, ink})
      if (s) cairo_surface_destroy(s);
  }
};

struct PathCache {
  std::string commands;
  PathData data;
  Rect bounds;
  // The last raster of a one-colour path, and what it was made for.
  std::shared_ptr<const PathRaster> raster;
  std::vector<float> raster_key;
};

// Rasters of one-colour paths kept for every element: a section's cards made afresh draw the
// same few icons (a chip's cross, a row's plus) at the same sizes and places within a pixel,
// each of them raster by raster. The ones used last first.
struct SharedRaster {
  std::string commands;
  std::vector<float> key;
  std::shared_ptr<const PathRaster> raster;
};

constexpr std::size_t kSharedRasters = 64;
// Larger rasters (a backdrop's shape) are an element's own; together the kept ones stay small.
constexpr std::int64_t kLargestSharedRaster = std::int64_t{1} << 16;
constexpr std::int64_t kSharedRasterBytes = std::int64_t{4} << 20;

std::vector<SharedRaster>& shared_rasters() {
  thread_local std::vector<SharedRaster> kept;
  return kept;
}

std::int64_t raster_bytes(const PathRaster& raster) {
  return std::int64_t(cairo_image_surface_get_stride(raster.mask)) *
         cairo_image_surface_get_height(raster.mask);
}

// The kept raster for the path and key, the ones used last first; null when none is kept.
std::shared_ptr<const PathRaster> find_shared_raster(const std::string& commands,
                                                     const std::vector<float>& key) {
  auto& kept = shared_rasters();
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const SharedRaster& r) {
    return r.key == key && r.commands == commands;
  });
  if (found == kept.end()) return nullptr;
  std::rotate(kept.begin(), found, found + 1);
  return kept.front().raster;
}

void keep_shared_raster(const std::string& commands, const std::vector<float>& key,
                        std::shared_ptr<const PathRaster> raster) {
  if (std::int64_t(cairo_image_surface_get_width(raster->mask)) *
          cairo_image_surface_get_height(raster->mask) >
      kLargestSharedRaster) {
    return;
  }
  auto& kept = shared_rasters();
  std::int64_t total = raster_bytes(*raster);
  for (const SharedRaster& r : kept) total += raster_bytes(*r.raster);
  while (!kept.empty() && (kept.size() >= kSharedRasters || total > kSharedRasterBytes)) {
    total -= raster_bytes(*kept.back().raster);
    kept.pop_back();
  }
  kept.insert(kept.begin(), SharedRaster{commands, key, std::move(raster)});
}

Rect bounds_of(const PathData& data) {
  float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const PathCommand& command : data.commands) {
    int count = command.verb == PathVerb::Cubic ? 3 : command.verb == PathVerb::Close ? 0 : 1;
    for (int i = 0; i < count; ++i) {
      left = std::min(left, command.points[i].x);
      right = std::max(right, command.points[i].x);
      top = std::min(top, command.points[i].y);
      bottom = std::max(bottom, command.points[i].y);
    }
  }
  if (left > right) return {};
  return {left, top, right - left, bottom - top};
}

// How the view box maps into the element's box: one scale, centred, inset by the inset.
struct Fit {
  float scale = 1, offset_x = 0, offset_y = 0;
};

Fit fit_view(Rect view, Rect box, float inset) {
  float room_w = box.width - 2 * inset, room_h = box.height - 2 * inset;
  Fit fit;
  if (view.width > 0 && view.height > 0)
    fit.scale = std::min(room_w / view.width, room_h / view.height);
  else if (view.width > 0)
    fit.scale = room_w / view.width;
  else if (view.height > 0)
    fit.scale = room_h / view.height;
  fit.scale = std::max(fit.scale, 0.0f);
  fit.offset_x = inset + (room_w - view.width * fit.scale) / 2 - view.x * fit.scale;
  fit.offset_y = inset + (room_h - view.height * fit.scale) / 2 - view.y * fit.scale;
  return fit;
}

void trace_path(cairo_t* cr, const PathData& data, Fit fit) {
  auto map = [&](Point p) {
    return std::pair<double, double>{fit.offset_x + p.x * fit.scale,
                                     fit.offset_y + p.y * fit.scale};
  };
  cairo_new_path(cr);
  for (const PathCommand& command : data.commands) {
    switch (command.verb) {
      case PathVerb::Move: {
        auto [x, y] = map(command.points[0]);
        cairo_move_to(cr, x, y);
        break;
      }
      case PathVerb::Line: {
        auto [x, y] = map(command.points[0]);
        if (!cairo_has_current_point(cr))
          cairo_move_to(cr, x, y);
        else
          cairo_line_to(cr, x, y);
        break;
      }
      case PathVerb::Cubic: {
        auto [x1, y1] = map(command.points[0]);
        auto [x2, y2] = map(command.points[1]);
        auto [x3, y3] = map(command.points[2]);
        if (!cairo_has_current_point(cr)) cairo_move_to(cr, x1, y1);
        cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
        break;
      }
      case PathVerb::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

// Fills and strokes the traced path with the given sources (either may be absent).
void render_path(cairo_t* cr, PathStyle& style, const PathData& data, Fit fit, const Brush* fill,
                 const Brush* stroke, float stroke_width, Rect box) {
  trace_path(cr, data, fit);
  if (fill) {
    cairo_set_fill_rule(cr, style.fill_rule.get() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                       : CAIRO_FILL_RULE_WINDING);
    set_brush(cr, *fill, box.width, box.height);
    if (stroke)
      cairo_fill_preserve(cr);
    else
      cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
  if (stroke) {
    static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                                 CAIRO_LINE_CAP_SQUARE};
    static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                   CAIRO_LINE_JOIN_BEVEL};
    cairo_set_line_width(cr, stroke_width);
    cairo_set_line_cap(cr, kCaps[static_cast<int>(style.line_cap.get())]);
    cairo_set_line_join(cr, kJoins[static_cast<int>(style.line_join.get())]);
    cairo_set_miter_limit(cr, std::max(style.miter_limit.get(), 1.0f));
    set_brush(cr, *stroke, box.width, box.height);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
}

// The element's path parsed, once for each text of its commands.
PathCache& parsed_path(Element& element) {
  PathStyle& style = element.path();
  auto& cache = cache_of<PathCache>(element);
  std::string commands = style.commands.get();
  if (commands != cache.commands ||
      (cache.data.commands.empty() && !commands.empty() && !cache.data.error)) {
    cache.commands = commands;
    cache.data = parse_path(commands);
    cache.bounds = bounds_of(cache.data);
    cache.raster_key.clear();  // the raster was of the old path
  }
  return cache;
}

void paint_path(Element& element, cairo_t* cr, Rect box, float scale) {
  PathStyle& style = element.path();
  auto& cache = parsed_path(element);
  if (cache.data.commands.empty()) return;
  Brush fill = style.fill.get(), stroke = style.stroke.get();
  float stroke_width = std::max(style.stroke_width.get(), 0.0f);
  bool stroked = stroke_width > 0 && !is_transparent(stroke);
  bool filled = !is_transparent(fill);
  if (!stroked && !filled) return;
  Rect view = style.view_box.get();
  if (view.width <= 0 || view.height <= 0) view = cache.bounds;
  // The inset follows the stroke width even while the stroke is transparent, so that an icon
  // keeps its place when its colour fades; a width of 0 fits the path to the whole box.
  Fit fit = fit_view(view, box, stroke_width / 2);

  // A path in one solid colour (every icon) is rasterised once into a mask and then only
  // composed, as long as its size, style and place within a device pixel stay the same.
  const Color* solid = stroked != filled ? std::get_if<Color>(stroked ? &stroke : &fill) : nullptr;
  if (!solid) {
    render_path(cr, style, cache.data, fit, filled ? &fill : nullptr, stroked ? &stroke : nullptr,
                stroke_width, box);
    return;
  }
  double device_x = 0, device_y = 0;
  cairo_user_to_device(cr, &device_x, &device_y);
  double whole_x = std::floor(device_x), whole_y = std::floor(device_y);
  float fraction_x = std::round(float(device_x - whole_x) * 8) / 8;
  float fraction_y = std::round(float(device_y - whole_y) * 8) / 8;
  float miter =
      style.line_join.get() == LineJoin::Miter ? std::max(style.miter_limit.get(), 1.0f) : 1.0f;
  // Everything the raster is made from but the path itself; the stroke's width insets the
  // path even where it is not drawn.
  std::vector<float> key{box.width,
                         box.height,
                         view.x,
                         view.y,
                         view.width,
                         view.height,
                         stroke_width,
                         float(stroked),
                         float(style.line_cap.get()),
                         float(style.line_join.get()),
                         miter,
                         float(style.fill_rule.get()),
                         scale,
                         fraction_x,
                         fraction_y};
  if (key != cache.raster_key) cache.raster = nullptr;
  if (!cache.raster) cache.raster = find_shared_raster(cache.commands, key);
  if (!cache.raster) {
    auto made = std::make_shared<PathRaster>();
    const int margin =
        static_cast<int>(std::ceil((stroked ? stroke_width * miter : 0) * scale)) + 2;
    int width =
        std::clamp(static_cast<int>(std::ceil(box.width * scale)) + 2 * margin, 1, kMaxMaskSide);
    int height =
        std::clamp(static_cast<int>(std::ceil(box.height * scale)) + 2 * margin, 1, kMaxMaskSide);
    made->margin = margin;
    made->mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* mask_cr = cairo_create(made->mask);
    cairo_translate(mask_cr, margin + fraction_x, margin + fraction_y);
    cairo_scale(mask_cr, scale, scale);
    Brush opaque{Color::argb(0xFF000000)};
    render_path(mask_cr, style, cache.data, fit, filled ? &opaque : nullptr,
                stroked ? &opaque : nullptr, stroke_width, box);
    cairo_destroy(mask_cr);
    made->ink = inked_part(made->mask, made->ink_x, made->ink_y);
    keep_shared_raster(cache.commands, key, made);
    cache.raster = std::move(made);
  }
  cache.raster_key = std::move(key);
  const PathRaster& raster = *cache.raster;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  set_color(cr, *solid);
  // An operator that reaches past the coverage is given the whole raster.
  const bool inked = raster.ink && cairo_get_operator(cr) == CAIRO_OPERATOR_OVER;
  cairo_mask_surface(cr, inked ? raster.ink : raster.mask,
                     whole_x - raster.margin + (inked ? raster.ink_x : 0),
                     whole_y - raster.margin + (inked ? raster.ink_y : 0));
  cairo_restore(cr);
}

void paint_image(ImageStyle& style, cairo_t* cr, Rect box) {
  ImagePtr image = style.source.get();
  if (!image || image->width() == 0 || image->height() == 0 || box.width <= 0 || box.height <= 0)
    return;
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image->pixels().data()));
  int width = static_cast<int>(image->width()), height = static_cast<int>(image->height());
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  double sx = box.width / width, sy = box.height / height;
  switch (style.fit.get()) {
    case ImageFit::Fill:
      break;
    case ImageFit::Contain:
      sx = sy = std::min(sx, sy);
      break;
    case ImageFit::Cover:
      sx = sy = std::max(sx, sy);
      break;
  }
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, box.width, box.height);
  cairo_clip(cr);
  cairo_translate(cr, (box.width - width * sx) / 2, (box.height - height * sy) / 2);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

void rounded_rectangle(cairo_t* cr, double x, double y, double width, double height,
                       double radius) {
  if (width <= 0 || height <= 0) return;
  radius = std::clamp(radius, 0.0, std::min(width, height) / 2);
  if (radius <= 0) {
    cairo_rectangle(cr, x, y, width, height);
    return;
  }
  constexpr double kQuarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -kQuarter, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, kQuarter);
  cairo_arc(cr, x + radius, y + height - radius, radius, kQuarter, 2 * kQuarter);
  cairo_arc(cr, x + radius, y + radius, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

void box_blur(std::vector<std::uint8_t>& mask, int width, int height, int radius) {
  if (radius <= 0 || width <= 0 || height <= 0) return;
  radius = std::min(radius, kMaxBlurRadius);
  int radii[3] = {radius / 3, radius / 3, radius / 3};
  for (int i = 0; i < radius % 3; ++i) ++radii[i];
  // Prefix sums along each line, outside the mask counting as 0. With windows under 2^11 a
  // window's sum stays under 2^19, so a multiply by the rounded-up 32-bit reciprocal and a shift
  // divide exactly.
  std::vector<std::uint32_t> sums;
  const auto average = [](std::uint32_t sum, std::uint32_t window, std::uint64_t reciprocal) {
    return static_cast<std::uint8_t>(((sum + window / 2) * reciprocal) >> 32);
  };
  const auto across_rows = [&](int r) {
    const std::uint32_t window = 2 * r + 1;
    const std::uint64_t reciprocal = (std::uint64_t{1} << 32) / window + 1;
    sums.resize(std::size_t(width) + 1);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = &mask[std::size_t(y) * width];
      sums[0] = 0;
      for (int x = 0; x < width; ++x) sums[x + 1] = sums[x] + row[x];
      for (int x = 0; x < width; ++x) {
        const int low = std::max(x - r, 0), high = std::min(x + r + 1, width);
        row[x] = average(sums[high] - sums[low], window, reciprocal);
      }
    }
  };
  // Down the columns a strip at a time, the strip's sums made a row at a time, so that the
  // pass walks memory in order and its inner loops run across the strip.
  constexpr int kStrip = 256;
  const auto down_columns = [&](int r) {
    const std::uint32_t window = 2 * r + 1;
    const std::uint64_t reciprocal = (std::uint64_t{1} << 32) / window + 1;
    for (int x0 = 0; x0 < width; x0 += kStrip) {
      const std::size_t n = std::size_t(std::min(kStrip, width - x0));
      sums.assign((std::size_t(height) + 1) * n, 0);
      for (int y = 0; y < height; ++y) {
        const std::uint8_t* values = &mask[std::size_t(y) * width + x0];
        const std::uint32_t* before = &sums[std::size_t(y) * n];
        std::uint32_t* after = &sums[std::size_t(y + 1) * n];
        for (std::size_t k = 0; k < n; ++k) after[k] = before[k] + values[k];
      }
      for (int y = 0; y < height; ++y) {
        const int low = std::max(y - r, 0), high = std::min(y + r + 1, height);
        const std::uint32_t* top = &sums[std::size_t(high) * n];
        const std::uint32_t* bottom = &sums[std::size_t(low) * n];
        std::uint8_t* out = &mask[std::size_t(y) * width + x0];
        for (std::size_t k = 0; k < n; ++k)
          out[k] = average(top[k] - bottom[k], window, reciprocal);
      }
    }
  };
  for (int r : radii) {
    if (r <= 0) continue;
    across_rows(r);
    down_columns(r);
  }
}

PixelBox PixelBox::united(const PixelBox& other) const {
  if (empty()) return other;
  if (other.empty()) return *this;
  return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1),
          std::max(y1, other.y1)};
}

PixelBox PixelBox::intersected(const PixelBox& other) const {
  PixelBox box{std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1),
               std::min(y1, other.y1)};
  return box.empty() ? PixelBox{} : box;
}

namespace {

// Read through the pointer: a shared copy would cost two atomic counts at every look.
void ask_redraw_of_record(void* record) {
  if (auto window = static_cast<PaintRecord*>(record)->redraw_of.lock())
    (*window)->request_redraw();
}

PaintRecord& record_of(Element& element) {
  // Made and dropped with every drawn element of a card: from the kept blocks.
  if (!element.paint_record)
    element.paint_record = std::allocate_shared<PaintRecord>(detail::BlockAllocator<PaintRecord>{});
  return *static_cast<PaintRecord*>(element.paint_record.get());
}

// Device pixels of a logical rectangle at (x, y). Outward they cover it with two pixels to
// spare for antialiasing, and anything not finite covers the whole frame; inward they are the
// pixels wholly inside it, a pixel short of each edge, and anything not finite is none.
PixelBox device_pixels(Rect r, float x, float y, const PaintFrame& frame, bool outward) {
  if (r.width <= 0 || r.height <= 0) return {};
  const double s = frame.scale;
  double left = (x + r.x) * s, top = (y + r.y) * s;
  double right = (x + r.x + r.width) * s, bottom = (y + r.y + r.height) * s;
  if (outward) {
    left = std::floor(left) - 2, top = std::floor(top) - 2;
    right = std::ceil(right) + 2, bottom = std::ceil(bottom) + 2;
  } else {
    left = std::ceil(left) + 1, top = std::ceil(top) + 1;
    right = std::floor(right) - 1, bottom = std::floor(bottom) - 1;
  }
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
      !std::isfinite(bottom)) {
    return outward ? frame.area : PixelBox{};
  }
  const auto clamp = [](double v, int low, int high) {
    return static_cast<int>(std::clamp(v, double(low), double(high)));
  };
  const PixelBox& a = frame.area;
  return PixelBox{clamp(left, a.x0, a.x1), clamp(top, a.y0, a.y1), clamp(right, a.x0, a.x1),
                  clamp(bottom, a.y0, a.y1)}
      .intersected(a);
}

PixelBox pixels_of(Rect r, float x, float y, const PaintFrame& frame) {
  return device_pixels(r, x, y, frame, true);
}

PixelBox pixels_within(Rect r, float x, float y, const PaintFrame& frame) {
  return device_pixels(r, x, y, frame, false);
}

Rect grown(Rect r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

Rect united(Rect a, Rect b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const float right = std::max(a.x + a.width, b.x + b.width);
  const float bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// Where a shadow's mask lies (paint_shadow makes it): the grown shape with the blur's margin.
Rect shadow_ink(ShadowStyle& style, Rect box, float scale) {
  if (style.color.get().a == 0) return {};
  const float spread = style.spread.get();
  const float blur = std::max(style.blur.get(), 0.0f);
  const float width = box.width + 2 * spread, height = box.height + 2 * spread;
  if (width <= 0 || height <= 0) return {};
  const float margin = (std::lround(std::min(blur * scale, kMaxBlur)) + 1) / scale;
  return grown({style.offset_x.get() - spread, style.offset_y.get() - spread, width, height},
               margin + 1 / scale);
}

// The face at the size, weight and device scale, the few used last kept: a section's texts
// share a handful.
cairo_scaled_font_t* scaled_font(Face face, float size, int weight, float scale) {
  struct Kept {
    Face face;
    float size, scale;
    int weight;
    cairo_scaled_font_t* font;
  };
  struct Fonts {
    std::vector<Kept> kept;
    ~Fonts() {
      for (const Kept& k : kept) cairo_scaled_font_destroy(k.font);
    }
  };
  constexpr std::size_t kKept = 8;
  thread_local Fonts fonts;
  std::vector<Kept>& kept = fonts.kept;
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
    return k.face == face && k.size == size && k.weight == weight && k.scale == scale;
  });
  if (found != kept.end()) {
    std::rotate(kept.begin(), found, found + 1);
    return kept.front().font;
  }
  cairo_matrix_t em, device;
  cairo_matrix_init_scale(&em, size, size);
  cairo_matrix_init_scale(&device, scale, scale);
  cairo_scaled_font_t* font =
      cairo_scaled_font_create(cairo_face(face, weight), &em, &device, font_options());
  if (kept.size() == kKept) {
    cairo_scaled_font_destroy(kept.back().font);
    kept.pop_back();
  }
  kept.insert(kept.begin(), {face, size, scale, weight, font});
  return font;
}

// Where a line's glyphs put ink, from their outlines at the device scale, a pixel to spare; none
// where the font cannot say.
std::optional<Rect> line_ink(const TextLine& line, const Font& font, float left, float top,
                             float scale) {
  Rect ink;
  thread_local std::vector<cairo_glyph_t> run;
  const float size = std::clamp(font.size, 0.0f, 1024.0f);
  const bool known_all = each_face_run(line, left, top, run, [&](Face face) {
    cairo_scaled_font_t* scaled = scaled_font(face, size, font.weight, scale);
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(scaled, run.data(), static_cast<int>(run.size()), &extents);
    const bool known = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS &&
                       std::isfinite(extents.x_bearing) && std::isfinite(extents.y_bearing) &&
                       std::isfinite(extents.width) && std::isfinite(extents.height);
    if (!known) return false;
    // The bearings are from the first glyph's place.
    if (extents.width > 0 && extents.height > 0) {
      ink = united(ink,
                   grown({float(run[0].x + extents.x_bearing), float(run[0].y + extents.y_bearing),
                          float(extents.width), float(extents.height)},
                         1 / scale));
    }
    return true;
  });
  if (!known_all) return std::nullopt;
  return ink;
}

// A text's lines: where their glyphs put ink, or, where the font cannot say, the line with a font
// size all round.
Rect text_ink(TextStyle& style, Rect box, float scale) {
  std::string content = style.text.get();
  if (content.empty() || style.color.get().a == 0 || !(style.font_size.get() > 0)) return {};
  Font font{style.family.get(), style.font_size.get(), style.font_weight.get()};
  // Every property is read first: nothing lays out another text while the kept lines are used.
  const Wrap wrap = style.wrap.get();
  const Overflow overflow = style.overflow.get();
  const VerticalAlignment vertical = style.vertical_alignment.get();
  const HorizontalAlignment alignment = style.horizontal_alignment.get();
  const TextBlock& block =
      TextEngine::current().kept_lines(font, content, wrap, overflow, box.width);
  float top = 0;
  if (vertical == VerticalAlignment::Center) top = (box.height - block.height) / 2;
  if (vertical == VerticalAlignment::Bottom) top = box.height - block.height;
  Rect ink;
  for (const TextLine& line : block.lines) {
    float left = alignment == HorizontalAlignment::Left     ? 0
                 : alignment == HorizontalAlignment::Center ? (box.width - line.width) / 2
                                                            : box.width - line.width;
    const std::optional<Rect> glyphs = line_ink(line, font, left, top, scale);
    ink = united(
        ink, glyphs ? *glyphs
                    : grown({left, top, std::max(line.width, 1.0f), std::max(block.height, 1.0f)},
                            std::clamp(font.size, 1.0f, 1024.0f)));
  }
  return ink;
}

// The box and the fitted path, grown by the stroke at its miters and a mask's margin.
Rect path_ink(Element& element, Rect box, float scale) {
  PathStyle& style = element.path();
  const PathCache& path = parsed_path(element);
  if (path.data.commands.empty()) return {};
  Rect view = style.view_box.get();
  const Rect bounds = path.bounds;
  if (view.width <= 0 || view.height <= 0) view = bounds;
  const float stroke = std::max(style.stroke_width.get(), 0.0f);
  const Fit fit = fit_view(view, box, stroke / 2);
  const Rect fitted{fit.offset_x + bounds.x * fit.scale, fit.offset_y + bounds.y * fit.scale,
                    std::max(bounds.width * fit.scale, 1.0f),
                    std::max(bounds.height * fit.scale, 1.0f)};
  const float miter = std::max(style.miter_limit.get(), 1.0f);
  return grown(united({0, 0, box.width, box.height}, fitted), stroke * miter + 4 / scale);
}

// Where the element's own drawing reaches, relative to its box (its children not included).
Rect own_ink(Element& element, Rect box, float scale) {
  const Rect whole{0, 0, box.width, box.height};
  return std::visit(
      [&](auto& style) -> Rect {
        using Style = std::decay_t<decltype(style)>;
        if constexpr (std::is_same_v<Style, RectangleStyle> || std::is_same_v<Style, ImageStyle>) {
          return whole;
        } else if constexpr (std::is_same_v<Style, ShadowStyle>) {
          return shadow_ink(style, box, scale);
        } else if constexpr (std::is_same_v<Style, TextStyle>) {
          return text_ink(style, box, scale);
        } else if constexpr (std::is_same_v<Style, PathStyle>) {
          return path_ink(element, box, scale);
        } else {
          return Rect{};
        }
      },
      element.style());
}

// Whether the children are drawn cut to the element's box (or a shape inside it).
bool clips_children(Element& element) {
  if (std::holds_alternative<FlickableStyle>(element.style())) return true;
  auto* rectangle = std::get_if<RectangleStyle>(&element.style());
  return rectangle && rectangle->clip.get();
}

// Whether the children are drawn into a group first, cut to a rounded shape after.
bool groups_children(Element& element) {
  auto* rectangle = std::get_if<RectangleStyle>(&element.style());
  return rectangle && rectangle->clip.get() && rectangle->border_radius.get() > 0;
}

void add_damage(cairo_region_t* damage, const PixelBox& box) {
  if (box.empty()) return;
  const cairo_rectangle_int_t r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
  cairo_region_union_rectangle(damage, &r);
}

void remove_box(cairo_region_t* region, const PixelBox& box) {
  if (box.empty()) return;
  const cairo_rectangle_int_t r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
  cairo_region_subtract_rectangle(region, &r);
}

bool covers(const cairo_region_t* damage, const PixelBox& box) {
  if (box.empty()) return false;
  const cairo_rectangle_int_t r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
  return cairo_region_contains_rectangle(damage, &r) == CAIRO_REGION_OVERLAP_IN;
}

bool reaches(const cairo_region_t* damage, const PixelBox& box) {
  if (box.empty()) return false;
  const cairo_rectangle_int_t r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
  return cairo_region_contains_rectangle(damage, &r) != CAIRO_REGION_OVERLAP_OUT;
}

// The element's own drawing and its children's, as they were drawn before damage existed.
// Cuts drawing to the subtree's pixel bounds, so that a group pushed next is no larger than
// what the subtree draws rather than the size of the whole clip (often the window).
void clip_to_bounds(cairo_t* cr, const PixelBox& bounds) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_identity_matrix(cr);
  cairo_rectangle(cr, bounds.x0, bounds.y0, bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
  cairo_clip(cr);
  cairo_set_matrix(cr, &matrix);
}

// The surface's pixels under the box, copied as they are.
void copy_beneath(Layer& beneath, cairo_surface_t* surface, const PixelBox& box, float scale) {
  beneath.release();
  if (box.empty()) return;
  beneath.surface = make_pixels(box.x1 - box.x0, box.y1 - box.y0, false);
  beneath.box = box;
  beneath.scale = scale;
  cairo_surface_set_device_offset(beneath.surface, -box.x0, -box.y0);
  cairo_surface_flush(surface);
  cairo_t* in = cairo_create(beneath.surface);
  cairo_set_operator(in, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(in, surface, 0, 0);
  cairo_paint(in);
  if (cairo_status(in) != CAIRO_STATUS_SUCCESS) beneath.release();
  cairo_destroy(in);
}

void put_back(cairo_t* cr, const Layer& beneath) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, beneath.surface, 0, 0);
  cairo_rectangle(cr, beneath.box.x0, beneath.box.y0, beneath.box.x1 - beneath.box.x0,
                  beneath.box.y1 - beneath.box.y0);
  cairo_fill(cr);
  cairo_restore(cr);
}

void paint_element(Element& element, cairo_t* cr, const PaintFrame& frame, const PixelBox& bounds,
                   float opacity, Layer& layer, bool own = true, Target target = Target::Drawn);

// Marks the surfaces rounded groups keep their children on: made over memory of their own and
// cleared only within a clip, Cairo composites over them from the first drawing on.
const cairo_user_data_key_t kKeptGroupKey{};

}  // namespace

void trace_region(cairo_t* cr, const cairo_region_t* region, int x, int y) {
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    cairo_rectangle(cr, x + r.x, y + r.y, r.width, r.height);
  }
}

void clear_window(cairo_surface_t* surface, const cairo_region_t* region,
                  const cairo_region_t* except) {
  Region left;
  cairo_region_union(left.region, region);
  if (except) cairo_region_subtract(left.region, except);
  if (cairo_region_is_empty(left.region)) return;
  cairo_t* cr = cairo_create(surface);
  trace_region(cr, left.region);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
}

namespace {
// Past this many pieces what is owed is cleared at once: regions cut finer cost more to keep
// than the clear they spare.
constexpr int kOwedPieces = 64;

// Sets the image's pixels in the region (device space) to 0 in place: cheaper than a context
// made to clear a few card corners.
void zero_pixels(cairo_surface_t* surface, const cairo_region_t* region) {
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    clear_window(surface, region, nullptr);
    return;
  }
  double dx = 0, dy = 0;
  cairo_surface_get_device_offset(surface, &dx, &dy);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  if (!data) return;
  const int stride = cairo_image_surface_get_stride(surface);
  const PixelBox all{0, 0, cairo_image_surface_get_width(surface),
                     cairo_image_surface_get_height(surface)};
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    const PixelBox piece =
        PixelBox{r.x + int(dx), r.y + int(dy), r.x + int(dx) + r.width, r.y + int(dy) + r.height}
            .intersected(all);
    if (piece.empty()) continue;
    for (int y = piece.y0; y < piece.y1; ++y)
      std::memset(data + std::size_t(y) * stride + std::size_t(piece.x0) * 4, 0,
                  std::size_t(piece.x1 - piece.x0) * 4);
    cairo_surface_mark_dirty_rectangle(surface, r.x, r.y, r.width, r.height);
  }
}
}  // namespace

void OwedClear::clear_within(const PixelBox& box) {
  if (box.empty() || cairo_region_is_empty(pixels.region)) return;
  const cairo_rectangle_int_t r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
  const cairo_region_overlap_t overlap = cairo_region_contains_rectangle(pixels.region, &r);
  if (overlap == CAIRO_REGION_OVERLAP_OUT) return;
  Region here;
  cairo_region_union(here.region, pixels.region);
  cairo_region_intersect_rectangle(here.region, &r);
  zero_pixels(surface, here.region);
  cairo_region_subtract(pixels.region, here.region);
  if (cairo_region_num_rectangles(pixels.region) > kOwedPieces) clear_all();
}

void OwedClear::written(const cairo_region_t* region, int x, int y) {
  if (cairo_region_is_empty(pixels.region)) return;
  Region moved;
  cairo_region_union(moved.region, region);
  cairo_region_translate(moved.region, x, y);
  cairo_region_subtract(pixels.region, moved.region);
  if (cairo_region_num_rectangles(pixels.region) > kOwedPieces) clear_all();
}

void OwedClear::clear_all() {
  zero_pixels(surface, pixels.region);
  cairo_region_subtract(pixels.region, pixels.region);
}

namespace {

// Drawing from here on: the window is no longer untouched (what waits to be cleared is cleared
// now, less what the drawing writes whole), and pixels written to the frame before may change.
void begin_drawing(const PaintFrame& frame, const cairo_region_t* written_whole = nullptr) {
  frame.cleared = false;
  if (frame.uncleared) {
    clear_window(frame.surface, frame.uncleared, written_whole);
    frame.uncleared = nullptr;
  }
  if (frame.copied && !cairo_region_is_empty(frame.copied)) frame.copied_stale = true;
  // What draws now may read the window where it lags behind the frame (a layer's drawing has
  // no window).
  if (frame.behind && frame.surface)
    catch_up_window(frame.surface, frame.frame_pixels, frame.frame_stride, frame.behind);
}

// Whether the element's own style puts pixels down (the others only hold children).
bool draws_itself(const Element& element) {
  return std::visit(
      [](const auto& style) {
        using Style = std::decay_t<decltype(style)>;
        return std::is_same_v<Style, RectangleStyle> || std::is_same_v<Style, ShadowStyle> ||
               std::is_same_v<Style, TextStyle> || std::is_same_v<Style, PathStyle> ||
               std::is_same_v<Style, ImageStyle>;
      },
      element.style());
}

// Whether the context draws onto a target Cairo composites over: a window drawn before, or
// a rounded group's kept surface.
bool over_drawing(cairo_t* cr, const PaintFrame& frame) {
  cairo_surface_t* target = cairo_get_group_target(cr);
  return (frame.surface && frame.surface_drawn && target == frame.surface) ||
         cairo_surface_get_user_data(target, &kKeptGroupKey) != nullptr;
}

// Draws the children in order. A shadow right under a sibling that surely paints pixels in
// opaque colour (a card over its drop shadow) is not drawn there: they end the same.
void paint_children(Element& element, cairo_t* cr, const PaintFrame& frame) {
  const auto& children = element.children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    Element& child = *children[i];
    // Before a backdrop is reached, what the sibling would leave out stays to be put back.
    const bool beneath = frame.backdrop && frame.backdrop->inside && !frame.backdrop->passed;
    if (i + 1 == children.size() || beneath ||
        !std::holds_alternative<ShadowStyle>(child.style())) {
      paint(child, cr, frame);
      continue;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    Region cover;
    if (m.xy == 0 && m.yx == 0 && m.xx == frame.scale && m.yy == frame.scale) {
      graph::untracked([&] {
        add_cover(*children[i + 1], float(m.x0 / m.xx), float(m.y0 / m.yy), frame.area, frame,
                  cover.region);
      });
    }
    if (cairo_region_is_empty(cover.region)) {
      paint(child, cr, frame);
      continue;
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    const PixelBox& a = frame.area;
    cairo_rectangle(cr, a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
    trace_region(cr, cover.region);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_matrix(cr, &m);
    paint(child, cr, frame);
    cairo_restore(cr);
  }
}

// Whether the group's children drawn at an earlier frame are kept for these bounds.
bool keeps_group(const PaintRecord& record, const PixelBox& bounds, float scale) {
  return record.group.surface && record.group.box == bounds && record.group.scale == scale;
}

// Clips the context to the region, in device pixels; an empty region lets nothing through.
void clip_to_region(cairo_t* cr, const cairo_region_t* region) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  trace_region(cr, region);
  if (cairo_region_is_empty(region)) cairo_rectangle(cr, 0, 0, 0, 0);
  cairo_clip(cr);
  cairo_set_matrix(cr, &matrix);
}

// A rounded clipping rectangle that is the first drawing on the cleared window (a panel's
// frame): where its inner shape is straight, its fill covers each pixel whole, its border none,
// and its clip lets the children's group through whole, so that each pixel there ends as the
// group's over the fill's colour. Those pixels are written in one pass from the group instead
// of filled, read back and composited over. The rest of the clip is drawn as before: it holds
// no corner, and the edges lie on whole device pixels, so that every pixel there is covered
// wholly or not at all whatever clip Cairo rasterises the shape in.
struct OverFill {
  std::uint32_t colour = 0;  // the fill's premultiplied pixel
  Region inside;             // written from the group in one pass
  Region rest;               // drawn as before
};

// The pixel a colour filled over a transparent one gives.
std::uint32_t filled_pixel(Color color) {
  thread_local std::optional<std::pair<Color, std::uint32_t>> last;
  if (last && last->first == color) return last->second;
  cairo_surface_t* one = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  // Drawn on, as far as Cairo knows: the colour is composited over, as on the window.
  cairo_surface_mark_dirty(one);
  cairo_t* cr = cairo_create(one);
  set_color(cr, color);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(one);
  std::uint32_t pixel = 0;
  if (cairo_surface_status(one) == CAIRO_STATUS_SUCCESS)
    pixel = *reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(one));
  cairo_surface_destroy(one);
  last.emplace(color, pixel);
  return pixel;
}

// Whether the rectangle can end as an OverFill, and where; the context's matrix maps the box.
std::optional<OverFill> over_fill(RectangleStyle& style, cairo_t* cr, Rect box,
                                  const PaintFrame& frame, bool cleared) {
  if (!cleared || frame.backdrop || !frame.surface || cairo_get_group_target(cr) != frame.surface)
    return std::nullopt;
  const Brush background = style.background.get();
  const Color* fill = std::get_if<Color>(&background);
  if (!fill) return std::nullopt;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return std::nullopt;
  const float border =
      std::clamp(style.border_width.get(), 0.0f, std::min(box.width, box.height) / 2);
  const float inner_width = box.width - 2 * border, inner_height = box.height - 2 * border;
  const double edges[8] = {m.x0,
                           m.y0,
                           m.x0 + box.width * m.xx,
                           m.y0 + box.height * m.yy,
                           m.x0 + border * m.xx,
                           m.y0 + border * m.yy,
                           m.x0 + (box.width - border) * m.xx,
                           m.y0 + (box.height - border) * m.yy};
  constexpr double kLimit = 1 << 24;
  for (double v : edges)
    if (!(std::abs(v) < kLimit) || v != std::round(v)) return std::nullopt;
  const int ox0 = int(edges[0]), oy0 = int(edges[1]), ox1 = int(edges[2]), oy1 = int(edges[3]);
  const int ix0 = int(edges[4]), iy0 = int(edges[5]), ix1 = int(edges[6]), iy1 = int(edges[7]);
  if (ix1 <= ix0 || iy1 <= iy0) return std::nullopt;
  // The corners hold every arc of both shapes, a pixel to spare: as rounded_rectangle clamps.
  const double radius = std::max(style.border_radius.get(), 0.0f);
  const double outer = std::clamp(radius, 0.0, std::min<double>(box.width, box.height) / 2);
  const double inner = std::clamp(std::max(radius - border, 0.0), 0.0,
                                  std::min<double>(inner_width, inner_height) / 2);
  const int corner_x = int(std::ceil(std::max(outer, border + inner) * m.xx)) + 1;
  const int corner_y = int(std::ceil(std::max(outer, border + inner) * m.yy)) + 1;
  cairo_rectangle_list_t* list = device_clip(cr);
  if (!list) return std::nullopt;
  OverFill over;
  const bool whole = add_whole_pixels(*list, kLimit, over.rest.region);
  cairo_rectangle_list_destroy(list);
  if (!whole) return std::nullopt;
  // Where the inner shape is straight: the rows between the corners across its width, and the
  // columns between them down its height.
  for (const PixelBox& b : {PixelBox{ix0, oy0 + corner_y, ix1, oy1 - corner_y},
                            PixelBox{ox0 + corner_x, iy0, ox1 - corner_x, iy1}}) {
    if (b.empty()) continue;
    const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
    cairo_region_union_rectangle(over.inside.region, &r);
  }
  cairo_region_intersect(over.inside.region, over.rest.region);
  // Written straight into the window's pixels: never past them.
  const cairo_rectangle_int_t area{frame.area.x0, frame.area.y0, frame.area.x1 - frame.area.x0,
                                   frame.area.y1 - frame.area.y0};
  cairo_region_intersect_rectangle(over.inside.region, &area);
  cairo_region_subtract(over.rest.region, over.inside.region);
  if (cairo_region_is_empty(over.inside.region)) return std::nullopt;
  for (const cairo_rectangle_int_t& corner :
       {cairo_rectangle_int_t{ox0, oy0, corner_x, corner_y},
        cairo_rectangle_int_t{ox1 - corner_x, oy0, corner_x, corner_y},
        cairo_rectangle_int_t{ox0, oy1 - corner_y, corner_x, corner_y},
        cairo_rectangle_int_t{ox1 - corner_x, oy1 - corner_y, corner_x, corner_y}}) {
    if (cairo_region_contains_rectangle(over.rest.region, &corner) != CAIRO_REGION_OVERLAP_OUT)
      return std::nullopt;
  }
  over.colour = filled_pixel(*fill);
  return over;
}

// Writes the group's pixels (none: transparent) over the fill's colour where the OverFill says,
// onto the window, and row by row to the frame's pixels, if the frame has them. Until something
// reads them the window's pixels are not needed: where the frame keeps its own bookkeeping of
// that (and nothing drawn since made the window's copy the one to take), the frame alone.
void write_over(cairo_surface_t* window, const Layer* kept, const OverFill& over,
                const PaintFrame& frame) {
  const bool frame_only = frame.frame_pixels && frame.behind && !frame.copied_stale;
  cairo_surface_flush(window);
  unsigned char* target = cairo_image_surface_get_data(window);
  const int target_stride = cairo_image_surface_get_stride(window);
  const unsigned char* source = nullptr;
  int source_stride = 0;
  PixelBox kept_box;
  if (kept && kept->surface) {
    cairo_surface_flush(kept->surface);
    source = cairo_image_surface_get_data(kept->surface);
    source_stride = cairo_image_surface_get_stride(kept->surface);
    kept_box = kept->box;
  }
  for (int i = 0; i < cairo_region_num_rectangles(over.inside.region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(over.inside.region, i, &r);
    const PixelBox piece{r.x, r.y, r.x + r.width, r.y + r.height};
    // Beyond the kept pixels the group holds nothing: the colour alone.
    const PixelBox held = source ? piece.intersected(kept_box) : PixelBox{};
    // A row's pixels from x0 to x1, into the window and the frame's row if it has one.
    const auto write = [&](int x0, int x1, int y, bool from_group) {
      if (x1 <= x0) return;
      const unsigned char* in = from_group ? source + std::size_t(y - kept_box.y0) * source_stride +
                                                 std::size_t(x0 - kept_box.x0) * 4
                                           : nullptr;
      unsigned char* copy =
          frame.frame_pixels
              ? frame.frame_pixels + std::size_t(y) * frame.frame_stride + std::size_t(x0) * 4
              : nullptr;
      over_colour_row(
          over.colour, in,
          frame_only ? nullptr : target + std::size_t(y) * target_stride + std::size_t(x0) * 4,
          copy, x1 - x0);
    };
    for (int y = piece.y0; y < piece.y1; ++y) {
      if (held.empty() || y < held.y0 || y >= held.y1) {
        write(piece.x0, piece.x1, y, false);
      } else {
        write(piece.x0, held.x0, y, false);
        write(held.x0, held.x1, y, true);
        write(held.x1, piece.x1, y, false);
      }
    }
    // Marked even when left behind: Cairo tells a picture never drawn on by it.
    cairo_surface_mark_dirty_rectangle(window, r.x, r.y, r.width, r.height);
  }
  if (frame.copied) cairo_region_union(frame.copied, over.inside.region);
  if (frame_only) cairo_region_union(frame.behind, over.inside.region);
}

// Draws a rounded clipping group's children into the surface it keeps, only where the
// context's clip (the frame's damage among it) lets them, and fills the rounded shape from it
// there. The pixels are those a group pushed afresh would hold. False, touching nothing, when
// the kept pixels cannot serve: the clip is no set of pixel rectangles, or a new surface would
// be drawn only in part.
bool paint_kept_group(Element& element, RectangleStyle& rectangle, cairo_t* cr,
                      const PaintFrame& frame, const PixelBox& bounds, Rect box,
                      const OverFill* over) {
  Layer& kept = record_of(element).group;
  // Beneath a fading subtree its children are drawn only in part: the kept pixels would lose
  // what is put back over them.
  const bool beneath =
      frame.backdrop && frame.backdrop->inside && !frame.backdrop->passed && frame.damage;
  if (beneath || bounds.empty()) {
    kept.release();
    return false;
  }
  if (!keeps_group(record_of(element), bounds, frame.scale)) {
    kept.release();
    if (frame.damage && !covers(frame.damage, bounds)) return false;
  }
  cairo_rectangle_list_t* clip = device_clip(cr);
  if (!clip) {
    kept.release();
    return false;
  }
  const bool fresh = !kept.surface;
  if (fresh) {
    kept.surface = make_pixels(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
    cairo_surface_set_user_data(kept.surface, &kKeptGroupKey, kept.surface, nullptr);
    kept.box = bounds;
    kept.scale = frame.scale;
    cairo_surface_set_device_offset(kept.surface, -bounds.x0, -bounds.y0);
  }
  cairo_t* in = cairo_create(kept.surface);
  // Within the clip the group is cleared (or new) below, unless a fade's beneath goes back.
  for (int i = 0; i < clip->num_rectangles; ++i) {
    const cairo_rectangle_t& r = clip->rectangles[i];
    cairo_rectangle(in, r.x, r.y, r.width, r.height);
  }
  Region untouched;
  const bool on_grid = add_whole_pixels(*clip, 1e9, untouched.region);
  if (!on_grid) cairo_region_subtract(untouched.region, untouched.region);
  const cairo_rectangle_int_t kept_area{bounds.x0, bounds.y0, bounds.x1 - bounds.x0,
                                        bounds.y1 - bounds.y0};
  cairo_region_intersect_rectangle(untouched.region, &kept_area);
  cairo_clip(in);
  cairo_rectangle_list_destroy(clip);
  Backdrop* const backdrop =
      frame.backdrop && frame.backdrop->group == &element ? frame.backdrop : nullptr;
  // A clip of whole pixels owes its clear until drawing reaches the pixels (a new surface
  // owes none): many are stored whole by then, and only the rest is cleared.
  OwedClear owed;
  owed.surface = kept.surface;
  if (!fresh) {
    // Where a fading subtree's beneath goes back, every pixel is written over: no need to
    // clear there first, and what it was copied from this frame stays in place.
    const PixelBox put_back_box =
        backdrop ? record_of(*backdrop->element).bounds.intersected(bounds) : PixelBox{};
    const bool defer = on_grid && cairo_region_num_rectangles(untouched.region) <= kOwedPieces;
    if (defer) {
      cairo_region_union(owed.pixels.region, untouched.region);
      remove_box(owed.pixels.region, put_back_box);
    } else {
      cairo_set_operator(in, CAIRO_OPERATOR_CLEAR);
      if (put_back_box.empty()) {
        cairo_paint(in);
      } else {
        cairo_set_fill_rule(in, CAIRO_FILL_RULE_EVEN_ODD);
        for (const PixelBox& b : {bounds, put_back_box})
          cairo_rectangle(in, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
        cairo_fill(in);
        cairo_set_fill_rule(in, CAIRO_FILL_RULE_WINDING);
      }
      cairo_set_operator(in, CAIRO_OPERATOR_OVER);
    }
    if (!put_back_box.empty()) {
      backdrop->in_place = backdrop->copied;
      cairo_region_subtract(untouched.region, untouched.region);
    }
  }
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_set_matrix(in, &matrix);
  if (backdrop) backdrop->inside = true;
  cairo_region_t* const outer = std::exchange(frame.untouched, untouched.region);
  OwedClear* const outer_owed = std::exchange(frame.owed, &owed);
  paint_children(element, in, frame);
  frame.untouched = outer;
  frame.owed = outer_owed;
  // What nothing drew over is cleared before the group is read.
  owed.clear_all();
  const bool drawn = cairo_status(in) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(in);
  if (!drawn) {
    kept.release();
    // The fill left out for the group goes on alone.
    if (over) write_over(frame.surface, nullptr, *over, frame);
    return true;
  }
  if (over) {
    write_over(frame.surface, &kept, *over, frame);
    clip_to_region(cr, over->rest.region);
  }
  clip_rectangle(rectangle, cr, box);
  cairo_identity_matrix(cr);
  if (frame.owed) frame.owed->clear_within(bounds);
  cairo_set_source_surface(cr, kept.surface, 0, 0);
  cairo_paint(cr);
  return true;
}

// The subtree drawn at full opacity into the layer, which covers `bounds` whatever the damage:
// the context's matrix and clip go with it, so its pixels are those a group would hold.
void draw_layer(Element& element, cairo_t* cr, const PaintFrame& frame, const PixelBox& bounds,
                Layer& layer) {
  layer.release();
  // A rectangle clears its layer itself, leaving out what its fill writes.
  const bool clears =
      element.visible.get() && std::holds_alternative<RectangleStyle>(element.style());
  layer.surface = make_pixels(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0, !clears);
  layer.box = bounds;
  layer.scale = frame.scale;
  cairo_surface_set_device_offset(layer.surface, -bounds.x0, -bounds.y0);
  cairo_t* in = cairo_create(layer.surface);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_set_matrix(in, &matrix);
  PaintFrame whole = frame;
  whole.cleared = false;
  whole.uncleared = nullptr;
  whole.untouched = nullptr;
  whole.owed = nullptr;
  whole.damage = nullptr;
  whole.backdrop = nullptr;
  whole.surface = nullptr;
  Layer none;
  paint_element(element, in, whole, bounds, 1, none, true,
                clears ? Target::Uncleared : Target::Clear);
  if (cairo_status(in) != CAIRO_STATUS_SUCCESS) layer.release();
  cairo_destroy(in);
}

void composite_layer(cairo_t* cr, const Layer& layer, float opacity) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, layer.surface, 0, 0);
  cairo_rectangle(cr, layer.box.x0, layer.box.y0, layer.box.x1 - layer.box.x0,
                  layer.box.y1 - layer.box.y0);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

// `layer` is where a translucent element keeps its drawing; an opaque one holds none.
// `own` false leaves out the element's own drawing (its children are drawn); `target` is what
// lies under it.
void paint_element(Element& element, cairo_t* cr, const PaintFrame& frame, const PixelBox& bounds,
                   float opacity, Layer& layer, bool own, Target target) {
  if (!element.visible.get() || opacity <= 0) {
    layer.release();
    record_of(element).group.release();
    return;
  }
  const float scale = frame.scale;
  Rect box = element.geometry();
  auto* rectangle = std::get_if<RectangleStyle>(&element.style());
  bool clipped = rectangle && rectangle->clip.get();
  const bool rounded_clip = clipped && rectangle->border_radius.get() > 0;
  // Whether this is the first drawing on the cleared window; from here on it is not. A rounded
  // clipping rectangle drawn first may write its inside whole (an OverFill): the window is
  // cleared less that, once it is known.
  const bool cleared = frame.cleared;
  const bool may_write_whole = cleared && opacity >= 1 && own && rounded_clip;
  // What it may draw on a kept group is drawn on from here on.
  const bool onto_clear = frame.untouched && covers(frame.untouched, record_of(element).own);
  if (frame.untouched && (opacity < 1 || draws_itself(element)))
    remove_box(frame.untouched, bounds);
  if ((opacity < 1 || draws_itself(element)) && !may_write_whole) begin_drawing(frame);
  if (opacity < 1) {
    draw_layer(element, cr, frame, bounds, layer);
    if (layer.surface && frame.owed) frame.owed->clear_within(bounds);
    if (layer.surface) composite_layer(cr, layer, opacity);
    return;
  }
  layer.release();
  cairo_save(cr);
  if (rounded_clip) clip_to_bounds(cr, bounds);
  cairo_translate(cr, box.x, box.y);
  const std::optional<OverFill> over =
      rounded_clip && own ? over_fill(*rectangle, cr, box, frame, cleared) : std::nullopt;
  if (may_write_whole) begin_drawing(frame, over ? over->inside.region : nullptr);
  // Left out, the drawing still runs clipped away, so that the record keeps what it reads.
  if (!own) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
  } else if (over) {
    cairo_save(cr);
    clip_to_region(cr, over->rest.region);
  }
  // A rectangle sees to what it owes itself (it may store its pixels); other drawing reaches
  // no further than its ink, a couple of pixels to spare.
  OwedClear* const owed = own ? frame.owed : nullptr;
  if (owed && !rectangle && draws_itself(element)) {
    const PixelBox& ink = record_of(element).own;
    owed->clear_within({ink.x0 - 2, ink.y0 - 2, ink.x1 + 2, ink.y1 + 2});
  }
  std::visit(
      [&](auto& style) {
        using Style = std::decay_t<decltype(style)>;
        if constexpr (std::is_same_v<Style, RectangleStyle>) {
          paint_rectangle(style, cr, box, target, over_drawing(cr, frame), onto_clear, owed);
        } else if constexpr (std::is_same_v<Style, ShadowStyle>) {
          paint_shadow(element, cr, box, scale);
        } else if constexpr (std::is_same_v<Style, TextStyle>) {
          paint_text(style, cr, box);
        } else if constexpr (std::is_same_v<Style, PathStyle>) {
          paint_path(element, cr, box, scale);
        } else if constexpr (std::is_same_v<Style, ImageStyle>) {
          paint_image(style, cr, box);
        }
      },
      element.style());
  if (!own || over) cairo_restore(cr);
  if (rounded_clip) {
    // A rounded clip would send every drawing operation inside through a mask; drawing the
    // children into a group and filling the rounded shape with it costs one composite.
    if (paint_kept_group(element, *rectangle, cr, frame, bounds, box, over ? &*over : nullptr)) {
      cairo_restore(cr);
      return;
    }
    if (over) {
      // Without the kept group the fill goes on where it was left out, before the children,
      // over pixels that were left uncleared for it.
      clear_window(frame.surface, over->inside.region, nullptr);
      cairo_save(cr);
      clip_to_region(cr, over->inside.region);
      paint_rectangle(*rectangle, cr, box, target, over_drawing(cr, frame));
      cairo_restore(cr);
    }
    cairo_push_group(cr);
    if (frame.backdrop && frame.backdrop->group == &element) frame.backdrop->inside = true;
    cairo_region_t* const outer = std::exchange(frame.untouched, nullptr);
    OwedClear* const outer_owed = std::exchange(frame.owed, nullptr);
    paint_children(element, cr, frame);
    frame.untouched = outer;
    frame.owed = outer_owed;
    cairo_pop_group_to_source(cr);
    clip_rectangle(*rectangle, cr, box);
    if (frame.owed) frame.owed->clear_within(bounds);
    cairo_paint(cr);
  } else {
    if (clipped) clip_rectangle(*rectangle, cr, box);
    if (std::holds_alternative<FlickableStyle>(element.style())) {
      cairo_rectangle(cr, 0, 0, box.width, box.height);
      cairo_clip(cr);
    }
    paint_children(element, cr, frame);
  }
  cairo_restore(cr);
}

}  // namespace

namespace {

// The device pixels a logical box touches, not cut to the window.
PixelBox reach_pixels(Rect r, float x, float y, float scale) {
  const auto at = [](double v) {
    return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9, 1e9)) : 0;
  };
  const double s = scale;
  return {at(std::floor((x + r.x) * s) - 2), at(std::floor((y + r.y) * s) - 2),
          at(std::ceil((x + r.x + r.width) * s) + 2), at(std::ceil((y + r.y + r.height) * s) + 2)};
}

// Where a subtree that is not shown now would draw once shown.
PixelBox hidden_reach(Element& element, float x, float y, float scale) {
  const Rect box = element.geometry();
  const float left = x + box.x, top = y + box.y;
  PixelBox reach = reach_pixels(own_ink(element, box, scale), left, top, scale);
  for (const ElementPtr& child : element.children())
    reach = reach.united(hidden_reach(*child, left, top, scale));
  return reach;
}

}  // namespace

PixelBox bound(Element& element, float x, float y, const PixelBox& clip, const PaintFrame& frame,
               cairo_region_t* damage, Element* group) {
  PaintRecord& record = record_of(element);
  const bool drawn_here = record.window == frame.window;
  // A binding the drawing read that gives again what it gave (a navigation entry whose colour
  // follows the selection while it stays unselected) leaves the drawing as it was.
  record.node.settle();
  record.opacity_node.settle();
  const bool content_changed = frame.everything || record.node.dirty() || !drawn_here;
  const bool changed = content_changed || record.opacity_node.dirty();
  bool subtree_changed = content_changed;
  PixelBox bounds;
  record.own = {};
  const float opacity = std::clamp(element.opacity.get(), 0.0f, 1.0f);
  const bool shown = element.visible.get() && !(opacity <= 0);  // as paint_element decides
  // A translucent subtree, or one that kept what lay beneath it, may be drawn over the rest
  // without it: its own changes are then its bounds, whatever they were inside.
  const bool may_fade =
      frame.fades && drawn_here && shown && (opacity < 1 || record.beneath.surface != nullptr);
  const std::size_t fades_inside = may_fade ? frame.fades->size() : 0;
  std::optional<Region> inner;
  if (may_fade) inner.emplace();
  cairo_region_t* const children_damage = may_fade ? inner->region : damage;
  PixelBox reach;
  if (!shown) reach = hidden_reach(element, x, y, frame.scale);
  if (shown) {
    const Rect box = element.geometry();
    if (changed) record.ink = own_ink(element, box, frame.scale);
    const float left = x + box.x, top = y + box.y;
    reach = reach_pixels(record.ink, left, top, frame.scale);
    bounds = pixels_of(record.ink, left, top, frame).intersected(clip);
    record.own = bounds;
    const PixelBox inside =
        clips_children(element)
            ? clip.intersected(pixels_of({0, 0, box.width, box.height}, left, top, frame))
            : clip;
    Element* const children_group = groups_children(element) ? &element : group;
    for (const ElementPtr& child : element.children()) {
      bounds =
          bounds.united(bound(*child, left, top, inside, frame, children_damage, children_group));
      subtree_changed = subtree_changed || record_of(*child).subtree_changed;
      reach = reach.united(record_of(*child).reach);
    }
  }
  record.reach = reach;
  record.clipped_out = !reach.empty() && reach.intersected(clip).empty();
  if (record.clipped_out && !drawn_here && !frame.everything && bounds.empty()) {
    // Not on the window (left undrawn, or never drawn here) and drawing nothing now: no change,
    // whatever changed in it (a row scrolled out of view). Still undrawn, it is drawn in full
    // once in view.
    record.content_changed = false;
    record.bounds = {};
    record.subtree_changed = false;
    return {};
  }
  record.content_changed = subtree_changed;
  subtree_changed = subtree_changed || changed;
  if (may_fade) {
    // Nothing of it was on the window at the last frame, or its beneath is kept for these
    // bounds. Inside a group what lies beneath it is on the group's kept surface, if any.
    const bool appears =
        record.bounds.empty() &&
        (!group || keeps_group(record_of(*group), record_of(*group).bounds, frame.scale));
    const bool kept = record.beneath.box == bounds && record.beneath.scale == frame.scale &&
                      record.bounds == bounds;
    if (subtree_changed && !bounds.empty() && (appears || kept)) {
      frame.fades->resize(fades_inside);
      frame.fades->push_back({&element, bounds, kept && !appears, group});
      record.bounds = bounds;
      record.subtree_changed = true;
      return bounds;
    }
    cairo_region_union(damage, inner->region);
  }
  if (changed) {
    if (drawn_here) add_damage(damage, record.bounds);
    add_damage(damage, bounds);
  }
  record.bounds = bounds;
  record.subtree_changed = subtree_changed;
  return bounds;
}

void keep_beneath(Element& element, Element* group, cairo_surface_t* surface, const PixelBox& box,
                  float scale) {
  if (group) surface = record_of(*group).group.surface;
  if (!surface) return;
  copy_beneath(record_of(element).beneath, surface, box, scale);
}

bool drawn_over_later(Element& element, Element* group, const PixelBox& box) {
  // A subtree's bounds hold its children's: the later siblings along the way up are enough.
  for (Element* child = &element; child != group && child->parent(); child = child->parent()) {
    const auto& siblings = child->parent()->children();
    std::size_t at = 0;
    while (at < siblings.size() && siblings[at].get() != child) ++at;
    for (++at; at < siblings.size(); ++at)
      if (!record_of(*siblings[at]).bounds.intersected(box).empty()) return true;
  }
  return false;
}

void add_cover(Element& element, float x, float y, const PixelBox& clip, const PaintFrame& frame,
               cairo_region_t* cover) {
  if (!element.visible.get() || !(element.opacity.get() >= 1)) return;
  const Rect box = element.geometry();
  const float left = x + box.x, top = y + box.y;
  PixelBox inside = clip;
  if (auto* rectangle = std::get_if<RectangleStyle>(&element.style())) {
    // The fill lies inside the border; only away from the corners is it whole.
    const float inset =
        std::max({rectangle->border_radius.get(), rectangle->border_width.get(), 0.0f});
    const PixelBox inner = pixels_within(
        {inset, inset, box.width - 2 * inset, box.height - 2 * inset}, left, top, frame);
    const Brush background = rectangle->background.get();
    const Color* solid = std::get_if<Color>(&background);
    if (solid && solid->a == 255) add_damage(cover, inner.intersected(clip));
    if (rectangle->clip.get()) inside = inside.intersected(inner);
  } else if (std::holds_alternative<FlickableStyle>(element.style())) {
    inside = inside.intersected(pixels_within({0, 0, box.width, box.height}, left, top, frame));
  }
  for (const ElementPtr& child : element.children())
    add_cover(*child, left, top, inside, frame, cover);
}

void paint(Element& element, cairo_t* cr, const PaintFrame& frame) {
  PaintRecord& record = record_of(element);
  // Before the backdrop's subtree, drawing beneath it is put back with it, not drawn.
  bool beneath =
      frame.backdrop && frame.backdrop->inside && !frame.backdrop->passed && frame.damage;
  const cairo_region_t* damage = beneath ? frame.backdrop->damage : frame.damage;
  if (damage && !record.subtree_changed && !reaches(damage, record.bounds)) return;
  if (record.clipped_out && !(frame.backdrop && frame.backdrop->element == &element)) {
    // Wholly clipped away, hidden parts too (a card scrolled out of view): left undrawn, as
    // never drawn here, so that it is drawn in full once a layout brings it into view.
    record.window = 0;
    record.layer.release();
    record.beneath.release();
    record.group.release();
    return;
  }
  if (record.window != frame.window) {
    record.window = frame.window;
    if (frame.redraw_of) {
      record.redraw_of = *frame.redraw_of;
      record.node.set_on_dirty(&ask_redraw_of_record, &record);
      record.opacity_node.set_on_dirty(&ask_redraw_of_record, &record);
    }
  }
  const float opacity =
      record.opacity_node.evaluate([&] { return std::clamp(element.opacity.get(), 0.0f, 1.0f); });
  const bool shown = opacity > 0 && graph::untracked([&] { return element.visible.get(); });
  const bool fading = shown && opacity < 1;
  bool keep = false;
  if (beneath && frame.backdrop->element == &element) {
    // Left unpassed, the window draws the frame again in full.
    if (!record.beneath.surface) return;
    // Nothing drawn this frame before it reaches where it goes back: the pixels are there.
    begin_drawing(frame);
    if (frame.untouched) cairo_region_subtract(frame.untouched, frame.untouched);
    if (!frame.backdrop->in_place || !cairo_region_is_empty(frame.backdrop->damage)) {
      if (frame.owed) frame.owed->clear_within(record.beneath.box);
      put_back(cr, record.beneath);
    }
    frame.backdrop->passed = true;
    beneath = false;
    keep = fading;
  } else if (fading && !frame.backdrop && frame.surface &&
             (!frame.damage || covers(frame.damage, record.bounds))) {
    // Everything beneath it was drawn afresh this frame, into the window or a group; what
    // went to the frame alone is brought up before it is copied.
    if (frame.uncleared) begin_drawing(frame);
    if (frame.behind)
      catch_up_window(frame.surface, frame.frame_pixels, frame.frame_stride, frame.behind);
    if (frame.owed) frame.owed->clear_within(record.bounds);
    copy_beneath(record.beneath, cairo_get_group_target(cr), record.bounds, frame.scale);
    keep = true;
  }
  // A subtree drawn in full no longer fades; one the frame did not redraw beneath is stale.
  if (!keep) record.beneath.release();
  // Inside the backdrop's target, an ancestor's own drawing that only lies beneath the subtree
  // is put back with it.
  const bool own = !beneath || reaches(damage, record.own);
  // Only the opacity changed since the layer was drawn: the layer is composited again, and the
  // records in it keep what they read.
  Layer& layer = record.layer;
  if (opacity > 0 && opacity < 1 && layer.surface && !record.content_changed &&
      layer.scale == frame.scale && layer.box.x0 == record.bounds.x0 &&
      layer.box.y0 == record.bounds.y0 && layer.box.x1 == record.bounds.x1 &&
      layer.box.y1 == record.bounds.y1) {
    begin_drawing(frame);
    if (frame.untouched) remove_box(frame.untouched, record.bounds);
    if (frame.owed) frame.owed->clear_within(record.bounds);
    composite_layer(cr, layer, opacity);
    return;
  }
  // What the element's own drawing reads is tracked by its record, its children's by theirs.
  record.node.evaluate(
      [&] { paint_element(element, cr, frame, record.bounds, opacity, layer, own); });
}

void forget_shared_path_rasters() { shared_rasters().clear(); }

cairo_surface_t* inked_part(cairo_surface_t* mask, int& x, int& y) {
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  const int width = cairo_image_surface_get_width(mask);
  const int height = cairo_image_surface_get_height(mask);
  if (!data) return nullptr;
  int left = width, right = -1, top = height, bottom = -1;
  for (int row = 0; row < height; ++row) {
    const unsigned char* line = data + std::size_t(row) * stride;
    for (int column = 0; column < width; ++column) {
      if (line[column] == 0) continue;
      left = std::min(left, column);
      right = std::max(right, column);
      top = std::min(top, row);
      bottom = row;
    }
  }
  if (right < 0 || (left == 0 && top == 0 && right == width - 1 && bottom == height - 1)) {
    return nullptr;
  }
  cairo_surface_t* part =
      cairo_surface_create_for_rectangle(mask, left, top, right + 1 - left, bottom + 1 - top);
  if (cairo_surface_status(part) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(part);
    return nullptr;
  }
  x = left;
  y = top;
  return part;
}

void set_color(cairo_t* cr, Color color) {
  cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
}

cairo_rectangle_list_t* device_clip(cairo_t* cr) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
  cairo_set_matrix(cr, &matrix);
  if (list->status != CAIRO_STATUS_SUCCESS) {
    cairo_rectangle_list_destroy(list);
    return nullptr;
  }
  return list;
}

bool on_pixel_grid(const cairo_rectangle_t& r) {
  return r.x == std::round(r.x) && r.y == std::round(r.y) && r.width == std::round(r.width) &&
         r.height == std::round(r.height);
}

bool add_whole_pixels(const cairo_rectangle_list_t& list, double limit, cairo_region_t* into) {
  for (int i = 0; i < list.num_rectangles; ++i) {
    const cairo_rectangle_t& r = list.rectangles[i];
    if (!on_pixel_grid(r) || !(std::abs(r.x) < limit) || !(std::abs(r.y) < limit) ||
        !(r.width < limit) || !(r.height < limit))
      return false;
    const cairo_rectangle_int_t piece{int(r.x), int(r.y), int(r.width), int(r.height)};
    cairo_region_union_rectangle(into, &piece);
  }
  return true;
}

}  // namespace qel_toolkit
