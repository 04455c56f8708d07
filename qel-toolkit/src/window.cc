#include "qel_toolkit/window.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <bit>
#include <cmath>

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
};

std::array<std::uint8_t, 4> Frame::pixel(std::uint32_t x, std::uint32_t y) const {
  if (x >= width || y >= height) return {0, 0, 0, 0};
  std::size_t at = (std::size_t(y) * width + x) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

Window::Window()
    : root_(make_group()),
      layout_node_([this] { redraw_ = true; }),
      paint_node_([this] { redraw_ = true; }),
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
  for (int pass = 0; pass < kLayoutPasses && layout_node_.dirty(); ++pass) {
    layout_node_.evaluate([&] {
      LayoutPass caching;
      lay_out(*root_, {0, 0, width_.get(), height_.get()});
      for (const Popup& popup : input_->popups) {
        lay_out(*popup.root, place_popup(popup, width_.get(), height_.get()));
      }
    });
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
  if (auto drawn = render(); !drawn) return std::unexpected(drawn.error());
  if (animations_running()) redraw_ = true;
  return true;
}

std::expected<void, Error> Window::render() {
  redraw_ = false;
  int width = static_cast<int>(std::max<std::uint32_t>(physical_width_, 1));
  int height = static_cast<int>(std::max<std::uint32_t>(physical_height_, 1));
  if (!surface_->surface || surface_->width != width || surface_->height != height) {
    if (surface_->surface) cairo_surface_destroy(surface_->surface);
    surface_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    surface_->width = width;
    surface_->height = height;
    if (cairo_surface_status(surface_->surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface_->surface);
      surface_->surface = nullptr;
      return std::unexpected(Error{"the window's picture could not be made"});
    }
  }
  lay_out_tree();
  float scale = scale_.peek();
  cairo_t* cr = cairo_create(surface_->surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_scale(cr, scale, scale);
  paint_node_.evaluate([&] {
    paint(*root_, cr, scale);
    for (const Popup& popup : input_->popups) paint(*popup.root, cr, scale);
  });
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // What the layout settled on needs no second look at the next update.
  redraw_ = false;
  if (status != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(
        Error{std::string("drawing the window failed: ") + cairo_status_to_string(status)});
  }
  cairo_surface_flush(surface_->surface);

  // Cairo's pixels are premultiplied 0xAARRGGBB words; the frame is R, G, B, A bytes, which
  // pixman's a8b8g8r8 words are on a little-endian machine.
  frame_.width = static_cast<std::uint32_t>(width);
  frame_.height = static_cast<std::uint32_t>(height);
  frame_.rgba.resize(std::size_t(width) * height * 4);
  pixman_image_t* source = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, width, height,
      reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_->surface)),
      cairo_image_surface_get_stride(surface_->surface));
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_a8b8g8r8, width, height,
                               reinterpret_cast<std::uint32_t*>(frame_.rgba.data()), width * 4);
  pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, width, height);
  pixman_image_unref(target);
  pixman_image_unref(source);
  ++frames_drawn_;
  return {};
}

}  // namespace qel_toolkit
