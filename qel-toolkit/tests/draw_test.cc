// Drawing probed at chosen pixels: premultiplied RGBA values that follow from the colours,
// border widths, radii, shadows, clips, opacity, images and gradients.

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "paint.h"
#include "qel_toolkit/element.h"
#include "qel_toolkit/window.h"
#include "qel_toolkit_testkit/golden.h"

namespace qel_toolkit {
namespace {

using Pixel = std::array<std::uint8_t, 4>;
using qel_toolkit_testkit::render;

// Fixes all four geometry values and hands the same element back, so a test can build and place it
// in one expression. Position and size are in logical units; the render scale multiplies them.
ElementPtr placed(ElementPtr element, float x, float y, float width, float height) {
  element->x.set(x);
  element->y.set(y);
  element->width.set(width);
  element->height.set(height);
  return element;
}

// Puts a plain group between the rendered root and the element under test, so the position and
// size given by `placed` are taken relative to that group.
ElementPtr in_window(ElementPtr child) {
  auto group = make_group();
  group->add(std::move(child));
  return group;
}

// `x` and `y` are device pixels of the finished frame, and `where` is printed when the pixel is
// wrong.
struct Probe {
  std::uint32_t x, y;
  Pixel expected;
  const char* where;
};

TEST(RectangleDrawing, FillBorderAndRadiusGiveTheirPremultipliedValues) {
  auto rect = placed(make_rectangle(), 10, 10, 40, 30);
  rect->rectangle().background.set(Color::argb(0x80FF0000));
  rect->rectangle().border_width.set(2);
  rect->rectangle().border_color.set(Color::argb(0x8000FF00));
  rect->rectangle().border_radius.set(8);
  Frame frame = render(in_window(rect), 60, 50).value();
  // The border lies inside the box and the background inside the border: a border pixel is
  // the border colour alone, not the border over the background.
  for (const Probe& probe : {
           // Full red at alpha 0x80 premultiplies to 255 * 128 / 255 = 128. The box covers columns
           // 10 to 49 and rows 10 to 39, so column 50 is the first one outside. For the last probe
           // the corner circle is centred on (18, 32) with radius 8; the pixel's centre (12.5,
           // 39.5) is about 9.3 away, so it stays empty.
           Probe{30, 25, {128, 0, 0, 128}, "inside: red at alpha 0x80, premultiplied"},
           Probe{30, 10, {0, 128, 0, 128}, "top border row"},
           Probe{11, 25, {0, 128, 0, 128}, "left border column"},
           Probe{48, 25, {0, 128, 0, 128}, "right border, inside the box's last two columns"},
           Probe{50, 25, {0, 0, 0, 0}, "right of the box"},
           Probe{10, 10, {0, 0, 0, 0}, "the corner cut by the radius"},
           Probe{49, 39, {0, 0, 0, 0}, "the opposite corner"},
           Probe{12, 39, {0, 0, 0, 0}, "below the bottom-left curve"},
       }) {
    EXPECT_EQ(frame.pixel(probe.x, probe.y), probe.expected) << probe.where;
  }
}

TEST(RectangleDrawing, TranslucentColoursArePremultipliedAtScaleTwo) {
  // Logical 1 to 5 becomes device pixels 2 to 9 at scale 2. The probes take the first and last
  // covered pixels and their neighbours just outside, so an edge that is off by one device pixel
  // fails. White at alpha 0x1A premultiplies to 26 in each channel.
  auto rect = placed(make_rectangle(), 1, 1, 4, 4);
  rect->rectangle().background.set(Color::argb(0x1AFFFFFF));  // the panel's press fill
  Frame frame = render(in_window(rect), 6, 6, 2).value();
  EXPECT_EQ(frame.width, 12u);
  EXPECT_EQ(frame.pixel(2, 2), (Pixel{26, 26, 26, 26}));
  EXPECT_EQ(frame.pixel(9, 9), (Pixel{26, 26, 26, 26}));
  EXPECT_EQ(frame.pixel(10, 10), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(frame.pixel(1, 5), (Pixel{0, 0, 0, 0}));
}

// The corner arc is centred on (14, 14), and the centre of pixel (1, 1) is about 17.7 from it,
// beyond the radius of 14. The second render shows that the child does cover that pixel once
// clipping is off, so the first result comes from the clip and not from the child's size.
TEST(RectangleDrawing, ClipCutsChildrenToTheRoundedInnerShape) {
  auto frame_rect = placed(make_rectangle(), 0, 0, 40, 40);
  frame_rect->rectangle().border_radius.set(14);
  frame_rect->rectangle().border_width.set(1);
  frame_rect->rectangle().border_color.set(Color::argb(0xFF0000FF));
  frame_rect->rectangle().clip.set(true);
  auto child = make_rectangle();  // fills its parent, corners and all
  child->rectangle().background.set(Color::argb(0xFFFF0000));
  frame_rect->add(child);
  Frame frame = render(in_window(frame_rect), 40, 40).value();
  EXPECT_EQ(frame.pixel(1, 1), (Pixel{0, 0, 0, 0})) << "outside the rounded corner";
  EXPECT_EQ(frame.pixel(20, 20), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(frame.pixel(20, 0), (Pixel{0, 0, 255, 255}))
      << "the border stays; the child is inside it";
  frame_rect->rectangle().clip.set(false);
  Frame unclipped = render(in_window(frame_rect), 40, 40).value();
  EXPECT_EQ(unclipped.pixel(1, 1), (Pixel{255, 0, 0, 255}));
}

// A clipping element with a radius: its children drawn together, then the group cut to the
// rounded shape inside the border, exactly as cairo cuts it, at every place, scale and size.
struct RoundedClipCase {
  // All lengths are logical units, and `scale` turns them into device pixels. Both the toolkit
  // element and the Cairo reference are built from the same case.
  float x, y, width, height, radius, border, scale;
  const char* what;
};

// The reference: the children's group painted through the shape with cairo's own clip.
std::vector<std::uint8_t> clipped_by_cairo(const RoundedClipCase& c, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, c.scale, c.scale);
  // Comes after the scale, so the offset is in logical units too: x = 4.3 at scale 2 lands on
  // device column 8.6.
  cairo_translate(cr, c.x, c.y);
  // Both fills are composed in a group and the clip is applied once to the result. Clipping each
  // fill by itself would blend the partly covered edge pixels twice and give different values
  // there.
  cairo_push_group(cr);
  // The same colour as 0xC03080F0 in the test, and the next fill matches 0xFFFF2000. Cairo takes
  // colours that are not premultiplied.
  cairo_set_source_rgba(cr, 0x30 / 255.0, 0x80 / 255.0, 0xF0 / 255.0, 0xC0 / 255.0);
  cairo_rectangle(cr, -4, -4, c.width + 8, c.height + 8);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 0x20 / 255.0, 0, 1);
  cairo_rectangle(cr, -2, -2, c.width / 2, c.height / 3);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  const double w = c.width - 2 * c.border, h = c.height - 2 * c.border;
  // The inner radius is the outer one less the border, never below zero and never more than half
  // the shorter inner side. The pill case, 31 by 17 with radius 30 and no border, gives min(30,
  // 8.5) = 8.5. With a border of 10 on a box of 20, w, h and r are all 0 and the clip is empty.
  const double r = std::min<double>(std::max(c.radius - c.border, 0.0f), std::min(w, h) / 2);
  const double l = c.border, t = c.border, quarter = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  // The arcs go clockwise from the top right, and Cairo joins the end of each to the start of the
  // next with a straight line, which makes the sides.
  cairo_arc(cr, l + w - r, t + r, r, -quarter, 0);
  cairo_arc(cr, l + w - r, t + h - r, r, 0, quarter);
  cairo_arc(cr, l + r, t + h - r, r, quarter, 2 * quarter);
  cairo_arc(cr, l + r, t + r, r, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
  cairo_clip(cr);
  cairo_paint(cr);
  // Pending drawing has to reach the pixel buffer before it is read directly.
  cairo_surface_flush(surface);
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t p;
      // Cairo keeps each ARGB32 pixel as a native-endian 32-bit word, so the shifts below pick the
      // channels on either byte order. The values are already premultiplied, as in a `Frame`, and
      // need no further scaling. Rows are found by the stride, which may be longer than width * 4.
      std::memcpy(&p, data + std::size_t(y) * stride + std::size_t(x) * 4, 4);
      std::uint8_t* to = &rgba[(std::size_t(y) * width + x) * 4];
      to[0] = p >> 16 & 0xFF, to[1] = p >> 8 & 0xFF, to[2] = p & 0xFF, to[3] = p >> 24;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return rgba;
}

TEST(RectangleDrawing, ARoundedClipCutsItsChildrenExactlyAsCairoDoes) {
  for (const RoundedClipCase& c : {
           RoundedClipCase{4, 3, 40, 30, 8, 0, 1, "whole pixels"},
           RoundedClipCase{4.3f, 3.7f, 40.45f, 29.6f, 8, 0, 1, "fractional edges"},
           RoundedClipCase{4.3f, 3.7f, 40.45f, 29.6f, 7.3f, 1.5f, 2, "a border at scale 2"},
           RoundedClipCase{2.2f, 5.1f, 31, 17, 30, 0, 1.5f, "a radius past half: a pill"},
           RoundedClipCase{6, 6, 9.5f, 3.2f, 2, 1, 2, "thinner than the radius twice"},
           RoundedClipCase{3, 3, 20, 20, 4, 10, 1, "a border that leaves no inside"},
           RoundedClipCase{1.25f, 0.5f, 44, 36, 0.5f, 0, 3, "a radius under a pixel"},
       }) {
    SCOPED_TRACE(c.what);
    // No background or border colour is set on the clipping element, so the comparison sees its
    // children and the cut alone.
    auto frame_rect = placed(make_rectangle(), c.x, c.y, c.width, c.height);
    frame_rect->rectangle().border_radius.set(c.radius);
    frame_rect->rectangle().border_width.set(c.border);
    frame_rect->rectangle().clip.set(true);
    // Reaches 4 past the box on every side, so the visible edge comes from the clip and not from
    // the child. The reference draws both rectangles from the box's outer corner, so the
    // children's x and y must count from there, even where there is a border.
    auto cover = placed(make_rectangle(), -4, -4, c.width + 8, c.height + 8);
    cover->rectangle().background.set(Color::argb(0xC03080F0));
    auto corner = placed(make_rectangle(), -2, -2, c.width / 2, c.height / 3);
    corner->rectangle().background.set(Color::argb(0xFFFF2000));
    frame_rect->add(cover);
    frame_rect->add(corner);
    Frame frame = render(in_window(frame_rect), 50, 40, c.scale).value();
    // The reference takes its size from the frame, 75 by 60 at scale 1.5, so both buffers have the
    // same length and can be compared by index.
    const auto expected =
        clipped_by_cairo(c, static_cast<int>(frame.width), static_cast<int>(frame.height));
    std::size_t differing = 0;
    // Counts unequal bytes with no tolerance, so a case gives one failure with a total instead of
    // one for every byte.
    for (std::size_t i = 0; i < expected.size(); ++i) differing += frame.rgba[i] != expected[i];
    EXPECT_EQ(differing, 0u);
  }
}

TEST(ShadowDrawing, AShadowReachesOffsetPlusBlurAndNoFurther) {
  // The box spans 20 to 60 both ways, and the offset moves the shadow down to rows 30 to 70. With
  // a blur of 8 it ends at row 78 below and begins at row 22 above, so each pair of probes lies on
  // both sides of a limit.
  auto shadow = placed(make_shadow(), 20, 20, 40, 40);
  shadow->shadow().color.set(Color::argb(0xFF000000));
  shadow->shadow().offset_y.set(10);
  shadow->shadow().blur.set(8);
  Frame frame = render(in_window(shadow), 100, 100).value();
  EXPECT_EQ(frame.pixel(40, 50)[3], 255) << "far from the edges the shadow is solid";
  // Bottom edge: 20 + 40 + offset 10 = 70; the blur reaches 8 further.
  EXPECT_GT(frame.pixel(40, 76)[3], 0);
  EXPECT_EQ(frame.pixel(40, 78)[3], 0);
  EXPECT_NEAR(frame.pixel(40, 70)[3], 128, 20) << "half strength at the shape's edge";
  // Right edge at 60 with no horizontal offset, top edge at 20 + 10.
  EXPECT_GT(frame.pixel(66, 50)[3], 0);
  EXPECT_EQ(frame.pixel(68, 50)[3], 0);
  EXPECT_GT(frame.pixel(40, 23)[3], 0);
  EXPECT_EQ(frame.pixel(40, 21)[3], 0);

  // Spread pushes each edge out by 5 before the blur: the right edge moves from 60 to 65 and the
  // reach ends at 65 + 8 = 73.
  shadow->shadow().spread.set(5);
  Frame spread = render(in_window(shadow), 100, 100).value();
  EXPECT_GT(spread.pixel(71, 50)[3], 0);
  EXPECT_EQ(spread.pixel(73, 50)[3], 0);

  shadow->shadow().color.set(Color::argb(0x59000000));  // the segmented control's shadow
  shadow->shadow().spread.set(0);
  Frame translucent = render(in_window(shadow), 100, 100).value();
  // Black stays 0 after premultiplying, so a solid part of the shadow shows the colour's own
  // alpha.
  EXPECT_EQ(translucent.pixel(40, 50), (Pixel{0, 0, 0, 0x59}));
}

TEST(ShadowDrawing, AtScaleTwoTheBlurIsInDevicePixels) {
  auto shadow = placed(make_shadow(), 10, 10, 20, 20);
  shadow->shadow().color.set(Color::argb(0xFF000000));
  // If the blur were not scaled it would end at 60 + 4 = 64, and the probe at 66 would find
  // nothing.
  shadow->shadow().blur.set(4);
  Frame frame = render(in_window(shadow), 50, 50, 2).value();
  // Right edge at 30 logical = 60 device; the blur reaches 8 device pixels.
  EXPECT_GT(frame.pixel(66, 40)[3], 0);
  EXPECT_EQ(frame.pixel(68, 40)[3], 0);
}

struct OffGridShadowCase {
  float x, y, scale, blur, offset_y;
  const char* what;
};

// The shadow of `c` drawn with Cairo alone: its blurred shape masked in place, filtered where
// it lies off the device grid. Premultiplied RGBA, as a frame holds it.
std::vector<std::uint8_t> shadow_by_cairo(const OffGridShadowCase& c, float width, float height,
                                          float radius, Color color, int frame_width,
                                          int frame_height) {
  // The radius is rounded to whole device pixels, because `box_blur` works on the mask's pixels: 4
  // at scale 1.5 gives 6, and 5 at scale 2 gives 10.
  const int blur = static_cast<int>(std::lround(c.blur * c.scale));
  // One pixel more than the blur reaches, which leaves an empty rim around the mask. When the mask
  // is drawn off the grid, its edge can then fade into transparent pixels.
  const int margin = blur + 1;
  // For a width of 30 at scale 1.5 and a blur of 6, this is 45 + 2 * 7 = 59 device pixels.
  const int mask_width = static_cast<int>(std::ceil(width * c.scale)) + 2 * margin;
  const int mask_height = static_cast<int>(std::ceil(height * c.scale)) + 2 * margin;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mask_width, mask_height);
  cairo_t* mask_cr = cairo_create(mask);
  // Comes before the scale, so the margin counts device pixels. In the other order it would grow
  // with the scale and push the shape off centre in the mask.
  cairo_translate(mask_cr, margin, margin);
  cairo_scale(mask_cr, c.scale, c.scale);
  rounded_rectangle(mask_cr, 0, 0, width, height, radius);
  cairo_fill(mask_cr);
  cairo_destroy(mask_cr);
  cairo_surface_flush(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  // The blur takes a packed buffer with no stride, while Cairo may pad its rows, so the rows are
  // copied out and back one at a time.
  std::vector<std::uint8_t> pixels(std::size_t(mask_width) * mask_height);
  unsigned char* data = cairo_image_surface_get_data(mask);
  for (int y = 0; y < mask_height; ++y)
    std::memcpy(&pixels[std::size_t(y) * mask_width], data + y * stride, mask_width);
  box_blur(pixels, mask_width, mask_height, blur);
  for (int y = 0; y < mask_height; ++y)
    std::memcpy(data + y * stride, &pixels[std::size_t(y) * mask_width], mask_width);
  // Tells Cairo that its pixels were changed from outside. It has to come after the last row is
  // copied back and before the mask is used as a source.
  cairo_surface_mark_dirty(mask);

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame_width, frame_height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, c.scale, c.scale);
  // The margin is in device pixels and is divided by the scale to suit these logical coordinates.
  // For x = 10.25, y = 9.6, a drop of 2 and a margin of 7 at scale 1, the mask starts at (3.25,
  // 4.6), off the grid, so Cairo has to filter it.
  cairo_translate(cr, c.x - margin / double(c.scale), c.y + c.offset_y - margin / double(c.scale));
  // Undoes the scale but keeps the translation. The mask was made at device resolution, and
  // scaling it again would enlarge it.
  cairo_scale(cr, 1.0 / c.scale, 1.0 / c.scale);
  cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
  cairo_mask_surface(cr, mask, 0, 0);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<std::uint8_t> rgba(std::size_t(frame_width) * frame_height * 4);
  const unsigned char* from = cairo_image_surface_get_data(surface);
  for (int y = 0; y < frame_height; ++y) {
    for (int x = 0; x < frame_width; ++x) {
      std::uint32_t p;
      std::memcpy(&p, from + y * cairo_image_surface_get_stride(surface) + x * 4, 4);
      std::uint8_t* to = &rgba[(std::size_t(y) * frame_width + x) * 4];
      to[0] = p >> 16 & 0xFF, to[1] = p >> 8 & 0xFF, to[2] = p & 0xFF, to[3] = p >> 24;
    }
  }
  // `from` points into the surface's own memory, so the surface may go only after the last pixel
  // has been copied.
  cairo_surface_destroy(surface);
  cairo_surface_destroy(mask);
  return rgba;
}

TEST(ShadowDrawing, AShadowOffTheDeviceGridIsFilteredExactlyAsCairoDoes) {
  const Color color = Color::argb(0x99000000);
  for (const OffGridShadowCase& c : {
           OffGridShadowCase{10, 10, 1, 6, 2, "on the grid"},
           OffGridShadowCase{10.25f, 9.6f, 1, 6, 2, "a quarter right, four tenths up"},
           OffGridShadowCase{7.3f, 11.2f, 2, 5, 3.1f, "at scale 2, the drop off the grid"},
           OffGridShadowCase{8, 8.5f, 1.5f, 4, 0, "at scale 1.5, half a pixel down"},
           OffGridShadowCase{12.7f, 6.45f, 3, 2, 1, "at scale 3"},
       }) {
    SCOPED_TRACE(c.what);
    // Drawn again a third of a pixel on, and again there: what the last frame kept serves
    // only at its own place.
    auto shadow = placed(make_shadow(), c.x, c.y, 30, 20);
    shadow->shadow().color.set(color);
    shadow->shadow().blur.set(c.blur);
    shadow->shadow().radius.set(5);
    shadow->shadow().offset_y.set(c.offset_y);
    // The same root is rendered in all three passes, so whatever the element keeps from one frame
    // is still there for the next. A new tree in each pass would not exercise that.
    auto root = in_window(shadow);
    for (int pass = 0; pass < 3; ++pass) {
      OffGridShadowCase at = c;
      // Dividing by the scale makes the step a third of a device pixel at any scale. `at` starts
      // from `c` in each pass, so the step does not add up: passes 1 and 2 are at the same place,
      // and the on-grid case is off the grid in both.
      at.x += pass > 0 ? 1 / 3.0f / c.scale : 0;
      shadow->x.set(at.x);
      Frame frame = render(root, 60, 50, c.scale).value();
      const auto expected = shadow_by_cairo(at, 30, 20, 5, color, static_cast<int>(frame.width),
                                            static_cast<int>(frame.height));
      std::size_t differing = 0;
      for (std::size_t i = 0; i < expected.size(); ++i) differing += frame.rgba[i] != expected[i];
      EXPECT_EQ(differing, 0u) << "pass " << pass;
    }
  }
}

// Fading each child by itself would leave about 64 of red under the blue at column 7, so the
// expected 0 needs the subtree to be flattened first. The last part hides only the group, and its
// children must vanish with it.
TEST(OpacityDrawing, OpacityScalesTheWholeSubtree) {
  auto group = placed(make_rectangle(), 0, 0, 10, 10);
  group->opacity.set(0.5f);
  auto a = placed(make_rectangle(), 0, 0, 10, 10);
  a->rectangle().background.set(Color::argb(0xFFFF0000));
  auto b = placed(make_rectangle(), 5, 0, 5, 10);
  b->rectangle().background.set(Color::argb(0xFF0000FF));
  group->add(a);
  group->add(b);
  Frame frame = render(in_window(group), 10, 10).value();
  // The subtree is composed first, then faded: no red shows through the blue.
  EXPECT_EQ(frame.pixel(2, 5), (Pixel{128, 0, 0, 128}));
  EXPECT_EQ(frame.pixel(7, 5), (Pixel{0, 0, 128, 128}));
  group->visible.set(false);
  Frame hidden = render(in_window(group), 10, 10).value();
  EXPECT_EQ(hidden.pixel(2, 5)[3], 0);
}

// A one-colour path keeps its raster between frames; new path data must not draw the old one.
TEST(PathDrawing, NewPathDataDrawsTheNewShape) {
  // The 24 by 24 view box is fitted to a 16 by 16 element. Both shapes go through the same
  // settings, so only the path data can make the frames differ.
  auto icon = [](const char* commands) {
    auto path = placed(make_path(commands), 2, 2, 16, 16);
    path->path().view_box.set({0, 0, 24, 24});
    path->path().stroke.set(Color::argb(0xFFFFFFFF));
    path->path().stroke_width.set(1.7f);
    return path;
  };
  constexpr const char* kCheck = "M5 12.5 L10 17 L19 7.5";
  constexpr const char* kCircle = "M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z";
  Window window;
  window.resize(20, 20, 1);
  auto changed = icon(kCircle);
  window.root().add(in_window(changed));
  // This frame has to be drawn before the commands change, since it is what gives the element an
  // old raster to hold on to.
  ASSERT_TRUE(window.render());
  changed->path().commands.set(kCheck);
  ASSERT_TRUE(window.render());
  auto fresh = render(in_window(icon(kCheck)), 20, 20, 1);
  ASSERT_TRUE(fresh) << fresh.error().message;
  // Compared with an element that never held the circle, byte for byte, so any trace of the old
  // shape fails.
  EXPECT_EQ(window.frame().rgba, fresh->rgba);
}

TEST(ImageDrawing, CoverFillsTheBoxKeepingProportionsAndCutsTheEdges) {
  // Two pixels side by side, red then blue, premultiplied.
  auto image = Image::from_pixels(2, 1, {0xFFFF0000, 0xFF0000FF}).value();
  auto picture = placed(make_image(image), 0, 0, 10, 10);
  // The scaled picture is 20 wide and the box 10, so 5 columns are cut from each side and the seam
  // between red and blue falls at column 5. The colour probes stand away from it and allow some
  // blending from the enlargement.
  Frame frame = render(in_window(picture), 20, 10).value();
  // Scaled by 10 (to the height) to 20 x 10, centred: the box shows the middle of the pair.
  EXPECT_EQ(frame.pixel(0, 5)[3], 255);
  EXPECT_GT(frame.pixel(1, 5)[0], 200) << "red side";
  EXPECT_GT(frame.pixel(8, 5)[2], 200) << "blue side";
  EXPECT_EQ(frame.pixel(12, 5)[3], 0) << "nothing outside the box";
}

TEST(ImageDrawing, PngBytesDecodeOnlyWithinTheirBounds) {
  auto frame = render(in_window(placed(make_rectangle(), 0, 0, 3, 2)), 3, 2).value();
  auto path = std::filesystem::path(QEL_TOOLKIT_TEST_OUTPUT) / "tiny.png";
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(qel_toolkit_testkit::write_png(frame, path));
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  auto decoded = Image::decode_png(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)->width(), 3u);
  EXPECT_FALSE(Image::decode_png(bytes, 2)) << "wider than the limit";
  // A PNG has an 8-byte signature and a 25-byte header chunk, so 40 bytes end inside the chunk
  // that follows: the size can be read, but the image data is missing.
  std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 40);
  EXPECT_FALSE(Image::decode_png(truncated));
  std::vector<std::uint8_t> huge = bytes;
  // Byte 16 is the highest byte of the big-endian width, after the signature and the header
  // chunk's length and type. The width becomes 0x7F000003, or 2130706435, and the decoder has to
  // refuse it.
  huge[16] = 0x7F;  // claims a width of about two billion
  EXPECT_FALSE(Image::decode_png(huge));
  EXPECT_FALSE(Image::decode_png(std::vector<std::uint8_t>(10, 0)));
}

TEST(GradientDrawing, ALinearGradientRunsAlongItsAngle) {
  auto fade = placed(make_rectangle(), 0, 0, 10, 100);
  fade->rectangle().background.set(
      LinearGradient{180, {{Color::argb(0xF715171C), 0}, {Color::argb(0x0015171C), 1}}});
  Frame frame = render(in_window(fade), 10, 100).value();
  // A pixel is sampled near its centre, so row 0 lies slightly past the start and the alpha is a
  // little under 247; the tolerance covers that. Row 50 is half way, about 123.
  EXPECT_NEAR(frame.pixel(5, 0)[3], 0xF7, 4) << "180 degrees runs from the top edge";
  EXPECT_NEAR(frame.pixel(5, 50)[3], 0xF7 / 2, 4);
  EXPECT_LT(frame.pixel(5, 99)[3], 5);
  fade->rectangle().background.set(
      LinearGradient{90, {{Color::argb(0xFF000000), 0}, {Color::argb(0x00000000), 1}}});
  Frame sideways = render(in_window(fade), 10, 100).value();
  // Only ten columns share the whole fade, so one pixel is a tenth of it. Column 0 is centred at 5
  // percent, about 242, and column 9 at 95 percent, about 13, which is why these bounds are wider.
  EXPECT_GT(sideways.pixel(0, 50)[3], 200) << "90 degrees runs from the left edge";
  EXPECT_LT(sideways.pixel(9, 50)[3], 30);
}

TEST(HostileSizes, AbsurdSizesDrawWithinBoundsAndFinish) {
  auto group = make_group();
  auto huge = placed(make_shadow(), -1e9f, 0, 2e9f, 1e9f);
  huge->shadow().color.set(Color::argb(0xFF000000));
  huge->shadow().blur.set(1e7f);
  huge->shadow().spread.set(1e8f);
  auto text = make_text(std::string(200000, 'W'));
  text->text().font_size.set(1e9f);
  text->text().color.set(Color::argb(0xFFFFFFFF));
  auto nan_text = make_text("x");
  // NaN compares false with every number, so a plain "larger than the limit" check would let this
  // size through.
  nan_text->text().font_size.set(std::nanf(""));
  auto path = placed(make_path("M0 0 L24 24"), 0, 0, 1e9f, 1e9f);
  path->path().stroke.set(Color::argb(0xFFFFFFFF));
  path->path().stroke_width.set(1e6f);
  group->add(huge);
  group->add(text);
  group->add(nan_text);
  group->add(path);
  // No pixel is checked: the render has to return a frame at all, with every extreme element in
  // the same tree.
  EXPECT_TRUE(render(group, 50, 50));
  // This holds only if measuring stops at some length no greater than 70000 characters. Without
  // such a limit the longer text would be nearly three times as wide.
  EXPECT_LE(TextEngine::current().measure({}, std::string(200000, 'i')).natural_width,
            TextEngine::current().measure({}, std::string(70000, 'i')).natural_width);
}

// A small panel-like row against its committed golden image.
TEST(GoldenImage, AToggleLikeRowMatchesItsGolden) {
  auto card = placed(make_rectangle(), 8, 8, 224, 48);
  card->rectangle().background.set(Color::argb(0xF715171C));
  card->rectangle().border_width.set(1);
  card->rectangle().border_color.set(Color::argb(0x17FFFFFF));
  card->rectangle().border_radius.set(14);
  auto row = make_horizontal_box();
  row->box().padding.set({12, 0, 12, 0});
  row->box().spacing.set(10);
  auto icon = make_path("M6 9 L12 15 L18 9");
  icon->width.set(18);
  icon->height.set(18);
  icon->path().view_box.set({0, 0, 24, 24});
  icon->path().stroke.set(Color::argb(0xA8FFFFFF));
  icon->path().stroke_width.set(1.7f);
  icon->path().line_cap.set(LineCap::Round);
  icon->path().line_join.set(LineJoin::Round);
  auto caption = make_text("Voices: 日本語 — long caption");
  caption->text().color.set(Color::argb(0xEBFFFFFF));
  caption->text().vertical_alignment.set(VerticalAlignment::Center);
  // The icon and the knob have set widths and the caption has none, so the caption is the one to
  // be shortened when the row runs out of room.
  caption->text().overflow.set(Overflow::Elide);
  auto knob = make_rectangle();
  knob->width.set(40);
  knob->height.set(20);
  knob->rectangle().background.set(Color::argb(0xFF60CDFF));
  knob->rectangle().border_radius.set(10);
  row->add(icon);
  row->add(caption);
  row->add(knob);
  card->add(row);
  auto frame = render(in_window(card), 240, 64, 2);
  // Has to stop the test on failure, because the frame is dereferenced in the next statement.
  ASSERT_TRUE(frame);
  auto matched = qel_toolkit_testkit::match_golden(
      *frame, std::filesystem::path(QEL_TOOLKIT_GOLDEN) / "toggle_like_row.png",
      std::filesystem::path(QEL_TOOLKIT_TEST_OUTPUT) / "golden", {8, 0.002});
  EXPECT_TRUE(matched) << matched.error().message;
}

TEST(GoldenImage, AMismatchFailsAndWritesTheActualAndDifferenceImages) {
  auto red = placed(make_rectangle(), 0, 0, 8, 8);
  red->rectangle().background.set(Color::argb(0xFFFF0000));
  auto golden_dir = std::filesystem::path(QEL_TOOLKIT_TEST_OUTPUT) / "mismatch";
  std::filesystem::create_directories(golden_dir);
  Frame first = render(in_window(red), 8, 8).value();
  ASSERT_TRUE(qel_toolkit_testkit::write_png(first, golden_dir / "square.png"));
  // An image must match itself first, so the failure further down can only come from the change in
  // width.
  EXPECT_TRUE(
      qel_toolkit_testkit::match_golden(first, golden_dir / "square.png", golden_dir / "out"));

  // Two columns of eight rows lose their red, which gives the 16 pixels the message has to name.
  // The edge falls on a whole pixel, so no partly covered column adds to the count.
  red->width.set(6);
  Frame second = render(in_window(red), 8, 8).value();
  auto result =
      qel_toolkit_testkit::match_golden(second, golden_dir / "square.png", golden_dir / "out");
  // Asserted because `error()` below may be read only when there is no match.
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("16 pixels differ"), std::string::npos)
      << result.error().message;
  // The written files take the golden's base name, so "square.png" gives "square.diff.png" and
  // "square.actual.png". Column 7 changed and shows red, while pixel (2, 2) is red in both images
  // and stays black in that channel.
  auto diff = qel_toolkit_testkit::read_png(golden_dir / "out" / "square.diff.png");
  ASSERT_TRUE(diff);
  EXPECT_EQ(diff->pixel(7, 0)[0], 255) << "the lost red shows in the difference";
  EXPECT_EQ(diff->pixel(2, 2)[0], 0);
  EXPECT_TRUE(std::filesystem::exists(golden_dir / "out" / "square.actual.png"));
}

}  // namespace
}  // namespace qel_toolkit
