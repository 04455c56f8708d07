#pragma once

// The desktop's enhanced view beside the console in the suites that play the synthetic disc:
// the console's picture of the frame, the picture the view presented last, and the rule the view
// keeps at the console's limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_desktop/host.h"
#include "qel_host/view_doors.h"
#include "qel_render/compositor.h"
#include "qel_render/gpu.h"

namespace qel_desktop::testing {

struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
    return &rgba[(std::size_t{y} * width + x) * 4];
  }
};

// A route file's presses as the schedule of pad commands a session log holds.
inline std::optional<qel_core::json::Value> route_schedule(const std::filesystem::path& file) {
  namespace json = qel_core::json;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const auto presses = json::parse_value(text.str());
  if (!presses || !presses->is_array()) return std::nullopt;
  const auto pad = [](std::uint64_t frame, json::Value buttons) {
    return json::Value::array({frame, {{"cmd", "pad"}, {"buttons", std::move(buttons)}}});
  };
  json::Value commands = json::Value::array();
  for (const json::Value& press : *presses) {
    const auto start = json::integer_argument(press, "start");
    const auto end = json::integer_argument(press, "end");
    const json::Value* buttons = json::member(press, "buttons");
    if (!start || !end || !buttons) return std::nullopt;
    commands.push_back(pad(*start, *buttons));
    commands.push_back(pad(*end, json::Value::array()));
  }
  return json::Value{{"commands", commands}};
}

inline qel_render::enhanced::view::GameView& enhanced_view(Host& host) {
  return dynamic_cast<qel_host::view::EnhancedGameView&>(host.view().game_view()).view();
}

inline Picture console_picture(Host& host) {
  const auto shown = host.game()->display();
  if (!shown) return {};
  return {shown->width, shown->height, shown->pixels};
}

// The picture the enhanced view presented last, its alpha (the mask bit) left out.
inline Picture presented_picture(Host& host) {
  const auto texture = enhanced_view(host).presented_texture();
  if (!texture) return {};
  auto rgba = qel_render::gpu::read_rgba8(host.gpu().device, host.gpu().queue, *texture);
  if (!rgba) return {};
  for (std::size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
  return {texture->size().width, texture->size().height, std::move(*rgba)};
}

// The pixels of the view's picture whose colour is not the console's, those among them whose
// colour no neighbour of the console's pixel has either, and where the first is. The GPU
// interpolates texel coordinates in floats where the console steps in fixed point: where a
// coordinate lies on a texel's edge, the view may take the texel beside it, a colour the
// console shows next to the pixel.
struct Differing {
  std::size_t pixels = 0, strangers = 0;
  std::string first;
};

inline Differing differing(const Picture& a, const Picture& b) {
  Differing d;
  const auto same = [](const std::uint8_t* p, const std::uint8_t* q) {
    return std::equal(p, p + 3, q);
  };
  for (std::uint32_t y = 0; y < a.height; y++)
    for (std::uint32_t x = 0; x < a.width; x++) {
      if (same(a.at(x, y), b.at(x, y))) continue;
      bool neighbour = false;
      for (std::uint32_t j = y > 0 ? y - 1 : 0; j <= std::min(y + 1, a.height - 1); j++)
        for (std::uint32_t i = x > 0 ? x - 1 : 0; i <= std::min(x + 1, a.width - 1); i++)
          neighbour |= same(a.at(i, j), b.at(x, y));
      d.strangers += !neighbour;
      if (d.pixels++ > 0) continue;
      std::string& f = d.first;
      f = "(" + std::to_string(x) + ", " + std::to_string(y) + "): the console's ";
      for (int k = 0; k < 3; k++) f += std::to_string(a.at(x, y)[k]) + (k < 2 ? "," : "");
      f += ", the view's ";
      for (int k = 0; k < 3; k++) f += std::to_string(b.at(x, y)[k]) + (k < 2 ? "," : "");
    }
  return d;
}

// At the console's limits (scale 1, no margins) the view's picture is the console's: no pixel
// holds a colour that no neighbouring console pixel has, and at most one in 1,000 differs. The
// bound is the same for the scene's surfaces as for the interface: the interface has the
// console's exact rows, and nothing grants the scene's surfaces a step of a channel either
// (they take the console's texels, 15-bit colours and blends), so a pixel one step off counts
// against the bound like any other.
inline ::testing::AssertionResult the_consoles_at_the_limits(const Picture& console,
                                                             const Picture& view) {
  if (console.width == 0) return ::testing::AssertionFailure() << "the console shows nothing";
  if (view.width != console.width || view.height != console.height)
    return ::testing::AssertionFailure()
           << "the view's " << view.width << " x " << view.height << " beside the console's "
           << console.width << " x " << console.height << " (scale 1 without margins)";
  const Differing d = differing(console, view);
  if (d.strangers == 0 && d.pixels * 1000 <= std::size_t{console.width} * console.height)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << d.pixels << " pixels differ, " << d.strangers
         << " with a colour no console neighbour has; first at " << d.first;
}

// The console's picture beside a whole window's (the X server's screen or a screenshot), the
// game's picture placed there as given: the console pixels compared (all but those under the
// panel's rectangle, x, y, width and height, when there is one), those of them lit, and those
// whose window pixel at their middle is more than a 5-bit step off in a channel.
struct Beside {
  std::size_t compared = 0, lit = 0, off = 0;
  std::string first;
};

inline Beside window_beside(const Picture& console,
                            const std::optional<qel_render::compositor::Picture>& placed,
                            const std::optional<std::array<std::uint32_t, 4>>& panel,
                            std::uint32_t width, std::uint32_t height,
                            std::span<const std::uint8_t> rgba) {
  Beside b;
  if (!placed || console.width == 0 || placed->screen_width != console.width ||
      placed->screen_height != console.height || rgba.size() < std::size_t{4} * width * height) {
    b.off = 1;
    b.first = "no game picture placed as the console's";
    return b;
  }
  const float across = placed->screen_width + 2 * placed->margin;
  for (std::uint32_t y = 0; y < console.height; y++)
    for (std::uint32_t x = 0; x < console.width; x++) {
      const auto wx = static_cast<std::uint32_t>(
          placed->x + (static_cast<float>(x) + placed->margin + 0.5f) / across * placed->width);
      const auto wy = static_cast<std::uint32_t>(
          placed->y + (static_cast<float>(y) + 0.5f) / placed->screen_height * placed->height);
      if (wx >= width || wy >= height) continue;
      if (panel && wx >= (*panel)[0] && wx < (*panel)[0] + (*panel)[2] && wy >= (*panel)[1] &&
          wy < (*panel)[1] + (*panel)[3])
        continue;
      const std::uint8_t* c = console.at(x, y);
      const std::uint8_t* w = &rgba[(std::size_t{wy} * width + wx) * 4];
      bool near = true;
      for (int k = 0; k < 3; k++) near = near && std::abs(c[k] - w[k]) <= 8;
      b.compared++;
      b.lit += c[0] + c[1] + c[2] > 0;
      if (near || b.off++ > 0) continue;
      b.first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): the console's ";
      for (int k = 0; k < 3; k++) b.first += std::to_string(c[k]) + (k < 2 ? "," : "");
      b.first += ", the window's ";
      for (int k = 0; k < 3; k++) b.first += std::to_string(w[k]) + (k < 2 ? "," : "");
    }
  return b;
}

// The view's picture at scale s, without margins, brought to the console's grid: each console
// pixel the mean of the s x s block it covers.
inline Picture on_the_consoles_grid(const Picture& view, std::uint32_t s) {
  if (s <= 1) return view;
  Picture p{view.width / s, view.height / s, {}};
  p.rgba.resize(std::size_t{p.width} * p.height * 4);
  for (std::uint32_t y = 0; y < p.height; y++)
    for (std::uint32_t x = 0; x < p.width; x++)
      for (int k = 0; k < 4; k++) {
        std::uint32_t sum = 0;
        for (std::uint32_t j = 0; j < s; j++)
          for (std::uint32_t i = 0; i < s; i++) sum += view.at(x * s + i, y * s + j)[k];
        p.rgba[(std::size_t{y} * p.width + x) * 4 + k] =
            static_cast<std::uint8_t>((sum + s * s / 2) / (s * s));
      }
  return p;
}

// Of the view's s x s blocks, one a console pixel, how many hold more than one colour: a
// native picture blown up holds none, a picture drawn at scale s holds them along every edge
// and across every shaded or textured surface.
struct Blocks {
  std::size_t mixed = 0, all = 0;
  double share() const { return all ? static_cast<double>(mixed) / static_cast<double>(all) : 0; }
};

inline Blocks mixed_blocks(const Picture& view, std::uint32_t s) {
  Blocks b;
  for (std::uint32_t y = 0; y + s <= view.height; y += s)
    for (std::uint32_t x = 0; x + s <= view.width; x += s) {
      b.all++;
      const std::uint8_t* first = view.at(x, y);
      bool mixed = false;
      for (std::uint32_t j = 0; j < s && !mixed; j++)
        for (std::uint32_t i = 0; i < s && !mixed; i++)
          mixed = !std::equal(first, first + 3, view.at(x + i, y + j));
      b.mixed += mixed;
    }
  return b;
}

// Where the view's picture, on the console's grid, is far from the console's: the console pixels
// whose 5 x 5 neighbourhood's mean colour differs from the view's by more than 40 in a channel.
// An edge a pixel away, texels sampled between the console's or a blend a few steps off stay
// under it; another picture, other texels, another letter or a missing window do not. With a
// reach, the view's neighbourhoods up to that many pixels away count too, the nearest in colour:
// a scene drawn at a finer scale puts its edges and corners a pixel or two from the console's,
// and a figure that is not the console's still stands out.
struct LargeDifferences {
  std::size_t pixels = 0;
  std::string first;
};

inline LargeDifferences large_differences(const Picture& console, const Picture& view,
                                          int reach = 0) {
  LargeDifferences d;
  const int w = static_cast<int>(std::min(console.width, view.width)),
            h = static_cast<int>(std::min(console.height, view.height));
  // The largest channel difference of the 5 x 5 sums around (x, y) and (x + dx, y + dy).
  const auto off = [&](int x, int y, int dx, int dy) {
    int worst = 0;
    for (int k = 0; k < 3; k++) {
      int sum = 0;
      for (int j = -2; j <= 2; j++)
        for (int i = -2; i <= 2; i++)
          sum += console.at(x + i, y + j)[k] - view.at(x + dx + i, y + dy + j)[k];
      worst = std::max(worst, std::abs(sum));
    }
    return worst;
  };
  for (int y = 2; y + 2 < h; y++)
    for (int x = 2; x + 2 < w; x++) {
      int nearest = off(x, y, 0, 0);
      for (int dy = -reach; dy <= reach && nearest > 40 * 25; dy++)
        for (int dx = -reach; dx <= reach && nearest > 40 * 25; dx++)
          if (x + dx >= 2 && x + dx + 2 < w && y + dy >= 2 && y + dy + 2 < h)
            nearest = std::min(nearest, off(x, y, dx, dy));
      if (nearest <= 40 * 25) continue;
      if (d.pixels++ == 0)
        d.first = "(" + std::to_string(x) + ", " + std::to_string(y) + "), off by " +
                  std::to_string(nearest / 25) + " on average";
    }
  return d;
}

}  // namespace qel_desktop::testing
