/*
 * Builds small disc images in memory, reads the Japanese text tables back from them and compares
 * the bytes. The disc tests fill a release::Release or write files straight into a
 * kit::TessaluneDisc, pass the result through open() and call text_tables(). That gives a map
 * keyed by a short name and a number, plus the system bytes that initial_names() takes as its
 * character table. The last three tests leave the disc out and hand raw bytes to entries(),
 * text_at() and texts_at().
 */
#include "qel_core/text/japanese/tables.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace qel_core::japanese::testing {
namespace {

// A small text table of its own: texts made of the seed's bytes.
kit::Bytes table_of(std::uint8_t seed, std::size_t texts = 2) {
  std::vector<kit::Bytes> list;
  for (std::size_t k = 0; k < texts; ++k) {
    // Text k of seed s holds 0x20 + s and 0x30 + k, so table_of(3) has the texts 23 30 and 23 31.
    // Places on one disc need different seeds, or a swapped table would go unnoticed.
    list.push_back(
        text({static_cast<std::uint8_t>(0x20 + seed), static_cast<std::uint8_t>(0x30 + k)}));
  }
  return release::text_table(list);
}

TableKey system_key(std::uint32_t i) { return {"s", i}; }

// The tables a test put on the disc: the standard disc's own system text brings the others.
TableMap without_system_text(TableMap tables) {
  // The map came in by value, so the caller's own copy keeps its "s" entries.
  std::erase_if(tables, [](const auto& entry) { return entry.first.name == "s"; });
  return tables;
}

// Keeps the image alive for as long as the disc opened from it. Members are destroyed in reverse
// order, so the disc goes before the image, and the pointer keeps the image at one address when an
// Opened is moved.
struct Opened {
  std::unique_ptr<MemorySource> image;
  std::optional<Disc> disc;
};

Opened open(const kit::TessaluneDisc& built) {
  Opened out{image_of(built), std::nullopt};
  auto disc = Disc::open(*out.image);
  // A fatal ASSERT needs a function that returns void, so a failed opening is only recorded here
  // and leaves disc empty.
  EXPECT_TRUE(disc.has_value());
  if (disc) out.disc.emplace(std::move(*disc));
  return out;
}

TEST(JapaneseTextTables, EveryPlaceOfTheTableIsRead) {
  release::Release r;
  r.system = release::system_sections({{0, table_of(1)}, {26, table_of(2)}}, {});
  r.fields = {table_of(3), table_of(4)};
  r.menu_layout = table_of(5);
  // Section 3 is a decoy: its seed 99 has no entry in expected, so reading it as a dialog would
  // fail the final comparison.
  r.menu_dialogs = {{14, table_of(6)}, {51, table_of(7)}, {3, table_of(99)}};
  r.menu_messages = table_of(8);
  r.battle = {{15, table_of(9)}, {37, table_of(10)}};
  // The two enemy tables come back under 2 and 4, not under 0 and 1.
  r.enemies = {table_of(11), table_of(12)};
  // The gap in the middle must keep its number: the outer two menus come back as 1 and 3, and no
  // entry 2 may appear.
  r.battle_menus = {table_of(13), std::nullopt, table_of(14)};
  r.battle_events = {table_of(15), table_of(16)};
  r.world_layout = table_of(17);
  // Section 44 is the second decoy, lying right after the wanted section 43.
  r.world = {{43, table_of(18)}, {219, table_of(19)}, {44, table_of(98)}};
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  release::add(disc, r);
  const Opened opened = open(disc);
  const TextTables got = text_tables(*opened.disc);
  const TableMap expected = {
      {{"ba", 15}, table_of(9)},  {{"ba", 37}, table_of(10)},  {{"be", 0}, table_of(15)},
      {{"be", 1}, table_of(16)},  {{"bm", 1}, table_of(13)},   {{"bm", 3}, table_of(14)},
      {{"en", 2}, table_of(11)},  {{"en", 4}, table_of(12)},   {{"f", 0}, table_of(3)},
      {{"f", 1}, table_of(4)},    {{"md", 14}, table_of(6)},   {{"md", 51}, table_of(7)},
      {{"ml", 3}, table_of(5)},   {{"mm", 0}, table_of(8)},    {{"mw", 3}, table_of(17)},
      {{"wa", 43}, table_of(18)}, {{"wa", 219}, table_of(19)},
  };
  // The system file's other sections are empty tables of their own.
  TableMap tables = got.tables;
  // Sections 1 to 25 are checked and erased one by one, so that the comparison with expected sees
  // only the other places. The contains() check has to come first, because operator[] would insert
  // an empty table and hide a missing one.
  for (std::uint32_t i = 1; i < 26; ++i) {
    ASSERT_TRUE(tables.contains(system_key(i))) << i;
    EXPECT_TRUE(tables[system_key(i)].empty());
    tables.erase(system_key(i));
  }
  // If one of these keys were missing, operator[] would insert an empty table, which differs from
  // the seeded one and fails here.
  EXPECT_EQ(tables[system_key(0)], table_of(1));
  EXPECT_EQ(tables[system_key(26)], table_of(2));
  tables.erase({"s", 0});
  tables.erase({"s", 26});
  // Comparing whole maps also catches tables that should not have been read.
  EXPECT_EQ(tables, expected);
  EXPECT_FALSE(got.system.empty());
}

TEST(JapaneseTextTables, SystemFileOfTwentyEightSections) {
  const std::array<std::uint8_t, 2> characters[] = {{0, 0x41}, {0xF8, 0x05}};
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  release::Release r;
  r.system = release::system_sections({{3, table_of(1)}}, characters);
  release::add(disc, r);
  const Opened opened = open(disc);
  const TextTables got = text_tables(*opened.disc);
  // Sections 0 to 26 are text tables, which makes 27. The last of the 28 holds the characters and
  // must not appear as a table.
  EXPECT_EQ(got.tables.size(), 27u);
  EXPECT_TRUE(got.tables.contains({"s", 0}));
  EXPECT_TRUE(got.tables.contains({"s", 26}));
  EXPECT_FALSE(got.tables.contains({"s", 27}));
  // Section 27 runs to the end of the file: both characters are there.
  const auto names = [&] {
    // The names file goes onto a copy, so the disc opened above stays as it was.
    kit::TessaluneDisc with = disc;
    // Each inner list is one name, given as indexes into the two characters: 0, 1, 0 becomes 41,
    // F8 05, 41. The remaining names up to 31 come out empty.
    with.pad_to(16, 2).file(16, release::names_file({{0, 1, 0}, {15, 0}, {1}}));
    const Opened o = open(with);
    return initial_names(*o.disc, text_tables(*o.disc).system);
  }();
  ASSERT_EQ(names.size(), 31u);
  EXPECT_EQ(names[0], text({0x41, 0xF8, 0x05, 0x41}));  // b0 0 gives one byte, else two
  EXPECT_EQ(names[1], text({}));                        // first index 15
  EXPECT_EQ(names[2], text({0xF8, 0x05}));
  EXPECT_EQ(names[30], text({}));
}

TEST(JapaneseTextTables, NamesPastAShortFileAreEmpty) {
  const std::array<std::uint8_t, 2> characters[] = {{0, 0x41}};
  release::Release r;
  r.system = release::system_sections({}, characters, 40);  // section 27 ends at offset 28
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  release::add(disc, r);
  kit::Bytes names = release::names_file({{0}, {0, 0}, {0, 0, 0}});
  // The cut falls inside the third name, which therefore loses its last character but keeps the
  // first two.
  names.resize(45);  // name 2 keeps two of its characters; byte 45 starts none
  disc.pad_to(16, 2).file(16, names);
  const Opened opened = open(disc);
  const auto got = initial_names(*opened.disc, text_tables(*opened.disc).system);
  EXPECT_EQ(got[0], text({0x41}));
  EXPECT_EQ(got[1], text({0x41, 0x41}));
  EXPECT_EQ(got[2], text({0x41, 0x41}));
  for (std::size_t i = 3; i < 31; ++i) EXPECT_EQ(got[i], text({})) << i;
  // Without a system file there is no character table at all.
  EXPECT_EQ(initial_names(*opened.disc, {})[0], text({}));
}

TEST(JapaneseTextTables, FieldHeaderOfMinusFiveReadsThreeFields) {
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  // Minus five stands for five files. Fields sit in alternate ones, at places 0, 2 and 4, so three
  // are read and the fourth pair written below stays outside the range.
  disc.pad_to(4, 182).entry(4, 0, -5);
  for (std::uint8_t k = 0; k < 4; ++k) {
    const kit::Bytes texts = table_of(k);
    disc.file(4, release::field_file(texts, 9, 2100));  // each cut to 9 bytes
    disc.file(4, kit::pattern(400, k));                 // odd numbers are not fields
  }
  const Opened opened = open(disc);
  const TableMap got = without_system_text(text_tables(*opened.disc).tables);
  ASSERT_EQ(got.size(), 3u);
  for (std::uint32_t m = 0; m < 3; ++m) {
    const kit::Bytes whole = table_of(static_cast<std::uint8_t>(m));
    EXPECT_EQ(got.at({"f", m}), kit::Bytes(whole.begin(), whole.begin() + 9)) << m;
  }
}

TEST(JapaneseTextTables, FieldFilesThatCannotGiveTexts) {
  const kit::Bytes texts = table_of(1);
  // Each bad file differs from a good one in a single respect. Bytes 332 and 333 hold the place of
  // the texts, low byte first, so 00 30 means 0x3000 in place of 2100.
  kit::Bytes past = release::field_file(texts, 100, 2100);
  past[332] = 0x00;  // texts at 0x3000, past the file's sectors
  past[333] = 0x30;
  kit::Bytes huge = release::field_file(texts, 100, 2100);
  // The unpacked length is stored at the start of the texts, low byte first. Setting its fourth
  // byte adds 0x01000000, which is 16 MiB.
  huge[2100 + 3] = 0x01;  // an unpacked length above 2 MiB
  kit::Bytes short_file = release::field_file(texts, 100, 2100);
  // At 339 bytes the file ends long before its texts at 2100.
  short_file.resize(339);
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  // Eight files make four fields. The good one comes last, so the result shows that a refused
  // field neither stops the reading nor shifts the numbers: the table is still field 3.
  disc.pad_to(4, 182).entry(4, 0, -8);
  for (const kit::Bytes& file : {past, huge, short_file, release::field_file(texts, 100, 2100)}) {
    disc.file(4, file).file(4, {});
  }
  const Opened opened = open(disc);
  const TableMap got = without_system_text(text_tables(*opened.disc).tables);
  EXPECT_EQ(got.size(), 1u);
  EXPECT_EQ(got.at({"f", 3}), texts);
}

TEST(JapaneseTextTables, EnemyHeaderOfMinusFourReadsFilesTwoAndFour) {
  release::Release r;
  r.enemies = {table_of(1), table_of(2), table_of(3)};
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  release::add(disc, r);
  const Opened six = open(disc);
  EXPECT_EQ(without_system_text(text_tables(*six.disc).tables).size(), 3u);
  kit::TessaluneDisc four = kit::TessaluneDisc::standard();
  // Four files reach only the enemies numbered 2 and 4. The third enemy is on the disc but beyond
  // the range, so table_of(3) must not turn up.
  four.entry(13, 0, -4);
  for (std::uint8_t k = 1; k <= 3; ++k) {
    kit::Bytes file(50, 0);
    // Byte 48 gives the place of the texts, and they are appended right after these first 50
    // bytes.
    file[48] = 50;
    const kit::Bytes t = table_of(k);
    file.insert(file.end(), t.begin(), t.end());
    four.file(13, file).file(13, kit::pattern(60, k));
  }
  const Opened opened = open(four);
  const TableMap got = without_system_text(text_tables(*opened.disc).tables);
  EXPECT_EQ(got, (TableMap{{{"en", 2}, table_of(1)}, {{"en", 4}, table_of(2)}}));
}

TEST(JapaneseTextTables, ASectionAtTheFilesEndIsAbsent) {
  // Directory 16 file 2 of one whole sector: sections 14 and 15; 15's offset is the file's
  // length.
  std::vector<kit::Bytes> sections(16);
  sections[14] = qel_testkit::lzss::pack_exact(table_of(1));
  // The header takes 4 + 4 * 16 = 68 bytes and sections 0 to 13 are empty, so 1980 bytes here make
  // the file exactly 2048 long. The 0xEE filler after the packed data must not disturb section 14.
  sections[14].resize(2048 - 4 - 4 * 16, 0xEE);
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  disc.file(16, {}).file(16, release::sectioned(sections));
  const Opened opened = open(disc);
  const TableMap got = text_tables(*opened.disc).tables;
  EXPECT_TRUE(got.contains({"md", 14}));
  EXPECT_FALSE(got.contains({"md", 15}));
}

// Copies the viewed bytes, since a span has no operator== to compare with. The calls below pass a
// temporary table, which lives only until the end of the full expression, so the copy has to be
// made within that same expression.
std::optional<kit::Bytes> copied(std::optional<std::span<const std::uint8_t>> text) {
  if (!text) return std::nullopt;
  return kit::Bytes(text->begin(), text->end());
}

TEST(JapaneseTextTables, TextsOfATable) {
  EXPECT_EQ(copied(text_at(bytes({0xF0, 0x41, 0x00}), 0, kEnglishLead)), bytes({0xF0, 0x41, 0x00}));
  EXPECT_EQ(copied(text_at(bytes({0xF8, 0x41, 0x00}), 0, kJapaneseLead)),
            bytes({0xF8, 0x41, 0x00}));
  // A two-byte character or a control sequence takes the 0 inside it along.
  EXPECT_EQ(copied(text_at(bytes({0xF8, 0x00, 0x41, 0x00}), 0, kJapaneseLead)),
            bytes({0xF8, 0x00, 0x41, 0x00}));
  EXPECT_EQ(copied(text_at(bytes({0x0F, 0x03, 0x00, 0x00, 0x00}), 0, kEnglishLead)),
            bytes({0x0F, 0x03, 0x00, 0x00, 0x00}));
  // The table ends inside a control sequence, so there is no complete text, just as with a missing
  // final 0 or an offset at the table's end.
  EXPECT_EQ(copied(text_at(bytes({0x41, 0x0F}), 0, kEnglishLead)), std::nullopt);
  EXPECT_EQ(copied(text_at(bytes({0x41, 0x42}), 0, kEnglishLead)), std::nullopt);
  EXPECT_EQ(copied(text_at(bytes({0x41, 0x00}), 2, kEnglishLead)), std::nullopt);
  EXPECT_EQ(copied(text_at(bytes({0x41, 0x00, 0x42, 0x00}), 2, kEnglishLead)), bytes({0x42, 0x00}));

  const kit::Bytes table = table_of(1, 3);
  ASSERT_TRUE(entries(table).has_value());
  EXPECT_EQ(entries(table)->size(), 3u);
  kit::Bytes second = table;
  // Bytes 2 and 3 have to be 0. The two before them hold the index of the last text, low byte
  // first, so 0 announces one text and 1 announces two.
  second[2] = 1;
  EXPECT_EQ(entries(second), std::nullopt);
  EXPECT_EQ(entries(bytes({0xFF, 0xFF, 0, 0, 4, 0})), std::nullopt);
  EXPECT_EQ(entries(bytes({0, 0, 0})), std::nullopt);
  EXPECT_EQ(entries(bytes({1, 0, 0, 0, 8, 0})), std::nullopt);  // second offset missing
  EXPECT_EQ(entries(bytes({0, 0, 0, 0, 6, 0})), std::nullopt);  // offset at the end
  EXPECT_EQ(entries(bytes({0, 0, 0, 0, 6, 0, 0})), (std::vector<std::uint16_t>{6}));
}

TEST(JapaneseTextTables, TextsOfAllOffsetsAreEachOffsetsText) {
  // Every offset of small tables mixing texts, two-byte characters, controls and cut-off ends.
  std::uint32_t seed = 7;
  // Chosen so that short runs hit the hard cases: an end, letters, a control with operands, and
  // lead bytes that may swallow a following 0.
  const std::uint8_t alphabet[] = {0x00, 0x41, 0x42, 0x0F, 0x03, 0x04, 0xF8, 0xFE, 0xFF};
  for (int round = 0; round < 200; round++) {
    kit::Bytes table(1 + round % 40);
    for (auto& b : table) {
      // Unsigned arithmetic wraps, so the sequence is the same on each run and a failing round can
      // be repeated. The higher bits are used because the low bits of such a generator repeat
      // quickly.
      seed = seed * 1103515245 + 12345;
      b = alphabet[(seed >> 16) % std::size(alphabet)];
    }
    std::vector<std::uint16_t> offsets;
    for (std::size_t k = 0; k <= table.size() + 1; k++)
      offsets.push_back(static_cast<std::uint16_t>(k));
    // Offsets run up to one past the table's size, and the second half is reversed so that they
    // are not sorted. A one-byte table gives 0, 2, 1. Results must follow the order of the offsets
    // passed in.
    std::reverse(offsets.begin() + static_cast<std::ptrdiff_t>(offsets.size() / 2), offsets.end());
    for (const std::uint8_t lead : {kEnglishLead, kJapaneseLead}) {
      const auto texts = texts_at(table, offsets, lead);
      ASSERT_EQ(texts.size(), offsets.size());
      for (std::size_t k = 0; k < offsets.size(); k++) {
        const auto one = text_at(table, offsets[k], lead);
        ASSERT_EQ(texts[k].has_value(), one.has_value()) << round << " offset " << offsets[k];
        if (one) {
          // Equal pointers, not just equal bytes: both functions must return views into the table
          // itself.
          EXPECT_EQ(texts[k]->data(), one->data());
          EXPECT_EQ(texts[k]->size(), one->size());
        }
      }
    }
  }
}

TEST(JapaneseTextTables, ACraftedTableIsWalkedOnce) {
  // 65,535 offsets into one 2 MiB run of letters: each text runs to the table's end, or to one
  // 0 there. Walked from every offset afresh this took about 128 GiB of reading.
  kit::Bytes table(kUnpackLimit, 0x41);
  // The last index is 0xFFFE, which makes 65,535 texts, the largest count tested here. The offsets
  // after it are filled with 41 41, so each one is 0x4141. That lies inside the offset list
  // itself, which runs to byte 131,074, and entries() accepts it.
  table[0] = 0xFE;
  table[1] = 0xFF;
  table[2] = table[3] = 0;
  const auto offsets = entries(table);
  ASSERT_TRUE(offsets);
  ASSERT_EQ(offsets->size(), 0xFFFFu);
  for (const auto& text : texts_at(table, *offsets, kEnglishLead)) EXPECT_FALSE(text);
  // A single 0 in the last byte turns all the unfinished texts into complete ones.
  table.back() = 0;
  const auto texts = texts_at(table, *offsets, kEnglishLead);
  ASSERT_EQ(texts.size(), 0xFFFFu);
  for (const auto& text : texts) {
    ASSERT_TRUE(text);
    EXPECT_EQ(text->data(), table.data() + 0x4141);
    EXPECT_EQ(text->size(), table.size() - 0x4141);
  }
}

}  // namespace
}  // namespace qel_core::japanese::testing
