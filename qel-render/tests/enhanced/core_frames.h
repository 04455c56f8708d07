#pragma once

// Seeded random frames of GP0 commands for the suites that draw them with the GPU core and
// with the trace renderer, and how far the renderer's picture may stray from the core's words.
//
// The frames keep textures in the lower right quarter of VRAM and draw everywhere else.
// Polygons sample gradients there whose neighbouring texels differ by one 5-bit step, so that
// where the GPU's interpolation of colours or texel coordinates, or its blending, rounds
// otherwise than the core's, each such rounding moves a channel by one step at most. Sprites
// step through their texels exactly and may also sample what the frame drew.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <variant>
#include <vector>

#include "qel_gpu/gpu.h"
#include "qel_render/enhanced/queries.h"
#include "qel_render_testkit/pictures.h"
#include "qel_testkit/gpu/replay.h"
#include "qel_testkit/gpu/streams.h"

namespace qel_render::enhanced::core_frames {

using qel_gpu::streams::Stream;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Picture;
using qel_render_testkit::Pixel;

// A triangle wave: neighbours differ by at most one.
inline int wave(int n, int top) {
  const int t = n % (2 * top);
  return t <= top ? t : 2 * top - t;
}

inline std::uint16_t word(int r, int g, int b, bool semi) {
  return static_cast<std::uint16_t>(r | g << 5 | b << 10 | (semi ? 0x8000 : 0));
}

// Texture pages at y 256: 15-bit at x 512, 8-bit at 768, 4-bit at 896, rows 256 to 495; their
// lookup tables in rows 500 and 501. The 15-bit and 8-bit texels are semi-transparent.
struct Texture {
  std::uint32_t page;  // page bits of a draw mode word
  std::uint32_t clut;
};
constexpr Texture kDirect{8 | 1 << 4 | 2 << 7, 0};
constexpr Texture kEightBit{12 | 1 << 4 | 1 << 7, 768 / 16 | 501 << 6};
constexpr Texture kFourBit{14 | 1 << 4, 960 / 16 | 500 << 6};

inline std::vector<std::uint32_t> texture_uploads() {
  std::vector<std::uint16_t> vram(1024 * 512);
  for (int v = 0; v < 240; v++) {
    for (int u = 0; u < 256; u++)
      vram[(256 + v) * 1024 + 512 + u] =
          word(wave(u, 31), wave(v, 31), wave(u + v, 31) / 2 + 4, true);
    for (int u = 0; u < 256; u++)
      vram[(256 + v) * 1024 + 768 + u / 2] |=
          static_cast<std::uint16_t>(wave(u + v, 255) << ((u & 1) * 8));
    for (int u = 0; u < 256; u++)
      vram[(256 + v) * 1024 + 896 + u / 4] |=
          static_cast<std::uint16_t>(wave(u + v, 15) << ((u & 3) * 4));
  }
  for (int i = 0; i < 256; i++)
    vram[501 * 1024 + 768 + i] = word(wave(i, 31), wave(i / 2, 31), 20, true);
  for (int i = 0; i < 16; i++) vram[500 * 1024 + 960 + i] = word(i, 31 - i, 8 + i / 2, false);
  // Rows 256 to 501 of the quarter, as one load.
  std::vector<std::uint32_t> words = {0xA0000000, qel_gpu::xy(512, 256), 512 | 246 << 16};
  for (int y = 256; y < 502; y++)
    for (int x = 512; x < 1024; x += 2)
      words.push_back(vram[y * 1024 + x] | static_cast<std::uint32_t>(vram[y * 1024 + x + 1])
                                               << 16);
  return words;
}

// One frame's commands. Drawing areas, fills, loads and copy destinations stay out of the
// texture quarter; copies stay within VRAM.
class Frame {
 public:
  // Without copies, their share of the commands goes to fills.
  explicit Frame(std::uint32_t seed, int commands = 90, bool copies = true)
      : s_(seed), commands_(commands), copies_(copies) {}

  std::vector<qel_gpu::streams::Step> commands() {
    environment();
    for (int i = 0; i < commands_; i++) {
      const int kind = s_.between(0, 99);
      if (kind < 8)
        environment();
      else if (kind < 45)
        polygon();
      else if (kind < 57)
        line();
      else if (kind < 76)
        rectangle();
      else if (kind < 84)
        fill();
      else if (kind < 91)
        copies_ ? copy() : fill();
      else
        upload();
    }
    return std::move(s_.steps);
  }

 private:
  void environment() {
    if (s_.chance(50)) {
      x0_ = s_.between(0, 500), x1_ = s_.between(x0_ + 60, 1023);
      y0_ = s_.between(0, 150), y1_ = s_.between(y0_ + 40, 255);
    } else {
      x0_ = s_.between(0, 300), x1_ = s_.between(x0_ + 60, 511);
      y0_ = s_.between(256, 400), y1_ = s_.between(y0_ + 40, 511);
    }
    ox_ = s_.between(-20, 20), oy_ = s_.between(-20, 20);
    mask_ = s_.chance(30) ? 1 : 0;
    s_.gp0(0xE2000000);
    s_.gp0(0xE3000000 | static_cast<std::uint32_t>(x0_ | y0_ << 10));
    s_.gp0(0xE4000000 | static_cast<std::uint32_t>(x1_ | y1_ << 10));
    s_.gp0(0xE5000000 | (static_cast<std::uint32_t>(ox_) & 0x7FF) |
           (static_cast<std::uint32_t>(oy_) & 0x7FF) << 11);
    s_.gp0(0xE6000000 | mask_);
  }

  // A vertex near the drawing area, as the command gives it (before the drawing offset).
  std::uint32_t near(int reach) {
    const int x = s_.between(x0_, x1_) + s_.between(-reach, reach);
    const int y = s_.between(y0_, y1_) + s_.between(-reach, reach);
    return s_.xy(x - ox_, y - oy_);
  }
  std::uint32_t around(int x, int y, int reach) {
    return s_.xy(x + s_.between(-reach, reach) - ox_, y + s_.between(-reach, reach) - oy_);
  }
  std::uint32_t semi_mode() { return static_cast<std::uint32_t>(s_.between(0, 3)) << 5; }
  std::uint32_t dither() { return s_.chance(40) ? 0x200 : 0; }
  // Modulation of at most 1.0, so that a step of the texel moves the colour a step at most.
  std::uint32_t modulation() {
    return static_cast<std::uint32_t>(s_.between(0, 128) | s_.between(0, 128) << 8 |
                                      s_.between(0, 128) << 16);
  }
  Texture any_texture() {
    const int k = s_.between(0, 2);
    return k == 0 ? kDirect : k == 1 ? kEightBit : kFourBit;
  }

  void polygon() {
    const bool quad = s_.chance(50), gouraud = s_.chance(50), textured = s_.chance(50);
    const bool semi = s_.chance(35), raw = textured && s_.chance(30);
    const std::uint32_t command = 0x20 | (gouraud ? 0x10 : 0) | (quad ? 0x08 : 0) |
                                  (textured ? 0x04 : 0) | (semi ? 0x02 : 0) | (raw ? 0x01 : 0);
    const std::uint32_t semi_bits = semi_mode();
    s_.gp0(0xE1000000 | semi_bits | dither());
    const Texture texture = any_texture();
    const int reach = s_.chance(10) ? 200 : 50;
    const int cx = s_.between(x0_, x1_), cy = s_.between(y0_, y1_);
    const int u0 = s_.between(40, 215), v0 = s_.between(40, 199);
    const auto colour = [&] { return textured && !raw ? modulation() : s_.colour(); };
    s_.gp0(command << 24 | colour());
    for (int k = 0; k < (quad ? 4 : 3); k++) {
      if (gouraud && k > 0) s_.gp0(colour());
      s_.gp0(around(cx, cy, reach));
      if (textured) {
        const std::uint32_t high = k == 0 ? texture.clut : k == 1 ? texture.page | semi_bits : 0;
        const int u = u0 + s_.between(-40, 40), v = v0 + s_.between(-40, 40);
        s_.gp0(high << 16 | static_cast<std::uint32_t>(u | v << 8));
      }
    }
  }

  void line() {
    const bool gouraud = s_.chance(50), poly = s_.chance(30), semi = s_.chance(35);
    const std::uint32_t command =
        0x40 | (gouraud ? 0x10 : 0) | (poly ? 0x08 : 0) | (semi ? 0x02 : 0);
    s_.gp0(0xE1000000 | semi_mode() | dither());
    s_.gp0(command << 24 | s_.colour());
    s_.gp0(near(30));
    for (int k = poly ? s_.between(1, 4) : 1; k > 0; k--) {
      if (gouraud) s_.gp0(s_.colour());
      s_.gp0(near(30));
    }
    if (poly) s_.gp0(0x55555555);
  }

  void rectangle() {
    const bool textured = s_.chance(70), semi = s_.chance(35), raw = textured && s_.chance(40);
    const std::uint32_t size = static_cast<std::uint32_t>(s_.between(0, 3)) << 3;
    const std::uint32_t command =
        0x60 | size | (textured ? 0x04 : 0) | (semi ? 0x02 : 0) | (raw ? 0x01 : 0);
    // A page of the texture quarter, or one of what was drawn (15-bit, or with a lookup
    // table in the drawn area).
    Texture texture = any_texture();
    if (s_.chance(30)) {
      texture.page = static_cast<std::uint32_t>(s_.between(0, 5)) |
                     static_cast<std::uint32_t>(s_.between(0, 2)) << 7;
      texture.clut = static_cast<std::uint32_t>(s_.between(0, 20) | s_.between(0, 250) << 6);
    }
    s_.gp0(0xE1000000 | texture.page | semi_mode() | dither());
    s_.gp0(command << 24 | (textured && !raw ? s_.colour() & 0xFFFFFF : s_.colour()));
    s_.gp0(near(20));
    if (textured)
      s_.gp0(texture.clut << 16 |
             static_cast<std::uint32_t>(s_.between(0, 255) | s_.between(0, 255) << 8));
    if (size == 0) s_.gp0(static_cast<std::uint32_t>(s_.between(1, 80) | s_.between(1, 60) << 16));
  }

  // Some wrap: across column 1024 in the upper half, across row 512 on the left.
  void fill() {
    int x, y, w, h;
    if (s_.chance(60)) {
      w = s_.between(1, 400), h = s_.between(1, 120);
      x = s_.between(0, 1023), y = s_.between(0, 255 - h);
    } else {
      w = s_.between(1, 200), h = s_.between(1, 80);
      x = s_.between(0, 511 - w) & ~15, y = s_.between(256, 511);
    }
    s_.gp0(0x02000000 | s_.colour());
    s_.gp0(s_.xy(x, y));
    s_.gp0(static_cast<std::uint32_t>(w | h << 16));
  }

  std::pair<int, int> destination(int w, int h) {
    if (s_.chance(50) || w > 511) return {s_.between(0, 1024 - w), s_.between(0, 256 - h)};
    return {s_.between(0, 512 - w), s_.between(256, 512 - h)};
  }

  // Often overlapping its source. The copy ignores the mask setting meanwhile.
  void copy() {
    const bool large = s_.chance(15);
    const int w = large ? s_.between(150, 300) : s_.between(1, 90),
              h = large ? s_.between(80, 200) : s_.between(1, 70);
    auto [dx, dy] = destination(w, h);
    int sx = s_.between(0, 1024 - w), sy = s_.between(0, 512 - h);
    if (s_.chance(40)) {
      sx = std::clamp(dx + s_.between(-12, 12), 0, 1024 - w);
      sy = std::clamp(dy + s_.between(-12, 12), 0, 512 - h);
    }
    s_.gp0(0xE6000000);
    s_.gp0(0x80000000);
    s_.gp0(s_.xy(sx, sy));
    s_.gp0(s_.xy(dx, dy));
    s_.gp0(static_cast<std::uint32_t>(w | h << 16));
    s_.gp0(0xE6000000 | mask_);
  }

  void upload() {
    const int w = s_.between(1, 40), h = s_.between(1, 24);
    const auto [x, y] = destination(w, h);
    s_.gp0(0xA0000000);
    s_.gp0(s_.xy(x, y));
    s_.gp0(static_cast<std::uint32_t>(w | h << 16));
    for (int i = 0; i < (w * h + 1) / 2; i++) s_.gp0(s_.chance(10) ? 0 : s_.any());
  }

  Stream s_;
  int commands_;
  bool copies_;
  int x0_ = 0, y0_ = 0, x1_ = 1023, y1_ = 255, ox_ = 0, oy_ = 0;
  std::uint32_t mask_ = 0;
};

// The seed bases of the suites that prepare or present frames against the core: frame f of a
// run is seeded base + f.
inline constexpr std::uint32_t kSeedBases[] = {900, 700, 709};

// Commands of frame f of such a run, copies among them from the first frame on: many in the
// first and every fourth, few in the others.
inline int seeded_commands(int f) { return f == 0 ? 90 : f % 4 == 1 ? 60 : 8; }

// How closely a pixel of the picture must follow the core's word: the 5-bit steps a channel
// may be off, and whether its mask bit may differ. Each rounding the GPU does otherwise than
// the core allows a step: interpolating a colour or a texel coordinate; a blend, taken in
// 5-bit units as the core takes it, adds none of its own but carries what its two colours
// may be off. A blend keeps the mask bit the picture held, where the core writes the
// primitive's.
struct Tolerance {
  std::uint8_t steps = 0;
  bool mask_free = false;
};

// How many times the core draws each pixel of the primitive: drawn flat, untextured and
// additive with one step of red onto nothing. A textured primitive leaves out the pixels of
// transparent texels, which this counts.
inline std::vector<std::uint8_t> coverage(const Primitive& p, const VramRect& bounds) {
  Primitive flat = p;
  flat.textured = flat.gouraud = flat.raw = flat.dither = false;
  flat.semi = true;
  flat.mode = (p.mode & ~0x260u) | 1 << 5;
  flat.mask = 0;
  for (auto& v : flat.vertices) v.colour = 0x000008;
  qel_gpu::Gpu probe;
  qel_gpu::replay::primitive(probe, flat);
  const auto drawn = probe.vram();
  std::vector<std::uint8_t> out(std::size_t{bounds.w} * bounds.h);
  for (int y = 0; y < bounds.h; y++)
    for (int x = 0; x < bounds.w; x++)
      out[y * bounds.w + x] = drawn[(bounds.y + y) * 1024 + bounds.x + x] & 31;
  return out;
}

// Each pixel's tolerance once the frame has run over VRAM of the given tolerance (exact when
// none is given); a copy carries its source's along.
inline std::vector<Tolerance> tolerances(const std::vector<TraceOp>& ops,
                                         std::vector<Tolerance> tolerance = {}) {
  tolerance.resize(1024 * 512);
  const auto exact = [&](const VramRect& r) {
    for (int y = r.y; y < r.y + r.h; y++)
      for (int x = r.x; x < r.x + r.w; x++) tolerance[y * 1024 + x] = {};
  };
  for (const TraceOp& op : ops) {
    if (const auto* p = std::get_if<Primitive>(&op)) {
      const VramRect b = raw_bounds(*p);
      const std::vector<std::uint8_t> times = coverage(*p, b);
      // A textured polygon shaded across its face rounds twice: its colour and its texel.
      const int interpolated = (p->gouraud ? 1 : 0) + (p->textured && p->shape != 2 ? 1 : 0);
      for (int y = 0; y < b.h; y++)
        for (int x = 0; x < b.w; x++) {
          const int n = times[y * b.w + x];
          if (n == 0) continue;
          Tolerance& t = tolerance[(b.y + y) * 1024 + b.x + x];
          if (p->semi) {
            t = {static_cast<std::uint8_t>(std::min(t.steps + n * interpolated, 255)), true};
          } else if (p->textured) {
            // Transparent texels leave the pixel as it was.
            t.steps = std::max<std::uint8_t>(t.steps, static_cast<std::uint8_t>(interpolated));
          } else {
            t = {static_cast<std::uint8_t>(interpolated), false};
          }
        }
    } else if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) {
      exact(f->rect);
    } else if (const auto* w = std::get_if<qel_gpu::trace::Write>(&op); w && w->upload) {
      exact(w->rect);
    } else if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&op)) {
      // Row by row from the top through one row buffer, as the core copies: a destination
      // further down its own source reads rows it has already written.
      std::vector<Tolerance> row(c->width);
      for (int y = 0; y < c->height; y++) {
        for (int x = 0; x < c->width; x++)
          row[x] = tolerance[(c->source_y + y) * 1024 + c->source_x + x];
        for (int x = 0; x < c->width; x++)
          tolerance[(c->destination_y + y) * 1024 + c->destination_x + x] = row[x];
      }
    }
  }
  return tolerance;
}

// The trace without its end markers, as the renderer's walks take it.
inline std::vector<TraceOp> without_markers(const std::vector<TraceOp>& ops) {
  std::vector<TraceOp> kept;
  for (const TraceOp& op : ops)
    if (!std::holds_alternative<qel_gpu::trace::Identity>(op)) kept.push_back(op);
  return kept;
}

inline Pixel pixel(const Picture& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* at = p.rgba.data() + (std::size_t{y} * p.width + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

inline int steps_apart(const Pixel& a, const Pixel& b) {
  int most = 0;
  for (int c = 0; c < 3; c++) most = std::max(most, std::abs((a[c] >> 3) - (b[c] >> 3)));
  return most;
}

// Whether the picture's pixel follows the core's as the tolerance allows: its colour exactly
// or within the steps, its mask bit unless free.
inline bool follows(const Pixel& got, const Pixel& want, const Tolerance& allowed) {
  const bool colour = allowed.steps == 0 ? std::equal(got.begin(), got.begin() + 3, want.begin())
                                         : steps_apart(got, want) <= allowed.steps;
  return colour && (allowed.mask_free || got[3] == want[3]);
}

}  // namespace qel_render::enhanced::core_frames
