/*
 * Fills two Cairo surfaces with the same random pixels and counts the bytes in which they differ
 * later. The generator is the caller's, so an equal starting state gives an equal picture.
 */
#include "qel_toolkit_testkit/surfaces.h"

#include <cstring>
#include <vector>

namespace qel_toolkit_testkit {

std::uint32_t random_premultiplied(std::mt19937& random) {
  const std::uint32_t a = random() % 3 == 0 ? 255 : random() % 256;
  std::uint32_t p = a << 24;
  // Premultiplied colours may not exceed alpha, hence the modulus: alpha 128 allows 0 to 128, and
  // alpha 0 forces 0.
  for (int shift : {0, 8, 16}) p |= (a ? random() % (a + 1) : 0) << shift;
  return p;
}

SurfacePair::SurfacePair(int width, int height, std::mt19937& random)
    : plain(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      ours(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (std::uint32_t& p : pixels) p = random_premultiplied(random);
  for (cairo_surface_t* s : {plain, ours}) {
    cairo_surface_flush(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Rows are copied one at a time because the surface's stride may be larger than a row of
    // pixels.
    for (int y = 0; y < height; ++y)
      std::memcpy(cairo_image_surface_get_data(s) + std::size_t(y) * stride,
                  &pixels[std::size_t(y) * width], std::size_t(width) * 4);
    cairo_surface_mark_dirty(s);
  }
}

SurfacePair::~SurfacePair() {
  cairo_surface_destroy(plain);
  cairo_surface_destroy(ours);
}

std::size_t SurfacePair::differing() const {
  // Flushing completes pending drawing before the bytes are read directly.
  cairo_surface_flush(plain);
  cairo_surface_flush(ours);
  const int width = cairo_image_surface_get_width(plain);
  const int stride = cairo_image_surface_get_stride(plain);
  std::size_t count = 0;
  for (int y = 0; y < cairo_image_surface_get_height(plain); ++y) {
    const unsigned char* a = cairo_image_surface_get_data(plain) + std::size_t(y) * stride;
    const unsigned char* b = cairo_image_surface_get_data(ours) + std::size_t(y) * stride;
    // Stops at the last pixel, so padding at the end of a row is not compared.
    for (int x = 0; x < width * 4; ++x) count += a[x] != b[x];
  }
  return count;
}

}  // namespace qel_toolkit_testkit
