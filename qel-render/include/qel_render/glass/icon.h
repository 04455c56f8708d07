#pragma once

// The icons the glass tiles carry: not pictures but distance functions evaluated per sample,
// text included (a small stroke font), and the rule that lays a shape over a pixel with
// anti-aliasing. Points are in pixels from the tile's centre, x right, y down; all float.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace qel_render::glass {

inline constexpr float kFar = std::numeric_limits<float>::max();

enum class Direction : std::uint8_t { Up = 0, Down = 1, Left = 2, Right = 3 };

// Owns its texts and its inner icon; a copy is deep. Equality and hash look only at the
// payload the kind carries.
struct Icon {
  enum Kind : std::uint8_t {
    None = 0,
    Arrow,
    Cross,
    Circle,
    Triangle,
    Box,
    Plus,
    Minus,
    Pause,
    Gear,
    Turn,
    Text,
    Labelled
  };
  // Labels nest no deeper than this through `labelled`: an inner icon already this deep loses
  // its own outermost label.
  static constexpr int kMaxDepth = 4;

  Kind kind = None;
  Direction direction = Direction::Up;  // Arrow and Turn
  std::string text;                     // Text and Labelled
  std::unique_ptr<Icon> inner;          // Labelled, never null there

  static Icon shape(Kind kind);  // the kinds without payload (others fall back to None)
  static Icon arrow(Direction direction);
  static Icon turn(Direction direction);
  static Icon of_text(std::string text);
  static Icon labelled(Icon inner, std::string text);

  Icon() = default;
  Icon(const Icon& other);
  Icon& operator=(const Icon& other);
  Icon(Icon&&) noexcept = default;
  Icon& operator=(Icon&&) noexcept = default;
  ~Icon() = default;

  bool operator==(const Icon& other) const;
  std::size_t hash() const;
  // Labels above the innermost icon (0 for any unlabelled icon).
  int depth() const;
};

// Folds a value into a running hash (the keys' hashes are built from their fields).
inline void hash_into(std::size_t& h, std::size_t value) {
  h ^= value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

struct IconHash {
  std::size_t operator()(const Icon& icon) const { return icon.hash(); }
};

struct Vec2 {
  float x = 0, y = 0;
};
struct Colour {
  float r = 0, g = 0, b = 0;
};
// Straight (not premultiplied) colour with its alpha, display values 0 to 1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// The dark of every halo and shadow.
inline constexpr Colour kDark{0.05f, 0.06f, 0.08f};

float segment(Vec2 p, Vec2 a, Vec2 b);
// Signed: negative inside; a point on an edge is inside.
float triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c);
// Centred on the origin, half-size (bx, by), corner radius r.
float rounded_box(Vec2 p, float bx, float by, float r);
Colour lerp3(Colour a, Colour b, float t);

// Lays a shape of distance d over the pixel: coverage clamp(0.5 - (d - offset) / ramp, 0, 1)
// times opacity, blended straight-alpha "over".
void lay(Rgba& pixel, float d, float offset, float ramp, float opacity, Colour colour);

// Code points of UTF-8 text (continuation bytes not counted).
std::size_t characters(std::string_view text);

float icon_distance(const Icon& icon, float x, float y, float s, float w);
// Glyph height f, centred on x = 0 and y = cy; kFar well outside the text's box.
float text_distance(std::string_view text, float x, float y, float cy, float f);
// The icon with its dark halo, size s, stroke half-width w.
void paint_icon(Rgba& pixel, const Icon& icon, float x, float y, float s, float w, Colour colour);

}  // namespace qel_render::glass
