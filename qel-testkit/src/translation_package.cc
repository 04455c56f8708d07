/*
 * Puts a translation package into game memory for tests and reports where its pieces landed.
 * install() converts the test's languages and glyphs to the system's types, lets package_bytes()
 * lay them out, and writes the result at kPackageBase. An optional added language goes behind it
 * through Writer, which hands out addresses from a moving cursor and remembers the first failed
 * write. That error is looked at once, at the end, so the steps before it run without checks.
 */
#include "qel_testkit/translation_package.h"

#include <algorithm>

#include "qel_core/text/locale/package.h"

namespace qel_testkit::locale {

namespace {

constexpr std::uint32_t kAddedBlockCell = kPackageBase + 0x14;
constexpr std::uint32_t kEntryBytes = 16;
constexpr std::uint32_t kHeaderBytes = 16;

void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// `to` must be a power of two for the mask to work: align(0x1234, 16) is 0x1240.
std::uint32_t align(std::uint32_t address, std::uint32_t to) {
  return (address + to - 1) & ~(to - 1);
}

// Lays out and writes the package piece by piece; the first failed write is kept.
class Writer {
 public:
  Writer(qel_core::memory::GameMemory& memory, std::uint32_t cursor)
      : memory_(memory), cursor_(cursor) {}

  void bytes(std::uint32_t address, std::span<const std::uint8_t> data) {
    // After a failure later writes are skipped, though take() still hands out addresses.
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
    // With the cursor at 0x1005, taking 8 bytes aligned to 4 returns 0x1008 and leaves the cursor
    // at 0x1010. Nothing is checked against the memory here; a block that does not fit shows up
    // when it is written.
    const std::uint32_t at = align(cursor_, alignment);
    cursor_ = at + size;
    return at;
  }

  // The added language's table sorted by key, its texts after it; the entries' addresses by
  // key.
  std::map<std::uint64_t, std::uint32_t> table(std::uint32_t header_cell,
                                               const std::vector<Translation>& entries) {
    std::vector<const Translation*> sorted;
    for (const Translation& t : entries) sorted.push_back(&t);
    // Stability keeps equal keys in the order given, and the emplace below then reports the
    // address of the first one.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Translation* a, const Translation* b) { return a->key < b->key; });
    const auto count = static_cast<std::uint32_t>(sorted.size());
    // The entry array is reserved before any text, so entries stay contiguous while the texts pack
    // unaligned behind it.
    const std::uint32_t first = take(kEntryBytes * count, kEntryBytes);
    std::map<std::uint64_t, std::uint32_t> addresses;
    for (std::uint32_t i = 0; i < count; i++) {
      Bytes text = sorted[i]->text;
      // Only a missing terminator is added, so a text that already ends in zero keeps its length.
      if (text.empty() || text.back() != 0) text.push_back(0);
      const std::uint32_t text_at = take(static_cast<std::uint32_t>(text.size()), 1);
      bytes(text_at, text);
      // Key low word, key high word, text address, width, height and two zero bytes: 4 + 4 + 4 + 1
      // + 1 + 2 = 16, which must stay equal to kEntryBytes.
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
    // An empty table gets address 0 along with its count of 0.
    word(header_cell, count != 0 ? first : 0);
    word(header_cell + 4, count);
    return addresses;
  }

  Installed::Tables language(std::uint32_t header, const Language& language) {
    Installed::Tables tables;
    // A language header is two pairs of table address and entry count: by text at +0, by place at
    // +8.
    tables.text_entries = table(header, language.by_text);
    tables.place_entries = table(header + 8, language.by_place);
    return tables;
  }

  std::uint32_t end() const { return cursor_; }
  const std::optional<std::string>& error() const { return error_; }

 private:
  qel_core::memory::GameMemory& memory_;
  std::uint32_t cursor_;
  std::optional<std::string> error_;
};

std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; i--) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// A built-in language's tables as the package lays them out: each key's entry address.
std::map<std::uint64_t, std::uint32_t> entries_of(const Bytes& package, std::size_t record) {
  std::map<std::uint64_t, std::uint32_t> entries;
  const std::uint32_t table = u32_at(package, record);
  for (std::uint32_t i = 0; i < u32_at(package, record + 4); i++) {
    const std::uint32_t entry = table + kEntryBytes * i;
    // The package stores absolute addresses, so the base is taken off to index the local bytes.
    const std::size_t at = entry - kPackageBase;
    entries.emplace(u32_at(package, at) | std::uint64_t{u32_at(package, at + 4)} << 32, entry);
  }
  return entries;
}

// The test kit's translations as the system's: texts terminated, their window as measured.
qel_core::locale::Translations translations_of(const Language& language) {
  qel_core::locale::Translations out;
  const auto fill = [](const std::vector<Translation>& from,
                       std::map<std::uint64_t, qel_core::locale::Encoded>& to) {
    for (const Translation& t : from) {
      Bytes text = t.text;
      if (text.empty() || text.back() != 0) text.push_back(0);
      // With duplicate keys emplace keeps the first translation and drops the later ones.
      to.emplace(t.key, qel_core::locale::Encoded{std::move(text), t.width, t.height});
    }
  };
  fill(language.by_text, out.texts);
  fill(language.by_place, out.entries);
  return out;
}

// An added glyph as the system's glyph record reads it.
qel_core::locale::Glyph glyph_of(const AddedGlyph& added) {
  qel_core::locale::Glyph glyph;
  glyph.base = added.base;
  glyph.wide = added.wide;
  glyph.turn = added.turn;
  glyph.drop = added.drop;
  glyph.clear = added.replace;
  for (std::size_t r = 0; r < glyph.accent.size(); r++) {
    // Two row bytes make one 16-bit row, the first as the high half: 0x12, 0x34 becomes 0x1234.
    // `rows` therefore needs twice as many elements as `accent`.
    glyph.accent[r] = static_cast<std::uint16_t>(added.rows[2 * r] << 8 | added.rows[2 * r + 1]);
  }
  return glyph;
}

}  // namespace

std::uint64_t text_key(std::span<const std::uint8_t> text) {
  return qel_core::locale::fnv1a64(text);
}

std::uint64_t place_key(std::span<const std::uint8_t> text, std::uint16_t index,
                        std::uint16_t offset, std::uint16_t count) {
  return qel_core::locale::place_key(text, index, offset, count);
}

Bytes game_text(std::string_view text) {
  Bytes out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

Bytes Font::record() const {
  // Eight halfwords make a 16-byte header, and the glyph data follows directly.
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
  std::vector<qel_core::locale::Translations> languages;
  for (const Language& language : package.built_in) languages.push_back(translations_of(language));
  std::vector<qel_core::locale::Glyph> glyphs;
  for (const AddedGlyph& added : package.glyphs) glyphs.push_back(glyph_of(added));
  Bytes bytes = qel_core::locale::package_bytes(languages, glyphs);
  // The active language is patched into bytes 4 to 7, lowest byte first, before the package is
  // written out.
  for (int i = 0; i < 4; i++) bytes[4 + i] = static_cast<std::uint8_t>(package.active >> (8 * i));
  // The cursor starts at the first 16-byte boundary past the package, so added data cannot overlap
  // it: 0x123 bytes put it at +0x130.
  Writer writer(memory, kPackageBase + align(static_cast<std::uint32_t>(bytes.size()), 16));
  writer.bytes(kPackageBase, bytes);
  Installed installed;
  if (!glyphs.empty()) installed.glyphs = u32_at(bytes, 12);
  for (std::uint32_t l = 1; l <= languages.size(); l++) {
    // Languages are numbered from 1, so the first header read is at 0x20; its place table's pair
    // lies 8 bytes further on.
    const std::size_t record = 0x10 + kHeaderBytes * l;
    installed.languages[l] = {entries_of(bytes, record), entries_of(bytes, record + 8)};
  }
  if (package.added) {
    const AddedLanguage& added = *package.added;
    // The block is 24 bytes: the font address, the limit, then the language header at +8.
    installed.added_block = writer.take(8 + kHeaderBytes, kEntryBytes);
    const Bytes record = added.font.record();
    installed.font = writer.take(static_cast<std::uint32_t>(record.size()), kEntryBytes);
    writer.bytes(installed.font, record);
    writer.word(installed.added_block, installed.font);
    writer.word(installed.added_block + 4, added.limit);
    // The added language takes the number after the built-in ones: 3 when there are two.
    installed.languages[languages.size() + 1] =
        writer.language(installed.added_block + 8, added.language);
    // The cell is set last, so after an earlier failed write it is not pointed at an incomplete
    // block.
    writer.word(kAddedBlockCell, installed.added_block);
  }
  // Writes made before the failure stay in memory; nothing is rolled back.
  if (writer.error()) return std::unexpected(*writer.error());
  installed.end = writer.end();
  return installed;
}

}  // namespace qel_testkit::locale
