// One glass widget tile drawn on the CPU from layered distance shapes with 2 x 2 supersampling.
#include "qel_render/glass/tile.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace qel_render::glass {

// Builds and compares widget values, then draws one into a square buffer of RGBA bytes. draw works
// out what stays constant over the tile, takes four samples per pixel and hands each to the
// painter for the widget's kind, which lays shapes over one colour from back to front. Shapes are
// signed distances in pixels, negative inside, with lengths given as fractions of h, half the tile
// size, and the origin at the tile centre. Samples share no mutable state, so bands of rows can
// run on separate threads, which draw joins before it returns.
Widget Widget::plain(Kind kind) {
  Widget widget;
  // Kinds that need more data fall back to Reticle, so plain(Button) gives a reticle, not a button
  // with no state chosen.
  widget.kind = (kind == Focus || kind == Corners) ? kind : Reticle;
  return widget;
}

Widget Widget::marker(Marking marking) {
  Widget widget;
  widget.kind = Marker;
  widget.marking = marking;
  return widget;
}

Widget Widget::button(ButtonState state, Icon icon) {
  Widget widget;
  widget.kind = Button;
  widget.state = state;
  widget.icon = std::move(icon);
  return widget;
}

Widget Widget::bar(ButtonState state, Icon icon) {
  Widget widget = button(state, std::move(icon));
  // Set after the call, because button writes its own kind.
  widget.kind = Bar;
  return widget;
}

Widget Widget::stick(std::array<bool, 4> lit) {
  Widget widget;
  widget.kind = Stick;
  widget.lit = lit;
  return widget;
}

// Compares just the fields the kind uses, so leftover values elsewhere don't matter. hash must
// read the same fields, or equal widgets could hash differently; a field added to a kind belongs
// in both.
bool Widget::operator==(const Widget& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case Marker:
      return marking == other.marking;
    case Button:
    case Bar:
      return state == other.state && icon == other.icon;
    case Stick:
      return lit == other.lit;
    default:
      return true;
  }
}

std::size_t Widget::hash() const {
  std::size_t h = kind;
  switch (kind) {
    case Marker:
      hash_into(h, static_cast<std::size_t>(marking));
      break;
    case Button:
    case Bar:
      hash_into(h, static_cast<std::size_t>(state));
      hash_into(h, icon.hash());
      break;
    case Stick:
      for (bool on : lit) hash_into(h, on);
      break;
    default:
      break;
  }
  return h;
}

namespace {

constexpr Colour kSilver{0.93f, 0.94f, 0.96f};
constexpr Colour kGrey{0.55f, 0.58f, 0.63f};
constexpr Colour kGold{0.86f, 0.68f, 0.33f};
constexpr Colour kCopper{0.72f, 0.42f, 0.26f};
constexpr Colour kRed{0.62f, 0.18f, 0.16f};
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kCream{1, 0.97f, 0.90f};

Colour silver_gradient(float t) { return lerp3(kSilver, kGrey, t); }

// A shape laid with offset 0 and ramp 1.2.
void body(Rgba& pixel, float d, float opacity, Colour colour) {
  lay(pixel, d, 0, 1.2f, opacity, colour);
}

// No tick is laid with a reach past this many pixels (offset plus half its ramp), so a
// sample this far beyond the tick's bounding circle takes nothing from it: the triangle's
// three segments are skipped for most of the tile.
constexpr float kTickReach = 4;

// An outward tick: base B h from the centre, point P h, half-width W h; kFar well beyond it.
float tick(Vec2 p, float dx, float dy, float base, float half_width, float apex, float h) {
  // The bounding circle sits midway along the tick and reaches its base corners. With h = 50 and
  // the reticle's 0.66, 0.08 and 0.92, the centre is 39.5 out, the radius about 7.6 and the
  // cut-off about 11.6 pixels.
  const float mid = 0.5f * (base + apex) * h, half_length = 0.5f * (apex - base) * h;
  const float qx = p.x - mid * dx, qy = p.y - mid * dy;
  const float bound = std::sqrt(half_length * half_length + half_width * half_width * h * h);
  const float beyond = bound + kTickReach;
  if (qx * qx + qy * qy > beyond * beyond) return kFar;
  return triangle(p, {(base * dx - half_width * dy) * h, (base * dy + half_width * dx) * h},
                  {(base * dx + half_width * dy) * h, (base * dy - half_width * dx) * h},
                  {apex * dx * h, apex * dy * h});
}

constexpr std::array<Vec2, 4> kClockwise{{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
// Indexed like Widget::lit: up, down, left, right, with y growing downwards. The clockwise table
// can't stand in for it.
constexpr std::array<Vec2, 4> kStickOrder{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};

float radius(Vec2 p) { return std::sqrt(p.x * p.x + p.y * p.y); }

void reticle(Rgba& px, Vec2 p, float h) {
  const float r = radius(p);
  // Taking abs of the distance to a circle and subtracting a half-thickness makes a ring, here
  // from 0.43 h to 0.57 h.
  const float d1 = std::abs(r - 0.5f * h) - 0.07f * h;
  lay(px, d1, 2, 2.4f, 0.5f, kDark);
  body(px, d1, 1, silver_gradient((p.y / h + 1) * 0.5f));
  for (const Vec2 dir : kClockwise) {
    const float t = tick(p, dir.x, dir.y, 0.66f, 0.08f, 0.92f, h);
    lay(px, t, 1.5f, 1.2f, 0.6f, kDark);
    body(px, t, 1, kSilver);
  }
  body(px, r - 0.06f * h, 1, kGold);
}

void marker(Rgba& px, Vec2 p, float h, Marking marking) {
  const float r = radius(p);
  body(px, r - 0.589f * h, 0.22f, kDark);
  const float d1 = std::abs(r - 0.62f * h) - 0.06f * h;
  lay(px, d1, 2, 2.4f, 0.5f, kDark);
  const bool slash = marking == Marking::Slash;
  // The slash runs along x + y = 0, so this test cuts the ring on both sides of it. The gap is
  // 0.12 h / sqrt(2), about 0.085 h, each way, wider than the slash's own 0.05 h.
  if (!slash || std::abs(p.x + p.y) >= 0.12f * h) body(px, d1, 1, slash ? kGrey : kSilver);
  switch (marking) {
    case Marking::Ticks:
      for (const Vec2 dir : kClockwise)
        body(px, tick(p, dir.x, dir.y, 0.72f, 0.07f, 0.98f, h), 1, kSilver);
      break;
    case Marking::Chevron: {
      // The smaller of two segment distances is their union; both arms end at the same apex, so
      // they join there.
      const float dc = std::min(segment(p, {-0.28f * h, 0.12f * h}, {0, -0.18f * h}),
                                segment(p, {0, -0.18f * h}, {0.28f * h, 0.12f * h})) -
                       0.06f * h;
      lay(px, dc, 2, 1.2f, 0.7f, kDark);
      body(px, dc, 1, kGold);
      break;
    }
    case Marking::Slash: {
      const float ds = segment(p, {-0.496f * h, 0.496f * h}, {0.496f * h, -0.496f * h}) - 0.05f * h;
      lay(px, ds, 2, 1.2f, 0.7f, kDark);
      body(px, ds, 1, kRed);
      break;
    }
  }
}

void focus(Rgba& px, Vec2 p, float h) {
  const float r = radius(p);
  const float d1 = std::abs(r - 0.58f * h) - 0.07f * h;
  lay(px, d1, 2.5f, 2.4f, 0.55f, kDark);
  body(px, d1, 1, kGold);
  body(px, std::abs(r - 0.4176f * h) - 0.025f * h, 1, kSilver);
  // The ticks start at 0.62 h, inside the gold ring's outer edge at 0.65 h, so no gap shows
  // between them.
  for (const Vec2 dir : kClockwise)
    body(px, tick(p, dir.x, dir.y, 0.62f, 0.09f, 1.0f, h), 1, kSilver);
  body(px, r - 0.12f * h, 1, kCopper);
}

void corners(Rgba& px, Vec2 p, float h) {
  constexpr std::array<Vec2, 4> kCorners{{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
  for (const Vec2 c : kCorners) {
    const Vec2 k{0.94f * h * c.x, 0.94f * h * c.y};
    // Subtracting along the corner's own sign turns both arms inwards: for the corner at -0.94 h
    // the arm ends at -0.60 h.
    const float db = std::min(segment(p, k, {k.x, k.y - 0.34f * h * c.y}),
                              segment(p, k, {k.x - 0.34f * h * c.x, k.y})) -
                     0.035f * h;
    lay(px, db, 2, 2.4f, 0.6f, kDark);
    body(px, db, 1, kSilver);
    // The sum of absolute offsets gives a diamond, and 0.7071, or 1 / sqrt(2), turns it into a
    // distance from the diamond's sides.
    body(px, (std::abs(p.x - k.x) + std::abs(p.y - k.y)) * 0.7071f - 0.04f * h, 1, kGold);
  }
}

void stick(Rgba& px, Vec2 p, float h, const std::array<bool, 4>& lit, Style style) {
  const float r = radius(p);
  body(px, r - 0.9f * h, style == Style::Solid ? 0.8f : 0.3f, kDark);
  const float d1 = std::abs(r - 0.9f * h) - 0.03f * h;
  lay(px, d1, 2, 2.4f, 0.5f, kDark);
  body(px, d1, 1, silver_gradient(0.6f * (p.y / h + 1) * 0.5f));
  for (std::size_t i = 0; i < 4; ++i) {
    const float t = tick(p, kStickOrder[i].x, kStickOrder[i].y, 0.64f, 0.1f, 0.8f, h);
    lay(px, t, 1.5f, 1.2f, 0.6f, kDark);
    body(px, t, 1, lit[i] ? kGold : kSilver);
  }
}

// Signed distance to a regular octagon whose sides lie 0.86 h from the centre. The abs and the two
// reflections fold the plane until one side stands for all eight: with h = 50, the point (43, 0)
// folds to (0, 43), which is on the edge.
float octagon(Vec2 p, float h) {
  constexpr Vec2 k{-0.9238795f, 0.3826834f}, k2{0.9238795f, 0.3826834f};
  constexpr float z = 0.4142136f;
  Vec2 q{std::abs(p.x), std::abs(p.y)};
  const float a = 2 * std::min(k.x * q.x + k.y * q.y, 0.0f);
  q = {q.x - a * k.x, q.y - a * k.y};
  const float b = 2 * std::min(k2.x * q.x + k2.y * q.y, 0.0f);
  q = {q.x - b * k2.x, q.y - b * k2.y};
  // z is tan 22.5 degrees, so the clamp finds the nearest point on the side. What remains of q.y
  // is negative inside, which gives the result its sign.
  q = {q.x - std::clamp(q.x, -0.86f * z * h, 0.86f * z * h), q.y - 0.86f * h};
  return std::copysign(std::sqrt(q.x * q.x + q.y * q.y), q.y);
}

// The size of a control's icon, text fitted into the half-width the control leaves it.
float icon_size(const Widget& widget, float h, float bx) {
  const bool is_button = widget.kind == Widget::Button;
  float s = is_button ? 0.46f * h : 0.2852f * h;
  if (widget.icon.kind == Icon::Text) {
    // At least one character is counted, as zero would make the divisor below negative.
    const float n = static_cast<float>(std::max<std::size_t>(characters(widget.icon.text), 1));
    const float room = is_button ? 0.84f * (bx - 0.1f * h) : 0.85f * bx;
    // Text shrinks once it outgrows the room. On a button, three characters keep 0.46 h, while
    // four need 22.55 units and drop to about 0.34 h.
    s = std::min(s, 12 * room / ((5.5f * n - 1.5f) * 1.1f));
  }
  return s;
}

// What a button's sample needs that does not change across the tile.
struct Control {
  bool is_button = true;
  // Half-width, half-height and icon size; draw fills them once for all samples.
  float bx = 0, by = 0, s = 0;
};

void control(Rgba& px, Vec2 p, float h, const Widget& widget, const Control& c, Style style) {
  const float d = c.is_button ? octagon(p, h) : rounded_box(p, c.bx, c.by, 0.45f * c.by);
  // The shadow below reaches furthest, 3 + 6 / 2 = 6 pixels, so a sample beyond that can stop
  // here.
  if (d >= 6) return;
  const ButtonState state = widget.state;
  const bool muted = state == ButtonState::Muted, disabled = state == ButtonState::Disabled;
  const bool bright = state == ButtonState::Highlight || state == ButtonState::Lit;
  const float t = std::clamp((p.y + c.by) / (2 * c.by), 0.0f, 1.0f);

  lay(px, d, 3, 6, 0.45f, kDark);
  body(px, d, muted ? 0.75f : 0.55f, kDark);
  const float glass_opacity = (style == Style::Solid ? 0.92f : 0.38f) * (disabled ? 0.5f : 1);
  const Colour glass =
      style == Style::Solid
          ? lerp3({0.24f, 0.26f, 0.30f}, {0.13f, 0.14f, 0.17f}, muted ? 1 : t)
          : lerp3({0.97f, 0.98f, 0.99f}, {0.82f, 0.84f, 0.86f}, muted ? 0.6f + 0.4f * t : t);
  // The glass is inset by 0.1 h, the width of the rim laid further down between d = -0.1 h and 0.
  body(px, d + 0.1f * h, glass_opacity, glass);
  if (state == ButtonState::Idle || bright) {
    const float ex = p.x / (0.75f * c.bx), ey = (p.y + 0.55f * c.by) / (0.35f * c.by);
    const float e = (ex * ex + ey * ey - 1) * h;
    // Follows the glass edge, from 1 at 0.6 pixels inside to 0 at 0.6 outside, so the sheen
    // doesn't spill onto the rim.
    const float g = std::clamp(0.5f - (d + 0.1f * h) / 1.2f, 0.0f, 1.0f);
    lay(px, 0.2f * e, 0, 3.6f, g * 0.35f, kWhite);
  }
  const Colour rim = state == ButtonState::Highlight ? kWhite
                     : disabled                      ? kGrey
                     : state == ButtonState::Lit     ? kGold
                                                     : silver_gradient(0.6f * t);
  body(px, std::abs(d + 0.05f * h) - 0.05f * h, 1, rim);
  // The line is horizontal: a sample more than its reach above or below it takes nothing.
  if ((c.is_button || bright) && std::abs(p.y + 0.97f * c.by) < 0.025f * h + 2) {
    const float line =
        segment(p, {-0.35f * c.bx, -0.97f * c.by}, {0.35f * c.bx, -0.97f * c.by}) - 0.025f * h;
    body(px, line, disabled ? 0.3f : 0.9f, bright ? kGold : kCopper);
  }
  paint_icon(px, widget.icon, p.x, p.y, c.s, 0.06f * h, muted ? kCream : disabled ? kGrey : kWhite);
  // Laid last, so the strike crosses the icon as well.
  if (disabled) {
    const float strike =
        segment(p, {-0.6f * c.bx, 0.6f * c.by}, {0.6f * c.bx, -0.6f * c.by}) - 0.035f * h;
    lay(px, strike, 1.5f, 1.2f, 0.8f, kDark);
    body(px, strike, 1, kGrey);
  }
}

constexpr std::uint32_t kRowsPerBand = 16, kMaxBands = 8;

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

std::vector<std::uint8_t> draw(const Widget& widget, std::uint32_t size, Style style) {
  // An oversized tile gives an empty vector, as does size 0, so callers must check before using
  // the pixels.
  if (size > kMaxTileSize) return {};
  const float h = static_cast<float>(size) * 0.5f;
  std::vector<std::uint8_t> out(std::size_t{size} * size * 4);
  Control c;
  c.is_button = widget.kind == Widget::Button;
  c.bx = c.is_button ? 0.86f * h : 0.96f * h;
  c.by = c.is_button ? 0.86f * h : 0.46f * h;
  c.s = icon_size(widget, h, c.bx);
  const auto sample = [&](Vec2 p) {
    Rgba px;
    switch (widget.kind) {
      case Widget::Reticle:
        reticle(px, p, h);
        break;
      case Widget::Marker:
        marker(px, p, h, widget.marking);
        break;
      case Widget::Focus:
        focus(px, p, h);
        break;
      case Widget::Button:
      case Widget::Bar:
        control(px, p, h, widget, c, style);
        break;
      case Widget::Stick:
        stick(px, p, h, widget.lit, style);
        break;
      case Widget::Corners:
        corners(px, p, h);
        break;
    }
    return px;
  };
  constexpr std::array<Vec2, 4> kOffsets{
      {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}}};
  const auto rows = [&](std::uint32_t first, std::uint32_t end) {
    for (std::uint32_t y = first; y < end; ++y)
      for (std::uint32_t x = 0; x < size; ++x) {
        float alpha = 0, r = 0, g = 0, b = 0;
        for (const Vec2 o : kOffsets) {
          const Rgba px =
              sample({static_cast<float>(x) + o.x - h, static_cast<float>(y) + o.y - h});
          // Colour is weighted by alpha so that clear samples don't tint the edge. One opaque red
          // sample among three clear ones gives red 255 with alpha 64, not a darkened red.
          alpha += px.a;
          r += px.r * px.a;
          g += px.g * px.a;
          b += px.b * px.a;
        }
        std::uint8_t* at = &out[(std::size_t{y} * size + x) * 4];
        // A fully clear pixel keeps the zeros the buffer started with, which also avoids dividing
        // by zero.
        if (alpha > 0) {
          at[0] = to_byte(r / alpha);
          at[1] = to_byte(g / alpha);
          at[2] = to_byte(b / alpha);
        }
        at[3] = to_byte(alpha / 4);
      }
  };
  // Every pixel stands alone, so bands of rows go to their own threads: a deck's first showing
  // draws its tiles in a fraction of a frame. Small tiles are not worth a thread.
  const std::uint32_t bands =
      std::clamp(std::min(std::thread::hardware_concurrency(), size / kRowsPerBand), 1u, kMaxBands);
  // Declared after the buffer and lambdas that the threads refer to, so it is destroyed, and
  // joined, before them even if starting a thread throws.
  std::vector<std::jthread> helpers;
  helpers.reserve(bands - 1);
  // Multiplying before dividing leaves no row out or drawn twice: 100 rows in 6 bands start at 0,
  // 16, 33, 50, 66 and 83.
  const auto band_start = [&](std::uint32_t i) { return size * i / bands; };
  for (std::uint32_t i = 1; i < bands; ++i)
    helpers.emplace_back(rows, band_start(i), band_start(i + 1));
  rows(0, band_start(1));
  helpers.clear();  // joined before the picture leaves
  return out;
}

}  // namespace qel_render::glass
