/*
 * Builds small disc images and boot programs in memory and checks how the index is read, searched
 * and encoded. The fixture writes a file table and a directory table by hand, wraps them in a disc
 * and keeps the parsed index for the lookup tests. The boot program tests expect the same records
 * from tables laid out in an executable's text. The remaining tests pin the compact record
 * encoding and the variable-width integers beneath it, down to exact bytes and refusals.
 */
#include "qel_disc/index.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace qel_disc::testing {
namespace {

using index::Index;
using index::Record;

// The length is taken before the image is moved away, since the moved-from vector no longer tells
// it. Starting at sector 0 with no count makes the whole image the track, so it must be whole
// 2352-byte sectors.
std::unique_ptr<source::SectorSource> memory_source(std::vector<std::uint8_t> image) {
  const std::uint64_t length = image.size();
  auto made = source::BinSource::new_source(std::make_unique<MemoryReadAt>(std::move(image)),
                                            length, 0, std::nullopt);
  EXPECT_TRUE(made.has_value());
  return std::move(*made);
}

// An entry is 7 little-endian bytes at 7 * k: three for the sector, four for the signed size.
// Sector 300 with size -5 becomes 2C 01 00 FB FF FF FF. Sector bits above the 24th are dropped.
void put_entry(std::vector<std::uint8_t>& table, std::size_t k, std::uint32_t lba,
               std::int32_t size) {
  const auto s = static_cast<std::uint32_t>(size);
  const std::uint8_t b[7] = {std::uint8_t(lba),    std::uint8_t(lba >> 8), std::uint8_t(lba >> 16),
                             std::uint8_t(s),      std::uint8_t(s >> 8),   std::uint8_t(s >> 16),
                             std::uint8_t(s >> 24)};
  std::copy(std::begin(b), std::end(b), table.begin() + static_cast<std::ptrdiff_t>(7 * k));
}

void put_directory(std::vector<std::uint8_t>& table, std::size_t d, std::uint16_t start) {
  table[2 * d] = std::uint8_t(start);
  table[2 * d + 1] = std::uint8_t(start >> 8);
}

// A disc whose file table holds entries 0 to 3 and whose directory table names directories
// 0 (from entry 1), 1 (from entry 3), 2 missing (0), 3 missing (65535) and 60 (the disc number).
class DiscIndex : public ::testing::Test {
 protected:
  // Entry 3 and directory 2 stay zero from the fill. The source dies at the end of this function
  // while the table lives on, so the index must own what it read. A failed ASSERT here keeps the
  // test body from running.
  void SetUp() override {
    std::vector<std::uint8_t> files(index::kFileTableBytes, 0);
    put_entry(files, 0, 0x123456, -5);
    put_entry(files, 1, 300, 4096);
    put_entry(files, 2, 310, 1);
    put_entry(files, 4680, 999, 7);  // the last whole entry
    files.back() = 0xAB;             // the byte after it is ignored
    std::vector<std::uint8_t> dirs(index::kDirectoryBytes, 0);
    put_directory(dirs, 0, 1);
    put_directory(dirs, 1, 3);
    put_directory(dirs, 3, 0xFFFF);
    put_directory(dirs, 60, 1);
    kit::DiscBuilder disc;
    disc.data(index::kFileTableSector, files).data(index::kDirectorySector, dirs).min_sectors(48);
    auto source = memory_source(disc.build());
    auto built = Index::from_disc(*source);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    table = std::move(*built);
  }
  Index table;
};

// The 4681 entries take 4681 * 7 = 32767 bytes, so the odd byte after them must not yield a
// further record. Directory value 60 is kept as read, though lookups refuse it.
TEST_F(DiscIndex, ReadsBothTables) {
  ASSERT_EQ(table.records.size(), 4681u);
  EXPECT_EQ(table.records[0], (Record{0x123456, -5}));
  EXPECT_EQ(table.records[1], (Record{300, 4096}));
  EXPECT_EQ(table.records[4680], (Record{999, 7}));
  ASSERT_EQ(table.directories.size(), 61u);
  EXPECT_EQ(table.directories[60], 1u);
}

// File n of a directory starting at s is record s + n - 2: directory 1 starts at 3, so its file 1
// is record 2 and its file 4679 is record 4680, the last. File 0 of directory 0 would be 1 + 0 - 2
// = -1.
TEST_F(DiscIndex, LooksFilesUpByDirectoryAndNumber) {
  struct Case {
    std::uint32_t directory, number;
    std::optional<Record> want;
  };
  const Case cases[] = {
      {0, 1, Record{0x123456, -5}},                        // a directory entry introducing 5 files
      {0, 2, Record{300, 4096}},    {0, 0, std::nullopt},  // index -1
      {1, 1, Record{310, 1}},       {1, 4679, Record{999, 7}},
      {1, 4680, std::nullopt},  // past the table
      {2, 1, std::nullopt},     // entry 0: no directory
      {3, 1, std::nullopt},     // entry 65535: no directory
      {60, 1, std::nullopt},    // the disc number, not a directory
      {61, 1, std::nullopt},        {0, 0xFFFFFFFF, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.file(c.directory, c.number), c.want) << c.directory << "/" << c.number;
    // The slot check must agree with the lookup, finding a place exactly where a record comes
    // back.
    EXPECT_EQ(table.slot(c.directory, c.number), c.want.has_value());
  }
  EXPECT_EQ(table.directory_start(1), 3u);
  EXPECT_EQ(table.directory_start(60), std::nullopt);
}

// A directory ends where the next one in the table starts, the last at the table's end, in
// whichever order the directory table lists them.
TEST_F(DiscIndex, CountsADirectorysFilesUpToTheNextDirectory) {
  struct Case {
    std::uint32_t directory;
    std::uint32_t files;
  };
  // Directory 0 runs from start 1 to start 3, giving 2 files; directory 1 takes records 2 to 4680,
  // giving 4679. Together they cover the 4681 records. Values that name no directory count 0
  // files.
  for (const Case& c :
       {Case{0, 2}, Case{1, 4679}, Case{2, 0}, Case{3, 0}, Case{60, 0}, Case{61, 0}}) {
    EXPECT_EQ(table.file_count(c.directory), c.files) << c.directory;
  }
  // Listed after a directory that starts later, directory 5 still ends at directory 1's start.
  table.directories[4] = 2;
  table.directories[5] = 1;
  table.directories[0] = 0;
  // The starts are now 1 for directory 5, 2 for directory 4 and 3 for directory 1. The nearest
  // greater start ends a directory, so the counts are 2 - 1 and 3 - 2.
  EXPECT_EQ(table.file_count(5), 1u);
  EXPECT_EQ(table.file_count(4), 1u);
}

// A boot program whose text carries entries 0, 1 and 4680 and directory values 0, 1 and 61.
kit::Bytes boot_program(std::uint32_t text_address = 0x80010000) {
  kit::Bytes text(0x8004 + 124, 0);
  std::vector<std::uint8_t> entries(index::kGameIndexEntries * 7, 0);
  put_entry(entries, 0, 0x123456, -5);
  put_entry(entries, 1, 300, 4096);
  put_entry(entries, 4680, 999, 7);
  std::copy(entries.begin(), entries.end(), text.begin() + 4);
  std::vector<std::uint8_t> dirs(124, 0);
  put_directory(dirs, 0, 1);
  put_directory(dirs, 1, 3);
  put_directory(dirs, 61, 0xBEEF);
  std::copy(dirs.begin(), dirs.end(), text.begin() + 0x8004);
  return kit::ps_x_exe(text, text_address);
}

TEST(GameIndex, ReadsTheTablesTheBootProgramCarries) {
  // Cut to the last byte of the directory table: nothing past it is needed.
  kit::Bytes image = boot_program();
  image.resize(index::kGameIndexImageBytes);
  const auto built = index::game_index(image);
  ASSERT_TRUE(built.has_value()) << built.error();
  ASSERT_EQ(built->records.size(), 4681u);
  EXPECT_EQ(built->records[0], (Record{0x123456, -5}));
  EXPECT_EQ(built->records[1], (Record{300, 4096}));
  EXPECT_EQ(built->records[2], (Record{0, 0}));
  EXPECT_EQ(built->records[4680], (Record{999, 7}));
  ASSERT_EQ(built->directories.size(), 62u);
  EXPECT_EQ(built->directories[1], 3u);
  EXPECT_EQ(built->directories[61], 0xBEEFu);
  // Directory 1 starts at 3, so this is record 2, which was left zero. An all-zero record is still
  // found, not reported as missing.
  EXPECT_EQ(built->file(1, 1), (Record{0, 0}));
}

// One byte too few, a damaged first byte and an empty image share one message. A wrong text
// address has its own, which shows the address found in hex without padding.
TEST(GameIndex, RefusesImagesThatCannotHoldIt) {
  kit::Bytes short_image = boot_program();
  short_image.resize(index::kGameIndexImageBytes - 1);
  kit::Bytes not_exe = boot_program();
  not_exe[0] = 'X';
  struct Case {
    kit::Bytes image;
    std::string error;
  };
  const Case cases[] = {
      {short_image, "not a PS-X EXE large enough to hold the file index"},
      {not_exe, "not a PS-X EXE large enough to hold the file index"},
      {{}, "not a PS-X EXE large enough to hold the file index"},
      {boot_program(0x80020000), "boot program text at 0x80020000, not 0x80010000"},
      {boot_program(0x10), "boot program text at 0x10, not 0x80010000"},
  };
  for (const Case& c : cases) {
    const auto built = index::game_index(c.image);
    ASSERT_FALSE(built.has_value()) << c.error;
    EXPECT_EQ(built.error(), c.error);
  }
}

// A disc of 48 sectors is enough for the fixture, but 40 are too few. The error keeps the source's
// out-of-range kind, so a caller can tell a short disc from a malformed one.
TEST(DiscIndexSource, ShortDiscIsOutOfRange) {
  kit::DiscBuilder disc;
  disc.min_sectors(40);
  auto source = memory_source(disc.build());
  ASSERT_LT(source->sector_count(), 41u);
  auto built = Index::from_disc(*source);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().kind, source::Error::Kind::kOutOfRange);
}

TEST(RecordEncoding, MatchesTheCompactForm) {
  const std::uint8_t raw[7] = {0x2C, 0x01, 0x00, 0xFB, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(index::decode_entry(raw), (Record{300, -5}));
  varint::Writer out;
  index::encode(Record{300, -5}, out);
  // The first byte 0xFB is 251, the mark for a two-byte value, and 2C 01 is 300. The size -5 is
  // folded to an unsigned 9, that is 2 * 5 - 1, which fits one byte.
  EXPECT_EQ(out.out, (std::vector<std::uint8_t>{0xFB, 0x2C, 0x01, 0x09}));
}

// The sectors sit on both sides of the points where the encoding widens, 250 to 251 and 0xFFFF to
// 0x10000, and the sizes include both ends of the signed range. Dropping the last byte cuts into
// the size, which is written second.
TEST(RecordEncoding, RoundTripsAndRefusesTruncation) {
  const Record records[] = {
      {0, 0}, {250, 1}, {251, -1}, {0xFFFF, 0x7FFFFFFF}, {0x10000, INT32_MIN}, {0xFFFFFF, -2}};
  for (const Record& r : records) {
    varint::Writer out;
    index::encode(r, out);
    varint::Reader in(out.out);
    EXPECT_EQ(index::decode(in), r);
    EXPECT_TRUE(in.done());
    out.out.pop_back();
    varint::Reader cut(out.out);
    EXPECT_EQ(index::decode(cut), std::nullopt);
  }
}

TEST(Varint, WidthsAndRefusals) {
  struct Case {
    std::uint64_t value;
    std::vector<std::uint8_t> bytes;
  };
  // Values up to 250 are their own byte. Above that, 251, 252 and 253 announce two, four and eight
  // little-endian bytes, and the narrowest that fits is used.
  const Case cases[] = {
      {250, {250}},
      {251, {251, 251, 0}},
      {0xFFFF, {251, 0xFF, 0xFF}},
      {0x10000, {252, 0, 0, 1, 0}},
      {0x100000000, {253, 0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    varint::Writer out;
    out.u(c.value);
    EXPECT_EQ(out.out, c.bytes);
    varint::Reader in(out.out);
    EXPECT_EQ(in.u(), c.value);
  }
  // A length that claims more than the text holds, or beyond the limit, is refused.
  const std::vector<std::uint8_t> long_claim = {252, 0, 0, 0, 1, 7};
  // The length reads as 0x01000000, or 16777216, with a single byte behind it.
  varint::Reader in(long_claim);
  EXPECT_EQ(in.bytes(), std::nullopt);
  const std::vector<std::uint8_t> small = {3, 1, 2, 3};
  // The payload of 3 takes 4 bytes with its length byte, so a limit of 3 refuses it and 4 lets it
  // through.
  varint::Reader limited(small, 3);
  EXPECT_EQ(limited.bytes(), std::nullopt);
  varint::Reader fits(small, 4);
  EXPECT_EQ(fits.bytes(), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_TRUE(fits.done());
  // A u32 field refuses a wider value.
  const std::vector<std::uint8_t> wide = {253, 0, 0, 0, 0, 1, 0, 0, 0};
  // The value is 0x100000000, valid for the 64-bit read above. Cutting it to 32 bits would give 0.
  varint::Reader narrow(wide);
  EXPECT_EQ(narrow.u32(), std::nullopt);
}

TEST(Varint, FirstBytesTheEncodingDoesNotDefineAreRefused) {
  for (const std::uint8_t first : {254, 255}) {
    // Eight bytes follow the first, as many as the widest form needs, so the refusal comes from
    // the first byte and not from a short text.
    const std::vector<std::uint8_t> text = {first, 0, 0, 0, 0, 0, 0, 0, 0};
    varint::Reader in(text);
    EXPECT_EQ(in.u(), std::nullopt) << int{first};
    EXPECT_TRUE(in.failed());
    varint::Reader record(text);
    EXPECT_EQ(index::decode(record), std::nullopt);
  }
}

}  // namespace
}  // namespace qel_disc::testing
