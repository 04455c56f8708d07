/*
 * Tests the search for other discs in the folder of an opened image. The fixture builds four small
 * disc images in memory and installs a table of known digests that matches them; each test then
 * writes some of them under chosen names and compares what the search returns. That table is
 * shared state outside the fixture, set before each test and cleared after it. File names matter
 * because the search takes candidates in name order.
 */
#include "qel_disc/beside.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "qel_testkit/disc/chd_chain.h"
#include "qel_testkit/known_disc.h"

namespace qel_disc::testing {
namespace beside_test {
namespace {

using identify::KnownDisc;
using source::discs_beside;
using source::japanese_discs_beside;

using qel_testkit::sha1_hex;

// Has to hash the same program that small_disc puts on the disc of that seed, or the table would
// not identify the image.
std::string exe_digest(std::uint32_t seed) {
  return identify::hex(identify::sha256(kit::ps_x_exe(kit::pattern(6000, seed))));
}

// Disc 1 and disc 2 are synthetic discs of seeds 1 and 2; the Japanese discs seeds 3 and 4.
class Beside : public ::testing::Test {
 protected:
  void SetUp() override {
    // Seed n gives a track of 100 + n sectors, so a sector count tells which image was opened: 102
    // is disc 2, 104 the second Japanese disc.
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
      tracks[seed] = small_disc(seed, 100 + seed).build();
    identify::KnownTable table;
    // Slot d describes disc d + 1, which is also its seed; 101 + d is that disc's length.
    for (int d = 0; d < 2; ++d) {
      table.discs[d] = {.executable_sha256 = exe_digest(d + 1),
                        .track_sha1 = sha1_hex(tracks[d + 1]),
                        .track_sectors = 101u + d};
    }
    table.japanese_executable_sha256 = {exe_digest(3), exe_digest(4)};
    identify::set_known_table(table);
  }
  // The table outlives the fixture, so it is emptied here to keep these digests from later tests.
  void TearDown() override { identify::set_known_table({}); }

  // The name and the content are independent, which lets a test store any disc under any name.
  fs::path put(const std::string& name, std::uint32_t seed) {
    kit::write_file(dir / name, tracks[seed]);
    return dir / name;
  }
  // Flattens each result to "file:disc number:ok", or the error's message in place of "ok". The
  // order is kept, so comparing the lists checks the order as well.
  std::vector<std::string> names(const std::vector<source::DiscBeside>& found) {
    std::vector<std::string> out;
    for (const auto& e : found) {
      out.push_back(e.path.filename().string() + ":" + std::to_string(e.disc.number()) + ":" +
                    (e.source ? "ok" : e.source.error().message()));
    }
    return out;
  }

  TempDir dir;
  std::map<std::uint32_t, std::vector<std::uint8_t>> tracks;
  const KnownDisc disc1{KnownDisc::kDisc1};
  const KnownDisc disc2{KnownDisc::kDisc2};
};

TEST_F(Beside, FindsTheOtherDiscEitherWay) {
  const fs::path one = put("Tessalune (Disc 1).bin", 1);
  const fs::path two = put("Tessalune (Disc 2).bin", 2);
  put("Japanese 1.bin", 3);
  // Holds the bytes of disc 1 under a name that is no image's; it must turn up in neither search.
  put("notes.txt", 1);
  auto found = discs_beside(one, disc1);
  EXPECT_EQ(names(found), (std::vector<std::string>{"Tessalune (Disc 2).bin:2:ok"}));
  // Asserted, because the next line dereferences the source.
  ASSERT_TRUE(found[0].source);
  EXPECT_EQ((*found[0].source)->sector_count(), 102u);
  EXPECT_EQ(names(discs_beside(two, disc2)),
            (std::vector<std::string>{"Tessalune (Disc 1).bin:1:ok"}));
}

TEST_F(Beside, FirstImageOfADiscInNameOrderWins) {
  const fs::path one = put("disc1.bin", 1);
  put("disc2.bin", 2);
  kit::write_text(dir / "disc2.cue", kit::cue_sheet({{"disc2.bin", {{.number = 1}}}}));
  if (kit::chdman_available()) {
    // The same disc again, identified and passed over without being verified.
    ASSERT_EQ(kit::chdman_createcd(dir / "disc2.cue", dir / "disc2.chd"), std::nullopt);
    fs::remove(dir / "disc2.chd.log");
  }
  // A space sorts before a dot, so "disc1 copy.bin" comes ahead of "disc1.bin" and is the one
  // expected from disc 2's side.
  put("disc1 copy.bin", 1);
  // First in name order but no usable image: 40960 bytes are not whole raw sectors. The search has
  // to go on past it.
  kit::write_file(dir / "disc0.iso", std::vector<std::uint8_t>(2048 * 20, 0));
  EXPECT_EQ(names(discs_beside(one, disc1)), (std::vector<std::string>{"disc2.bin:2:ok"}));
  EXPECT_EQ(names(discs_beside(dir / "disc2.cue", disc2)),
            (std::vector<std::string>{"disc1 copy.bin:1:ok"}));
}

TEST_F(Beside, TheCurrentImageIsSkippedByWhatItIsNotByItsName) {
  // Disc 2's content is what a search from disc 1 looks for, so only recognising the file as the
  // current image keeps it out of the result.
  put("a.bin", 2);
  // The folder must exist for the path through "sub/.." to resolve.
  fs::create_directory(dir / "sub");
  // Named through another path and claimed to be disc 1: still the current image.
  EXPECT_TRUE(discs_beside(dir / "sub" / ".." / "a.bin", disc1).empty());
  // A link to the current image is the current image too.
  fs::create_symlink(dir / "a.bin", dir / "link.bin");
  EXPECT_EQ(names(discs_beside(dir / "sub" / ".." / "a.bin", disc1)), std::vector<std::string>{});
}

TEST_F(Beside, DamagedOtherDiscIsListedWithWhy) {
  const fs::path one = put("1.bin", 1);
  auto damaged = tracks[2];
  // One flipped bit in sector 2 (5000 / 2352) changes the track's SHA-1 but leaves the program's
  // digest alone. The image is still identified as disc 2, and then fails verification.
  damaged[5000] ^= 1;
  kit::write_file(dir / "2.bin", damaged);
  EXPECT_EQ(names(discs_beside(one, disc1)),
            (std::vector<std::string>{
                "2.bin:2:not Redump's dump of Tessalune (USA) disc 2: its SHA-1 is not Redump's"}));
}

// Run by ctest under a 256 MiB address-space limit too: each crafted chain claims 300 MiB.
TEST_F(Beside, PassesOverACraftedMetadataChain) {
  if (!kit::chdman_available()) GTEST_SKIP() << "chdman is not installed";
  const fs::path one = put("1.bin", 1);
  put("2.bin", 2);
  kit::write_text(dir / "other.cue", kit::cue_sheet({{"2.bin", {{.number = 1}}}}));
  ASSERT_EQ(kit::chdman_createcd(dir / "other.cue", dir / "other.chd"), std::nullopt);
  const auto chd = read_file(dir / "other.chd");
  // Leaves only the two plain images beside the crafted files, so the intact CHD cannot take part
  // in the search.
  for (const char* name : {"other.cue", "other.chd", "other.chd.log"}) fs::remove(dir / name);
  // The leading "0" sorts both crafted files before "2.bin", so the search meets them before it
  // can find disc 2.
  kit::write_file(dir / "0 loop.chd", kit::looping_metadata(chd, 300 << 10));
  kit::write_file(dir / "0 long.chd", kit::long_metadata(chd, 300 << 10));
  EXPECT_EQ(names(discs_beside(one, disc1)), (std::vector<std::string>{"2.bin:2:ok"}));
  // The Japanese search walks the same folder and has to get past the same files.
  EXPECT_TRUE(japanese_discs_beside(one).empty());
}

// A missing folder is no error to the caller: both searches return an empty list.
TEST_F(Beside, FolderThatCannotBeListedGivesNothing) {
  EXPECT_TRUE(discs_beside(dir / "missing" / "x.bin", disc1).empty());
  EXPECT_TRUE(japanese_discs_beside(dir / "missing" / "x.bin").empty());
}

TEST_F(Beside, JapaneseDiscsOncePerNumber) {
  const fs::path one = put("en.bin", 1);
  put("jp2.bin", 4);
  put("jp1.bin", 3);
  // A second copy of Japanese disc 1. It sorts before "jp1.bin", so it is the one kept, and the
  // other is passed over.
  put("jp1 again.bin", 3);
  const auto found = japanese_discs_beside(one);
  // Asserted, since the lines below index both entries.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path.filename(), "jp1 again.bin");
  EXPECT_EQ(found[0].number, 1u);
  EXPECT_EQ(found[1].path.filename(), "jp2.bin");
  EXPECT_EQ(found[1].number, 2u);
  ASSERT_NE(found[1].source, nullptr);
  // 104 sectors belong to seed 4, which shows that the source opened is that of the second disc.
  EXPECT_EQ(found[1].source->sector_count(), 104u);
}

// Tables that name only some of the discs: an image is found whenever the table could identify
// it, however few discs the table names.
TEST_F(Beside, FindsWhatTheTableCanIdentifyAndNothingElse) {
  const fs::path one = put("1.bin", 1);
  put("2.bin", 2);
  put("jp1.bin", 3);
  put("jp2.bin", 4);
  struct Case {
    const char* what;
    std::array<std::string, 2> discs;     // executable digests of disc 1 and disc 2
    std::array<std::string, 2> japanese;  // of Japanese disc 1 and 2
    std::vector<std::string> other;       // what discs_beside finds from disc 1
    std::vector<std::uint32_t> numbers;   // the Japanese discs found
  };
  const std::string ok = "2.bin:2:ok";
  // The folder is the same for every case and only the table changes. An unusable digest for one
  // disc must not hide another: with "not hex" for Japanese disc 2, disc 1 is still found.
  const Case cases[] = {
      {"every disc", {exe_digest(1), exe_digest(2)}, {exe_digest(3), exe_digest(4)}, {ok}, {1, 2}},
      {"no Japanese disc", {exe_digest(1), exe_digest(2)}, {"", ""}, {ok}, {}},
      {"Japanese disc 2 only", {exe_digest(1), exe_digest(2)}, {"", exe_digest(4)}, {ok}, {2}},
      {"Japanese disc 1 only",
       {exe_digest(1), exe_digest(2)},
       {exe_digest(3), "not hex"},
       {ok},
       {1}},
      {"no disc 2", {exe_digest(1), ""}, {"", ""}, {}, {}},
      {"disc 2 only", {"", exe_digest(2)}, {"", ""}, {ok}, {}},
      // The comparison tries disc 1 first, so no image identifies as disc 2.
      {"disc 2 as disc 1", {exe_digest(2), exe_digest(2)}, {"", ""}, {}, {}},
  };
  for (const Case& c : cases) {
    identify::KnownTable table;
    for (int d = 0; d < 2; ++d) {
      // The track digests and lengths stay correct in every case, so the outcome depends on the
      // executable digests alone.
      table.discs[d] = {.executable_sha256 = c.discs[d],
                        .track_sha1 = sha1_hex(tracks[d + 1]),
                        .track_sectors = 101u + d};
    }
    table.japanese_executable_sha256 = c.japanese;
    // Replaces the table from SetUp, and then that of the case before.
    identify::set_known_table(table);
    EXPECT_EQ(names(discs_beside(one, disc1)), c.other) << c.what;
    std::vector<std::uint32_t> numbers;
    for (const auto& found : japanese_discs_beside(one)) numbers.push_back(found.number);
    EXPECT_EQ(numbers, c.numbers) << c.what;
  }
}

}  // namespace
}  // namespace beside_test
}  // namespace qel_disc::testing
