#pragma once

// Text read off a shown picture as a player reads it: the places whose lit pixels are exactly one
// of the slice font's letters (its digits are the menu sheet's too). A picture is any type with
// `width`, `height` and top-to-bottom `rgba`.

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_testkit/slice/font.h"

namespace qel_testkit::slice {

// A box of the picture: columns [left, right), rows [top, bottom).
struct Area {
  std::uint32_t left, top, right, bottom;
};

template <class Picture>
const std::uint8_t* pixel(const Picture& p, std::uint32_t x, std::uint32_t y) {
  return &p.rgba[4 * (std::size_t{y} * p.width + x)];
}

// The colours a text lights: the labels' white, and the menu sheet's digits (and the words its
// legible form letters its headings with).
using Lit = bool (*)(const std::uint8_t*);
inline bool label_white(const std::uint8_t* c) { return c[0] == 255 && c[1] == 255 && c[2] == 255; }
inline bool sheet_digit(const std::uint8_t* c) { return c[0] == 165 && c[1] == 173 && c[2] == 247; }

// One letter read off the screen: its place (the top left of its five by seven pixels).
struct Letter {
  std::uint32_t y, x;
  char c;
  auto operator<=>(const Letter&) const = default;
};

// Every place in the area whose lit pixels are exactly one of the font's letters, with nothing
// lit in the ring of pixels around it: another part drawn over or beside a letter makes it
// unreadable, as it would for a player.
template <class Picture>
std::vector<Letter> letters_in(const Picture& p, Area a, Lit lit) {
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,?!'-:";
  constexpr std::int64_t kWide = 5, kTall = 7;
  const auto on = [&](std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height &&
           lit(pixel(p, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
  };
  std::vector<Letter> found;
  for (std::uint32_t y = a.top; y + kTall <= a.bottom; ++y) {
    for (std::uint32_t x = a.left; x + kWide <= a.right; ++x) {
      for (const char c : kLetters) {
        const auto rows = glyph_rows(c);
        bool same = rows.has_value();
        for (std::int64_t dy = -1; same && dy <= kTall; ++dy) {
          for (std::int64_t dx = -1; same && dx <= kWide; ++dx) {
            const bool inside = dy >= 0 && dy < kTall && dx >= 0 && dx < kWide;
            same = on(x + dx, y + dy) ==
                   (inside &&
                    (*rows)[static_cast<std::size_t>(dy)][static_cast<std::size_t>(dx)] == '#');
          }
        }
        if (same) found.push_back({y, x, c});
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The area's text line by line from the top, each line's letters left to right (spaces unseen).
template <class Picture>
std::vector<std::string> read_lines(const Picture& p, Area a, Lit lit) {
  std::vector<std::string> lines;
  std::optional<std::uint32_t> row;
  for (const Letter& l : letters_in(p, a, lit)) {
    if (row != l.y) lines.emplace_back(), row = l.y;
    lines.back().push_back(l.c);
  }
  return lines;
}
template <class Picture>
std::string screen_text(const Picture& p, Area a, Lit lit = label_white) {
  std::string text;
  for (const std::string& line : read_lines(p, a, lit)) text += line;
  return text;
}

// A name or number as the reader sees it: without its spaces.
inline std::string seen(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace qel_testkit::slice
