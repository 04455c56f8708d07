#pragma once
// Digits of the kits' own drawing for the images that show numbers: five columns by seven rows,
// '#' set, read from the glyph's top left corner.
#include <array>
#include <cstdint>
#include <string_view>

namespace qel_testkit {

using GlyphRows = std::array<std::string_view, 7>;
inline constexpr std::uint32_t kGlyphColumns = 5, kGlyphRowCount = 7;

inline constexpr std::array<GlyphRows, 10> kDigitGlyphs = {{
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."},
    {"#####", "....#", "...#.", "..#..", "..#..", "..#..", "..#.."},
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."},
}};
inline constexpr GlyphRows kSlashGlyph = {"....#", "...#.", "...#.", "..#..",
                                          ".#...", ".#...", "#...."};

// Whether texel (x, y) from the glyph's corner is set; outside the glyph nothing is.
constexpr bool glyph_texel(const GlyphRows& g, std::uint32_t x, std::uint32_t y) {
  return x < kGlyphColumns && y < kGlyphRowCount && g[y][x] == '#';
}

}  // namespace qel_testkit
