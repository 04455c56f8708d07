// The host's compositing of a menu frame, for the scene tests: every primitive of the frame's
// table from entry 15 down painted over its projected rectangle (texel for texel where a quad
// shows its texture at its own size: the label images' letters, the digit cells; any other the
// middle texel of its texture, the sheet's cells being plain), blended by the draw mode in
// force; and the picture in video memory compared with it. Over the widget suite's fixture or
// one built on it.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "menu_widgets_fixture.h"

namespace menu_widgets_test {

constexpr u32 kWidth = 320, kHeight = 224;

template <class Base>
class Compositing : public Base {
 public:
  // Every primitive of the frame's table from entry 15 down, in drawing order.
  std::vector<u32> whole_table() const {
    std::vector<u32> out;
    for (u32 p = this->entry(15), steps = 0; steps < 5000; ++steps) {
      if (this->word(p) >> 24 != 0) out.push_back(p);
      const u32 next = this->word(p) & kTerminator;
      if (next == kTerminator || next == (kOtEnd & kTerminator)) break;
      p = next | 0x80000000;
    }
    return out;
  }

  // ---- The host's compositing ----
  u16 vram(u32 x, u32 y) const { return this->pixel(x, y); }
  static u16 blend(u16 back, u16 front, u32 mode) {
    u16 out = 0;
    for (u32 shift = 0; shift < 15; shift += 5) {
      const s32 b = back >> shift & 31, f = front >> shift & 31;
      s32 c = mode == 0 ? (b + f) / 2 : mode == 1 ? b + f : mode == 2 ? b - f : b + f / 4;
      c = std::clamp(c, 0, 31);
      out = static_cast<u16>(out | c << shift);
    }
    return out;
  }
  static u16 modulate(u16 texel, u32 r, u32 g, u32 b) {
    const u32 m[3] = {r, g, b};
    u16 out = static_cast<u16>(texel & 0x8000);
    for (u32 i = 0; i < 3; ++i) {
      const u32 c = std::min<u32>(31, (texel >> (5 * i) & 31) * m[i] / 128);
      out = static_cast<u16>(out | c << (5 * i));
    }
    return out;
  }
  struct Box {
    s32 x0, y0, x1, y1;
  };
  Box box_of(u32 p, u32 stride, u32 first) const {
    Box b{10000, 10000, -10000, -10000};
    for (u32 i = 0; i < 4; ++i) {
      const s32 x = this->shalf(p + first + stride * i),
                y = this->shalf(p + first + 2 + stride * i);
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
    return b;
  }
  // The texel at (u, v) of a textured quad's page through its palette.
  u16 texel_at(u32 p, u32 u, u32 v) const {
    const u32 tpage = this->half(p + 22), clut = this->half(p + 14);
    const u32 page_x = (tpage & 0xF) * 64, page_y = (tpage >> 4 & 1) * 256;
    const u32 index = vram(page_x + u / 4, page_y + v) >> (4 * (u % 4)) & 0xF;
    return vram((clut & 0x3F) * 16 + index, clut >> 6);
  }
  // The texel a textured quad shows at screen pixel (x, y) of its rectangle: one for one when its
  // texture rectangle is as large as its screen rectangle (the label images' letters, the digit
  // cells), otherwise the one at the middle of its texture rectangle (the sheet's cells are
  // plain over it).
  u16 texel_of(u32 p, const Box& b, s32 x, s32 y) const {
    const s32 u0 = this->byte(p + 12), v0 = this->byte(p + 13);
    const s32 u3 = this->byte(p + 36), v3 = this->byte(p + 37);
    if (u3 - u0 == b.x1 - b.x0 && v3 - v0 == b.y1 - b.y0 && this->shalf(p + 8) == b.x0 &&
        this->shalf(p + 10) == b.y0) {
      return texel_at(p, static_cast<u32>(u0 + x - b.x0), static_cast<u32>(v0 + y - b.y0));
    }
    return texel_at(p, static_cast<u32>(u0 + u3) / 2, static_cast<u32>(v0 + v3) / 2);
  }
  std::vector<u16> composite() const {
    std::vector<u16> picture(kWidth * kHeight, 0);
    u32 abr = 0;
    for (const u32 p : whole_table()) {
      const u32 code = this->byte(p + 7);
      if (code == 0xE1) {
        abr = this->word(p + 4) >> 5 & 3;
        continue;
      }
      const bool semi = (code & 2) != 0;
      if ((code & 0xFC) == 0x2C) {
        abr = this->half(p + 22) >> 5 & 3;
        const Box b = box_of(p, 8, 8);
        paint_each(
            picture, b,
            [&](s32 x, s32 y) -> std::pair<u16, bool> {
              const u16 t = texel_of(p, b, x, y);
              const u16 front =
                  (code & 1) ? t
                             : modulate(t, this->byte(p + 4), this->byte(p + 5), this->byte(p + 6));
              return {t == 0 ? 0 : front, semi && (t & 0x8000)};
            },
            abr);
      } else if ((code & 0xFC) == 0x38) {
        const u16 front = static_cast<u16>(this->byte(p + 4) >> 3 | (this->byte(p + 5) >> 3) << 5 |
                                           (this->byte(p + 6) >> 3) << 10);
        paint(picture, box_of(p, 8, 8), front, semi, abr);
      } else if ((code & 0xFC) == 0x28) {
        const u16 front = static_cast<u16>(this->byte(p + 4) >> 3 | (this->byte(p + 5) >> 3) << 5 |
                                           (this->byte(p + 6) >> 3) << 10);
        paint(picture, box_of(p, 4, 8), front, semi, abr);
      } else {
        ADD_FAILURE() << "an unexpected primitive " << std::hex << code << " at " << p;
      }
    }
    return picture;
  }
  // Paints each pixel of the rectangle with the colour `at` gives it (none where it is 0), blended
  // when it says so.
  template <class At>
  static void paint_each(std::vector<u16>& picture, const Box& b, At at, u32 abr) {
    for (s32 y = std::max(b.y0, 0); y < std::min<s32>(b.y1, kHeight); ++y) {
      for (s32 x = std::max(b.x0, 0); x < std::min<s32>(b.x1, kWidth); ++x) {
        const auto [front, semi] = at(x, y);
        if (front == 0) continue;
        u16& out = picture[y * kWidth + x];
        out = semi ? blend(out, front, abr) : front;
      }
    }
  }
  static void paint(std::vector<u16>& picture, const Box& b, u16 front, bool semi, u32 abr) {
    for (s32 y = std::max(b.y0, 0); y < std::min<s32>(b.y1, kHeight); ++y) {
      for (s32 x = std::max(b.x0, 0); x < std::min<s32>(b.x1, kWidth); ++x) {
        u16& out = picture[y * kWidth + x];
        out = semi ? blend(out, front, abr) : front;
      }
    }
  }
  void expect_picture() const {
    const std::vector<u16> expected = composite();
    u32 wrong = 0;
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const u16 drawn = vram(x, picture_top + y);
        if ((drawn & 0x7FFF) != (expected[y * kWidth + x] & 0x7FFF) && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << drawn
                        << " where the compositing gives " << expected[y * kWidth + x];
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
  // The first row of video memory the picture compared lies in.
  u32 picture_top = 0;
};

using CompositingTest = Compositing<MenuWidgetsTest>;

}  // namespace menu_widgets_test
