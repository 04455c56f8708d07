/*
 * Draws triangles, sprites and lines into a 1024 by 512 image, one pixel at a time. Each fill or
 * line routine works out which pixels it touches and their colour and texture coordinates, then
 * passes them to shade, which does all the writing and holds the rules for texels, dithering,
 * masking and blending. Triangles ask covers and attribute about each pixel; both orient the
 * vertices first, so either winding is accepted. Blending and the mask test read the pixel already
 * there, so the order of draws matters.
 */
#include "qel_gpu_reference/reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace qel_gpu::reference {
namespace {

using Wide = __int128;

// Indexed by row, then column, and added to 8-bit colour before its low three bits are dropped.
constexpr int kDither[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};

// Twice the signed area, positive when clockwise on screen with y pointing down: (0, 0), (16, 0),
// (0, 16) gives 16 * 16 = 256. Zero means the points lie on one line.
Wide cross(const std::array<Vertex, 3>& v) {
  return Wide{v[1].x - v[0].x} * (v[2].y - v[0].y) - Wide{v[1].y - v[0].y} * (v[2].x - v[0].x);
}

// Swaps the last two vertices only, so vertex 0 stays the origin of the plane equation.
std::array<Vertex, 3> oriented(std::array<Vertex, 3> v) {
  if (cross(v) < 0) {
    std::swap(v[1], v[2]);
  }
  return v;
}

// Inside the half-plane of edge p -> q of a clockwise triangle; ties by the top-left rule.
bool inside_edge(const Vertex& p, const Vertex& q, std::int32_t x, std::int32_t y) {
  const Wide dx = Wide{q.x} - p.x;
  const Wide dy = Wide{q.y} - p.y;
  // Multiplying out keeps the test exact. On the edge (16, 0) to (0, 16), pixel (8, 8) gives -128
  // on both sides, a tie that a right edge refuses, while (7, 8) gives -144 < -128 and is inside.
  const Wide lhs = (Wide{x} - p.x) * dy;
  const Wide rhs = (Wide{y} - p.y) * dx;
  if (dy > 0) {
    return lhs < rhs;  // a right edge: strictly left of it
  }
  if (dy < 0) {
    return lhs <= rhs;  // a left edge: on or right of it
  }
  return dx > 0 ? y >= p.y : y < p.y;  // top edge covered, bottom edge not
}

int clamp8(int c) { return std::clamp(c, 0, 255); }

std::uint16_t pack(int r, int g, int b) {
  return static_cast<std::uint16_t>((clamp8(r) >> 3) | ((clamp8(g) >> 3) << 5) |
                                    ((clamp8(b) >> 3) << 10));
}

int channel(std::uint16_t c, int i) { return (c >> (5 * i)) & 31; }

std::uint16_t blend(std::uint16_t back, std::uint16_t front, std::uint32_t mode) {
  int out[3];
  for (int i = 0; i < 3; ++i) {
    const int b = channel(back, i);
    const int f = channel(front, i);
    switch (mode) {
      case 0:
        out[i] = (b + f) >> 1;
        break;
      case 1:
        out[i] = std::min(31, b + f);
        break;
      case 2:
        out[i] = std::max(0, b - f);
        break;
      default:
        out[i] = std::min(31, b + (f >> 2));
        break;
    }
  }
  return static_cast<std::uint16_t>(out[0] | (out[1] << 5) | (out[2] << 10));
}

// Wraps both ways, so column 1024 is column 0 of the same row.
std::uint16_t at(const Image& vram, std::uint64_t x, std::uint64_t y) {
  return vram[(y % 512) * 1024 + (x % 1024)];
}

std::uint16_t texel(const Image& vram, const Shader& s, int u, int v) {
  const std::uint32_t wu = (static_cast<std::uint32_t>(u) & s.window_and_u) | s.window_or_u;
  const std::uint32_t wv = (static_cast<std::uint32_t>(v) & s.window_and_v) | s.window_or_v;
  const std::uint64_t row = s.page_y + wv;
  switch (s.texture_depth) {
    case 0: {
      // Four texels share a word, lowest nibble first: wu = 6 reads word 1 and shifts it by 8.
      const std::uint16_t word = at(vram, s.page_x + wu / 4, row);
      return at(vram, s.clut_x + ((word >> ((wu % 4) * 4)) & 0xF), s.clut_y);
    }
    case 1: {
      const std::uint16_t word = at(vram, s.page_x + wu / 2, row);
      return at(vram, s.clut_x + ((word >> ((wu % 2) * 8)) & 0xFF), s.clut_y);
    }
    default:
      return at(vram, s.page_x + wu, row);
  }
}

struct PixelInput {
  int r, g, b;  // the flat or interpolated colour
  int u, v;
  bool may_dither;  // sprites never dither
};

void shade(Image& vram, std::int32_t x, std::int32_t y, const Shader& s, const PixelInput& in) {
  // The index is not checked here: callers must keep x within 0 to 1023 and y within 0 to 511.
  std::uint16_t& dst = vram[static_cast<std::size_t>(y) * 1024 + x];
  const int d = kDither[y & 3][x & 3];
  const bool dither = s.dither && in.may_dither;
  std::uint16_t t = 0;
  std::uint16_t colour;
  if (s.textured) {
    t = texel(vram, s, in.u, in.v);
    // Only an all-zero word is transparent; 0x8000 is black and gets drawn.
    if (t == 0) {
      return;
    }
    if (s.raw_texture) {
      colour = t & 0x7FFF;
    } else {
      int c[3] = {in.r, in.g, in.b};
      for (int i = 0; i < 3; ++i) {
        // A colour of 128 leaves the texel as it is: 248 * 128 >> 7 = 248. At 255 the result is
        // 494, which pack clamps.
        c[i] = ((channel(t, i) * 8) * c[i]) >> 7;
        c[i] += dither ? d : 0;
      }
      colour = pack(c[0], c[1], c[2]);
    }
  } else if (s.gouraud) {
    const int add = dither ? d : 0;
    colour = pack(in.r + add, in.g + add, in.b + add);
  } else {
    colour = pack(in.r, in.g, in.b);
  }
  if (s.check_mask && (dst & 0x8000)) {
    return;
  }
  // A textured pixel blends only where its texel has bit 15 set; an untextured one has t = 0 and
  // needs the flag alone.
  const bool blends = s.semi_transparent && (!s.textured || (t & 0x8000));
  if (blends) {
    colour = blend(dst & 0x7FFF, colour, s.blend_mode);
  }
  dst = s.mask_or | (t & 0x8000) | colour;
}

}  // namespace

bool covers(const std::array<Vertex, 3>& vertices, std::int32_t x, std::int32_t y) {
  if (cross(vertices) == 0) {
    return false;
  }
  const std::array<Vertex, 3> v = oriented(vertices);
  return inside_edge(v[0], v[1], x, y) && inside_edge(v[1], v[2], x, y) &&
         inside_edge(v[2], v[0], x, y);
}

std::int64_t attribute(const std::array<Vertex, 3>& vertices, std::int32_t Vertex::*c,
                       std::int32_t x, std::int32_t y) {
  const std::array<Vertex, 3> v = oriented(vertices);
  const Wide area = cross(v);
  // The reciprocal is rounded up so that the final shift does not lose a whole step. With area 3,
  // a constant attribute of 5 would come out as 4 without the + 1.
  const Wide k = (Wide{1} << 46) / area + 1;
  const Wide c0 = v[0].*c;
  const Wide d1 = v[1].*c - c0;
  const Wide d2 = v[2].*c - c0;
  // The slopes in x and y, each still multiplied by the area; k divides it out at the end.
  const Wide nx = Wide{v[2].y - v[0].y} * d1 - Wide{v[1].y - v[0].y} * d2;
  const Wide ny = Wide{v[1].x - v[0].x} * d2 - Wide{v[2].x - v[0].x} * d1;
  const Wide f = (area * c0 + nx * (x - v[0].x) + ny * (y - v[0].y)) * k;
  if (f < 0 || f >= (Wide{256} << 46)) {
    ADD_FAILURE() << "attribute out of range at " << x << ", " << y;
  }
  return static_cast<std::int64_t>(f >> 46);
}

void fill_triangle(Image& vram, const std::array<Vertex, 3>& v, const ClipRect& clip,
                   const Shader& s) {
  // Must come before any call to attribute, which divides by the area.
  if (cross(v) == 0) {
    return;
  }
  // Only the bounding box can hold covered pixels; every pixel in it is tested on its own.
  const auto [x_lo, x_hi] = std::minmax({v[0].x, v[1].x, v[2].x});
  const auto [y_lo, y_hi] = std::minmax({v[0].y, v[1].y, v[2].y});
  for (std::int32_t y = std::max({clip.top, y_lo, 0}); y <= std::min({clip.bottom, y_hi, 511});
       ++y) {
    for (std::int32_t x = std::max({clip.left, x_lo, 0}); x <= std::min({clip.right, x_hi, 1023});
         ++x) {
      if (!covers(v, x, y)) {
        continue;
      }
      PixelInput in{v[0].r, v[0].g, v[0].b, 0, 0, true};
      if (s.gouraud) {
        in.r = static_cast<int>(attribute(v, &Vertex::r, x, y));
        in.g = static_cast<int>(attribute(v, &Vertex::g, x, y));
        in.b = static_cast<int>(attribute(v, &Vertex::b, x, y));
      }
      if (s.textured) {
        in.u = static_cast<int>(attribute(v, &Vertex::u, x, y));
        in.v = static_cast<int>(attribute(v, &Vertex::v, x, y));
      }
      shade(vram, x, y, s, in);
    }
  }
}

void draw_triangle(Image& vram, const std::array<Vertex, 3>& v, const ClipRect& drawing_area,
                   const Shader& s) {
  const auto [x_lo, x_hi] = std::minmax({v[0].x, v[1].x, v[2].x});
  const auto [y_lo, y_hi] = std::minmax({v[0].y, v[1].y, v[2].y});
  // Measured before clipping, so an oversized triangle vanishes whole: a span of 1023 columns is
  // drawn, one of 1024 is not.
  if (x_hi - x_lo >= 1024 || y_hi - y_lo >= 512) {
    return;
  }
  fill_triangle(vram, v, drawing_area, s);
}

void fill_sprite(Image& vram, const ClipRect& clip, const Shader& s, const Sprite& sprite) {
  for (std::int32_t y = clip.top; y <= clip.bottom; ++y) {
    for (std::int32_t x = clip.left; x <= clip.right; ++x) {
      // The second modulo handles steps left of the origin: -3 % 256 is -3 in C++, and adding 256
      // gives 253.
      const int u = ((sprite.u + sprite.du * (x - sprite.x)) % 256 + 256) % 256;
      const int v = ((sprite.v + sprite.dv * (y - sprite.y)) % 256 + 256) % 256;
      shade(vram, x, y, s, {sprite.r, sprite.g, sprite.b, u, v, false});
    }
  }
}

void draw_line(Image& vram, const LineEnd& a, const LineEnd& b, const ClipRect& area,
               const Shader& s) {
  const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
  if (dx < -1023 || dx > 1023 || dy < -511 || dy > 511) return;
  // Rounds towards minus infinity, where C++ division truncates: -3 / 2 gives -2 here.
  const auto floor_div = [](std::int64_t n, std::int64_t d) {
    return n / d - ((n % d != 0) && ((n < 0) != (d < 0)) ? 1 : 0);
  };
  const std::int64_t n = std::max(std::abs(dx), std::abs(dy));
  for (std::int64_t m = 0; m <= n; ++m) {
    // Rounds to the nearest point with halves going up: over 4 steps with dx = 2, step 1 gives (4
    // + 4) / 8 = 1; with dx = -2 it gives 0. A line of length 0 is its start point alone.
    const std::int64_t x = n ? a.x + floor_div(2 * m * dx + n, 2 * n) : a.x;
    const std::int64_t y = n ? a.y + floor_div(2 * m * dy + n, 2 * n) : a.y;
    if (x < std::max<std::int64_t>(area.left, std::min(a.x, b.x)) ||
        x > std::min<std::int64_t>(area.right, std::max(a.x, b.x)) ||
        y < std::max<std::int64_t>(area.top, std::min(a.y, b.y)) ||
        y > std::min<std::int64_t>(area.bottom, std::max(a.y, b.y))) {
      continue;
    }
    const auto along = [&](int c0, int c1) {
      // Colours are floored, not rounded: from 10 to 0 over 4 steps, step 1 is 10 - 3 = 7. Since m
      // counts from the line's true start, clipping does not shift them.
      return c0 + (n ? static_cast<int>(floor_div((c1 - c0) * m, n)) : 0);
    };
    shade(vram, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), s,
          {along(a.r, b.r), along(a.g, b.g), along(a.b, b.b), 0, 0, true});
  }
}

}  // namespace qel_gpu::reference
