/*
 * Draws random test inputs from one seeded engine, and supplies the comparison and text helpers
 * that report a mismatch. Every random choice in a Scene goes through between, so the order of
 * calls is part of the input: adding, removing or moving one changes whatever is drawn after it
 * under the same seed. The free functions hold no state. A test usually draws into two images, one
 * of them through view, then asks difference for the first pixel that disagrees and describe for
 * the settings behind it.
 */
#pragma once

// Seeded random video memory, shaders and primitives for the comparisons with the reference.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "qel_gpu/raster.h"
#include "qel_gpu_reference/reference.h"

namespace qel_gpu::scenes {

using raster::ClipRect;
using raster::Shader;
using raster::Vertex;

// The engine is the only state, so a copied Scene would go on to repeat the numbers of the one it
// was copied from.
class Scene {
 public:
  explicit Scene(std::uint32_t seed) : random_(seed) {}

  // Both ends are included, and lo must not exceed hi. The standard leaves the distribution's
  // algorithm to the library, so one seed may give other scenes under another standard library.
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  // The draw is 0 to 99, so 0 never passes and 100 always does. One number is drawn either way,
  // which keeps later draws in step.
  bool chance(int percent) { return between(0, 99) < percent; }

  // Texels with plenty of transparent (0x0000) and black semi-transparent (0x8000) values.
  reference::Image vram() {
    reference::Image image(raster::kVramPixels);
    for (std::uint16_t& p : image) {
      // Two kinds in sixteen are forced, so about one pixel in eight is 0x0000 or 0x8000. Plain
      // random values would hit either about once in 32768.
      const int kind = between(0, 15);
      p = kind == 0 ? 0 : kind == 1 ? 0x8000 : static_cast<std::uint16_t>(between(0, 0xFFFF));
    }
    return image;
  }

  // Masks and offsets count in units of 8 texels. Mask 31 with offset 2 gives an AND of (248 ^
  // 0xFF) = 7 and an OR of 16, so coordinates fold into 16 to 23. Mask 0 gives an AND of 255 and
  // an OR of 0, which changes nothing whatever the offset, because the offset counts only in bits
  // the mask has.
  void window(Shader& s) {
    const std::uint32_t mask_x = between(0, 31), mask_y = between(0, 31);
    const std::uint32_t offset_x = between(0, 31), offset_y = between(0, 31);
    s.window_and_u = (mask_x * 8 ^ 0xFF) & 0xFF;
    s.window_and_v = (mask_y * 8 ^ 0xFF) & 0xFF;
    s.window_or_u = (offset_x & mask_x) * 8;
    s.window_or_v = (offset_y & mask_y) * 8;
  }

  // Every field drawn independently: the fills must follow the flags whatever they say.
  Shader shader() {
    Shader s;
    s.semi_transparent = chance(50);
    s.blend_mode = between(0, 3);
    s.page_x = between(0, 15) * 64;
    s.page_y = between(0, 1) * 256;
    s.clut_x = between(0, 63) * 16;
    s.clut_y = between(0, 511);
    if (chance(40)) {
      window(s);
    }
    s.texture_depth = between(0, 3);
    s.mask_or = chance(25) ? 0x8000 : 0;
    s.textured = chance(70);
    s.raw_texture = chance(30);
    s.gouraud = chance(50);
    s.dither = chance(50);
    s.check_mask = chance(25);
    return s;
  }

  int colour_channel() {
    const int kind = between(0, 5);
    return kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? 128 : between(0, 255);
  }

  // Colours are often the neutral (128, 128, 128), which selects the unmodulated members.
  void colours(std::array<Vertex, 3>& v) {
    const bool grey = chance(30);
    const bool same = chance(20);
    for (Vertex& p : v) {
      if (grey) {
        p.r = p.g = p.b = 128;
      } else if (same && &p != &v[0]) {
        // Copies the first vertex, which the loop has already coloured. Grey is tested first, so
        // it wins when both are chosen.
        p.r = v[0].r, p.g = v[0].g, p.b = v[0].b;
      } else {
        p.r = colour_channel(), p.g = colour_channel(), p.b = colour_channel();
      }
    }
  }

  // Mostly small triangles, some medium, a few up to the console's size limit and past it.
  std::array<Vertex, 3> triangle() {
    const int size_class = between(0, 99);
    // Of a hundred triangles about 65 reach 24 pixels from their centre, 25 reach 160, 7 reach 510
    // and 3 reach 1100. Vertices lie up to twice the reach apart in x and once in y: 510 allows
    // 1020 by 510, and 1100 allows 2200 by 1100.
    const int reach = size_class < 65 ? 24 : size_class < 90 ? 160 : size_class < 97 ? 510 : 1100;
    // Centres lie up to 64 pixels outside each edge of the 1024 by 512 memory, so triangles get
    // clipped on every side.
    const int cx = between(-64, 1087);
    const int cy = between(-64, 575);
    std::array<Vertex, 3> v;
    const int base_u = between(0, 255), base_v = between(0, 255);
    // All three vertices then share one texture coordinate, so it has no slope across the
    // triangle.
    const bool one_texel = chance(5);
    for (Vertex& p : v) {
      p.x = cx + between(-reach, reach);
      p.y = cy + between(-reach / 2, reach / 2);
      p.u = one_texel ? base_u : between(0, 255);
      p.v = one_texel ? base_v : between(0, 255);
    }
    // These edits must follow the loop that places the vertices. When both happen, the triangle
    // has a right angle at v[1].
    if (chance(10)) {
      v[1].y = v[0].y;  // a horizontal edge
    }
    if (chance(5)) {
      v[2].x = v[1].x;  // a vertical edge
    }
    colours(v);
    return v;
  }

  ClipRect drawing_area() {
    if (chance(50)) {
      return {0, 0, 1023, 511};
    }
    const int left = between(0, 1023), top = between(0, 511);
    // Edges are inclusive, and each far edge is drawn from its near one upwards, so the area holds
    // at least one pixel.
    return {left, top, between(left, 1023), between(top, 511)};
  }

 private:
  std::mt19937 random_;
};

inline std::string describe(const Shader& s) {
  char text[256];
  std::snprintf(text, sizeof text,
                "semi %d mode %u page %llu,%llu clut %llu,%llu window %u %u %u %u depth %u "
                "mask_or %x textured %d raw %d gouraud %d dither %d check %d",
                s.semi_transparent, s.blend_mode, static_cast<unsigned long long>(s.page_x),
                static_cast<unsigned long long>(s.page_y),
                static_cast<unsigned long long>(s.clut_x),
                static_cast<unsigned long long>(s.clut_y), s.window_and_u, s.window_and_v,
                s.window_or_u, s.window_or_v, s.texture_depth, s.mask_or, s.textured, s.raw_texture,
                s.gouraud, s.dither, s.check_mask);
  return text;
}

inline std::string describe(const std::array<Vertex, 3>& v) {
  std::string text;
  for (const Vertex& p : v) {
    char one[128];
    std::snprintf(one, sizeof one, "(%d,%d rgb %d %d %d uv %d %d) ", p.x, p.y, p.r, p.g, p.b, p.u,
                  p.v);
    text += one;
  }
  return text;
}

// Empty when the images agree, else the first differing pixel.
inline std::string difference(const reference::Image& got, const reference::Image& want) {
  // Both images must have the same size, since the length comes from got alone; 2 is the bytes in
  // a pixel. Equal images, the usual case, are settled here without the scan below.
  if (std::memcmp(got.data(), want.data(), got.size() * 2) == 0) {
    return {};
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel (%zu, %zu): got %04x, want %04x", i % 1024, i / 1024,
                    got[i], want[i]);
      return text;
    }
  }
  return {};
}

// Draws through the result land in the image itself, so the image must hold at least kVramPixels
// pixels and outlive the view.
inline raster::Vram view(reference::Image& image) {
  return raster::Vram(image.data(), raster::kVramPixels);
}

// A 4-bit textured shader reading page (0, 0) through the lookup table at (clut_x, clut_y).
inline Shader clut4_shader(std::uint64_t clut_x, std::uint64_t clut_y) {
  // Fields not set here keep the defaults of Shader; callers add page, blending and mask settings
  // afterwards.
  Shader s;
  s.textured = true;
  s.texture_depth = 0;
  s.clut_x = clut_x;
  s.clut_y = clut_y;
  return s;
}

}  // namespace qel_gpu::scenes
