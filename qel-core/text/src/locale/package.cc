// The translation package: built once from the tables, written into game memory, and switched
// to the active language every frame.
#include "qel_core/text/locale/package.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstring>

#include "embedded.h"

namespace qel_core::locale {

namespace {

// Lays out all languages' translations and the added glyphs as one image, writes it into game
// memory and keeps the active language's settings there. `build` merges the glyphs first, since
// the texts can only be encoded once the added letters have codes, and `package_bytes` then turns
// both into bytes. The built-in tables and their image are made on first use and kept for the rest
// of the run. `install` copies the image to a fixed address, which lets the image hold absolute
// addresses, and `activate` sets the language and the font's two-byte threshold.
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int k = 0; k < 4; k++) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Low byte first, like `put_u32`. Both write in place, so `out` must already reach past the field.
void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Larger values are held at 255, as the records have one byte for each size.
std::uint8_t capped(std::uint32_t value) {
  return static_cast<std::uint8_t>(std::min(value, 255u));
}

// Valid only for offsets into the image that is written at `kPackageBase`; an image placed
// elsewhere would hold wrong addresses.
std::uint32_t address_of(std::size_t offset) {
  return kPackageBase + static_cast<std::uint32_t>(offset);
}

// The flags byte has 1 for wide and 2 for turn, so a glyph with both has 3.
void put_glyph(std::vector<std::uint8_t>& out, std::size_t at, const Glyph& glyph) {
  out[at] = glyph.base;
  out[at + 1] = static_cast<std::uint8_t>((glyph.wide ? 1 : 0) | (glyph.turn ? 2 : 0));
  put_u16(out, at + 2, glyph.drop);
  put_u16(out, at + 4, glyph.clear);
  for (std::size_t r = 0; r < kGlyphRows; r++) {
    // The accent's rows are stored high byte first, unlike the masks above: 0x6000 becomes 60 00.
    // They start at offset 6, behind the two masks.
    out[at + 6 + 2 * r] = static_cast<std::uint8_t>(glyph.accent[r] >> 8);
    out[at + 7 + 2 * r] = static_cast<std::uint8_t>(glyph.accent[r]);
  }
}

// Lays the entry records of one table at `record` and its texts at `text`, both moving on.
void put_table(std::vector<std::uint8_t>& out, const std::map<std::uint64_t, Encoded>& table,
               std::size_t& record, std::size_t& text) {
  // `record` and `text` are the caller's own cursors, so the next table carries on where this one
  // stops. Keys come out in ascending order.
  for (const auto& [key, encoded] : table) {
    put_u32(out, record, static_cast<std::uint32_t>(key));
    put_u32(out, record + 4, static_cast<std::uint32_t>(key >> 32));
    put_u32(out, record + 8, address_of(text));
    out[record + 12] = capped(encoded.columns);
    out[record + 13] = capped(encoded.rows);
    // Copies straight into the buffer without growing it, so the caller must have counted the
    // bytes of every text beforehand.
    std::memcpy(out.data() + text, encoded.bytes.data(), encoded.bytes.size());
    record += kEntryRecordBytes;
    text += encoded.bytes.size();
  }
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

Tables read_built_in_tables() {
  Tables tables;
  // Slot k holds the language with value k + 1, and the loops in `build` rely on the same pairing.
  for (std::size_t k = 0; k < tables.size(); k++) {
    const std::string folder = "locale/" + std::string(code_of(static_cast<Language>(k + 1))) + "/";
    tables[k].glyphs = embedded::find(folder + "glyphs.txt");
    for (const std::string_view file : kTableFiles) {
      tables[k].tables.emplace_back(file, embedded::find(folder + std::string(file)).value_or(""));
    }
  }
  return tables;
}

}  // namespace

// Read once, on the first call; the reference stays valid from then on.
const Tables& built_in_tables() {
  static const Tables tables = read_built_in_tables();
  return tables;
}

// Works in two passes: the first adds up records and text bytes to size the buffer, the second
// fills it. Whatever the second pass writes must be counted in the first, or the copies would run
// past the end.
std::vector<std::uint8_t> package_bytes(std::span<const Translations> languages,
                                        std::span<const Glyph> glyphs) {
  const std::size_t glyph_table = kHeaderBytes + kLanguageRecordBytes * languages.size();
  const std::size_t tables = glyph_table + kGlyphRecordBytes * glyphs.size();
  std::size_t entries = 0;
  std::size_t text_bytes = 0;
  for (const Translations& language : languages) {
    for (const auto* table : {&language.texts, &language.entries}) {
      entries += table->size();
      for (const auto& [key, encoded] : *table) text_bytes += encoded.bytes.size();
    }
  }
  std::vector<std::uint8_t> out(tables + kEntryRecordBytes * entries + text_bytes, 0);
  // Header fields are the magic at 0, the language count at 8 and the glyph table's address and
  // count at 12 and 16. The word at 4 is left zero here.
  put_u32(out, 0, kPackageMagic);
  put_u32(out, 8, static_cast<std::uint32_t>(languages.size()));
  put_u32(out, 12, address_of(glyph_table));
  put_u32(out, 16, static_cast<std::uint32_t>(glyphs.size()));
  for (std::size_t k = 0; k < glyphs.size(); k++) {
    put_glyph(out, glyph_table + kGlyphRecordBytes * k, glyphs[k]);
  }
  // All records of all languages come first and all texts after them, so two cursors run through
  // the image side by side.
  std::size_t record = tables;
  std::size_t text = tables + kEntryRecordBytes * entries;
  for (std::size_t k = 0; k < languages.size(); k++) {
    const std::size_t at = kHeaderBytes + kLanguageRecordBytes * k;
    // The address is taken before `put_table` moves `record` on; the same holds for the second
    // table at offset 8. A language's record is thus two pairs of address and count, `texts` then
    // `entries`.
    put_u32(out, at, address_of(record));
    put_u32(out, at + 4, static_cast<std::uint32_t>(languages[k].texts.size()));
    put_table(out, languages[k].texts, record, text);
    put_u32(out, at + 8, address_of(record));
    put_u32(out, at + 12, static_cast<std::uint32_t>(languages[k].entries.size()));
    put_table(out, languages[k].entries, record, text);
  }
  return out;
}

// The first problem in any language fails the whole build, so there is never an image with some
// languages left out.
std::expected<Image, std::string> build(const Tables& tables) {
  GlyphFiles files;
  for (std::size_t k = 0; k < files.size(); k++) files[k] = tables[k].glyphs;
  auto merged = glyphs(files);
  if (!merged) return std::unexpected(std::move(merged.error()));
  // Glyph k gets code `kFirstAddedCode + k`, and `package_bytes` stores the same list in the same
  // order, so a code leads to its record by position. Sorting the list between these two steps
  // would break that.
  const Added added = added_codes(*merged);
  std::vector<Translations> languages;
  for (std::size_t k = 0; k < tables.size(); k++) {
    auto read = parse(tables[k].tables, added);
    if (!read) {
      return std::unexpected(std::string(code_of(static_cast<Language>(k + 1))) + ": " +
                             read.error());
    }
    languages.push_back(std::move(*read));
  }
  Image image;
  image.bytes = package_bytes(languages, *merged);
  // The hash is taken over the finished bytes, so equal images have equal ids.
  image.id = sha256_hex(image.bytes);
  return image;
}

// A failure is kept just like a success; later calls return the same message without trying again.
const std::expected<Image, std::string>& image() {
  static const std::expected<Image, std::string> made = build(built_in_tables());
  return made;
}

std::expected<std::optional<std::string>, std::string> install(
    memory::GameMemory& memory, const std::expected<Image, std::string>& image) {
  if (!image) return std::unexpected(image.error());
  // An image that could not be built is an error, but one that could not be written gives an empty
  // result. Callers have to tell the two apart.
  if (!memory.write(kPackageBase, image->bytes)) return std::nullopt;
  return image->id;
}

std::expected<std::optional<std::string>, std::string> install(memory::GameMemory& memory) {
  return install(memory, image());
}

std::string package(std::string_view id) { return "translations " + std::string(id); }

// The steps are not undone on failure: the language may already be written when a later read or
// write reports an error.
std::expected<void, memory::OutOfBounds> activate(memory::GameMemory& memory, Language language) {
  if (auto done = memory.write_u32(kActiveLanguage, static_cast<std::uint32_t>(language)); !done) {
    return done;
  }
  const auto font = memory.read_u32(kTextFont);
  if (!font) return std::unexpected(font.error());
  // With no font address there is no threshold to set yet, and that counts as success. A later
  // call can catch up.
  if (*font == 0) return {};
  // The word at offset 4 is read below. An address such as 0xFFFFFFFC would wrap to 0 when 4 is
  // added, so it is reported as out of bounds instead.
  if (*font > 0xFFFFFFFFu - 4) return std::unexpected(memory::OutOfBounds{*font, 8});
  std::uint32_t threshold = 0;
  // For other languages the block counts as 0, so they take the font's own threshold. Japanese
  // does too while no block is installed.
  const auto block = language == Language::Japanese
                         ? memory.read_u32(kJapaneseBlock)
                         : std::expected<std::uint32_t, memory::OutOfBounds>(0);
  if (!block) return std::unexpected(block.error());
  if (*block != 0) {
    threshold = kJapaneseThreshold;
  } else {
    const auto word = memory.read_u32(*font + 4);
    if (!word) return std::unexpected(word.error());
    // Only the low half of the word is the threshold: 0x00A10180 gives 0x0180.
    threshold = *word & 0xFFFF;
  }
  const auto current = memory.read_u32(kTextFontTwoByteThreshold);
  if (!current) return std::unexpected(current.error());
  // Writes only on a change, so repeated calls with the same language and font leave this word
  // untouched.
  if (*current != threshold) return memory.write_u32(kTextFontTwoByteThreshold, threshold);
  return {};
}

}  // namespace qel_core::locale
