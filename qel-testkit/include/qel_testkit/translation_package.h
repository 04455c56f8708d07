#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_testkit::locale {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kPackageBase = 0x20000000;
inline constexpr std::uint32_t kActiveLanguage = kPackageBase + 4;

// FNV-1a 64 over a game text's bytes, its terminator included: the text key.
std::uint64_t text_key(std::span<const std::uint8_t> text);
// The text key continued over index, offset and count as little-endian u16: the place key.
std::uint64_t place_key(std::span<const std::uint8_t> text, std::uint16_t index,
                        std::uint16_t offset, std::uint16_t count);
// A game text from characters, with its terminator.
Bytes game_text(std::string_view text);

// One translation: its key, its game text (terminated on install when it is not) and the
// window it needs.
struct Translation {
  std::uint64_t key = 0;
  Bytes text;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
};

struct Language {
  std::vector<Translation> by_text;
  std::vector<Translation> by_place;
};

// A font record in the game's layout: the header fields, then the glyph data (22 bytes a
// glyph) from byte 16; two-byte pages start `two_byte_offset` bytes into the glyph data.
struct Font {
  std::uint16_t first_lead = 0;
  std::uint16_t two_byte_offset = 0;
  std::uint16_t narrow_one_byte = 0;
  std::uint16_t narrow_two_byte_limit = 0;
  std::uint16_t first_one_byte = 0;
  Bytes glyphs;

  static constexpr std::uint32_t kGlyphData = 16;
  Bytes record() const;
};

// The language the host adds after the built-in ones, with the Japanese font and its limit
// (a glyph must end at or below it, counted from the record).
struct AddedLanguage {
  Language language;
  Font font;
  std::uint32_t limit = 0;
};

// A glyph the translation adds to the game's font, drawn for the character (0xFF, 32 + its
// index): the base glyph's rows with some dropped, turned by 180 degrees when asked, and the
// record's rows ORed over it or replacing it.
struct AddedGlyph {
  std::uint8_t base = 0;
  bool wide = false;
  bool turn = false;
  std::uint16_t drop = 0;
  std::uint16_t replace = 0;
  std::array<std::uint8_t, 22> rows{};
};

struct Package {
  std::uint32_t active = 0;
  std::vector<Language> built_in;  // languages 1 to N
  std::optional<AddedLanguage> added;
  std::vector<AddedGlyph> glyphs;
};

// Where the installed parts lie. Languages are numbered as the package numbers them.
struct Installed {
  struct Tables {
    std::map<std::uint64_t, std::uint32_t> text_entries;  // key -> entry address
    std::map<std::uint64_t, std::uint32_t> place_entries;
  };
  std::map<std::uint32_t, Tables> languages;
  std::uint32_t added_block = 0;
  std::uint32_t font = 0;
  std::uint32_t glyphs = 0;  // the added glyphs' records, 28 bytes each
  std::uint32_t end = 0;     // the first byte after the package
};

// Writes the package at 0x20000000 as the system lays it out (its language records, added
// glyphs, sorted tables and texts), the active language word set, and behind it the added
// language's block with its font record.
std::expected<Installed, std::string> install(const Package& package,
                                              qel_core::memory::GameMemory& memory);

}  // namespace qel_testkit::locale
