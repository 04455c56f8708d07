// The Kanji font of save titles: the player's BIOS image checked and copied, or the built-in
// substitute glyphs.
#include "qel_core/text/bios/kanji.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "embedded.h"
#include "qel_core/json/json.h"
#include "qel_core/text/locale/encode.h"

namespace qel_core::bios {

namespace {

// Supplies the font for save titles from a BIOS image or from glyphs drawn in a text file, and
// writes it to game memory. Both sources share one layout: glyph_index turns a two-byte Shift-JIS
// code into a glyph's position, and the byte offset is that position times kGlyphBytes. An image
// must pass check before a slice of it is used, while the substitute text is parsed once and kept,
// then spread over a zeroed font. Defects in the built-in data or a code outside the font abort
// the program; a bad image or a refused write comes back as an error text.
constexpr std::size_t kGlyphRowCount = 15;
constexpr std::uint16_t kFullWidthSpace = 0x8140;

// A stretch of used columns within one row, both ends included. The order of kRuns matters,
// because glyph_index adds up the lengths of the runs passed over. Together they hold 524 glyphs,
// which is why kFirstKanji is 524.
struct Run {
  std::uint8_t row, first, last;
};
// The runs of glyphs of JIS rows 1 to 8, from index 0.
constexpr std::array<Run, 17> kRuns{{{1, 1, 94},
                                     {2, 1, 14},
                                     {2, 26, 33},
                                     {2, 42, 48},
                                     {2, 60, 74},
                                     {2, 82, 89},
                                     {2, 94, 94},
                                     {3, 16, 25},
                                     {3, 33, 58},
                                     {3, 65, 90},
                                     {4, 1, 83},
                                     {5, 1, 86},
                                     {6, 1, 24},
                                     {6, 33, 56},
                                     {7, 1, 33},
                                     {7, 49, 81},
                                     {8, 1, 32}}};
constexpr std::uint32_t kFirstKanji = 524;

// The full-width digits, capitals and small letters, in that order.
std::vector<std::uint16_t> letters_and_digits() {
  std::vector<std::uint16_t> codes;
  for (std::uint16_t c = 0x824F; c <= 0x8258; c++) codes.push_back(c);
  for (std::uint16_t c = 0x8260; c <= 0x8279; c++) codes.push_back(c);
  for (std::uint16_t c = 0x8281; c <= 0x829A; c++) codes.push_back(c);
  return codes;
}

// Unlike the standard assert, this also stops the program in builds that define NDEBUG.
void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "assertion failed: %s\n", what);
  std::abort();
}

// A "#" directly followed by another character is not a comment, so a pixel row may start with "#"
// as long as neither a space nor the line's end comes next.
bool comment_or_empty(std::string_view line) {
  return line.empty() || line == "#" || line.starts_with("# ");
}

// Each glyph is a line starting with four hexadecimal digits, then 15 pixel rows. Blank lines and
// comments may stand anywhere between them, so an empty pixel row must still contain some
// character other than "#".
std::vector<std::pair<std::uint16_t, GlyphBytes>> read_substitutes(std::string_view text) {
  std::vector<std::pair<std::uint16_t, GlyphBytes>> glyphs;
  const std::vector<std::string_view> lines = locale::lines_of(text);
  for (std::size_t k = 0; k < lines.size(); k++) {
    if (comment_or_empty(lines[k])) continue;
    const auto code = json::parse_integer<std::uint16_t>(lines[k].substr(0, 4), 16);
    require(code.has_value() && lines[k].size() >= 4 && lines[k][0] != '+', "a glyph's code");
    GlyphBytes glyph{};
    for (std::size_t row = 0; row < kGlyphRowCount; row++) {
      // The index moves before the test, so this steps off the code line or the previous row
      // first. After the last row, the outer loop's own increment goes on to the next code.
      while (++k < lines.size() && comment_or_empty(lines[k])) {
      }
      require(k < lines.size(), "15 rows a glyph");
      const std::string_view pixels = lines[k];
      // Columns past 16 are ignored and a shorter row leaves the rest clear.
      for (std::size_t c = 0; c < std::min<std::size_t>(pixels.size(), 16); c++) {
        // Two bytes a row, leftmost pixel in the high bit: "#" in column 9 of row 2 sets 0x40 in
        // byte 5.
        if (pixels[c] == '#') glyph[2 * row + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
      }
    }
    glyphs.emplace_back(*code, glyph);
  }
  return glyphs;
}

// Returns a view into the font, valid only as long as the font's bytes are. Callers must pass a
// code that glyph_index knows.
std::span<const std::uint8_t> glyph_at(std::span<const std::uint8_t> font, std::uint16_t code) {
  const auto index = glyph_index(code);
  require(index.has_value(), "a code the font has");
  require(kGlyphBytes * (*index + 1u) <= font.size(), "a whole font");
  return font.subspan(kGlyphBytes * *index, kGlyphBytes);
}

// Gives the reason a font is refused, or none when it passes. Data that is all zeros has a blank
// space but fails on the first digit, and data filled with one nonzero value already fails on the
// space.
std::optional<std::string> unusable_font(std::span<const std::uint8_t> font) {
  const auto space = glyph_at(font, kFullWidthSpace);
  if (std::any_of(space.begin(), space.end(), [](std::uint8_t b) { return b != 0; })) {
    return "its full-width space is not blank";
  }
  std::vector<std::span<const std::uint8_t>> seen;
  for (const std::uint16_t code : letters_and_digits()) {
    const auto drawn = glyph_at(font, code);
    if (std::all_of(drawn.begin(), drawn.end(), [](std::uint8_t b) { return b == 0; })) {
      return "a full-width letter or digit is blank";
    }
    seen.push_back(drawn);
  }
  // Compares each pair once, 1891 pairs for the 62 glyphs. Blank glyphs have been refused above,
  // so a match here means two drawn shapes are equal.
  for (std::size_t a = 0; a < seen.size(); a++) {
    for (std::size_t b = a + 1; b < seen.size(); b++) {
      if (std::equal(seen[a].begin(), seen[a].end(), seen[b].begin())) {
        return "two full-width letters or digits are the same";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

json::Value kanji_font_json(KanjiFont font) { return std::string(name_of(font)); }

// Converts the code to a row and column counted from 1, then to a glyph position. Codes in gaps
// between the runs, or past the last kanji, give none.
std::optional<std::uint16_t> glyph_index(std::uint16_t code) {
  const std::uint32_t lead = code >> 8;
  const std::uint32_t trail = code & 0xFF;
  if (lead < 0x81 || lead > 0x9F || trail < 0x40 || trail > 0xFC || trail == 0x7F) {
    return std::nullopt;
  }
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  // A lead byte covers two rows: trails up to 0x9E are the odd row, the others the even one. Trail
  // 0x7F is unused, so later trails move down by one: 0x7E is column 63 and 0x80 is column 64.
  // Code 0x824F becomes row 3, column 16.
  if (trail <= 0x9E) {
    row = 2 * lead - 0x101;
    column = trail - 0x3F - (trail > 0x7F ? 1 : 0);
  } else {
    row = 2 * lead - 0x100;
    column = trail - 0x9E;
  }
  // From row 16 on, rows are full at 94 columns and need no table. Code 0x889F is row 16, column 1
  // and gives 524; the last one, row 47, column 51, gives 3488.
  if (row >= 16) {
    if (row > 47 || (row == 47 && column > 51)) return std::nullopt;
    return static_cast<std::uint16_t>(kFirstKanji + 94 * (row - 16) + column - 1);
  }
  std::uint32_t index = 0;
  // For row 3, column 16 the seven earlier runs add up to 147, so the digit zero is glyph 147.
  for (const Run& run : kRuns) {
    if (run.row == row && column >= run.first && column <= run.last) {
      return static_cast<std::uint16_t>(index + column - run.first);
    }
    index += run.last - run.first + 1u;
  }
  return std::nullopt;
}

GlyphBytes glyph(std::span<const std::uint8_t> font, std::uint16_t code) {
  const auto bytes = glyph_at(font, code);
  GlyphBytes out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

// The size is tested first because taking the font's slice from a shorter image would be
// undefined.
std::expected<void, std::string> check(std::span<const std::uint8_t> image) {
  if (image.size() != kImageBytes) {
    return std::unexpected("a PS1 BIOS image is 512 KiB (524288 bytes), not " +
                           std::to_string(image.size()) + " bytes");
  }
  if (const auto reason = unusable_font(image.subspan(kFontOffset, kFontBytes))) {
    return std::unexpected(
        "this file has no Kanji font where a PS1 BIOS keeps it (offset 0x66000): " + *reason);
  }
  return {};
}

const std::vector<std::pair<std::uint16_t, GlyphBytes>>& substitute_glyphs() {
  static const auto glyphs =
      read_substitutes(embedded::find("bios/substitute-kanji.txt").value_or(""));
  return glyphs;
}

// Positions without a substitute glyph stay zero and so draw as blanks. If a code appears twice in
// the text, the later drawing wins.
std::vector<std::uint8_t> substitute_font() {
  std::vector<std::uint8_t> font(kFontBytes, 0);
  for (const auto& [code, drawn] : substitute_glyphs()) {
    const auto index = glyph_index(code);
    require(index.has_value(), "a code the font has");
    std::copy(drawn.begin(), drawn.end(), font.begin() + kGlyphBytes * *index);
  }
  return font;
}

// A refused image returns before the write, so game memory keeps what it held; there is no silent
// fall back to the substitute.
std::expected<KanjiFont, std::string> install_kanji_font(
    memory::GameMemory& memory, std::optional<std::span<const std::uint8_t>> image) {
  // Declared outside the branch because `font` only views these bytes and they must live until the
  // write below.
  std::vector<std::uint8_t> substitute;
  std::span<const std::uint8_t> font;
  if (image) {
    if (auto checked = check(*image); !checked) return std::unexpected(checked.error());
    font = image->subspan(kFontOffset, kFontBytes);
  } else {
    substitute = substitute_font();
    font = substitute;
  }
  if (auto written = memory.write(memory::kKanjiFontBase, font); !written) {
    return std::unexpected(written.error().message());
  }
  return image ? KanjiFont::Bios : KanjiFont::Substitute;
}

}  // namespace qel_core::bios
