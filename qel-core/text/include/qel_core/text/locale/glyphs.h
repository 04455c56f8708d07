#pragma once

// The letters added to the game's font: read from each built-in language's glyph file, merged
// into one list whose positions give the letters their codes, and composed from a narrow glyph
// of the player's own font and a drawn accent whenever they are drawn.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/text/locale/encode.h"

namespace qel_core::locale {

inline constexpr std::size_t kGlyphRows = 11;
inline constexpr std::size_t kMaxAddedGlyphs = 223;

// A glyph row of 12 columns, column 0 in bit 15: the high byte is the row's first byte in the
// game's two-byte row form, the low byte its second.
using GlyphRows = std::array<std::uint16_t, kGlyphRows>;

struct Glyph {
  char32_t character = 0;
  std::uint16_t drop = 0;   // bit r: row r of the base taken out
  std::uint16_t clear = 0;  // bit r: row r blanked
  GlyphRows accent{};
  bool wide = false;
  bool turn = false;
  std::uint8_t base = 0;  // one-byte code of the base glyph

  // Alike: everything but the character equal.
  bool alike(const Glyph& other) const;
  bool operator==(const Glyph&) const = default;
};

// A row list "2,4" as its bit mask, rows 0 to 10.
std::expected<std::uint16_t, std::string> rows(std::string_view list);
// The letters of one glyph file in file order; a failure names "glyphs.txt:" and the line.
std::expected<std::vector<Glyph>, std::string> parse_glyphs(std::string_view text);

// The glyph files of the built-in languages, Quillmark to Spanish; a language may have none.
using GlyphFiles = std::array<std::optional<std::string_view>, 5>;
// Reads and merges the files in language order: a letter keeps the code of its first file.
std::expected<std::vector<Glyph>, std::string> glyphs(const GlyphFiles& files);
// The same over the built-in glyph files.
std::expected<std::vector<Glyph>, std::string> glyphs();

// The codes of the merged list: 0xFF20 + position, wide letters marked.
Added added_codes(std::span<const Glyph> merged);

// The rows turned a half turn within their ink box over columns 0 to 11; a glyph without ink
// there stays as it is, and the never-drawn columns 12 to 15 of a turned one come out clear.
GlyphRows turned(const GlyphRows& rows);

// The added letter drawn from its base glyph's rows: drop, turn, clear, then the accent.
GlyphRows compose(const GlyphRows& base, const Glyph& glyph);

}  // namespace qel_core::locale
