#include "qel_testkit/translation_package.h"

#include <algorithm>

namespace qel_testkit::locale {

namespace {

constexpr std::uint32_t kMagic = 0x32434C51;  // "QLC2"
constexpr std::uint32_t kHeaders = kPackageBase + 0x10;
constexpr std::uint32_t kAddedBlockCell = kPackageBase + 0x14;
constexpr std::uint32_t kGlyphsCell = kPackageBase + 0x0C;
constexpr std::uint32_t kGlyphCountCell = kPackageBase + 0x10;
constexpr std::uint32_t kGlyphBytes = 28;
constexpr std::uint32_t kEntryBytes = 16;
constexpr std::uint32_t kHeaderBytes = 16;

std::uint64_t fnv1a64(std::uint64_t hash, std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
  return hash;
}

void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t align(std::uint32_t address, std::uint32_t to) {
  return (address + to - 1) & ~(to - 1);
}

// Lays out and writes the package piece by piece; the first failed write is kept.
class Writer {
 public:
  explicit Writer(qel_core::memory::GameMemory& memory) : memory_(memory) {}

  void bytes(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (error_) return;
    if (auto written = memory_.write(address, data); !written) {
      error_ = "the translation package does not fit: " + written.error().message();
    }
  }
  void word(std::uint32_t address, std::uint32_t value) {
    Bytes out;
    put_u32(out, value);
    bytes(address, out);
  }
  // Room for `size` bytes at the cursor, aligned; their address.
  std::uint32_t take(std::uint32_t size, std::uint32_t alignment = 4) {
    const std::uint32_t at = align(cursor_, alignment);
    cursor_ = at + size;
    return at;
  }

  // A table sorted by key, its texts after it; the entries' addresses by key.
  std::map<std::uint64_t, std::uint32_t> table(std::uint32_t header_cell,
                                               const std::vector<Translation>& entries) {
    std::vector<const Translation*> sorted;
    for (const Translation& t : entries) sorted.push_back(&t);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Translation* a, const Translation* b) { return a->key < b->key; });
    const auto count = static_cast<std::uint32_t>(sorted.size());
    const std::uint32_t first = take(kEntryBytes * count, kEntryBytes);
    std::map<std::uint64_t, std::uint32_t> addresses;
    for (std::uint32_t i = 0; i < count; i++) {
      Bytes text = sorted[i]->text;
      if (text.empty() || text.back() != 0) text.push_back(0);
      const std::uint32_t text_at = take(static_cast<std::uint32_t>(text.size()), 1);
      bytes(text_at, text);
      Bytes entry;
      put_u32(entry, static_cast<std::uint32_t>(sorted[i]->key));
      put_u32(entry, static_cast<std::uint32_t>(sorted[i]->key >> 32));
      put_u32(entry, text_at);
      entry.push_back(sorted[i]->width);
      entry.push_back(sorted[i]->height);
      put_u16(entry, 0);
      const std::uint32_t entry_at = first + kEntryBytes * i;
      bytes(entry_at, entry);
      addresses.emplace(sorted[i]->key, entry_at);
    }
    word(header_cell, count != 0 ? first : 0);
    word(header_cell + 4, count);
    return addresses;
  }

  Installed::Tables language(std::uint32_t header, const Language& language) {
    Installed::Tables tables;
    tables.text_entries = table(header, language.by_text);
    tables.place_entries = table(header + 8, language.by_place);
    return tables;
  }

  std::uint32_t end() const { return cursor_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  qel_core::memory::GameMemory& memory_;
  std::uint32_t cursor_ = kPackageBase;
  std::optional<std::string> error_;
};

Bytes glyph_record(const AddedGlyph& glyph) {
  Bytes out{glyph.base, static_cast<std::uint8_t>((glyph.wide ? 1 : 0) | (glyph.turn ? 2 : 0))};
  put_u16(out, glyph.drop);
  put_u16(out, glyph.replace);
  out.insert(out.end(), glyph.rows.begin(), glyph.rows.end());
  return out;
}

}  // namespace

std::uint64_t text_key(std::span<const std::uint8_t> text) {
  return fnv1a64(0xCBF29CE484222325ull, text);
}

std::uint64_t place_key(std::span<const std::uint8_t> text, std::uint16_t index,
                        std::uint16_t offset, std::uint16_t count) {
  Bytes where;
  put_u16(where, index);
  put_u16(where, offset);
  put_u16(where, count);
  return fnv1a64(text_key(text), where);
}

Bytes game_text(std::string_view text) {
  Bytes out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

Bytes Font::record() const {
  Bytes out;
  put_u16(out, 0);
  put_u16(out, static_cast<std::uint16_t>(kGlyphData));
  put_u16(out, first_lead);
  put_u16(out, two_byte_offset);
  put_u16(out, narrow_one_byte);
  put_u16(out, narrow_two_byte_limit);
  put_u16(out, first_one_byte);
  put_u16(out, 0);
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  return out;
}

std::expected<Installed, std::string> install(const Package& package,
                                              qel_core::memory::GameMemory& memory) {
  Writer writer(memory);
  const auto built_in = static_cast<std::uint32_t>(package.built_in.size());
  writer.take(kHeaders + kHeaderBytes * (built_in + 1) - kPackageBase);
  writer.word(kPackageBase, kMagic);
  writer.word(kActiveLanguage, package.active);
  writer.word(kPackageBase + 8, built_in);
  writer.word(kPackageBase + 12, 0);
  for (std::uint32_t cell = kHeaders; cell < kHeaders + kHeaderBytes; cell += 4)
    writer.word(cell, 0);
  Installed installed;
  for (std::uint32_t l = 1; l <= built_in; l++) {
    installed.languages[l] = writer.language(kHeaders + kHeaderBytes * l, package.built_in[l - 1]);
  }
  writer.word(kAddedBlockCell, 0);
  if (package.added) {
    const AddedLanguage& added = *package.added;
    installed.added_block = writer.take(8 + kHeaderBytes, kEntryBytes);
    const Bytes record = added.font.record();
    installed.font = writer.take(static_cast<std::uint32_t>(record.size()), kEntryBytes);
    writer.bytes(installed.font, record);
    writer.word(installed.added_block, installed.font);
    writer.word(installed.added_block + 4, added.limit);
    installed.languages[built_in + 1] = writer.language(installed.added_block + 8, added.language);
    writer.word(kAddedBlockCell, installed.added_block);
  }
  if (!package.glyphs.empty()) {
    const auto count = static_cast<std::uint32_t>(package.glyphs.size());
    installed.glyphs = writer.take(kGlyphBytes * count);
    for (std::uint32_t i = 0; i < count; i++) writer.bytes(installed.glyphs + kGlyphBytes * i,
                                                           glyph_record(package.glyphs[i]));
    writer.word(kGlyphsCell, installed.glyphs);
    writer.word(kGlyphCountCell, count);
  }
  if (writer.error()) return std::unexpected(*writer.error());
  installed.end = writer.end();
  return installed;
}

}  // namespace qel_testkit::locale
