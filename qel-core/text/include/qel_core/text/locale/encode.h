#pragma once

// Translated texts in the game's codes: the game font's one-byte codes, the letters added to
// it, the brace markup of controls and escapes, and the width and height a text takes.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qel_core::locale {

// A text in the game's codes ending in 0, its widest line in width units (narrow glyph 2, wide
// 3) and its most lines on one page.
struct Encoded {
  std::vector<std::uint8_t> bytes;
  std::uint32_t columns = 0;
  std::uint32_t rows = 1;
  bool operator==(const Encoded&) const = default;
};

// The letters added to the game's font: each letter's two-byte code 0xFF20 + its position,
// and the codes drawn as wide glyphs.
struct Added {
  std::map<char32_t, std::uint16_t> codes;
  std::set<std::uint16_t> wide;

  // The width of one character code in width units.
  std::uint32_t columns(std::uint16_t code) const;
  bool operator==(const Added&) const = default;
};

inline constexpr std::uint16_t kFirstAddedCode = 0xFF20;
inline constexpr std::uint16_t kLastAddedCode = 0xFFFE;

// The fixed map from characters to the game font's one-byte codes: narrow glyphs 0x10 to 0x60,
// wide ones 0x61 to 0x92.
class OneByte {
 public:
  constexpr OneByte();
  constexpr std::optional<std::uint8_t> find(char32_t character) const;

 private:
  static constexpr std::string_view kNarrow =
      " +,-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ[]=abcdefghijklmnopqrstuvwxyz!\"#%&'():?";
  // Codes 0x61 to 0x92; 0 where the code has no character.
  static constexpr std::array<char32_t, 50> kWide{
      0xFF10, 0xFF11, 0xFF12, 0xFF13, 0xFF14, 0xFF15, 0xFF16, 0xFF17, 0xFF18, 0xFF19,
      0xFF05, 0xFF06, 0x2606, 0x25CB, 0x25A1, 0x25B3, 0x203B, 0x2192, 0x2190, 0x2191,
      0x2193, 0xFF0E, 0xFF1A, 0xFF0D, 0xFF0F, 0x2025, 0x201C, 0x300D, 0xFF0B, 0x2212,
      0x00D7, 0xFF1C, 0xFF1E, 0,      0,      0x300E, 0x300F, 0xFF03, 0x3001, 0x3002,
      0x30FB, 0xFF1F, 0xFF01, 0xFF3F, 0xFF5E, 0x2026, 0x201D, 0xFF08, 0xFF09, 0x300C};
  std::array<std::uint8_t, 128> ascii_{};
};

constexpr OneByte::OneByte() {
  for (std::size_t k = 0; k < kNarrow.size(); k++) {
    ascii_[static_cast<unsigned char>(kNarrow[k])] = static_cast<std::uint8_t>(0x10 + k);
  }
}

constexpr std::optional<std::uint8_t> OneByte::find(char32_t character) const {
  if (character < ascii_.size()) {
    if (ascii_[character] != 0) return ascii_[character];
    return std::nullopt;
  }
  for (std::size_t k = 0; k < kWide.size(); k++) {
    if (kWide[k] == character) return static_cast<std::uint8_t>(0x61 + k);
  }
  return std::nullopt;
}

inline constexpr OneByte ONE_BYTE;

inline constexpr std::uint8_t kFirstNarrowCode = 0x10;
inline constexpr std::uint8_t kLastNarrowCode = 0x60;

// One text, UTF-8 with the brace markup, in the game's codes and measured; or the first
// failure's message.
std::expected<Encoded, std::string> encode(std::string_view text, const Added& added);

// A character between single quotes, escaped as a debug text writes it ('\t', 'é').
std::string quoted_character(char32_t character);
// Whitespace as the text files mean it: the Unicode white space characters.
bool is_whitespace(char32_t character);

// Why a text from outside is not UTF-8: the place of its first malformed byte (UTF-8 itself is
// read, mended and written with qel_core/memory/utf8.h).
std::optional<std::string> utf8_error(std::string_view text);
// The lines of a text, split at LF, a CR before the LF dropped.
std::vector<std::string_view> lines_of(std::string_view text);
// The words of a text split at whitespace.
std::vector<std::string_view> words_of(std::string_view text);
// The text without the whitespace at either end; bytes that are not UTF-8 are kept.
std::string_view trim_white_space(std::string_view text);
// The number of characters of a UTF-8 text, and its first character.
std::size_t character_count(std::string_view text);

}  // namespace qel_core::locale
