#pragma once

// Synthetic subtitle sets, movie states and fonts in game memory for the subtitle tests.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/text/subtitles/picture.h"
#include "qel_core/text/subtitles/subtitles.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_core::subtitles::testing {

using qel_core::memory::GameMemory;
using qel_testkit::game_memory::ModuleMemory;

// A set's files as strings, every language's text file complete for the timing table.
struct SyntheticSet {
  std::string timings;
  std::array<std::string, kLanguages> texts;
  std::string japanese_font;
  std::array<std::string, 5> glyphs;

  // Each language's texts: "<name> <code> <name>" for every timing line.
  static SyntheticSet with_timings(std::string timings);
  Files files() const;
};

// The movie mode's player showing `frame` of `file`, chosen from directory (group, index).
void put_mode_movie(GameMemory& memory, std::uint16_t file, std::int32_t frame,
                    std::int32_t group = 24, std::int32_t index = 1);
// A field's movie showing `frame` of `file` from directory (24, 1).
void put_field_movie(GameMemory& memory, std::uint16_t file, std::int32_t frame);

inline constexpr std::uint32_t kGameFont = 0x80100000;
inline constexpr std::uint32_t kJapaneseBlockAt = 0x20010000;
inline constexpr std::uint32_t kJapaneseFontAt = 0x20010100;
inline constexpr std::uint16_t kFirstCode = 0x10;
inline constexpr std::uint16_t kGameThreshold = 0x93;
inline constexpr std::uint16_t kFirstPage = 0xF8;
inline constexpr std::uint16_t kNarrowCount = 0x50;
inline constexpr std::uint16_t kFirstWide = 0x40;

// The glyph every font code of the synthetic fonts draws: its rows spell the code, so that
// pictures tell the glyphs apart.
std::array<std::uint8_t, kGlyphBytes> glyph_rows(std::uint16_t code, bool japanese);

// The game disc's font at kGameFont, codes 0x10 to 0x92, named by `text_font`.
void put_game_font(GameMemory& memory);
// The Japanese font behind the Japanese block word: one-byte codes 0x10 to 0xF7 and the two
// pages 0xF8 and 0xF9.
void put_japanese_font(GameMemory& memory);

// The same in a test's whole module memory.
inline void put_mode_movie(ModuleMemory& memory, std::uint16_t file, std::int32_t frame,
                           std::int32_t group = 24, std::int32_t index = 1) {
  put_mode_movie(memory.memory(), file, frame, group, index);
}
inline void put_field_movie(ModuleMemory& memory, std::uint16_t file, std::int32_t frame) {
  put_field_movie(memory.memory(), file, frame);
}
inline void put_game_font(ModuleMemory& memory) { put_game_font(memory.memory()); }
inline void put_japanese_font(ModuleMemory& memory) { put_japanese_font(memory.memory()); }
inline constexpr std::uint32_t kJapaneseFontBytes = 16 + (0xF8 - 0x10) * 22 + 2 * 256 * 22;

// Whether a pixel of the picture has exactly that colour.
bool is(const Picture& picture, std::uint32_t x, std::uint32_t y,
        const std::array<std::uint8_t, 4>& colour);

}  // namespace qel_core::subtitles::testing
