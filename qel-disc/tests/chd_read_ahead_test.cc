// Reading ahead: hunks decompressed on worker threads serve exactly the bytes the source reads
// itself, a damaged hunk is refused as before, and runs asked for from outside stay bounded.
// The workers' own queue is tested with the codecs (chd_codec_test.cc).

#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "qel_disc/chd.h"

namespace qel_disc::testing {
namespace {

using chd::ChdSource;
using chd::MapEntry;
using source::Error;

// A CHD that chdman made, opened over its bytes in memory, and the file under it.
struct MemoryChd {
  std::unique_ptr<ChdSource> source;
  MemoryReadAt* file = nullptr;
  std::vector<MapEntry> map;
};

std::vector<std::uint8_t> chdman_bytes(const std::vector<std::uint8_t>& track,
                                       const std::string& codecs) {
  TempDir dir;
  kit::write_file(dir / "disc.bin", track);
  kit::write_text(dir / "disc.cue", kit::cue_sheet({{"disc.bin", {{.number = 1}}}}));
  const auto failure = kit::chdman_createcd(dir / "disc.cue", dir / "disc.chd", codecs);
  EXPECT_EQ(failure, std::nullopt) << *failure;
  return read_file(dir / "disc.chd");
}

MemoryChd open_memory(std::vector<std::uint8_t> bytes) {
  MemoryChd chd;
  {
    MemoryReadAt file(bytes);
    chd::Cursor cursor(file, std::make_shared<std::atomic<bool>>(false));
    chd.map = chd::read_map(cursor, chd::read_header(cursor).value()).value();
  }
  auto file = std::make_unique<MemoryReadAt>(std::move(bytes));
  chd.file = file.get();
  const std::uint64_t length = file->length();
  auto opened = ChdSource::open(std::move(file), length, source::kChdCacheBudget);
  EXPECT_TRUE(opened.has_value()) << opened.error().message();
  if (opened) chd.source = std::move(*opened);
  return chd;
}

// Data sectors of the seed's disc, then sound that FLAC wins: every codec finds hunks to keep.
std::vector<std::uint8_t> mixed_track(std::uint32_t seed) {
  std::vector<std::uint8_t> track = small_disc(seed, 150).build();
  const std::vector<std::uint8_t> wave = wave_sectors(90, true, seed);
  track.insert(track.end(), wave.begin(), wave.end());
  return track;
}

class ChdReadAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kit::chdman_available()) GTEST_SKIP() << "chdman is not installed";
  }
};

TEST_F(ChdReadAhead, ServesTheTrackOverEveryCodecAndSeed) {
  for (const std::string codecs : {"", "cdzl", "cdlz", "cdfl", "zlib", "lzma", "flac"}) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("codecs '" + codecs + "' seed " + std::to_string(seed));
      const std::vector<std::uint8_t> track = mixed_track(seed);
      MemoryChd chd = open_memory(chdman_bytes(track, codecs));
      ASSERT_NE(chd.source, nullptr);
      const std::uint32_t sectors = chd.source->sector_count();
      ASSERT_EQ(sectors, track.size() / source::kSectorSize);
      // The run fits the window: the workers get every compressed hunk's bytes at once, and the
      // reads that follow touch the file only for hunks stored as they are.
      chd.source->read_ahead(0, sectors);
      const int reads_before = chd.file->reads;
      EXPECT_TRUE(read_all(*chd.source) == track);
      const auto stored_plain = std::count_if(chd.map.begin(), chd.map.end(), [](const auto& e) {
        return e.type == MapEntry::kNone && e.length != 0;
      });
      EXPECT_EQ(chd.file->reads - reads_before, stored_plain);
      // Every hunk once, whoever decoded it.
      EXPECT_EQ(chd.source->hunks_decoded(), (sectors + 7) / 8);
    }
  }
}

TEST_F(ChdReadAhead, ADamagedHunkIsRefusedWithItsMessage) {
  kit::DiscBuilder disc = small_disc(6, 128);
  disc.form2_run(40, 8, {.submode = 0}, 77);  // sectors 40-47: random Form 2 data
  const std::vector<std::uint8_t> track = disc.build();
  std::vector<std::uint8_t> bytes = chdman_bytes(track, "cdzl");
  MemoryChd chd = open_memory(bytes);
  const MapEntry hunk5 = chd.map[5];
  ASSERT_EQ(hunk5.type, MapEntry::kCodec0);
  // Deflate keeps random bytes as stored blocks: only the hunk's CRC tells the change.
  bytes[hunk5.offset + hunk5.length / 2] ^= 0x5A;
  chd = open_memory(bytes);
  chd.source->read_ahead(0, 128);
  std::array<std::uint8_t, source::kSectorSize> sector{};
  for (std::uint32_t lba = 0; lba < 128; ++lba) {
    auto read = chd.source->read_sector(lba, sector);
    if (lba >= 40 && lba < 48) {
      ASSERT_FALSE(read) << lba;
      EXPECT_EQ(read.error().kind, Error::Kind::kFormat);
      EXPECT_EQ(read.error().message(), "the disc image is damaged at sector " +
                                            std::to_string(lba) + " (chd: hunk 5 fails its CRC)");
    } else {
      ASSERT_TRUE(read) << lba << ": " << read.error().message();
      EXPECT_TRUE(std::equal(sector.begin(), sector.end(), track.begin() + lba * 2352)) << lba;
    }
  }
}

TEST_F(ChdReadAhead, RunsFromOutsideAreBoundedAndChangeNoRead) {
  struct Case {
    const char* name;
    std::uint32_t lba;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"the whole track and far past it", 0, UINT32_MAX},
      {"from the last sector on", 199, UINT32_MAX},
      {"from past the track", 200, 50},
      {"from the last address", UINT32_MAX, UINT32_MAX},
      {"no sectors", 10, 0},
      {"one sector", 17, 1},
      {"a run the reads never reach", 150, 40},
  };
  const std::vector<std::uint8_t> track = small_disc(9, 200).build();
  const std::vector<std::uint8_t> bytes = chdman_bytes(track, "cdlz,cdzl");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChd chd = open_memory(bytes);
    chd.source->read_ahead(c.lba, c.count);
    std::vector<std::uint8_t> first(100 * source::kSectorSize);
    ASSERT_TRUE(chd.source->read_sectors(0, first));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), track.begin()));
    // The source ends with its workers still on the run.
  }
  // A run replaced midway, then withdrawn.
  MemoryChd chd = open_memory(bytes);
  chd.source->read_ahead(100, 100);
  chd.source->read_ahead(0, 100);
  EXPECT_TRUE(read_all(*chd.source) == track);
  chd.source->read_ahead(0, 0);
  EXPECT_TRUE(read_all(*chd.source) == track);
}

}  // namespace
}  // namespace qel_disc::testing
