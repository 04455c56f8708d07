// A subtitle's text walked into rows of glyphs read from the fonts in game memory: the game
// disc's font through `text_font` for the encoded text of every language but Japanese, the
// Japanese release's font through the Japanese block for Japanese.
#include "qel_core/memory/utf8.h"
#include "qel_core/text/locale/package.h"
#include "qel_core/text/subtitles/picture.h"

namespace qel_core::subtitles {

namespace {

using Rows = std::vector<GlyphRow>;

constexpr std::uint32_t kFontHeaderBytes = 16;
constexpr std::uint64_t kPageBytes = 256 * kGlyphBytes;
constexpr std::uint8_t kRowBreak = 0x01;
constexpr std::uint8_t kAddedLead = 0xFF;
constexpr std::uint8_t kFirstAdded = 0x20;
constexpr std::uint8_t kLastControl = 0x0F;
constexpr std::uint8_t kLastNarrow = 0x60;
constexpr std::string_view kRowMarkup = "{n}";

// The header fields of a font that the picture uses (all u16 at their offsets).
struct Font {
  std::uint32_t address = 0;
  std::uint16_t glyphs = 0;      // +2: where the glyphs start
  std::uint16_t threshold = 0;   // +4: the game font's first code past its one-byte codes; the
                                 // Japanese font's first two-byte page
  std::uint16_t pages = 0;       // +6: where the two-byte pages start, from the glyphs
  std::uint16_t narrow = 0;      // +8: the number of narrow one-byte glyphs
  std::uint16_t first_wide = 0;  // +10: the first wide index on the first two-byte page
  std::uint16_t first_code = 0;  // +12: the first one-byte glyph code
};

std::optional<Font> font_at(memory::GameMemory& memory, std::uint32_t address) {
  std::array<std::uint8_t, kFontHeaderBytes> header{};
  if (address == 0 || !memory.read(address, header)) return std::nullopt;
  const auto field = [&](std::size_t at) {
    return static_cast<std::uint16_t>(header[at] | header[at + 1] << 8);
  };
  return Font{address, field(2), field(4), field(6), field(8), field(10), field(12)};
}

std::optional<Glyph> glyph_at(memory::GameMemory& memory, const Font& font, std::uint64_t offset,
                              std::uint32_t width) {
  const std::uint64_t address = std::uint64_t{font.address} + offset;
  Glyph glyph{width, {}};
  if (address > UINT32_MAX || !memory.read(static_cast<std::uint32_t>(address), glyph.rows)) {
    return std::nullopt;
  }
  return glyph;
}

// The glyph of a one-byte code c of a font, from the first one-byte code on.
std::uint64_t one_byte_offset(const Font& font, std::uint32_t c) {
  return std::uint64_t{font.glyphs} + std::uint64_t{c - font.first_code} * kGlyphBytes;
}

locale::GlyphRows rows_of(const Glyph& glyph) {
  locale::GlyphRows rows{};
  for (std::size_t k = 0; k < rows.size(); k++) {
    rows[k] = static_cast<std::uint16_t>(glyph.rows[2 * k] << 8 | glyph.rows[2 * k + 1]);
  }
  return rows;
}

Glyph glyph_of(const locale::GlyphRows& rows, std::uint32_t width) {
  Glyph glyph{width, {}};
  for (std::size_t k = 0; k < rows.size(); k++) {
    glyph.rows[2 * k] = static_cast<std::uint8_t>(rows[k] >> 8);
    glyph.rows[2 * k + 1] = static_cast<std::uint8_t>(rows[k]);
  }
  return glyph;
}

// Added letter c (0xFF c in the encoded text), composed from its base glyph in the game font.
std::optional<Glyph> added_glyph(const Subtitles& set, memory::GameMemory& memory, const Font& font,
                                 std::uint8_t c) {
  if (c < kFirstAdded || std::size_t{c} - kFirstAdded >= set.glyphs.size()) return std::nullopt;
  const locale::Glyph& letter = set.glyphs[c - kFirstAdded];
  if (letter.base < font.first_code) return std::nullopt;
  const auto base = glyph_at(memory, font, one_byte_offset(font, letter.base), 8);
  if (!base) return std::nullopt;
  const bool wide = c == 0xFF || set.added.wide.contains(static_cast<std::uint16_t>(0xFF00 | c));
  return glyph_of(locale::compose(rows_of(*base), letter), wide ? 12 : 8);
}

std::optional<Glyph> one_byte_glyph(memory::GameMemory& memory, const Font& font, std::uint8_t b) {
  if (b >= font.threshold || b < font.first_code) return std::nullopt;
  return glyph_at(memory, font, one_byte_offset(font, b), b <= kLastNarrow ? 8 : 12);
}

std::optional<Rows> encoded_rows(const Subtitles& set, memory::GameMemory& memory,
                                 std::string_view text) {
  const auto font_address = memory.read_u32(locale::kTextFont);
  if (!font_address) return std::nullopt;
  const auto font = font_at(memory, *font_address);
  if (!font) return std::nullopt;
  const auto encoded = locale::encode(text, set.added);
  if (!encoded) return std::nullopt;
  const std::vector<std::uint8_t>& bytes = encoded->bytes;
  Rows rows(1);
  for (std::size_t at = 0; at < bytes.size() && bytes[at] != 0; at++) {
    const std::uint8_t b = bytes[at];
    std::optional<Glyph> glyph;
    if (b == kRowBreak) {
      rows.emplace_back();
      continue;
    }
    if (b == kAddedLead) {
      if (++at == bytes.size()) return std::nullopt;
      glyph = added_glyph(set, memory, *font, bytes[at]);
    } else if (b > kLastControl) {
      glyph = one_byte_glyph(memory, *font, b);
    }
    if (!glyph) return std::nullopt;
    rows.back().push_back(*glyph);
  }
  return rows;
}

// The Japanese font and its length, through the block that the translation package names.
struct JapaneseFont {
  Font font;
  std::uint32_t length = 0;
};

std::optional<JapaneseFont> japanese_font(memory::GameMemory& memory) {
  const auto block = memory.read_u32(locale::kJapaneseBlock);
  if (!block || *block == 0 || *block > UINT32_MAX - 4) return std::nullopt;
  const auto address = memory.read_u32(*block);
  const auto length = memory.read_u32(*block + 4);
  if (!address || !length) return std::nullopt;
  const auto font = font_at(memory, *address);
  if (!font) return std::nullopt;
  return JapaneseFont{*font, *length};
}

std::optional<Glyph> japanese_glyph(memory::GameMemory& memory, const JapaneseFont& japanese,
                                    std::uint16_t code) {
  const Font& font = japanese.font;
  const std::uint32_t page = code >> 8;
  const std::uint32_t index = code & 0xFF;
  std::uint64_t offset = 0;
  std::uint32_t width = 12;
  if (page == 0) {
    if (index < font.first_code) return std::nullopt;
    offset = one_byte_offset(font, index);
    if (index - font.first_code < font.narrow) width = 8;
  } else {
    if (page < font.threshold) return std::nullopt;
    offset = std::uint64_t{font.glyphs} + font.pages + std::uint64_t{index} * kGlyphBytes +
             std::uint64_t{page - font.threshold} * kPageBytes;
    if (page == font.threshold && index < font.first_wide) width = 8;
  }
  if (offset + kGlyphBytes > japanese.length) return std::nullopt;
  return glyph_at(memory, font, offset, width);
}

std::optional<Rows> japanese_rows(const Subtitles& set, memory::GameMemory& memory,
                                  std::string_view text) {
  const auto font = japanese_font(memory);
  if (!font) return std::nullopt;
  Rows rows(1);
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(kRowMarkup)) {
      rows.emplace_back();
      at += kRowMarkup.size();
      continue;
    }
    const Decoded d = decode_utf8(text, at);
    at += d.length;
    const auto code = set.japanese_codes.find(d.character);
    if (code == set.japanese_codes.end()) return std::nullopt;
    const auto glyph = japanese_glyph(memory, *font, code->second);
    if (!glyph) return std::nullopt;
    rows.back().push_back(*glyph);
  }
  return rows;
}

}  // namespace

std::optional<Picture> draw(const Subtitles& set, memory::GameMemory& memory, const Line& line,
                            locale::Language language) {
  const auto text = set.text(line, language);
  if (!text) return std::nullopt;
  const auto rows = language == locale::Language::Japanese ? japanese_rows(set, memory, *text)
                                                           : encoded_rows(set, memory, *text);
  if (!rows) return std::nullopt;
  return picture(*rows);
}

std::optional<Picture> draw(memory::GameMemory& memory, const Line& line,
                            locale::Language language) {
  const auto& set = read();
  if (!set) return std::nullopt;
  return draw(*set, memory, line, language);
}

}  // namespace qel_core::subtitles
