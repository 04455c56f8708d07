// A translucent subtree's own fill, drawn first into its layer, gives the pixels of the plain
// drawing: the subtree drawn over transparent pixels and composited at its opacity, wherever it
// lies on the device grid and whatever its colour.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "qel_toolkit/element.h"
#include "qel_toolkit/window.h"
#include "qel_toolkit_testkit/golden.h"

namespace qel_toolkit {
namespace paint_fill_test {
namespace {

using qel_toolkit_testkit::render;

// The plain drawing in a window-sized surface, as the frame's premultiplied RGBA bytes.
Frame reference(int width, int height, float scale, const std::function<void(cairo_t*)>& draw) {
  // ARGB32 surfaces start out transparent, so whatever `draw` leaves untouched comes back as four
  // zero bytes.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // `draw` works in the elements' own units; `width` and `height` are already device pixels and
  // are not scaled again.
  cairo_scale(cr, scale, scale);
  draw(cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing until a flush, so the bytes are read only after it.
  cairo_surface_flush(surface);
  Frame frame{std::uint32_t(width), std::uint32_t(height), {}};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows may be padded, so each one is found by the stride and not by 4 * width.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t p;
      // Cairo keeps a pixel as one native-endian word. Copying it whole lets the shifts below work
      // in either byte order: 0x80402010 gives 0x40, 0x20, 0x10, 0x80, that is red, green, blue,
      // alpha.
      std::copy_n(data + std::size_t(y) * stride + 4 * x, 4, reinterpret_cast<unsigned char*>(&p));
      for (int shift : {16, 8, 0, 24}) frame.rgba.push_back(std::uint8_t(p >> shift));
    }
  }
  cairo_surface_destroy(surface);
  return frame;
}

ElementPtr rectangle_at(float x, float y, float width, float height) {
  auto rectangle = make_rectangle();
  rectangle->x.set(x);
  rectangle->y.set(y);
  rectangle->width.set(width);
  rectangle->height.set(height);
  return rectangle;
}

// Pixels whose bytes differ.
std::uint64_t differing(const Frame& a, const Frame& b) {
  // Frames of unequal length give the largest count, which can't pass for 0, and the loop below
  // never reads past the end of `b`.
  if (a.rgba.size() != b.rgba.size()) return ~std::uint64_t{0};
  std::uint64_t count = 0;
  // One step is one pixel, counted once however many of its four bytes differ.
  for (std::size_t i = 0; i < a.rgba.size(); i += 4)
    count += !std::equal(&a.rgba[i], &a.rgba[i] + 4, &b.rgba[i]);
  return count;
}

// `x` and `y` are in units before scaling, so the device position is their product with `scale`:
// at 1.5, (2, 4) lands on (3, 6), while (1, 1) lands on (1.5, 1.5) and its edges cover pixels
// partly.
struct Fill {
  const char* name;
  float scale, x, y, opacity;
};

// On whole device pixels and off them.
constexpr Fill kFills[] = {
    {"on the grid at scale 2", 2, 0, 0, 0.4f},
    {"on the grid at scale 1", 1, 7, 3, 0.75f},
    {"on the grid at scale 1.5", 1.5f, 2, 4, 0.6f},
    {"off the grid at scale 1.5", 1.5f, 1, 1, 0.5f},
    {"off the grid at scale 1", 1, 0.5f, 2.25f, 0.3f},
};

// The quit dialog's backdrop, the panel's hover fill, a mid-grey and an opaque fill.
constexpr std::uint32_t kColours[] = {0xB80A0B0E, 0xF715171C, 0x0FFFFFFF, 0x7F808080, 0xFF1C1F26};

TEST(LayerDrawing, ATranslucentRectangleIsItsFillCompositedAtItsOpacity) {
  constexpr float kWidth = 300, kHeight = 260;
  for (const Fill& fill : kFills)
    for (const std::uint32_t colour : kColours) {
      SCOPED_TRACE(fill.name);
      SCOPED_TRACE(colour);
      const Color c = Color::argb(colour);
      // Twenty units larger than the fading rectangle, so its far edges stay inside the frame at
      // every place in kFills, the furthest right being 7 + 300 = 307 of 320.
      auto backdrop = rectangle_at(0, 0, kWidth + 20, kHeight + 20);
      backdrop->rectangle().background.set(Color::argb(0xFF203040));
      auto fading = rectangle_at(fill.x, fill.y, kWidth, kHeight);
      fading->rectangle().background.set(c);
      fading->opacity.set(fill.opacity);
      // An opaque child over the translucent fill: the opacity has to apply to the two together.
      // Faded one by one, the fill would show through the card.
      auto card = rectangle_at(40, 30, 100, 60);
      card->rectangle().background.set(Color::argb(0xFF1C1F26));
      fading->add(card);
      // Drawn at full opacity over something: blended as ever.
      auto over = rectangle_at(10, 200, 100, 40);
      over->rectangle().background.set(Color::argb(0x80FF0000));
      auto group = make_group();
      // Children are listed in the order the reference paints them; `fading` comes last because it
      // must blend over both others.
      group->add(backdrop);
      group->add(over);
      group->add(fading);
      const Frame drawn = render(group, kWidth + 20, kHeight + 20, fill.scale).value();
      // The size comes from the rendered frame, so the scaled size isn't worked out a second time
      // here.
      const Frame expected =
          reference(int(drawn.width), int(drawn.height), fill.scale, [&](cairo_t* cr) {
            cairo_rectangle(cr, 0, 0, kWidth + 20, kHeight + 20);
            cairo_set_source_rgba(cr, 0x20 / 255.0, 0x30 / 255.0, 0x40 / 255.0, 1);
            cairo_fill(cr);
            cairo_rectangle(cr, 10, 200, 100, 40);
            cairo_set_source_rgba(cr, 1, 0, 0, 0x80 / 255.0);
            cairo_fill(cr);
            // The group starts transparent and saves the drawing state, so the translation below
            // ends with the pop and the composite covers the whole surface.
            cairo_push_group(cr);
            cairo_translate(cr, fill.x, fill.y);
            cairo_rectangle(cr, 0, 0, kWidth, kHeight);
            // Cairo takes colours unpremultiplied here: 0x0FFFFFFF is full white at alpha 15 /
            // 255.
            cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
            cairo_fill(cr);
            cairo_rectangle(cr, 40, 30, 100, 60);
            cairo_set_source_rgba(cr, 0x1C / 255.0, 0x1F / 255.0, 0x26 / 255.0, 1);
            cairo_fill(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, fill.opacity);
          });
      EXPECT_EQ(differing(drawn, expected), 0u);
    }
}

}  // namespace
}  // namespace paint_fill_test
}  // namespace qel_toolkit

namespace qel_toolkit {
namespace paint_fill_test {
namespace {

// A card can let through what is under it in two ways: by the alpha in `colour` (0xAARRGGBB) or by
// `opacity`, which fades its border and child too.
struct Card {
  const char* name;
  float scale, x, y, radius, border;
  std::uint32_t colour;
  float opacity;
};

// In the last two cases whatever the shadow draws beneath the card shows in the result, through
// alpha 0xC0 or opacity 0.5, so leaving it out would change pixels.
constexpr Card kCards[] = {
    {"the quit dialog's card at scale 2", 2, 20, 30, 14, 1, 0xFF1C1F26, 1},
    {"off the grid at scale 1.5", 1.5f, 20.3f, 31.7f, 10, 1, 0xFF1C1F26, 1},
    {"square at scale 1", 1, 12, 9, 0, 0, 0xFF304050, 1},
    {"a wide border and a large radius", 1, 15.5f, 20, 40, 6, 0xFF102030, 1},
    {"a translucent card", 2, 20, 30, 14, 1, 0xC01C1F26, 1},
    {"a faded card", 2, 20, 30, 14, 1, 0xFF1C1F26, 0.5f},
};

// A drop shadow under a card, at the card's place; `between`, an empty element drawn between
// them, leaves the shadow drawn in full.
Frame shadow_and_card(const Card& card, bool between) {
  auto shadow = make_shadow();
  auto& drop = shadow->shadow();
  drop.color.set(Color::argb(0x99000000));
  drop.blur.set(30);
  drop.offset_y.set(10);
  // The same radius as the card's, so both have one outline and the rounded corners leave the
  // shadow in view.
  drop.radius.set(card.radius);
  auto box = make_rectangle();
  box->rectangle().background.set(Color::argb(card.colour));
  box->rectangle().border_width.set(card.border);
  box->rectangle().border_color.set(Color::argb(0x17FFFFFF));
  box->rectangle().border_radius.set(card.radius);
  box->opacity.set(card.opacity);
  auto label = make_rectangle();
  label->x.set(10), label->y.set(10), label->width.set(40), label->height.set(20);
  label->rectangle().background.set(Color::argb(0xFFF0F0F0));
  box->add(label);
  auto scope = make_group();
  // The offset sits on the shared parent, so shadow and card fall on the same fraction of a pixel:
  // 20.3 at scale 1.5 is 30.45 for both.
  scope->x.set(card.x), scope->y.set(card.y), scope->width.set(200), scope->height.set(120);
  for (const ElementPtr& e : {shadow, box}) {
    e->x.set(0), e->y.set(0), e->width.set(200), e->height.set(120);
  }
  scope->add(shadow);
  // The empty group adds no pixels of its own; it only stops the shadow and the card from being
  // neighbours among the children.
  if (between) scope->add(make_group());
  scope->add(box);
  auto backdrop = rectangle_at(0, 0, 300, 220);
  backdrop->rectangle().background.set(Color::argb(0xFF506070));
  auto root = make_group();
  root->add(backdrop);
  root->add(scope);
  return render(root, 300, 220, card.scale).value();
}

// Each card is rendered twice from the same tree but for that empty group, and the frames must
// agree in every byte, with no tolerance for rounding.
TEST(ShadowDrawing, AShadowUnderAnOpaqueCardEndsAsIfDrawnInFull) {
  for (const Card& card : kCards) {
    SCOPED_TRACE(card.name);
    EXPECT_EQ(differing(shadow_and_card(card, false), shadow_and_card(card, true)), 0u);
  }
}

}  // namespace
}  // namespace paint_fill_test
}  // namespace qel_toolkit
