// The painter's large surfaces: memory released by one is taken again by the next of its size,
// which starts transparent all the same and never shares pixels with a surface still alive.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "paint.h"

namespace qel_toolkit {
namespace {

struct Size {
  const char* name;
  int width, height;
};

// Above and below the size from which memory is kept, and odd widths.
constexpr Size kSizes[] = {{"window-sized", 880, 1120}, {"odd width", 333, 417}, {"small", 20, 12}};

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

// Premultiplied pixels: runs of clear and of opaque between random ones, as a group holds them.
std::vector<std::uint32_t> random_pixels(std::mt19937& random, std::size_t count) {
  std::vector<std::uint32_t> pixels(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t kind = random() % 4;
    const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
    std::uint32_t p = a << 24;
    for (int shift = 0; shift < 24; shift += 8) p |= (random() % (a + 1)) << shift;
    pixels[i] = p;
  }
  return pixels;
}

std::uint32_t rgba_of(std::uint32_t p) {
  return (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}

// What Cairo gives filling a colour and compositing a group's pixels over it: the filled colour
// as Cairo stores it, and the pixels, `width` to a row.
struct CairoOver {
  std::uint32_t filled;
  std::vector<std::uint32_t> pixels;
};
CairoOver cairo_over(std::uint32_t colour, std::vector<std::uint32_t>& group, int width,
                     int height) {
  cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(expected);
  cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                        (colour & 0xFF) / 255.0, (colour >> 24) / 255.0);
  cairo_paint(cr);
  cairo_surface_flush(expected);
  CairoOver out;
  out.filled = *reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(expected));
  cairo_surface_t* source =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(group.data()),
                                          CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(expected);
  const auto* data = cairo_image_surface_get_data(expected);
  const int stride = cairo_image_surface_get_stride(expected);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    out.pixels.insert(out.pixels.end(), row, row + width);
  }
  cairo_surface_destroy(source);
  cairo_surface_destroy(expected);
  return out;
}

// Rows written one at a time from `offset` pixels into a 32-byte line, into the window and
// (three further on) the frame, into the frame alone, and rows of the colour alone: the pixels
// that differ from Cairo's, and nothing written past either end.
void expect_rows_as_cairo(std::uint32_t colour, std::vector<std::uint32_t>& group, int width,
                          int offset) {
  const int height = int(group.size()) / width;
  const CairoOver want = cairo_over(colour, group, width, height);
  std::vector<std::uint32_t> rows(std::size_t(width) * height + 16, 0xDEADBEEF);
  std::vector<std::uint32_t> copies(rows.size(), 0xDEADBEEF), plain(rows.size(), 0xDEADBEEF);
  std::vector<std::uint32_t> alone(rows.size(), 0xDEADBEEF);
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    const std::size_t at = offset + std::size_t(y) * width;
    const std::size_t copy_at = (offset + 3) % 8 + std::size_t(y) * width;
    over_colour_row(want.filled,
                    reinterpret_cast<const unsigned char*>(group.data() + std::size_t(y) * width),
                    reinterpret_cast<unsigned char*>(rows.data() + at),
                    reinterpret_cast<unsigned char*>(copies.data() + copy_at), width);
    over_colour_row(want.filled, nullptr, reinterpret_cast<unsigned char*>(plain.data() + at),
                    nullptr, width);
    over_colour_row(want.filled,
                    reinterpret_cast<const unsigned char*>(group.data() + std::size_t(y) * width),
                    nullptr, reinterpret_cast<unsigned char*>(alone.data() + copy_at), width);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = want.pixels[std::size_t(y) * width + x];
      differing += rows[at + x] != p;
      differing += copies[copy_at + x] != rgba_of(p);
      differing += alone[copy_at + x] != rgba_of(p);
      differing += plain[at + x] != want.filled;
    }
  }
  EXPECT_EQ(differing, 0) << std::hex << colour << std::dec << " at offset " << offset;
  EXPECT_EQ(rows[offset > 0 ? offset - 1 : rows.size() - 1], 0xDEADBEEF);
  EXPECT_EQ(rows[offset + std::size_t(width) * height], 0xDEADBEEF);
  EXPECT_EQ(copies[(offset + 3) % 8 + std::size_t(width) * height], 0xDEADBEEF);
  EXPECT_EQ(alone[(offset + 3) % 8 + std::size_t(width) * height], 0xDEADBEEF);
}

// The one-pass composite rounds as Cairo's compositor does, for every alpha of the group's
// pixel, whole surfaces at once and a row at a time (rows of an odd width: the tail runs too).
TEST(PaintPixels, EveryAlphaOverAColourGivesWhatAFillThenACompositeGive) {
  const std::uint32_t colours[] = {0xF714161B, 0x08080808, 0xFFFFFFFF, 0x00000000, 0x80402010};
  for (std::uint32_t colour : colours) {
    std::vector<std::uint32_t> group;
    for (std::uint32_t a = 0; a < 256; ++a) {
      for (std::uint32_t k : {0u, a / 3, a / 2, a})
        group.push_back(a << 24 | k << 16 | (a - k) << 8 | k);
    }
    const int width = 7, height = int(group.size()) / width;
    group.resize(std::size_t(width) * height);
    const CairoOver want = cairo_over(colour, group, width, height);
    std::vector<std::uint32_t> written(group.size());
    over_colour(want.filled, reinterpret_cast<const unsigned char*>(group.data()), width * 4,
                reinterpret_cast<unsigned char*>(written.data()), width * 4, width, height);
    int differing = 0;
    for (std::size_t i = 0; i < written.size(); ++i) differing += written[i] != want.pixels[i];
    EXPECT_EQ(differing, 0) << std::hex << colour;
    for (int offset = 0; offset < 4; ++offset) expect_rows_as_cairo(colour, group, width, offset);
  }
}

// Rows wide enough for every width of step the processor takes, from any place in a 32-byte
// line, give what Cairo gives filling the colour and compositing the pixels over it.
TEST(PaintPixels, ARowOverAColourGivesWhatAFillThenACompositeGive) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const int width = 77, height = 9;
    std::vector<std::uint32_t> group = random_pixels(random, std::size_t(width) * height);
    const std::uint32_t a = random() % 256;
    const std::uint32_t colour =
        a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | (random() % (a + 1));
    for (int offset = 0; offset < 8; ++offset) expect_rows_as_cairo(colour, group, width, offset);
  }
}

TEST(PaintPixels, ARowCopiedAsRgbaSwapsRedAndBlueInEveryPixel) {
  for (unsigned seed : {5u, 6u, 7u}) {
    std::mt19937 random(seed);
    for (int count : {0, 3, 8, 13, 64, 71}) {
      const std::vector<std::uint32_t> from = random_pixels(random, std::size_t(count));
      std::vector<std::uint32_t> to(std::size_t(count) + 1, 0xDEADBEEF);
      copy_as_rgba(reinterpret_cast<const unsigned char*>(from.data()),
                   reinterpret_cast<unsigned char*>(to.data()), count);
      int differing = 0;
      for (int i = 0; i < count; ++i) differing += to[i] != rgba_of(from[i]);
      EXPECT_EQ(differing, 0) << "seed " << seed << ", " << count << " pixels";
      EXPECT_EQ(to[count], 0xDEADBEEF) << "seed " << seed << ", " << count << " pixels";
    }
  }
}

}  // namespace
}  // namespace qel_toolkit
