/*
 * Exercises the check that a disc image matches the digests and track length held in a
 * process-wide table. Each test judges an in-memory source or a real image against the table that
 * the fixture installs before it and empties after it. Where the source records a raw CHD digest,
 * the verdict comes from that digest and the track length without reading sectors; otherwise the
 * length is compared first and the track is then read in chunks and hashed. The source counts its
 * reads and can refuse some of them, which lets the tests pin down where hashing stops and
 * resumes.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "qel_disc/identify.h"
#include "qel_testkit/known_disc.h"

namespace qel_disc::testing {
namespace {

using identify::KnownDisc;
using identify::Verification;
using source::Error;

using qel_testkit::sha1_hex;

// A source over bytes in memory that is not ready for chosen reads.
class FlakySource final : public source::SectorSource {
 public:
  explicit FlakySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint32_t sector_count() const override {
    return static_cast<std::uint32_t>(bytes_.size() / source::kSectorSize);
  }
  // Goes through read_sectors, so a one-sector read is counted and can be refused just as a chunk
  // is.
  source::Result read_sector(std::uint32_t lba,
                             std::span<std::uint8_t, source::kSectorSize> buffer) override {
    return read_sectors(lba, buffer);
  }
  // The bounds check comes first: a request outside the image neither counts as a read nor uses up
  // a pending failure.
  source::Result read_sectors(std::uint32_t lba, std::span<std::uint8_t> buffer) override {
    auto count = source::check_span(lba, buffer.size(), sector_count());
    if (!count) return std::unexpected(count.error());
    ++reads;
    // The whole request is refused when fail_at lies anywhere inside it. With fail_at 200, a read
    // of 64 sectors from 192 covers 192 to 255 and is refused; the one from 128 stops at 191 and
    // passes.
    if (lba <= fail_at && fail_at < lba + *count && failures > 0) {
      --failures;
      return std::unexpected(failure);
    }
    std::memcpy(buffer.data(), bytes_.data() + std::size_t{lba} * source::kSectorSize,
                buffer.size());
    return {};
  }
  std::optional<source::Sha1> chd_raw_sha1() const override { return raw_sha1; }

  // The default is no sector of any image, since sector_count() is at most UINT32_MAX and the last
  // sector is one below it.
  std::uint32_t fail_at = UINT32_MAX;
  int failures = 0;
  Error failure = Error::not_ready();
  std::optional<source::Sha1> raw_sha1;
  // Refused reads count too, as long as they were within the image.
  int reads = 0;

 private:
  std::vector<std::uint8_t> bytes_;
};

class Verify : public ::testing::Test {
 protected:
  // Both discs get the same track digest and length, so a test can switch disc and see only the
  // name in the message change. Only disc 1 is given a raw CHD digest here.
  void SetUp() override {
    track = small_disc(1, 300).build();
    identify::KnownTable table;
    table.discs[0] = {
        .track_sha1 = sha1_hex(track), .chd_raw_sha1 = std::string(40, 'a'), .track_sectors = 300};
    table.discs[1] = {.track_sha1 = sha1_hex(track), .track_sectors = 300};
    identify::set_known_table(table);
  }
  // The table outlives a test, so it is emptied here to keep these digests from reaching the next
  // one.
  void TearDown() override { identify::set_known_table({}); }
  // Sets no raw SHA-1 on the source, so the verdict rests on the track's bytes and not on a CHD
  // header.
  std::string failure(std::vector<std::uint8_t> bytes, KnownDisc disc) {
    FlakySource source(std::move(bytes));
    auto verified = identify::verify(source, disc);
    return verified ? "verified" : verified.error().message();
  }

  std::vector<std::uint8_t> track;
  const KnownDisc disc1{KnownDisc::kDisc1};
  const KnownDisc disc2{KnownDisc::kDisc2};
};

TEST_F(Verify, RawTrackMatchesOnlyItsOwnBytes) {
  EXPECT_EQ(failure(track, disc1), "verified");
  // One flipped bit in the first, middle or last byte must each be noticed, which a hash that left
  // out either end of the track would miss.
  for (std::size_t at : {std::size_t{0}, track.size() / 2, track.size() - 1}) {
    auto changed = track;
    changed[at] ^= 1;
    EXPECT_EQ(failure(changed, disc1),
              "not Redump's dump of Tessalune (USA) disc 1: its SHA-1 is not Redump's");
  }
  auto changed = track;
  changed[12345] ^= 0x80;
  EXPECT_EQ(failure(changed, disc2),
            "not Redump's dump of Tessalune (USA) disc 2: its SHA-1 is not Redump's");
}

TEST_F(Verify, WrongSectorCountFailsBeforeHashing) {
  FlakySource source(std::vector<std::uint8_t>(track.begin(), track.end() - source::kSectorSize));
  Verification verification(disc1);
  EXPECT_EQ(verification.advance(source).error().message(),
            "not Redump's dump of Tessalune (USA) disc 1: its track has 299 sectors, Redump's 300");
  // No reads at all: the length is compared before the first chunk is fetched.
  EXPECT_EQ(source.reads, 0);
}

// A CHD is judged by its header: the raw SHA-1 it records and its first track's length, which
// is checked as a cue sheet's is; none of its sectors is read.
TEST_F(Verify, ChdIsJudgedByItsHeaderDigestAndTrackLength) {
  const std::string ours(40, 'a'), other(40, 'b');
  struct Case {
    const char* what;
    std::size_t sectors;
    std::string recorded;
    KnownDisc disc;
    std::string result;
  };
  const Case cases[] = {
      {"its digest and length", 300, ours, KnownDisc{KnownDisc::kDisc1}, "verified"},
      {"another digest", 300, other, KnownDisc{KnownDisc::kDisc1},
       "not Redump's dump of Tessalune (USA) disc 1: this CHD holds other data"},
      {"another digest, disc 2", 300, other, KnownDisc{KnownDisc::kDisc2},
       "not Redump's dump of Tessalune (USA) disc 2: this CHD holds other data"},
      {"its digest, one sector short", 299, ours, KnownDisc{KnownDisc::kDisc1},
       "not Redump's dump of Tessalune (USA) disc 1: its track has 299 sectors, Redump's 300"},
      {"its digest, one sector long", 301, ours, KnownDisc{KnownDisc::kDisc1},
       "not Redump's dump of Tessalune (USA) disc 1: its track has 301 sectors, Redump's 300"},
  };
  for (const Case& c : cases) {
    // The sectors are all zeros because their content must not matter; the verdict comes from the
    // recorded digest and the number of sectors.
    FlakySource source(std::vector<std::uint8_t>(c.sectors * source::kSectorSize));
    source.raw_sha1 = identify::hex20(c.recorded);
    const auto verified = identify::verify(source, c.disc);
    EXPECT_EQ(verified ? "verified" : verified.error().message(), c.result) << c.what;
    EXPECT_EQ(source.reads, 0) << c.what;
  }
}

// One set of values judges the same dump alike as a cue sheet and as the CHD chdman makes of
// it: both play with the track's length, both are refused with another.
TEST_F(Verify, ACueSheetAndItsChdAreRefusedAlikeForTheirTracksLength) {
  if (!kit::chdman_available()) GTEST_SKIP() << "no chdman";
  TempDir dir;
  kit::write_file(dir / "disc.bin", track);
  kit::write_text(dir / "disc.cue", kit::cue_sheet({{"disc.bin", {kit::CueTrack{}}}}));
  ASSERT_EQ(kit::chdman_createcd(dir / "disc.cue", dir / "disc.chd"), std::nullopt);
  auto chd = open_ok(dir / "disc.chd");
  ASSERT_TRUE(chd && chd->chd_raw_sha1());
  // The track really has 300 sectors. Both digests are right in either round, so with 301 in the
  // table the length alone can cause the refusal.
  for (const std::uint32_t sectors : {300u, 301u}) {
    identify::KnownTable table;
    table.discs[0] = {.track_sha1 = sha1_hex(track),
                      .chd_raw_sha1 = identify::hex(*chd->chd_raw_sha1()),
                      .track_sectors = sectors};
    identify::set_known_table(table);
    for (const char* image : {"disc.cue", "disc.chd"}) {
      auto source = open_ok(dir / image);
      ASSERT_TRUE(source);
      const auto verified = identify::verify(*source, disc1);
      EXPECT_EQ(verified ? "verified" : verified.error().message(),
                sectors == 300 ? "verified"
                               : "not Redump's dump of Tessalune (USA) disc 1: its track has 300 "
                                 "sectors, Redump's 301")
          << image;
    }
  }
}

TEST_F(Verify, ResumesAfterNotReadyFromTheChunkThatFailed) {
  FlakySource source(track);
  source.fail_at = 200;
  source.failures = 2;
  Verification verification(disc1);
  // advance() gives false when the source is not ready, true when the track has matched, and an
  // error when it is refused.
  EXPECT_EQ(verification.advance(source), false);
  EXPECT_EQ(verification.sectors_done(), 192u);  // three whole chunks of 64
  EXPECT_EQ(verification.advance(source), false);
  EXPECT_EQ(verification.sectors_done(), 192u);
  EXPECT_EQ(verification.advance(source), true);
  EXPECT_EQ(verification.sectors_done(), 300u);
  // Seven reads: 64 sectors each from 0, 64 and 128, two refused at 192, then 192 to 255 and the
  // last 44 from 256.
  EXPECT_EQ(source.reads, 3 + 1 + 3);  // 0-191, then 192 twice refused, then 192-299
  // Finished: asking again compares the same digest.
  EXPECT_EQ(verification.advance(source), true);

  auto changed = track;
  // The damage is in sector 250, long after the interruption in the first chunk, so a resumed hash
  // must still take in everything that follows.
  changed[250 * source::kSectorSize] ^= 1;
  FlakySource damaged(changed);
  damaged.fail_at = 10;
  damaged.failures = 1;
  Verification again(disc1);
  EXPECT_EQ(again.advance(damaged), false);
  EXPECT_EQ(again.advance(damaged).error().message(),
            "not Redump's dump of Tessalune (USA) disc 1: its SHA-1 is not Redump's");
}

TEST_F(Verify, VerifyReportsNotReadyAndReadErrors) {
  FlakySource source(track);
  source.fail_at = 0;
  source.failures = 1;
  // Unlike advance(), verify() does not report a source that is not ready as false: a single
  // refusal ends it with a kNotReady error.
  const auto not_ready = identify::verify(source, disc1);
  EXPECT_EQ(not_ready.error().kind, Error::Kind::kNotReady);
  EXPECT_EQ(not_ready.error().message(), "image bytes not fetched yet");
  source.failures = 1;
  source.failure = Error::from_io({read_at::IoKind::kOther, "Input/output error"});
  EXPECT_EQ(identify::verify(source, disc1).error().message(), "Input/output error");
}

TEST_F(Verify, WithoutTheRetailDigestsNothingVerifies) {
  // With an empty table the expected length for disc 1 is still 305586 sectors, so the 300-sector
  // track is refused on length.
  identify::set_known_table({});
  FlakySource source(track);
  EXPECT_EQ(
      identify::verify(source, disc1).error().message(),
      "not Redump's dump of Tessalune (USA) disc 1: its track has 300 sectors, Redump's 305586");
}

}  // namespace
}  // namespace qel_disc::testing
