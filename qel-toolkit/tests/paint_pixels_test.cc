// The painter's large surfaces: memory released by one is taken again by the next of its size,
// which starts transparent all the same and never shares pixels with a surface still alive.
#include <gtest/gtest.h>

#include <cstdint>

#include "paint.h"

namespace qel_toolkit {
namespace {

struct Size {
  const char* name;
  int width, height;
};

// Above and below the size from which memory is kept, and odd widths.
constexpr Size kSizes[] = {{"window-sized", 880, 1120}, {"odd width", 333, 417},
                           {"small", 20, 12}};

void fill_opaque(cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 1, 0.5, 0.25, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

// Pixels of the surface that are not 0.
int drawn_pixels(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int drawn = 0;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < width; ++x) drawn += row[x] != 0;
  }
  return drawn;
}

TEST(PaintPixels, ASurfaceMadeAfterOneOfItsSizeWasReleasedStartsTransparent) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(size.name);
    cairo_surface_t* first = make_pixels(size.width, size.height);
    ASSERT_EQ(cairo_surface_status(first), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(first), size.width);
    EXPECT_EQ(cairo_image_surface_get_height(first), size.height);
    EXPECT_EQ(drawn_pixels(first), 0);
    fill_opaque(first);
    cairo_surface_destroy(first);

    cairo_surface_t* second = make_pixels(size.width, size.height);
    EXPECT_EQ(drawn_pixels(second), 0);
    cairo_surface_destroy(second);
  }
}

TEST(PaintPixels, AWindowSizedSurfaceReusesTheMemoryReleasedLast) {
  cairo_surface_t* first = make_pixels(880, 1120);
  const unsigned char* memory = cairo_image_surface_get_data(first);
  cairo_surface_destroy(first);
  cairo_surface_t* second = make_pixels(880, 1120, false);
  EXPECT_EQ(cairo_image_surface_get_data(second), memory);
  cairo_surface_destroy(second);
}

TEST(PaintPixels, SurfacesAliveAtOnceNeverShareMemory) {
  cairo_surface_t* released = make_pixels(880, 1120);
  cairo_surface_destroy(released);
  cairo_surface_t* a = make_pixels(880, 1120, false);
  cairo_surface_t* b = make_pixels(880, 1120, false);
  fill_opaque(a);
  EXPECT_NE(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b));
  EXPECT_EQ(drawn_pixels(b), 0);
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
}

TEST(PaintPixels, SizesCairoRefusesGiveAnErrorSurface) {
  for (auto [width, height] : {std::pair{40000, 10}, std::pair{10, 40000}, std::pair{-3, 10}}) {
    cairo_surface_t* surface = make_pixels(width, height);
    EXPECT_NE(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << width << " x " << height;
    cairo_surface_destroy(surface);
  }
}

}  // namespace
}  // namespace qel_toolkit
