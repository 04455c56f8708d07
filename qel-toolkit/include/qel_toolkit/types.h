#pragma once

// Plain values of the toolkit: colours and brushes, lengths and rectangles in logical pixels,
// and its error.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qel_toolkit {

// A failure, as a plain English sentence.
struct Error {
  std::string message;
};

// A straight (not premultiplied) sRGB colour with alpha.
struct Color {
  std::uint8_t a = 0, r = 0, g = 0, b = 0;

  // From #AARRGGBB.
  static constexpr Color argb(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  }
  // The same colour with its alpha set to a fraction of full opacity.
  constexpr Color with_alpha(float fraction) const {
    float clamped = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    return {static_cast<std::uint8_t>(clamped * 255 + 0.5f), r, g, b};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

// Component-wise blend of straight colours, t in [0, 1].
Color interpolate(Color from, Color to, float t);

struct GradientStop {
  Color color;
  float position = 0;  // 0 to 1 along the gradient line
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A CSS linear gradient: angle in degrees, 0 pointing up, 90 to the right, 180 down.
struct LinearGradient {
  float angle = 180;
  std::vector<GradientStop> stops;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

using Brush = std::variant<Color, LinearGradient>;

// A solid brush's colour moves; any other pair jumps to the new brush.
Brush interpolate(const Brush& from, const Brush& to, float t);
bool is_transparent(const Brush& brush);

struct Point {
  float x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Padding {
  float left = 0, top = 0, right = 0, bottom = 0;
  static constexpr Padding all(float value) { return {value, value, value, value}; }
  friend bool operator==(const Padding&, const Padding&) = default;
};

}  // namespace qel_toolkit
