// Glyph files, their merged list of added letters, and how an added letter is drawn.
#include "qel_core/text/locale/glyphs.h"

#include <algorithm>
#include <map>

#include "qel_core/json/json.h"
#include "qel_core/memory/utf8.h"
#include "qel_core/text/locale/language.h"
#include "qel_core/text/locale/package.h"

namespace qel_core::locale {

namespace {

// Reads the glyph files, merges them across languages and works out the pixels of each added
// letter. `parse_glyphs` handles one file line by line, keeping named accents that later letter
// lines refer to. `glyphs` joins the files into one list and refuses a character that two entries
// draw differently. The order of that list matters, because `added_codes` numbers the letters by
// their position in it. `compose` then builds a letter's rows from its base glyph, its row masks
// and its accent.
constexpr std::uint8_t kSpaceCode = 0x10;
// A row is a 16-bit mask whose top bit is column 0, so column c is `0x8000 >> c` and the low four
// bits lie outside the drawn columns.
constexpr std::size_t kGlyphColumns = 12;

using Accents = std::map<std::string, GlyphRows, std::less<>>;

// The bound keeps every row usable as an index into `GlyphRows` and as a bit in a 16-bit row mask.
std::expected<std::uint8_t, std::string> row_number(std::string_view text) {
  const auto row = json::parse_integer<std::uint8_t>(text);
  if (!row || *row >= kGlyphRows) {
    return std::unexpected("row " + json::diagnostic::quoted(text) + " is not 0-10");
  }
  return *row;
}

// Exactly one code point. A letter written with a separate combining mark is two and is refused.
std::optional<char32_t> single_character(std::string_view word) {
  if (word.empty() || character_count(word) != 1) return std::nullopt;
  return decode_utf8(word, 0).character;
}

// "accent NAME ROW=COLUMNS...".
std::expected<void, std::string> read_accent(std::span<const std::string_view> words,
                                             Accents& accents) {
  // Word 0 is `accent` itself. A name with no rows after it is accepted and defines an accent
  // without ink.
  if (words.size() < 2) return std::unexpected(std::string("an accent needs a name"));
  GlyphRows accent{};
  for (const std::string_view word : words.subspan(2)) {
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) {
      return std::unexpected(json::diagnostic::quoted(word) + " is not <row>=<columns>");
    }
    const auto row = row_number(word.substr(0, equals));
    if (!row) return std::unexpected(row.error());
    const std::string_view columns = word.substr(equals + 1);
    // A shorter list is fine; the columns to its right stay blank.
    if (columns.size() > kGlyphColumns ||
        !std::all_of(columns.begin(), columns.end(), [](char c) { return c == '#' || c == '.'; })) {
      return std::unexpected(json::diagnostic::quoted(columns) +
                             " is not up to 12 columns of # and .");
    }
    // `.##` sets columns 1 and 2, 0x4000 | 0x2000 = 0x6000. Bits are only ever added, so a row
    // given twice holds the ink of both.
    for (std::size_t c = 0; c < columns.size(); c++) {
      if (columns[c] == '#') accent[*row] |= static_cast<std::uint16_t>(0x8000 >> c);
    }
  }
  // A name defined again replaces the earlier accent for the letters that follow it.
  accents.insert_or_assign(std::string(words[1]), accent);
  return {};
}

// The base must be a one-byte code in the font's narrow range; the word `blank` stands for the
// space glyph, for letters drawn by the accent alone.
std::expected<std::uint8_t, std::string> base_code(std::span<const std::string_view> words) {
  const std::string kNotNarrow = "the base is not a narrow glyph of the font";
  if (words.size() < 2) return std::unexpected(kNotNarrow);
  if (words[1] == "blank") return kSpaceCode;
  const auto character = single_character(words[1]);
  const auto code = character ? ONE_BYTE.find(*character) : std::nullopt;
  if (!code || *code < kFirstNarrowCode || *code > kLastNarrowCode) {
    return std::unexpected(kNotNarrow);
  }
  return *code;
}

std::expected<void, std::string> read_option(std::string_view word, Glyph& glyph) {
  if (word == "wide") {
    glyph.wide = true;
  } else if (word == "turn") {
    glyph.turn = true;
  } else if (word.starts_with("drop=") || word.starts_with("clear=")) {
    // The prefix lengths, 5 and 6, cut off `drop=` and `clear=`. The mask is assigned rather than
    // merged, so a repeated option replaces the earlier one.
    const bool drop = word.starts_with("drop=");
    const auto mask = rows(word.substr(drop ? 5 : 6));
    if (!mask) return std::unexpected(mask.error());
    (drop ? glyph.drop : glyph.clear) = *mask;
  } else {
    return std::unexpected(json::diagnostic::quoted(word) + " is not drop=, clear=, wide or turn");
  }
  return {};
}

// "LETTER BASE ACCENT OPTIONS...".
std::expected<Glyph, std::string> read_letter(std::span<const std::string_view> words,
                                              const Accents& accents) {
  // `words` must not be empty; `parse_glyphs` has already skipped blank lines.
  const auto character = single_character(words[0]);
  if (!character)
    return std::unexpected(json::diagnostic::quoted(words[0]) + " is not one character");
  Glyph glyph;
  glyph.character = *character;
  const auto base = base_code(words);
  if (!base) return std::unexpected(base.error());
  glyph.base = *base;
  // A missing accent word and an unknown name both end up as `end()` and share one message.
  // Getting past this check therefore also proves there are at least three words, which
  // `subspan(3)` below relies on.
  const auto accent = words.size() > 2 ? accents.find(words[2]) : accents.end();
  if (accent == accents.end()) return std::unexpected(std::string("no such accent"));
  glyph.accent = accent->second;
  for (const std::string_view word : words.subspan(3)) {
    if (auto done = read_option(word, glyph); !done) return std::unexpected(done.error());
  }
  return glyph;
}

// The ink box of a glyph over its drawn columns 0 to 11: first and last rows, leftmost and
// rightmost columns.
struct Box {
  // The start values form an inverted box, so the first inked pixel sets all four sides. `top`
  // still at `kGlyphRows` means no ink was found.
  std::size_t top = kGlyphRows, bottom = 0, left = kGlyphColumns, right = 0;
};

Box ink_box(const GlyphRows& rows) {
  Box box;
  for (std::size_t r = 0; r < kGlyphRows; r++) {
    for (std::size_t c = 0; c < kGlyphColumns; c++) {
      if (!(rows[r] & (0x8000 >> c))) continue;
      box.top = std::min(box.top, r);
      box.bottom = std::max(box.bottom, r);
      box.left = std::min(box.left, c);
      box.right = std::max(box.right, c);
    }
  }
  return box;
}

}  // namespace

// The character is left out of the comparison, as the merge only compares glyphs that already
// share it.
bool Glyph::alike(const Glyph& other) const {
  return drop == other.drop && clear == other.clear && accent == other.accent &&
         wide == other.wide && turn == other.turn && base == other.base;
}

// Turns a comma-separated list into a mask with one bit a row: `0,3` gives 1 | 8 = 9. A row listed
// twice changes nothing.
std::expected<std::uint16_t, std::string> rows(std::string_view list) {
  std::uint16_t mask = 0;
  // There is no end condition because the last item, the one without a comma after it, returns
  // from inside the loop.
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    const std::string_view item = list.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const auto row = row_number(item);
    if (!row) return std::unexpected(row.error());
    mask |= static_cast<std::uint16_t>(1u << *row);
    if (comma == std::string_view::npos) return mask;
    start = comma + 1;
  }
}

// Lines are read in order, so an accent must be defined above the letters that use it.
std::expected<std::vector<Glyph>, std::string> parse_glyphs(std::string_view text) {
  std::vector<Glyph> glyphs;
  Accents accents;
  const std::vector<std::string_view> lines = lines_of(text);
  for (std::size_t number = 1; number <= lines.size(); number++) {
    const std::string_view line = lines[number - 1];
    const std::vector<std::string_view> words = words_of(line);
    // Only a `#` in the very first column makes a comment; an indented one is read as a letter's
    // first word.
    if (words.empty() || line.starts_with('#')) continue;
    // Starts out as success, so a letter line needs to set it only when it fails.
    std::expected<void, std::string> done;
    if (words[0] == "accent") {
      done = read_accent(words, accents);
    } else if (auto glyph = read_letter(words, accents)) {
      glyphs.push_back(*glyph);
    } else {
      done = std::unexpected(std::move(glyph.error()));
    }
    if (!done) {
      // Skipped lines are counted too, so the number matches what an editor shows.
      return std::unexpected("glyphs.txt:" + std::to_string(number) + ": " + done.error());
    }
  }
  return glyphs;
}

// The merged order is language order first, then line order within each file. A change to it
// changes the codes the letters get.
std::expected<std::vector<Glyph>, std::string> glyphs(const GlyphFiles& files) {
  std::vector<Glyph> merged;
  for (std::size_t k = 0; k < files.size(); k++) {
    // A language may have no glyph file; it adds nothing and its slot is skipped.
    if (!files[k]) continue;
    // Slot k belongs to the language with value k + 1.
    const std::string code(code_of(static_cast<Language>(k + 1)));
    auto read = parse_glyphs(*files[k]);
    if (!read) return std::unexpected(code + ": " + read.error());
    for (const Glyph& glyph : *read) {
      const auto same = std::find_if(merged.begin(), merged.end(), [&](const Glyph& g) {
        return g.character == glyph.character;
      });
      if (same == merged.end()) {
        merged.push_back(glyph);
      } else if (!same->alike(glyph)) {
        return std::unexpected(code + ": " + quoted_character(glyph.character) +
                               " differs from another language's");
      }
    }
  }
  // The limit applies after merging, so a letter shared by several languages counts once.
  if (merged.size() > kMaxAddedGlyphs) {
    return std::unexpected(std::to_string(merged.size()) + " added glyphs, at most " +
                           std::to_string(kMaxAddedGlyphs));
  }
  return merged;
}

std::expected<std::vector<Glyph>, std::string> glyphs() {
  GlyphFiles files;
  const Tables& tables = built_in_tables();
  for (std::size_t k = 0; k < files.size(); k++) files[k] = tables[k].glyphs;
  return glyphs(files);
}

// Position decides the code: the third glyph gets `kFirstAddedCode + 2`. The bound in the loop
// stops before codes would run past the added range.
Added added_codes(std::span<const Glyph> merged) {
  Added added;
  for (std::size_t k = 0; k < merged.size() && k <= kLastAddedCode - kFirstAddedCode; k++) {
    const auto code = static_cast<std::uint16_t>(kFirstAddedCode + k);
    added.codes.emplace(merged[k].character, code);
    if (merged[k].wide) added.wide.insert(code);
  }
  return added;
}

// Half a turn within the ink's own box, so the ink keeps its place in the cell. With ink in rows 2
// to 5 and columns 1 to 4, the pixel at row 2, column 1 moves to row 5, column 4.
GlyphRows turned(const GlyphRows& rows) {
  const Box box = ink_box(rows);
  // Without ink the box is inverted and there is nothing to turn.
  if (box.top == kGlyphRows) return rows;
  GlyphRows out{};
  for (std::size_t r = box.top; r <= box.bottom; r++) {
    for (std::size_t c = box.left; c <= box.right; c++) {
      if (rows[r] & (0x8000 >> c)) {
        out[box.top + box.bottom - r] |=
            static_cast<std::uint16_t>(0x8000 >> (box.left + box.right - c));
      }
    }
  }
  return out;
}

// The order is drop, turn, clear, accent. The rows in `clear` and `accent` therefore refer to the
// glyph after dropping and turning, not to the base.
GlyphRows compose(const GlyphRows& base, const Glyph& glyph) {
  GlyphRows out{};
  std::size_t next = kGlyphRows;
  // Works from the bottom up and packs the kept rows against the lower edge. Dropping row 3 leaves
  // rows 4 and below alone, moves rows 0 to 2 down to 1 to 3 and leaves row 0 blank.
  for (std::size_t r = kGlyphRows; r-- > 0;) {
    if (glyph.drop & (1u << r)) continue;
    out[--next] = base[r];
  }
  if (glyph.turn) out = turned(out);
  for (std::size_t r = 0; r < kGlyphRows; r++) {
    // Clearing comes before the accent, so an accent can put ink into a row that has just been
    // cleared.
    if (glyph.clear & (1u << r)) out[r] = 0;
    out[r] |= glyph.accent[r];
  }
  return out;
}

}  // namespace qel_core::locale
