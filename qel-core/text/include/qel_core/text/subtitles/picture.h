#pragma once

// The picture of a subtitle line: its text drawn with the glyphs of the font the game itself
// uses (the game disc's, or for Japanese the Japanese release's), letters the font lacks
// composed from the glyph additions, white on a transparent ground with a dark blue outline,
// each row centred under the one before.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/text/locale/glyphs.h"
#include "qel_core/text/locale/language.h"
#include "qel_core/text/subtitles/line.h"
#include "qel_core/text/subtitles/subtitles.h"

namespace qel_core::subtitles {

inline constexpr std::size_t kGlyphBytes = 22;
inline constexpr std::uint32_t kRowPitch = 14;

// One glyph placed in a row: 8 or 12 pixels wide, its 11 rows of 2 bytes as the font holds
// them (byte 0 bit 7 is column 0, byte 1 bit 4 column 11).
struct Glyph {
  std::uint32_t width = 8;
  std::array<std::uint8_t, kGlyphBytes> rows{};
  bool operator==(const Glyph&) const = default;
};
using GlyphRow = std::vector<Glyph>;

inline constexpr std::array<std::uint8_t, 4> kText{239, 239, 239, 255};
inline constexpr std::array<std::uint8_t, 4> kOutline{49, 33, 132, 255};
inline constexpr std::array<std::uint8_t, 4> kGround{0, 0, 0, 0};

// The rows laid out and coloured: a one-pixel margin, rows 14 pixels apart, each centred.
Picture picture(std::span<const GlyphRow> rows);

// The glyph rows turned a half turn within their ink, for added letters marked turn.
using locale::turned;

// The line's text in the language drawn from the fonts in game memory; none for a missing
// text, font or Japanese data, a text the font cannot draw, or a failed read.
std::optional<Picture> draw(const Subtitles& set, memory::GameMemory& memory, const Line& line,
                            locale::Language language);
// The same over the built-in set.
std::optional<Picture> draw(memory::GameMemory& memory, const Line& line,
                            locale::Language language);

}  // namespace qel_core::subtitles
