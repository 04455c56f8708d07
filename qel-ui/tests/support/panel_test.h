#pragma once

// The widgets' test bench: a window with the panel's background, a widget placed on it, and
// the premultiplied pixels that the panel's colours give over that background.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_toolkit_testkit/golden.h"
#include "qel_toolkit_testkit/input_fixture.h"
#include "qel_ui/panel_globals.h"

namespace qel_ui::widgets {

using qel_toolkit::Color;
using qel_toolkit::ElementPtr;
using Pixel = std::array<std::uint8_t, 4>;

inline constexpr std::uint32_t kPanelBackground = 0xF715171C;

// Straight #AARRGGBB as premultiplied {r, g, b, a}, unrounded.
inline std::array<double, 4> premultiplied(std::uint32_t argb) {
  Color c = Color::argb(argb);
  double a = c.a / 255.0;
  return {c.r * a, c.g * a, c.b * a, double(c.a)};
}

// The pixel of `top` drawn over `bottom` (source over, premultiplied).
inline Pixel over(std::uint32_t top, std::uint32_t bottom = kPanelBackground) {
  auto t = premultiplied(top), b = premultiplied(bottom);
  double keep = 1 - t[3] / 255.0;
  Pixel result;
  for (int i = 0; i < 4; ++i)
    result[i] = static_cast<std::uint8_t>(std::lround(t[i] + b[i] * keep));
  return result;
}

// The pixel of `top` drawn over an already drawn pixel.
inline Pixel over(std::uint32_t top, const Pixel& bottom) {
  auto t = premultiplied(top);
  double keep = 1 - t[3] / 255.0;
  Pixel result;
  for (int i = 0; i < 4; ++i)
    result[i] = static_cast<std::uint8_t>(std::lround(t[i] + bottom[i] * keep));
  return result;
}

inline std::string describe(const Pixel& p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
         std::to_string(p[3]);
}

// Every channel within two steps (rounding in the rasteriser).
inline ::testing::AssertionResult near(const Pixel& actual, const Pixel& expected) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(int(actual[i]) - int(expected[i])) > 2)
      return ::testing::AssertionFailure()
             << "pixel " << describe(actual) << ", expected " << describe(expected);
  }
  return ::testing::AssertionSuccess();
}

class PanelTest : public qel_toolkit::InputTest {
 protected:
  // A canvas of the panel's background, width x height logical pixels at the scale, holding
  // the widget at its box.
  void show(const ElementPtr& widget, qel_toolkit::Rect box, float width, float height,
            float scale = 1) {
    this->scale = scale;
    window.resize(static_cast<std::uint32_t>(width * scale),
                  static_cast<std::uint32_t>(height * scale), scale);
    window.root().clear();
    auto background = qel_toolkit::make_rectangle();
    background->rectangle().background.set(Color::argb(kPanelBackground));
    // The widget fills a holder at the box, so its own size rules stay its own.
    auto holder = qel_toolkit::make_group();
    qel_toolkit::placed(holder, box.x, box.y, box.width, box.height);
    holder->add(widget);
    background->add(holder);
    window.root().add(background);
    update();
  }
  // Past every animation, drawn.
  void settle() { update(1000); }
  // The physical pixel at (x, y).
  Pixel at(std::uint32_t x, std::uint32_t y) const { return window.frame().pixel(x, y); }
  // The physical pixel whose top-left corner is the logical point.
  Pixel at_logical(float x, float y) const {
    return at(static_cast<std::uint32_t>(std::floor(x * scale)),
              static_cast<std::uint32_t>(std::floor(y * scale)));
  }
  // Compares the drawn frame with the golden NAME_scaleN.png in golden_directory.
  void expect_golden(const std::string& name) {
    std::string file = name + "_scale" + std::to_string(static_cast<int>(scale)) + ".png";
    auto matched = qel_toolkit_testkit::match_golden(
        window.frame(), golden_directory / file,
        std::filesystem::path(QEL_UI_TEST_OUTPUT) / "golden", golden_tolerance);
    EXPECT_TRUE(matched) << matched.error().message;
  }

  float scale = 1;
  std::filesystem::path golden_directory = QEL_UI_GOLDEN;
  qel_toolkit_testkit::Tolerance golden_tolerance;
};

}  // namespace qel_ui::widgets
