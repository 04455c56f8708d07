/*
 * Builds the inputs the subtitle tests run on: subtitle files as text, and movie states and fonts
 * written into game memory. A SyntheticSet starts from a timing table, derives a matching text
 * file for every language, and hands them over through files(). The put_ functions write the
 * memory words that describe a playing movie or lead to a font, and the fonts' glyphs come from
 * glyph_rows, so a test can work out the glyph of a code by itself.
 */
#include "synthetic.h"

#include <algorithm>

#include "qel_core/game_globals.h"
#include "qel_core/text/locale/package.h"

namespace qel_core::subtitles::testing {

// The timings are moved into the set before they are split, because the names are cut as views out
// of that string. The names must be numeric between the dots: std::stoul throws where it finds no
// number.
SyntheticSet SyntheticSet::with_timings(std::string timings) {
  SyntheticSet set;
  set.timings = std::move(timings);
  for (std::size_t k = 0; k < kLanguages; k++) {
    for (const auto& [number, text] : lines_of(set.timings)) {
      // The name as the tables write it: "+1.04.1" is 1.4.1.
      std::string name;
      const std::string_view written = text.substr(0, text.find(' '));
      for (std::size_t at = 0;;) {
        const std::size_t dot = written.find('.', at);
        // Reading each part as a number drops a plus sign and leading zeros, so "04" becomes "4".
        // For the last part dot is npos, and the oversized count makes substr run to the end.
        name += std::to_string(std::stoul(std::string(written.substr(at, dot - at))));
        if (dot == std::string_view::npos) break;
        name += '.';
        at = dot + 1;
      }
      set.texts[k] += name + " " + std::string(locale::kLanguageCodes[k]) + " " + name + "\n";
    }
  }
  return set;
}

Files SyntheticSet::files() const {
  Files files;
  files.timings = timings;
  for (std::size_t k = 0; k < kLanguages; k++) files.texts[k] = texts[k];
  files.japanese_font = japanese_font;
  for (std::size_t k = 0; k < glyphs.size(); k++) {
    // An empty string leaves the entry as Files sets it up by default.
    if (!glyphs[k].empty()) files.glyphs[k] = glyphs[k];
  }
  return files;
}

namespace {

constexpr std::uint32_t kMoviePlayerState = game_globals::movie_player_state;
constexpr std::uint32_t kMovieFrameCallback = game_globals::movie_frame_callback;
constexpr std::uint32_t kMovieShownFrame = game_globals::movie_shown_frame;
constexpr std::uint32_t kMovieFile = game_globals::movie_file;
constexpr std::uint32_t kMovieSavedDirectory = game_globals::movie_saved_directory;
constexpr std::uint32_t kMovieSavedIndex = game_globals::movie_saved_index;
// The frame callback holds one of these two values, which sets a mode movie's state apart from a
// field movie's.
constexpr std::uint32_t kModePlayerRoutine = 0x800768D8;
constexpr std::uint32_t kFieldPlayerRoutine = 0x800A7120;
constexpr std::uint32_t kFieldMovieRequested = game_globals::field_movie_requested;
constexpr std::uint32_t kFieldMovieFrame = game_globals::field_movie_frame;

void put_directory(GameMemory& memory, std::uint16_t file, std::int32_t group, std::int32_t index) {
  (void)memory.write_u16(kMovieFile, file);
  (void)memory.write_u32(kMovieSavedDirectory, static_cast<std::uint32_t>(group));
  (void)memory.write_u32(kMovieSavedIndex, static_cast<std::uint32_t>(index));
}

void put_font(GameMemory& memory, std::uint32_t address, const std::array<std::uint16_t, 8>& header,
              std::uint16_t last_code, bool japanese) {
  // The header is eight 16-bit words, low byte first, and the glyphs follow it directly. One-byte
  // codes are stored in order from kFirstCode, so code 0x12 lies 16 + 2 * kGlyphBytes bytes in.
  std::vector<std::uint8_t> bytes(16);
  for (std::size_t k = 0; k < header.size(); k++) {
    bytes[2 * k] = static_cast<std::uint8_t>(header[k]);
    bytes[2 * k + 1] = static_cast<std::uint8_t>(header[k] >> 8);
  }
  for (std::uint16_t code = kFirstCode; code <= last_code; code++) {
    const auto rows = glyph_rows(code, japanese);
    bytes.insert(bytes.end(), rows.begin(), rows.end());
  }
  if (japanese) {
    // The two-byte codes follow, 256 glyphs to a page: page 0xF8 with index 1 is code 0xF801.
    for (std::uint16_t page = kFirstPage; page <= kFirstPage + 1; page++) {
      for (std::uint16_t index = 0; index < 256; index++) {
        const auto rows = glyph_rows(static_cast<std::uint16_t>(page << 8 | index), true);
        bytes.insert(bytes.end(), rows.begin(), rows.end());
      }
    }
  }
  (void)memory.write(address, bytes);
}

}  // namespace

void put_mode_movie(GameMemory& memory, std::uint16_t file, std::int32_t frame, std::int32_t group,
                    std::int32_t index) {
  (void)memory.write_u8(kMoviePlayerState, 1);
  (void)memory.write_u32(kMovieFrameCallback, kModePlayerRoutine);
  (void)memory.write_u32(kMovieShownFrame, static_cast<std::uint32_t>(frame));
  put_directory(memory, file, group, index);
}

void put_field_movie(GameMemory& memory, std::uint16_t file, std::int32_t frame) {
  (void)memory.write_u8(kMoviePlayerState, 1);
  (void)memory.write_u32(kMovieFrameCallback, kFieldPlayerRoutine);
  (void)memory.write_u32(kFieldMovieRequested, 1);
  (void)memory.write_u32(kFieldMovieFrame, static_cast<std::uint32_t>(frame));
  // Unlike put_mode_movie, the directory is fixed here and the frame goes to the field's own word,
  // beside a request flag.
  put_directory(memory, file, 24, 1);
}

std::array<std::uint8_t, kGlyphBytes> glyph_rows(std::uint16_t code, bool japanese) {
  std::array<std::uint8_t, kGlyphBytes> rows{};
  // Row 1 holds the high byte, row 3 the low byte, row 5 marks the font; column 0 of row 9
  // is always inked.
  rows[2] = static_cast<std::uint8_t>(code >> 8);
  // Code and font mark sit in the left byte of their rows, columns 0 to 7, so a glyph drawn 8 wide
  // still shows them all.
  rows[6] = static_cast<std::uint8_t>(code);
  rows[10] = japanese ? 0xF0 : 0x0F;
  rows[18] = 0x80;
  return rows;
}

void put_game_font(GameMemory& memory) {
  put_font(memory, kGameFont, {0, 16, kGameThreshold, 0, 0, 0, kFirstCode, 0}, kGameThreshold - 1,
           false);
  (void)memory.write_u32(locale::kTextFont, kGameFont);
}

void put_japanese_font(GameMemory& memory) {
  // The distance in bytes from the first glyph to page 0xF8, past the 0xF8 - 0x10 = 232 one-byte
  // glyphs and without the 16 header bytes.
  const auto pages = static_cast<std::uint16_t>((0xF8 - kFirstCode) * kGlyphBytes);
  put_font(memory, kJapaneseFontAt,
           {0, 16, kFirstPage, pages, kNarrowCount, kFirstWide, kFirstCode, 0}, 0xF7, true);
  (void)memory.write_u32(kJapaneseBlockAt, kJapaneseFontAt);
  (void)memory.write_u32(kJapaneseBlockAt + 4, kJapaneseFontBytes);
  (void)memory.write_u32(locale::kJapaneseBlock, kJapaneseBlockAt);
}

bool is(const Picture& picture, std::uint32_t x, std::uint32_t y,
        const std::array<std::uint8_t, 4>& colour) {
  // The caller keeps x and y inside the picture: x equal to the width would name the next row's
  // first pixel. Widening y first keeps the product from overflowing 32 bits.
  const std::size_t at = 4 * (std::size_t{y} * picture.width + x);
  return std::equal(colour.begin(), colour.end(),
                    picture.rgba.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace qel_core::subtitles::testing
