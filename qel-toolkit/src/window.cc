// The window: its tree laid out, popups placed, and each frame drawn where it changed.
#include "qel_toolkit/window.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "layout_pass.h"
#include "paint.h"
#include "window_input.h"

namespace qel_toolkit {
namespace {

// Layout reads what it solves from: a box bound to another's solved size can move it again.
// A few passes settle any tree that settles at all; one that oscillates keeps its last pass.
constexpr int kLayoutPasses = 4;
constexpr std::uint32_t kMaxSide = 16384;
static_assert(std::endian::native == std::endian::little,
              "frames are converted from little-endian words");

}  // namespace

struct Window::Surface {
  ~Surface() {
    if (surface) cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0;
  bool drawn = false;  // some pixel of it was drawn at an earlier frame
  // The popups of the last frame and where they drew.
  std::vector<std::weak_ptr<Element>> popups;
  PixelBox popup_bounds;
  // Where the window's pixels lag behind the frame's (written to the frame alone): they are
  // brought up from it before anything reads them.
  Region behind;
};

std::array<std::uint8_t, 4> Frame::pixel(std::uint32_t x, std::uint32_t y) const {
  if (x >= width || y >= height) return {0, 0, 0, 0};
  std::size_t at = (std::size_t(y) * width + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

namespace {
std::atomic<std::uint64_t> next_window_id{1};
}  // namespace

Window::Window()
    : root_(make_group()),
      layout_node_(&Window::ask_redraw_of, this),
      popup_layout_node_(&Window::ask_redraw_of, this),
      id_(next_window_id++),
      self_(std::make_shared<Window*>(this)),
      surface_(std::make_unique<Surface>()),
      input_(std::make_unique<Input>(*this)) {}

Window::~Window() = default;

void Window::resize(std::uint32_t width, std::uint32_t height, float scale) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  width = std::min(width, kMaxSide);
  height = std::min(height, kMaxSide);
  physical_width_ = width;
  physical_height_ = height;
  scale_.set(scale);
  width_.set(static_cast<float>(width) / scale);
  height_.set(static_cast<float>(height) / scale);
  redraw_ = true;
  redraw_everything_ = true;
}

void Window::set_scale_factor(float scale) { resize(physical_width_, physical_height_, scale); }

namespace {

// A popup's box: at the anchor plus the requested position, its own size, kept in the window.
// One asked for below its anchor that has no room there opens above it, as far from it.
Rect place_popup(const Popup& popup, float window_width, float window_height) {
  Element& root = *popup.root;
  Rect anchor = popup.anchor ? popup.anchor->window_geometry() : Rect{};
  float width = root.width.get().value_or(layout_info(root, Axis::Horizontal).preferred);
  float height = root.height.get().value_or(height_for_width(root, width));
  float x = anchor.x + popup.position.x, y = anchor.y + popup.position.y;
  float gap = popup.position.y - anchor.height;
  float above = anchor.y - gap - height;
  if (gap >= 0 && y + height > window_height && above >= 0) y = above;
  x = std::clamp(x, 0.0f, std::max(window_width - width, 0.0f));
  y = std::clamp(y, 0.0f, std::max(window_height - height, 0.0f));
  return {x, y, width, height};
}

}  // namespace

void Window::lay_out_tree() {
  // The tree and the popups are laid out apart: opening or closing a popup leaves the tree's
  // layout as it is (a popup's place still follows its anchor, which its layout reads).
  for (int pass = 0; pass < kLayoutPasses; ++pass) {
    // A pass turns the layout dirty when what it read moved meanwhile (a binding over a size it
    // solved); when every such value came out as read, another pass would solve the same.
    if (pass > 0) {
      layout_node_.settle();
      popup_layout_node_.settle();
    }
    if (!layout_node_.dirty() && !popup_layout_node_.dirty()) break;
    if (layout_node_.dirty()) {
      ++layout_passes_;
      layout_node_.evaluate([&] {
        LayoutPass caching;
        lay_out(*root_, {0, 0, width_.get(), height_.get()});
      });
    }
    if (popup_layout_node_.dirty()) {
      popup_layout_node_.evaluate([&] {
        LayoutPass caching;
        for (const Popup& popup : input_->popups) {
          lay_out(*popup.root, place_popup(popup, width_.get(), height_.get()));
        }
      });
    }
  }
}

void Window::advance(std::int64_t now_ms) {
  Clock::current().advance_to(now_ms);
  run_reactions();
  input_->drop_focus_if_gone();
}

bool Window::animations_running() const { return Clock::current().animations_running(); }

std::expected<bool, Error> Window::update(std::int64_t now_ms) {
  advance(now_ms);
  if (!redraw_) return false;
  if (auto drawn = draw(false); !drawn) return std::unexpected(drawn.error());
  if (animations_running()) redraw_ = true;
  return true;
}

std::expected<void, Error> Window::render() { return draw(true); }

Frame Window::picture() {
  Frame picture;
  const std::size_t bytes = std::size_t(surface_->width) * surface_->height * 4;
  if (!surface_->surface || frame_.rgba.size() != bytes) return picture;
  catch_up_window(surface_->surface, frame_.rgba.data(), frame_.width * std::size_t{4},
                  surface_->behind.region);
  cairo_surface_flush(surface_->surface);
  picture.width = frame_.width;
  picture.height = frame_.height;
  picture.rgba.resize(frame_.rgba.size());
  const unsigned char* data = cairo_image_surface_get_data(surface_->surface);
  const int stride = cairo_image_surface_get_stride(surface_->surface);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    unsigned char* row = picture.rgba.data() + std::size_t(y) * picture.width * 4;
    copy_as_rgba(data + std::size_t(y) * stride, row, static_cast<int>(picture.width));
  }
  return picture;
}

namespace {

// Damage in more pieces than this is drawn as one box around them.
constexpr int kDamagePieces = 16;

void clip_to(cairo_t* cr, const cairo_region_t* region) {
  trace_region(cr, region);
  cairo_clip(cr);
}

// Cairo's pixels are premultiplied 0xAARRGGBB words; the frame is R, G, B, A bytes, the same
// words with red and blue swapped on a little-endian machine. Only the region is copied.
void copy_to_frame(cairo_surface_t* surface, const cairo_region_t* region, Frame& frame) {
  copy_region_as_rgba(cairo_image_surface_get_data(surface),
                      std::size_t(cairo_image_surface_get_stride(surface)), frame.rgba.data(),
                      std::size_t(frame.width) * 4, region);
}

// Whether any pixel of the picture is not transparent black (then Cairo has drawn on it); it
// stops at the first.
bool holds_drawing(cairo_surface_t* surface) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int bytes = cairo_image_surface_get_width(surface) * 4;
  for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
    const unsigned char* row = data + std::size_t(y) * stride;
    if (std::any_of(row, row + bytes, [](unsigned char b) { return b != 0; })) return true;
  }
  return false;
}

// Whether the popups shown now are the ones drawn at the last frame, in the same order.
bool same_popups(const std::vector<Popup>& shown,
                 const std::vector<std::weak_ptr<Element>>& drawn) {
  if (shown.size() != drawn.size()) return false;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (drawn[i].owner_before(shown[i].root) || shown[i].root.owner_before(drawn[i])) return false;
  }
  return true;
}

// Brings every record up to the frame; the damage is where changed elements drew at the last
// frame and draw now, and, when the popups shown changed, where the popups drew and draw.
void collect_damage(Element& root, const std::vector<Popup>& shown,
                    std::vector<std::weak_ptr<Element>>& drawn_popups, PixelBox& drawn_popup_bounds,
                    const PaintFrame& frame, cairo_region_t* damage) {
  graph::untracked([&] {
    bound(root, 0, 0, frame.area, frame, damage);
    PixelBox popups;
    for (const Popup& popup : shown) {
      popups = popups.united(bound(*popup.root, 0, 0, frame.area, frame, damage));
    }
    if (!same_popups(shown, drawn_popups)) {
      for (const PixelBox& box : {popups, drawn_popup_bounds}) {
        if (box.empty()) continue;
        const cairo_rectangle_int_t r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
        cairo_region_union_rectangle(damage, &r);
      }
    }
    drawn_popup_bounds = popups;
  });
  drawn_popups.clear();
  for (const Popup& popup : shown) drawn_popups.push_back(popup.root);
}

}  // namespace

// One draw of the window, step by step: the picture fitted to the window, the damage with the
// subtrees fading over it, the backdrop put back beneath one of them, the region the tree draws
// in, then the tree and the popups painted and the frame brought up to date.
struct Window::Drawing {
  Window& window;
  bool everything;
  int width = 1, height = 1;
  float scale = 1;
  // Where pixels may change: the last and present places of whatever changed.
  Region damage;
  std::vector<Fade> fades;
  PaintFrame frame;
  Backdrop backdrop;
  Region beneath;
  // Where the tree draws, and where it clears.
  Region tree;
  Region cleared;

  std::expected<void, Error> fit_picture();
  void catch_up(const cairo_region_t* within) {
    catch_up_window(window.surface_->surface, window.frame_.rgba.data(), std::size_t(width) * 4,
                    window.surface_->behind.region, within);
  }
  void catch_up(const PixelBox& box) {
    Region within;
    const cairo_rectangle_int_t r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    if (!box.empty()) cairo_region_union_rectangle(within.region, &r);
    catch_up(within.region);
  }
  void find_damage();
  void find_backdrop();
  void find_tree();
  std::expected<void, Error> paint_all();
};

namespace {

cairo_rectangle_int_t box_of(const PixelBox& box) {
  return cairo_rectangle_int_t{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
}

}  // namespace

// A new picture when the window's size changed, and a frame of its size: either is drawn whole.
std::expected<void, Error> Window::Drawing::fit_picture() {
  Surface& surface = *window.surface_;
  width = static_cast<int>(std::max<std::uint32_t>(window.physical_width_, 1));
  height = static_cast<int>(std::max<std::uint32_t>(window.physical_height_, 1));
  if (!surface.surface || surface.width != width || surface.height != height) {
    if (surface.surface) cairo_surface_destroy(surface.surface);
    surface.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    surface.width = width;
    surface.height = height;
    surface.drawn = false;
    // Nothing of the old picture is kept; its places may lie beyond the new one.
    cairo_region_subtract(surface.behind.region, surface.behind.region);
    if (cairo_surface_status(surface.surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface.surface);
      surface.surface = nullptr;
      return std::unexpected(Error{"the window's picture could not be made"});
    }
    everything = true;
  }
  Frame& picture = window.frame_;
  const std::size_t bytes = std::size_t(width) * height * 4;
  if (picture.width != static_cast<std::uint32_t>(width) ||
      picture.height != static_cast<std::uint32_t>(height) || picture.rgba.size() != bytes) {
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    picture.rgba.assign(bytes, 0);
    everything = true;
  }
  everything = everything || window.redraw_everything_;
  window.redraw_everything_ = false;
  return {};
}

void Window::Drawing::find_damage() {
  Surface& surface = *window.surface_;
  scale = window.scale_.peek();
  frame = PaintFrame{window.id_, scale, {0, 0, width, height}, &window.self_, everything, nullptr};
  frame.surface = surface.surface;
  frame.surface_drawn = surface.drawn;
  if (!everything && window.input_->popups.empty() && surface.popups.empty()) frame.fades = &fades;
  collect_damage(*window.root_, window.input_->popups, surface.popups, surface.popup_bounds, frame,
                 damage.region);
  frame.fades = nullptr;
  const cairo_rectangle_int_t whole{0, 0, width, height};
  // Old places may lie beyond a window that shrank: nothing is copied from outside it.
  cairo_region_intersect_rectangle(damage.region, &whole);
  if (everything) {
    cairo_region_union_rectangle(damage.region, &whole);
  } else {
    if (cairo_region_num_rectangles(damage.region) > kDamagePieces) {
      cairo_rectangle_int_t extents;
      cairo_region_get_extents(damage.region, &extents);
      cairo_region_destroy(damage.region);
      damage.region = cairo_region_create_rectangle(&extents);
    }
  }
}

// One subtree fading over a part nothing else changed in: what lies beneath it is put back.
void Window::Drawing::find_backdrop() {
  // Where it was not on the window, the pixels under it are what lies beneath it only if
  // nothing drawn after it lay there.
  if (fades.size() == 1 &&
      (fades[0].kept || !drawn_over_later(*fades[0].element, fades[0].group, fades[0].box))) {
    const cairo_rectangle_int_t box = box_of(fades[0].box);
    if (cairo_region_contains_rectangle(damage.region, &box) == CAIRO_REGION_OVERLAP_OUT) {
      cairo_region_union(beneath.region, damage.region);
      backdrop = {fades[0].element, beneath.region, fades[0].group, fades[0].group == nullptr};
      if (!fades[0].kept) {
        // The window's pixels under it are read: kept, and left in place.
        if (!fades[0].group) catch_up(fades[0].box);
        keep_beneath(*fades[0].element, fades[0].group, window.surface_->surface, fades[0].box,
                     scale);
        backdrop.copied = true;
        // The window is not cleared under it; a group says so when it draws.
        backdrop.in_place = !fades[0].group;
      }
    }
  }
  for (const Fade& fade : fades) {
    const cairo_rectangle_int_t box = box_of(fade.box);
    cairo_region_union_rectangle(damage.region, &box);
  }
  frame.damage = everything ? nullptr : damage.region;
}

// The tree is not drawn where a popup paints every pixel opaque anyway.
void Window::Drawing::find_tree() {
  cairo_region_union(tree.region, damage.region);
  if (!everything) {
    Region cover;
    graph::untracked([&] {
      for (const Popup& popup : window.input_->popups) {
        add_cover(*popup.root, 0, 0, frame.area, frame, cover.region);
      }
    });
    cairo_region_subtract(tree.region, cover.region);
    // Popups paint over the window's pixels there.
    Region covered;
    cairo_region_union(covered.region, damage.region);
    cairo_region_subtract(covered.region, tree.region);
    catch_up(covered.region);
  }
  // The rest of the damage is cleared and drawn again, or put back.
  cairo_region_subtract(window.surface_->behind.region, damage.region);
  // Nor cleared where the backdrop's pixels go back.
  cairo_region_union(cleared.region, tree.region);
  if (backdrop.element && !backdrop.group) {
    const cairo_rectangle_int_t box = box_of(fades[0].box);
    cairo_region_subtract_rectangle(cleared.region, &box);
  }
}

std::expected<void, Error> Window::Drawing::paint_all() {
  Surface& surface = *window.surface_;
  cairo_t* cr = cairo_create(surface.surface);
  cairo_save(cr);
  // Without a backdrop the tree's first drawing clears the window, less what it writes whole.
  if (backdrop.element) clear_window(surface.surface, cleared.region, nullptr);
  clip_to(cr, tree.region);
  cairo_scale(cr, scale, scale);
  PaintFrame tree_frame = frame;
  if (!everything) tree_frame.damage = tree.region;
  // Pixels the tree writes whole go to the frame as they are written, while they are at hand,
  // and to the frame alone until something reads them; popups drawn after them would leave
  // those stale.
  Region copied, behind;
  if (window.input_->popups.empty()) {
    tree_frame.frame_pixels = window.frame_.rgba.data();
    tree_frame.frame_stride = std::size_t(width) * 4;
    tree_frame.copied = copied.region;
    tree_frame.behind = behind.region;
  }
  if (backdrop.element) tree_frame.backdrop = &backdrop;
  // Without a backdrop the whole tree region is cleared.
  tree_frame.cleared = !backdrop.element;
  if (!backdrop.element) tree_frame.uncleared = cleared.region;
  paint(*window.root_, cr, tree_frame);
  cairo_region_union(surface.behind.region, behind.region);
  // Kept in few pieces: past that the window is brought up whole.
  if (cairo_region_num_rectangles(surface.behind.region) > kDamagePieces) catch_up(nullptr);
  // Nothing drew: the clearing is still owed.
  if (tree_frame.uncleared) clear_window(surface.surface, tree_frame.uncleared, nullptr);
  cairo_restore(cr);
  if (backdrop.element && !backdrop.passed) {
    // The backdrop's subtree drew somewhere it could not be put back under: all of it again.
    cairo_destroy(cr);
    return window.draw(true);
  }
  clip_to(cr, damage.region);
  cairo_scale(cr, scale, scale);
  for (const Popup& popup : window.input_->popups) paint(*popup.root, cr, frame);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // What the layout settled on needs no second look at the next update.
  window.redraw_ = false;
  if (status != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(
        Error{std::string("drawing the window failed: ") + cairo_status_to_string(status)});
  }
  cairo_surface_flush(surface.surface);
  if (!surface.drawn) {
    catch_up(nullptr);
    surface.drawn = holds_drawing(surface.surface);
  }
  if (!tree_frame.copied_stale) cairo_region_subtract(damage.region, copied.region);
  copy_to_frame(surface.surface, damage.region, window.frame_);
  ++window.frames_drawn_;
  return {};
}

std::expected<void, Error> Window::draw(bool everything) {
  redraw_ = false;
  Drawing drawing{*this, everything};
  if (auto fitted = drawing.fit_picture(); !fitted) return fitted;
  lay_out_tree();
  drawing.find_damage();
  drawing.find_backdrop();
  drawing.find_tree();
  return drawing.paint_all();
}

}  // namespace qel_toolkit
