#pragma once

// What the painter keeps of elements between frames, the frame it draws, and the pixel work of
// regions, clears and copies between the window and its frame.

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_toolkit/graph.h"

namespace qel_toolkit {

class Window;

// A rectangle of whole device pixels, [x0, x1) by [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  PixelBox united(const PixelBox& other) const;
  PixelBox intersected(const PixelBox& other) const;
  bool operator==(const PixelBox&) const = default;
};

// A region of pixels, owned.
struct Region {
  cairo_region_t* region = cairo_region_create();
  Region() = default;
  Region(Region&& other) noexcept : region(std::exchange(other.region, cairo_region_create())) {}
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  ~Region() { cairo_region_destroy(region); }
};

// Where a kept group's pixels still owe this frame's clear, in device pixels of `surface`: they
// hold an earlier frame's drawing but count as transparent. Drawing that composites onto pixels
// has them cleared first; a store that writes pixels whole takes them out, sparing the clear.
struct OwedClear {
  cairo_surface_t* surface = nullptr;
  Region pixels;
  // Clears what is owed within the box: drawing there reads the pixels next.
  void clear_within(const PixelBox& box);
  // The region's pixels, moved by (x, y), were written whole: nothing is owed there.
  void written(const cairo_region_t* region, int x = 0, int y = 0);
  void clear_all();
};

// A translucent subtree's drawing at full opacity, kept while only its opacity changes (a
// fade) so that each frame composites it again instead of drawing it anew.
struct Layer {
  Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  ~Layer() { release(); }
  void release() {
    if (surface) cairo_surface_destroy(surface);
    surface = nullptr;
  }
  cairo_surface_t* surface = nullptr;  // device pixels of `box`, its device offset at box's corner
  PixelBox box;
  float scale = 0;
};

// What the painter keeps of an element between frames, so that a window redraws only what
// changed: the element's own drawing is evaluated in `node`, which turns dirty when anything
// it read changes; its opacity is read apart, in `opacity_node`.
struct PaintRecord {
  graph::Node node;
  graph::Node opacity_node;
  // The window the nodes ask for a redraw when they turn dirty: the last that drew them.
  std::weak_ptr<Window*> redraw_of;
  std::uint64_t window = 0;     // the window that drew it last
  PixelBox bounds;              // where the subtree drew in that window at the last frame
  Rect ink;                     // where the element's own drawing reaches, relative to its box
  bool subtree_changed = true;  // something in the subtree is drawn anew this frame
  bool content_changed = true;  // the same, leaving out the element's own opacity
  PixelBox own;                 // where the element's own drawing lies at this frame
  // Where the subtree would draw, hidden parts included, uncut; and whether all of that lies
  // outside what its parent lets show at this frame.
  PixelBox reach;
  bool clipped_out = false;
  Layer layer;
  // The window's pixels under `bounds` just before a translucent subtree was drawn over them:
  // while nothing beneath changes, a fade puts them back instead of drawing all that again.
  Layer beneath;
  // A rounded clipping group's children as drawn at the last frame, over `bounds`: a frame
  // redraws them only where it changed, and a fade inside finds what lies beneath it here.
  Layer group;
};

// A subtree that changed over a part of the window nothing else changed in: either it was not
// drawn at the last frame (what it covers is on the window now) or what lay beneath it is kept.
struct Fade {
  Element* element = nullptr;
  PixelBox box;
  bool kept = false;         // its `beneath` holds the pixels; otherwise the window does
  Element* group = nullptr;  // the nearest ancestor drawing its children as a group, if any
};

// A frame in which what lies beneath one fading subtree is put back rather than drawn: until it
// is reached, the elements before it are drawn only where `damage` (the rest) reaches them.
struct Backdrop {
  Element* element = nullptr;
  const cairo_region_t* damage = nullptr;
  Element* group = nullptr;  // drawing into its group is what the subtree's beneath holds
  bool inside = false;       // drawing goes there now (none: the window's from the start)
  bool passed = false;       // the subtree was reached and its beneath put back
  bool copied = false;       // its beneath was copied at this frame, before drawing began
  // What it is put back into still holds, under the subtree, the pixels its beneath holds.
  bool in_place = false;
};

// One frame of a window: its number (records of other windows count as never drawn), its
// device scale and pixel area, and the window a record's node asks for a redraw when it turns
// dirty (while that window exists).
struct PaintFrame {
  std::uint64_t window = 0;
  float scale = 1;
  PixelBox area;
  const std::shared_ptr<Window*>* redraw_of = nullptr;
  // The whole frame is drawn: every record is brought up to it as if changed.
  bool everything = false;
  // Where pixels may change; none draws everything.
  const cairo_region_t* damage = nullptr;
  // The window's picture, and where bounding collects the subtrees that may fade over it
  // (none: every change is damage).
  cairo_surface_t* surface = nullptr;
  std::vector<Fade>* fades = nullptr;
  Backdrop* backdrop = nullptr;
  // The window's picture holds drawing of an earlier frame (see fill_rounded_from_masks).
  bool surface_drawn = false;
  // The window's pixels within the clip are all transparent: cleared for this frame and not
  // drawn on yet. The first drawing turns it off.
  mutable bool cleared = false;
  // Where the window's pixels wait to be cleared for this frame: the first drawing clears them,
  // less what it writes whole, and nothing reads the window before. None: cleared already.
  mutable const cairo_region_t* uncleared = nullptr;
  // Where the surface drawn into now (a kept group's) holds transparent pixels not drawn on
  // since they were cleared this frame: a fill there may store its pixels instead of blending.
  mutable cairo_region_t* untouched = nullptr;
  // What the surface drawn into now (a kept group's) still owes of its clear; none: nothing.
  mutable OwedClear* owed = nullptr;
  // The window's frame (R, G, B, A rows of `frame_stride` bytes), and where drawing that writes
  // the window's pixels whole put them there as well; none: the window copies every damaged
  // pixel itself. Drawing after those writes leaves them `stale`.
  std::uint8_t* frame_pixels = nullptr;
  std::size_t frame_stride = 0;
  cairo_region_t* copied = nullptr;
  mutable bool copied_stale = false;
  // Where such writes went to the frame alone at this frame, the window's pixels left behind
  // it; none: they go to the window too. Drawing brings the window up first (begin_drawing).
  cairo_region_t* behind = nullptr;
};

// Before drawing: brings the subtree's records up to the frame (their bounds, and whether
// anything in them changed) and adds to `damage` where a changed element drew at the last frame
// and where it draws now. `x` and `y` are the parent's window position in logical pixels, `clip`
// what the ancestors' clips leave of the frame, `group` the nearest ancestor that draws its
// children as a group. Returns the subtree's bounds.
PixelBox bound(Element& element, float x, float y, const PixelBox& clip, const PaintFrame& frame,
               cairo_region_t* damage, Element* group = nullptr);

// Keeps the window's pixels under the box as what lies beneath the element, or, inside a
// group, the group's kept pixels there.
void keep_beneath(Element& element, Element* group, cairo_surface_t* surface, const PixelBox& box,
                  float scale);

// Whether anything drawn after the element onto the same pixels (the window's, or inside a group
// the group's) reaches the box at the last frame: those pixels then hold more than what lies
// beneath the element.
bool drawn_over_later(Element& element, Element* group, const PixelBox& box);

// Adds to `cover` where the subtree's drawing surely paints every pixel in opaque colour (the
// insides of solid opaque rectangles under no translucency, within the clips): what lies
// beneath need not be drawn there.
void add_cover(Element& element, float x, float y, const PixelBox& clip, const PaintFrame& frame,
               cairo_region_t* cover);

// Draws the element and its children with Cairo; the context's matrix maps logical pixels of
// the element's parent. Subtrees that neither changed nor reach into the damage are passed by.
void paint(Element& element, cairo_t* cr, const PaintFrame& frame);

void set_color(cairo_t* cr, Color color);
// The context's clip in device pixels, when it is a set of rectangles (else null); the caller
// destroys it.
cairo_rectangle_list_t* device_clip(cairo_t* cr);
// Whether a rectangle lies on whole pixels.
bool on_pixel_grid(const cairo_rectangle_t& r);
// Adds the rectangles (a device clip's) to the region; false when one is off the pixel grid or
// reaches `limit`, the region then of no use.
bool add_whole_pixels(const cairo_rectangle_list_t& list, double limit, cairo_region_t* into);

// A rounded rectangle path; the radius is kept within half the shorter side.
void rounded_rectangle(cairo_t* cr, double x, double y, double width, double height, double radius);

// A rounded rectangle in the context's user space, as rounded_rectangle traces it.
struct RoundedBox {
  double x = 0, y = 0, width = 0, height = 0, radius = 0;
};

// Fills `inner` with `fill` and then the even-odd space between `outer` and `inner` with
// `border` (either transparent: left out), through coverage masks of the shapes kept from
// frame to frame: the pixels filling their paths gives. Only for a target Cairo composites
// over (one drawn on before; a target never drawn on it fills in place, rounding otherwise) and
// when one rectangle of the clip shows the shapes whole; false, drawing nothing, when the masks
// cannot serve (a matrix that turns, a clip cut into the shapes, shapes too large, shapes not
// drawn before, an opaque colour on pixels other than ARGB32 images).
// `onto_clear`: every pixel the shapes reach is transparent, so that the fill's whole pixels
// are its colour, stored.
// `owed`: what the target still owes of its clear (the solid middle an opaque or onto-clear
// fill stores is taken out, the rest of the shapes' reach cleared before they go on).
bool fill_rounded_from_masks(cairo_t* cr, const RoundedBox& outer, const RoundedBox& inner,
                             Color fill, Color border, bool onto_clear = false,
                             OwedClear* owed = nullptr);

// Fills the rounded box with the colour where every pixel the shape reaches is transparent:
// where the shape runs straight and the clip (whole pixels) shows it, the colour is stored; the
// rest is filled as a path, so that every pixel ends as Cairo's fill of the whole path gives.
// False, drawing nothing, when the box's edges are off the pixel grid, the matrix turns, or the
// clip is no set of whole pixels or shows nothing straight. `owed`: as fill_rounded_from_masks.
bool fill_rounded_onto_clear(cairo_t* cr, const RoundedBox& box, Color fill,
                             OwedClear* owed = nullptr);

// Lets go of the rasters of one-colour paths kept for every element (the elements keep theirs).
void forget_shared_path_rasters();

// The rectangle of an A8 raster holding every pixel with coverage, as a surface of its own over
// the raster's pixels, its place in the raster in x, y; none when that is the whole raster or
// there is no coverage. A path's raster has room all round for the widest miter, mostly empty:
// composited over, pixels without coverage stay as they are, so this part alone need be.
cairo_surface_t* inked_part(cairo_surface_t* mask, int& x, int& y);

// Fills the even-odd space between `outer` and `inner` with the colour as Cairo's fill of the
// two paths gives it, a band at a time so that the hole is neither rasterised nor composited.
// False, drawing nothing, when the matrix turns, the target is no image, the operator is not
// OVER, the clip is no set of whole pixels or more than one of its rectangles meets the shape,
// or the hole is too small to be worth the cuts.
bool fill_border_in_bands(cairo_t* cr, const RoundedBox& outer, const RoundedBox& inner,
                          Color border);

// An ARGB32 image surface of that many device pixels, transparent unless `cleared` is false
// (then its pixels are whatever they were: for a surface drawn over in full). Large ones take
// their memory from the ones of the same size the thread released last.
cairo_surface_t* make_pixels(int width, int height, bool cleared = true);

// Composites `source` over one premultiplied colour into `target`, which holds nothing yet:
// each pixel is source + colour × (1 − source alpha), rounded as Cairo's compositing rounds, so
// that it equals the colour filled first and the source composited over it. A null source is
// transparent. Rows of `width` pixels; strides in bytes.
void over_colour(std::uint32_t colour, const unsigned char* source, int source_stride,
                 unsigned char* target, int target_stride, int width, int height);

// Adds the region's rectangles, moved by (x, y), to the context's path.
void trace_region(cairo_t* cr, const cairo_region_t* region, int x = 0, int y = 0);

// Clears the window's pixels in the region, less `except` (if any).
void clear_window(cairo_surface_t* surface, const cairo_region_t* region,
                  const cairo_region_t* except);

// One row of over_colour (`source` null: the colour alone), its pixels also put into `copy` (if
// not null) as R, G, B, A bytes in the same pass; `target` null: into `copy` alone.
void over_colour_row(std::uint32_t colour, const unsigned char* source, unsigned char* target,
                     unsigned char* copy, int width);

// Brings the window's pixels in `behind` (those of `within`, if given) up from the frame's
// (R, G, B, A rows of `frame_stride` bytes) and takes them out of `behind`.
void catch_up_window(cairo_surface_t* window, const std::uint8_t* frame_pixels,
                     std::size_t frame_stride, cairo_region_t* behind,
                     const cairo_region_t* within = nullptr);

// Copies a row of `count` premultiplied 0xAARRGGBB words (Cairo's pixels) as R, G, B, A bytes.
void copy_as_rgba(const unsigned char* from, unsigned char* to, int count);
// Copies the region's rows from one picture to the other (strides in bytes) as copy_as_rgba
// does: either way between Cairo's words and R, G, B, A bytes.
void copy_region_as_rgba(const unsigned char* from, std::size_t from_stride, unsigned char* to,
                         std::size_t to_stride, const cairo_region_t* region);

// A single-channel mask blurred by three box passes whose radii add up to `radius` pixels, so
// it spreads exactly that far (at most 3,000). Stride is width bytes.
void box_blur(std::vector<std::uint8_t>& mask, int width, int height, int radius);

}  // namespace qel_toolkit
