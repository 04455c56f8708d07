/*
 * Checks the binary image that locale::build makes from per-language glyph and translation tables,
 * then its installation in game memory and the switch of the active language. Synthetic supplies
 * the tables, and u32, u64, lookup and text_at read the result back from raw offsets, so the
 * layout is tested without the builder's own types. Addresses stored in the image are absolute,
 * and kBase has to be subtracted before they index the byte vector. The later tests cover an image
 * without letters, build errors, the built-in image and memory that refuses a write.
 */
#include "qel_core/text/locale/package.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/refusing_memory.h"

namespace {

namespace locale = qel_core::locale;
using qel_testkit::game_memory::ModuleMemory;
using Bytes = std::vector<std::uint8_t>;

// Where install puts the image. A stored address of 0x20000070 is therefore byte 0x70 of the
// vector.
constexpr std::uint32_t kBase = 0x20000000;

// Little-endian. The top byte is cast before its shift because a byte of 0x80 or more, promoted to
// int, would be shifted into the sign bit. The caller must leave four bytes after the offset,
// since operator[] checks nothing.
std::uint32_t u32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
// The low word comes first. The braces widen the high word before the shift, as shifting a 32-bit
// value by 32 is undefined.
std::uint64_t u64(const Bytes& bytes, std::size_t at) {
  return u32(bytes, at) | std::uint64_t{u32(bytes, at + 4)} << 32;
}

// Pads to 16 digits, so 7 becomes 0000000000000007; the parser takes no shorter hash. The buffer
// has one more place for the terminator.
std::string hex_key(std::uint64_t key) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(key));
  return text;
}

// Two languages with plain and place entries and letters of their own; the others empty.
struct Synthetic {
  // Long enough that the column count reaches the limit of its one-byte field; the record is
  // expected to hold 255.
  std::string wide_text = std::string(130, 'W');
  // The larger key is written first, so the ascending order checked in the image has to come from
  // sorting. Its top bit is set, which also makes the comparison an unsigned one.
  std::string quillmark_system = "s000-0001 " + hex_key(0x9000000000000001) + " First\n" +
                                 "s000-0002 " + hex_key(0x0000000000000002) + " Sec{n}ond ö\n";
  // A place entry is looked up by the hash after the @, here 0x8000000000000000; the 7 before it
  // is not the search key.
  std::string quillmark_world = "wa000-0001 " + hex_key(0xFFFFFFFFFFFFFFFF) + " " + wide_text +
                                "\n" + "wa000-0002 " + hex_key(7) + "@" +
                                hex_key(0x8000000000000000) + " Placed\n";
  // Both place entries have 5 before the @ and differ only after it, 3 and then 1, again against
  // the order wanted in the image. The plain key 2 also exists in language 0, which is no clash
  // because each language has its own tables.
  std::string french_menus = "md000-0001 " + hex_key(0x0000000000000002) + " Deuxième\n" +
                             "md000-0002 " + hex_key(5) + "@" + hex_key(3) + " ici\n" +
                             "md000-0003 " + hex_key(5) + "@" + hex_key(1) + " là{p}ö\n";
  locale::Tables tables;

  Synthetic() {
    tables[0].glyphs = "accent dia 1=.#.#.\nö o dia\n— - dia wide\n";
    tables[2].glyphs =
        "accent grave 0=.#... 1=..#..\naccent dia 1=.#.#.\nè e grave\nö o dia\nà a grave\n";
    // Each language gets one empty text per table name, in the order of kTableFiles, so the
    // assignments below can replace a text by its index.
    for (auto& files : tables) {
      for (const std::string_view name : locale::kTableFiles) files.tables.emplace_back(name, "");
    }
    tables[0].tables[0].second = quillmark_system;
    tables[0].tables[3].second = quillmark_world;
    tables[2].tables[1].second = french_menus;
  }
};

// The game's lookup, written from its rule: binary search over the entry records.
std::optional<std::size_t> lookup(const Bytes& package, std::uint32_t table, std::uint32_t count,
                                  std::uint64_t key) {
  // The range searched is low up to but not including high, so a count of 0 returns nothing
  // without reading a record. With three records the first probe is record 1, then 0 or 2.
  std::uint32_t low = 0;
  std::uint32_t high = count;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    // Records are 16 bytes with the key in the first eight. The result is this byte offset into
    // the package, not an address.
    const std::size_t record = table - kBase + 16 * middle;
    const std::uint64_t found = u64(package, record);
    if (found == key) return record;
    if (found < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

std::string text_at(const Bytes& package, std::uint32_t address) {
  std::string out;
  // The checked at() throws if a text has no terminator before the end of the image, where
  // operator[] would read on. The terminator is not part of the result.
  for (std::size_t at = address - kBase; package.at(at) != 0; at++)
    out += static_cast<char>(package[at]);
  return out;
}

// Hashes through the sha256sum command, so the id is compared with an independent result. If the
// command gives no output the string stays empty. The process id in the file name keeps parallel
// runs apart.
std::string sha256sum(const Bytes& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qel_package_" + std::to_string(::getpid()) + ".bin"))
                               .string();
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before the command reads it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::string out;
  if (FILE* pipe = ::popen(("sha256sum " + path).c_str(), "r")) {
    char line[128] = {};
    // The digest is the first 64 characters of the line; a long path cut off by the buffer does
    // not matter.
    if (std::fgets(line, sizeof line, pipe)) out = std::string(line).substr(0, 64);
    ::pclose(pipe);
  }
  std::filesystem::remove(path);
  return out;
}

TEST(Package, SyntheticTablesAreLaidOutForTheGame) {
  const Synthetic synthetic;
  const auto image = locale::build(synthetic.tables);
  ASSERT_TRUE(image) << image.error();
  const Bytes& p = image->bytes;
  // Header: magic, language 0, five languages, four merged letters after the records.
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{'Q', 'L', 'C', '2'}));
  EXPECT_EQ(u32(p, 4), 0u);
  EXPECT_EQ(u32(p, 8), 5u);
  // 32 header bytes and five 16-byte language records come first: 32 + 80 = 112 = 0x70.
  EXPECT_EQ(u32(p, 12), 0x20000070u);
  EXPECT_EQ(u32(p, 16), 4u);
  EXPECT_EQ(u32(p, 20), 0u);
  EXPECT_EQ(u64(p, 24), 0u);
  // Glyph records: ö, — (wide), then French's è and à; ö is not added twice.
  const std::size_t glyphs = 0x70;
  // A glyph record is 28 bytes and begins with the one-byte code of the base letter, 0x4B for o.
  // The next byte is 1 for a wide letter.
  EXPECT_EQ(p[glyphs], 0x4B);
  EXPECT_EQ(p[glyphs + 1], 0);
  // Accent row k starts at byte 6 + 2k, with the leftmost dot in the highest bit: .#.#. is 01010
  // and fills the byte as 0x50.
  EXPECT_EQ(p[glyphs + 6 + 2], 0x50);  // accent row 1: .#.#.
  EXPECT_EQ(p[glyphs + 28], 0x13);
  EXPECT_EQ(p[glyphs + 28 + 1], 1);
  EXPECT_EQ(p[glyphs + 56], 0x41);
  EXPECT_EQ(p[glyphs + 56 + 6], 0x40);  // accent row 0: .#...
  EXPECT_EQ(p[glyphs + 84], 0x3D);

  const std::size_t tables = glyphs + 4 * 28;
  // Language 0 has three plain entries and one place entry, French one plain and two place
  // entries. With 16 bytes each, the texts start 112 bytes after the tables.
  const std::size_t entries = 4 + 3;
  const std::uint32_t texts = kBase + static_cast<std::uint32_t>(tables + 16 * entries);
  // Language records in number order; empty tables point where the next table starts.
  const std::uint32_t expected[5][4] = {{kBase + static_cast<std::uint32_t>(tables), 3,
                                         kBase + static_cast<std::uint32_t>(tables + 48), 1},
                                        {kBase + static_cast<std::uint32_t>(tables + 64), 0,
                                         kBase + static_cast<std::uint32_t>(tables + 64), 0},
                                        {kBase + static_cast<std::uint32_t>(tables + 64), 1,
                                         kBase + static_cast<std::uint32_t>(tables + 80), 2},
                                        {texts, 0, texts, 0},
                                        {texts, 0, texts, 0}};
  // Each language record holds four words: address and count of the plain table, then address and
  // count of the place table.
  for (std::size_t k = 0; k < 5; k++) {
    for (std::size_t f = 0; f < 4; f++)
      EXPECT_EQ(u32(p, 32 + 16 * k + 4 * f), expected[k][f]) << k << f;
  }
  // Tables ascend; texts follow back to back in record order.
  std::uint32_t next_text = texts;
  for (std::size_t e = 0; e < entries; e++) {
    const std::size_t record = tables + 16 * e;
    EXPECT_EQ(u32(p, record + 8), next_text) << e;
    // The extra one steps over the terminator, so a gap or a shared text would make the next
    // record's address differ.
    next_text += static_cast<std::uint32_t>(text_at(p, next_text).size() + 1);
    EXPECT_EQ(p[record + 14] | p[record + 15], 0);
  }
  // The image ends right after the last terminator, with no padding.
  EXPECT_EQ(next_text, kBase + p.size());
  // The binary search relies on ascending keys: three plain keys of language 0 here, then the two
  // French place keys.
  EXPECT_LT(u64(p, tables), u64(p, tables + 16));
  EXPECT_LT(u64(p, tables + 16), u64(p, tables + 32));
  EXPECT_LT(u64(p, tables + 80), u64(p, tables + 96));

  // One expected lookup: the table chosen by language and kind, the key, and what its record and
  // text must hold. Columns and rows are bytes, as in the record.
  struct Wanted {
    std::size_t language;
    bool place;
    std::uint64_t key;
    std::string text;
    std::uint8_t columns, rows;
  };
  const std::string wide(130, static_cast<char>(0x36));
  // An added letter is 0xFF followed by 0x20 plus its index in the merged list ö, —, è, à, so ö is
  // FF 20 and à is FF 23. {n} becomes 1 and {p} becomes 2; the entry with {p} still counts one
  // row.
  const Wanted wanted[] = {
      {0, false, 0x9000000000000001, "\x25\x45\x4E\x4F\x50", 10, 1},
      {0, false, 2, std::string("\x32\x41\x3F\x01\x4B\x4A\x40\x10\xFF\x20", 10), 10, 2},
      {0, false, 0xFFFFFFFFFFFFFFFF, wide, 255, 1},
      {0, true, 0x8000000000000000, "\x2F\x48\x3D\x3F\x41\x40", 12, 1},
      {2, false, 2, "\x23\x41\x51\x54\x45\xFF\x22\x49\x41", 16, 1},
      {2, true, 3, "\x45\x3F\x45", 6, 1},
      {2, true, 1, std::string("\x48\xFF\x23\x02\xFF\x20", 6), 4, 1},
  };
  for (const Wanted& w : wanted) {
    // The place table's address and count sit 8 bytes into the language record. For French places
    // that is 32 + 32 + 8 = 72.
    const std::size_t record = 32 + 16 * w.language + (w.place ? 8 : 0);
    const auto found = lookup(p, u32(p, record), u32(p, record + 4), w.key);
    ASSERT_TRUE(found) << hex_key(w.key);
    EXPECT_EQ(text_at(p, u32(p, *found + 8)), w.text) << hex_key(w.key);
    EXPECT_EQ(p[*found + 12], w.columns) << hex_key(w.key);
    EXPECT_EQ(p[*found + 13], w.rows) << hex_key(w.key);
  }
  // Key 3 exists only among the French places, and key 2 only in languages 0 and 2. Language 3's
  // table address points at texts, so its count of 0 is what keeps the search from reading them as
  // records.
  EXPECT_FALSE(lookup(p, u32(p, 32), u32(p, 36), 3));
  EXPECT_FALSE(lookup(p, u32(p, 32 + 16 * 3), u32(p, 32 + 16 * 3 + 4), 2));

  ModuleMemory memory;
  const auto installed = locale::install(memory.memory(), image);
  ASSERT_TRUE(installed);
  EXPECT_EQ(*installed, image->id);
  Bytes written(p.size());
  ASSERT_TRUE(memory.memory().read(kBase, written));
  // The id is the SHA-256 of the whole image, checked here on the bytes read back from memory.
  EXPECT_EQ(sha256sum(written), image->id);
  // Without the length check, two empty strings would also compare equal.
  EXPECT_EQ(image->id.size(), 64u);
}

TEST(Package, WithoutLettersTheTablesStartAt112) {
  const std::vector<locale::Translations> languages(5);
  const Bytes p = locale::package_bytes(languages, {});
  ASSERT_EQ(p.size(), 112u);
  EXPECT_EQ(u32(p, 12), 0x20000070u);
  EXPECT_EQ(u32(p, 16), 0u);
  // With nothing to point at, every table address is the end of the image.
  for (std::size_t k = 0; k < 5; k++) EXPECT_EQ(u32(p, 32 + 16 * k), 0x20000070u);
}

TEST(Package, BuildFailuresNameTheLanguage) {
  Synthetic synthetic;
  synthetic.tables[2].tables[1].second = "md000-0001 0000000000000001 }";
  EXPECT_EQ(locale::build(synthetic.tables).error(), "fr: menus.txt:1: a } without its {");
  synthetic.tables[2].tables[1].second = "md000-0001 0000000000000001 ù";
  EXPECT_EQ(locale::build(synthetic.tables).error(), "fr: menus.txt:1: no glyph for 'ù'");
  // French still has the ù that failed above, yet the Spanish error is expected: glyph files of
  // all languages are read before any translation is encoded.
  synthetic.tables[4].glyphs = "accent";
  EXPECT_EQ(locale::build(synthetic.tables).error(), "es: glyphs.txt:1: an accent needs a name");
}

TEST(Package, TheBuiltInImageIsMadeOnceAndShowsTheGamesOwnText) {
  const auto& first = locale::image();
  ASSERT_TRUE(first) << first.error();
  // Comparing addresses shows that both calls return the same object, not an equal copy.
  EXPECT_EQ(&first, &locale::image());
  const Bytes& p = first->bytes;
  EXPECT_EQ(u32(p, 16), 52u);
  for (std::size_t k = 0; k < 5; k++) {
    // The built-in image carries letters but no entries, so both counts are 0 for each language.
    EXPECT_EQ(u32(p, 32 + 16 * k + 4), 0u);
    EXPECT_EQ(u32(p, 32 + 16 * k + 12), 0u);
  }
  EXPECT_EQ(locale::package(first->id), "translations " + first->id);
  ModuleMemory memory;
  const auto installed = locale::install(memory.memory());
  ASSERT_TRUE(installed);
  EXPECT_EQ(*installed, std::optional(first->id));
}

TEST(Package, AMemoryThatRefusesThePackageGetsNothing) {
  std::vector<std::uint8_t> small(64);
  qel_core::memory::RawMemory memory(small.data(), small.size());
  const auto installed = locale::install(memory, locale::image());
  ASSERT_TRUE(installed);
  // A refused write is not an error: the call succeeds and holds no id. Only a failed build, as
  // below, comes back as an error, with its message unchanged.
  EXPECT_EQ(*installed, std::nullopt);
  const std::expected<locale::Image, std::string> failed = std::unexpected("fr: broken");
  EXPECT_EQ(locale::install(memory, failed).error(), "fr: broken");
}

constexpr std::uint32_t kFont = 0x80100000;

// One call of activate: the words in memory beforehand and the threshold wanted afterwards. A
// block of 0 stands for no Japanese block.
struct Activation {
  locale::Language language;
  std::uint32_t block;
  std::uint32_t font_word;  // at the font's offset 4
  std::uint32_t threshold_before;
  std::uint32_t threshold_after;
};

// The threshold becomes the low 16 bits of the font's word at offset 4, so 0xABCD01FE gives 0x1FE.
// Japanese with a nonzero block gets 0xF0 instead; without a block it takes the font's value like
// the others.
TEST(Package, ActivateSetsTheLanguageAndTheGamesThreshold) {
  const Activation cases[] = {
      {locale::Language::French, 0, 0xABCD0081, 0, 0x81},
      {locale::Language::Japanese, 0, 0x00000081, 0x81, 0x81},
      {locale::Language::Japanese, 0x20001000, 0x00000081, 0x81, 0xF0},
      {locale::Language::English, 0x20001000, 0x00000090, 0xF0, 0x90},
      // The whole low half, past one byte.
      {locale::Language::French, 0, 0xABCD01FE, 0, 0x1FE},
      {locale::Language::English, 0x20001000, 0x1234FFFF, 0xF0, 0xFFFF},
  };
  for (const Activation& c : cases) {
    // A new memory for each case, so the font pointer is unset again for the first call.
    ModuleMemory memory;
    memory.put_u32(locale::kJapaneseBlock, c.block);
    memory.put_u32(kFont + 4, c.font_word);
    memory.put_u32(locale::kTextFontTwoByteThreshold, c.threshold_before);
    // Before the game has its font only the language word is written.
    ASSERT_TRUE(locale::activate(memory.memory(), c.language));
    EXPECT_EQ(*memory.memory().read_u32(locale::kActiveLanguage),
              static_cast<std::uint32_t>(c.language));
    EXPECT_EQ(*memory.memory().read_u32(locale::kTextFontTwoByteThreshold), c.threshold_before);
    memory.put_u32(locale::kTextFont, kFont);
    ASSERT_TRUE(locale::activate(memory.memory(), c.language));
    EXPECT_EQ(*memory.memory().read_u32(locale::kTextFontTwoByteThreshold), c.threshold_after);
  }
  qel_testkit::game_memory::RefusingMemory refusing;
  // The error names the language word and its four bytes, so that is the first access activate
  // makes.
  EXPECT_EQ(locale::activate(refusing, locale::Language::French).error(),
            (qel_core::memory::OutOfBounds{locale::kActiveLanguage, 4}));
}

}  // namespace
