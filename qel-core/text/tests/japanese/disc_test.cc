/*
 * Builds small disc images with the test kit, opens them through `Disc::open` and checks what the
 * Japanese disc reader makes of them. The disc tests add entries in directory order, so a file's
 * expected number or slot follows from counting the entries before it. They cover file ranges,
 * reads and a failing sector, including entries that must yield no data. The unpacking tests need
 * no disc: they feed packed bytes straight to `unpack`, by hand or from the kit's packer.
 */
#include "qel_core/text/japanese/disc.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace qel_core::japanese::testing {
namespace {

// Files are numbered from 1 within a directory and `last` is included, so {1, 0} stands for an
// empty range.
struct FilesCase {
  const char* name;
  std::uint32_t directory;
  FileRange expected;
};

TEST(JapaneseDisc, FilesFollowTheHeaderOrTheNextDirectory) {
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();  // directory 1: seven files
  // A first entry with a negative size is a header that gives the file count: -3 means three
  // files, numbered 2 to 4 because the header itself is number 1.
  disc.entry(3, 0, -3);
  for (int k = 0; k < 3; ++k) disc.file(3, kit::pattern(10, k));
  disc.file(5, kit::pattern(10, 5)).file(5, kit::pattern(10, 6));
  disc.entry(7, 0xFFFFFF, -9);  // an empty entry is no header
  disc.file(7, kit::pattern(10, 7));
  disc.file(9, kit::pattern(10, 9)).file(9, kit::pattern(10, 10)).file(9, kit::pattern(10, 11));
  auto image = image_of(disc);
  const auto opened = Disc::open(*image);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  // Entry 16 is number 1 of directory 9, so the entry numbered `table` is its number table - 15.
  const std::uint32_t table = static_cast<std::uint32_t>(opened->index().records.size());
  // Directory 9 begins at entry 16 (counted from 1) and is the last: it runs to the table's end.
  const FilesCase cases[] = {
      {"header of -3", 3, {2, 4}},
      {"up to the next directory", 1, {1, 7}},
      {"positive first entry", 5, {1, 2}},
      {"empty entry with a negative size", 7, {1, 2}},
      {"last directory", 9, {1, table - 15}},
      {"no such directory", 2, {1, 0}},
      {"past the directories", 60, {1, 0}},
      {"past the table", 200, {1, 0}},
  };
  for (const auto& c : cases) {
    const FileRange got = files(*opened, c.directory);
    // Emptiness is compared first and the bounds only for a range with files, so the test accepts
    // any form of empty range.
    EXPECT_EQ(got.empty(), c.expected.empty()) << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(got.first, c.expected.first) << c.name;
      EXPECT_EQ(got.last, c.expected.last) << c.name;
    }
  }
}

TEST(JapaneseDisc, AHeaderNamingBillionsOfFilesStopsAtTheTable) {
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  // The magnitude of INT32_MIN doesn't fit in 32 signed bits, so this also covers the negation of
  // the count, not just its limit.
  disc.entry(3, 0, INT32_MIN);
  auto image = image_of(disc);
  const auto opened = Disc::open(*image);
  ASSERT_TRUE(opened.has_value());
  const FileRange got = files(*opened, 3);
  // Directory 3's header is entry 8 (from 1); the last entry of the table is its file.
  EXPECT_EQ(got.first, 2u);
  // Entry 8 is number 1, so a number is its entry less 7. The two checks below confirm that this
  // record exists and the next doesn't.
  EXPECT_EQ(got.last, opened->index().records.size() - 7);
  EXPECT_TRUE(opened->record(3, got.last).has_value());
  EXPECT_FALSE(opened->record(3, got.last + 1).has_value());
}

TEST(JapaneseDisc, DataReadsWholeSectorsAndCutsToTheSize) {
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  disc.file(3, bytes({1, 2, 3, 4, 5}));
  // This entry and the three after it become numbers 2 to 5: an empty one, a zero size, a negative
  // size and a start outside the image. Number 6 was never added, and the loop below expects no
  // data from any of them.
  disc.entry(3, 0xFFFFFF, 20);
  disc.entry(3, 0, 0);
  disc.entry(3, 120, -4);
  disc.entry(3, 100000, 10);  // past the image's end
  auto image = image_of(disc);
  const auto opened = Disc::open(*image);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->data(3, 1), bytes({1, 2, 3, 4, 5}));
  // Five bytes still occupy one sector of 2048, which `whole` returns uncut while `data` stops at
  // the size.
  EXPECT_EQ(opened->whole(3, 1)->size(), 2048u);
  for (std::uint32_t n = 2; n <= 6; ++n) EXPECT_EQ(opened->data(3, n), std::nullopt) << n;
  EXPECT_EQ(opened->data(4, 1), std::nullopt);
  // Slots count from 0: the seven files of directory 1 take 0 to 6.
  EXPECT_EQ(opened->slot(3, 1), 7u);
}

TEST(JapaneseDisc, AnUnreadableIndexGivesTheReadersMessage) {
  auto image = image_of(kit::TessaluneDisc::standard());
  // Opening reads the index, so the failure must be set up before it. The expected text is built
  // from the reader's own error, which shows that the message arrives unchanged.
  image->failing.insert(30);
  const auto opened = Disc::open(*image);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(),
            qel_disc::source::Error::out_of_range(30, 1, image->sector_count()).message());
}

// `expected` tells a refusal, nullopt, from a successful unpacking to no bytes, an empty value.
struct UnpackCase {
  const char* name;
  kit::Bytes packed;
  std::optional<kit::Bytes> expected;
};

TEST(JapaneseDisc, UnpackCases) {
  // The input starts with the unpacked length L in four bytes, lowest first. A flag byte follows,
  // read from its lowest bit: 0 is a literal byte, 1 a copy of two bytes. In 0x01 0xF0 the
  // distance is 1 and the high four bits, 15, plus 3 give the length 18. A distance of 2 after a
  // single byte of output reaches before the start, so it is refused.
  const UnpackCase cases[] = {
      {"empty", bytes({0, 0, 0, 0}), kit::Bytes{}},
      {"too short", bytes({0, 0, 0}), std::nullopt},
      {"0x200001", bytes({0x01, 0x00, 0x20, 0x00, 0x00, 1}), std::nullopt},
      // L = 5: literal 'a', then a copy of 18 from distance 1 that stops at L.
      {"copy past L", bytes({5, 0, 0, 0, 0x02, 'a', 0x01, 0xF0}), bytes({'a', 'a', 'a', 'a', 'a'})},
      // L = 2: the group's six remaining flag bits are never used.
      {"spare flag bits", bytes({2, 0, 0, 0, 0xFC, 'x', 'y'}), bytes({'x', 'y'})},
      {"first item a copy", bytes({3, 0, 0, 0, 0x01, 0x01, 0x00}), std::nullopt},
      {"copy from before the start", bytes({6, 0, 0, 0, 0x02, 'a', 0x02, 0x00}), std::nullopt},
      {"input ends early", bytes({3, 0, 0, 0, 0x00, 'a', 'b'}), std::nullopt},
      {"copy missing its second byte", bytes({4, 0, 0, 0, 0x02, 'a', 0x01}), std::nullopt},
      {"no flag byte", bytes({1, 0, 0, 0}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(unpack(c.packed), c.expected) << c.name;
}

TEST(JapaneseDisc, UnpackUndoesTheKitsPacking) {
  kit::Bytes repeated = kit::pattern(5000, 3);
  // The run of 3000 equal bytes goes in front of the pattern, so the round trip covers 8000 bytes
  // with a long repetition at the start.
  repeated.insert(repeated.begin(), 3000, 7);
  EXPECT_EQ(unpack(qel_testkit::lzss::pack_exact(repeated)), repeated);
  EXPECT_EQ(unpack(qel_testkit::lzss::pack_exact(bytes({1, 2, 3}))), bytes({1, 2, 3}));
}

}  // namespace
}  // namespace qel_core::japanese::testing
