#include "chd_codec.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "chd_read_ahead.h"
#include "ecc.h"
#include "qel_disc/chd.h"
#include "qel_testkit/disc/sectors.h"

namespace qel_disc::chd {
namespace {

namespace kit = qel_testkit::disc;

std::vector<std::uint8_t> zstd(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(ZSTD_compressBound(bytes.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
  return out;
}

// A cdzs hunk as a writer lays it out: the ECC bitmap, the base's length, the Zstandard
// sector data (sync and parity left out where the bitmap says so), the Zstandard subcode.
TEST(ChdCodec, ZstandardHunkRestoresLeftOutParity) {
  constexpr std::uint32_t kFrames = 8;
  std::vector<kit::RawSector> sectors;
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    const kit::Subheader h{.file = 1, .channel = static_cast<std::uint8_t>(i)};
    sectors.push_back(i % 2 == 0 ? kit::form1_sector(100 + i, h, kit::pattern(2048, i))
                                 : kit::form2_sector(100 + i, h, kit::pattern(2324, i)));
  }
  std::vector<std::uint8_t> base, subcode(kFrames * 96, 0);
  std::uint8_t bitmap = 0;
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    kit::RawSector stripped = sectors[i];
    if (i % 2 == 0) {
      bitmap |= static_cast<std::uint8_t>(1u << i);
      std::memset(stripped.data(), 0, 12);
      std::memset(stripped.data() + 2076, 0, 276);
    }
    base.insert(base.end(), stripped.begin(), stripped.end());
    subcode[i * 96] = static_cast<std::uint8_t>(i + 1);
  }
  const auto packed_base = zstd(base);
  const auto packed_subcode = zstd(subcode);
  std::vector<std::uint8_t> hunk = {bitmap, static_cast<std::uint8_t>(packed_base.size() >> 8),
                                    static_cast<std::uint8_t>(packed_base.size())};
  hunk.insert(hunk.end(), packed_base.begin(), packed_base.end());
  hunk.insert(hunk.end(), packed_subcode.begin(), packed_subcode.end());

  std::vector<std::uint8_t> out(kFrames * kFrameSize);
  ASSERT_TRUE(decompress_cd_hunk(kCdZstd, hunk, out));
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    EXPECT_TRUE(std::equal(sectors[i].begin(), sectors[i].end(), out.begin() + i * kFrameSize))
        << "frame " << i;
    EXPECT_EQ(out[i * kFrameSize + 2352], i + 1);
  }
  hunk[1] = 0xFF;  // the base's length past the hunk
  EXPECT_EQ(decompress_cd_hunk(kCdZstd, hunk, out).error(), "CD hunk base past its end");
  EXPECT_EQ(decompress_cd_hunk(fourcc("huff"), hunk, out).error(), "unsupported compression huff");
}

// The plain codecs over bytes that are not theirs, with or without a byte-order mark, and an
// empty FLAC hunk.
TEST(ChdCodec, PlainCodecsRefuseDamagedHunks) {
  std::vector<std::uint8_t> out(8 * kFrameSize);
  const std::vector<std::uint8_t> noise = kit::pattern(3000, 7);
  std::vector<std::uint8_t> flac_noise = {'L'};
  flac_noise.insert(flac_noise.end(), noise.begin(), noise.end());
  const struct {
    std::uint32_t codec;
    std::vector<std::uint8_t> hunk;
    const char* message;
  } cases[] = {
      {kZlib, noise, "deflate data corrupt"},   {kLzma, noise, "LZMA data corrupt"},
      {kFlac, flac_noise, "FLAC data corrupt"}, {kFlac, noise, "FLAC data corrupt"},
      {kFlac, {}, "FLAC data corrupt"},
  };
  for (const auto& c : cases) {
    const auto result = decompress_cd_hunk(c.codec, c.hunk, out);
    ASSERT_FALSE(result) << codec_name(c.codec);
    EXPECT_EQ(result.error(), c.message) << codec_name(c.codec);
  }
}

// Sync and parity as the disc carries them, over random sectors of both modes, so that every
// diagonal and column meets every kind of byte.
TEST(ChdCodec, RestoredSyncAndParityAreTheDiscsOwn) {
  std::uint32_t seed = 1;
  for (const std::uint8_t mode : {1, 2}) {
    for (int n = 0; n < 32; ++n) {
      kit::RawSector want;
      const auto bytes = kit::pattern(want.size(), seed++);
      std::copy(bytes.begin(), bytes.end(), want.begin());
      want[15] = mode;
      kit::write_ecc(want, mode == 2);
      std::memcpy(want.data(), "\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 12);
      kit::RawSector got = want;
      std::fill(got.begin(), got.begin() + 12, 0x5A);
      std::fill(got.begin() + 2076, got.end(), 0xA5);
      ecc::restore_sync_and_parity(got);
      ASSERT_EQ(got, want) << "mode " << int{mode} << " sector " << n;
    }
  }
}

TEST(ChdCodec, Crc16OfHunksAndMaps) {
  const std::string check = "123456789";
  EXPECT_EQ(ecc::crc16(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), 9)), 0x29B1);
  // Bit by bit, for every length around the eight-byte steps.
  const auto bytes = kit::pattern(40, 9);
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
      crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
      for (int b = 0; b < 8; ++b)
        crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    EXPECT_EQ(ecc::crc16(std::span(bytes).first(n)), crc) << n;
  }
}

// A cdzs hunk of four Form 1 sectors whose sync and parity the writer left out, as chdman
// cannot make one: the ECC bitmap, the base's length, the sector data, the subcode.
StoredHunk zstd_hunk(std::uint32_t hunk, std::uint32_t seed, std::vector<std::uint8_t>& frames) {
  constexpr std::uint32_t kFrames = 4;
  std::vector<std::uint8_t> base, subcode(kFrames * 96, 0);
  frames.assign(kFrames * kFrameSize, 0);
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    const kit::RawSector sector =
        kit::form1_sector(300 + i, {.file = 1}, kit::pattern(2048, seed + i));
    std::memcpy(frames.data() + i * kFrameSize, sector.data(), sector.size());
    kit::RawSector stripped = sector;
    std::memset(stripped.data(), 0, 12);
    std::memset(stripped.data() + 2076, 0, 276);
    base.insert(base.end(), stripped.begin(), stripped.end());
  }
  const auto packed_base = zstd(base);
  const auto packed_subcode = zstd(subcode);
  StoredHunk stored{.hunk = hunk, .codec = kCdZstd, .crc = ecc::crc16(frames)};
  stored.bytes = {0x0F, static_cast<std::uint8_t>(packed_base.size() >> 8),
                  static_cast<std::uint8_t>(packed_base.size())};
  stored.bytes.insert(stored.bytes.end(), packed_base.begin(), packed_base.end());
  stored.bytes.insert(stored.bytes.end(), packed_subcode.begin(), packed_subcode.end());
  return stored;
}

TEST(HunkReadAhead, DecodesWhatItIsOfferedAndRefusesDamage) {
  constexpr std::uint32_t kHunkBytes = 4 * kFrameSize;
  HunkReadAhead ahead(kHunkBytes, 3, 8);
  std::vector<std::vector<std::uint8_t>> frames(8);
  const auto good = [&](std::uint32_t hunk) { return zstd_hunk(hunk, hunk * 5, frames[hunk]); };
  ahead.offer(good(1));
  StoredHunk bad_crc = good(2);
  bad_crc.crc ^= 1;
  ahead.offer(std::move(bad_crc));
  StoredHunk cut = good(3);
  cut.bytes.resize(cut.bytes.size() / 2);
  ahead.offer(std::move(cut));
  ahead.offer(good(4));
  ahead.offer(good(5));
  ahead.offer(good(7));

  EXPECT_EQ(ahead.take(0), std::nullopt) << "never offered";
  EXPECT_EQ(ahead.take(1), frames[1]);
  EXPECT_EQ(ahead.take(2), std::nullopt) << "its CRC fails";
  EXPECT_EQ(ahead.take(3), std::nullopt) << "its data ends early";
  // The reader passes hunk 4: it is dropped, and so are hunks taken before.
  EXPECT_EQ(ahead.take(5), frames[5]);
  EXPECT_EQ(ahead.take(4), std::nullopt);
  EXPECT_EQ(ahead.take(6), std::nullopt) << "never offered";
  EXPECT_EQ(ahead.take(7), frames[7]);
}

TEST(HunkReadAhead, HoldsNoMoreThanItsWindow) {
  constexpr std::uint32_t kHunkBytes = 4 * kFrameSize;
  std::vector<std::uint8_t> frames;
  HunkReadAhead ahead(kHunkBytes, 2, 3);
  for (std::uint32_t hunk = 0; hunk < 3; ++hunk) {
    ASSERT_TRUE(ahead.has_room());
    ahead.offer(zstd_hunk(hunk, 1, frames));
  }
  EXPECT_FALSE(ahead.has_room());
  EXPECT_TRUE(ahead.take(0).has_value());
  // A hunk taken while a worker is still on it keeps its room until the worker lets go, which
  // on a busy machine may take a while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ahead.has_room() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(ahead.has_room());
  // Without workers nothing is taken on: the source decodes every hunk itself.
  HunkReadAhead idle(kHunkBytes, 0, 3);
  EXPECT_FALSE(idle.has_room());
  // Stopped, it holds nothing and takes nothing on.
  ahead.stop();
  EXPECT_FALSE(ahead.has_room());
  EXPECT_EQ(ahead.take(1), std::nullopt);
}

// The end joins a worker still on its hunk: once the object is gone, no decode of its is under
// way. The worker's decode holds on until the object is gone, or for a while should it never
// go, so that an end that left the worker running finds the decode still held.
TEST(HunkReadAhead, TheEndJoinsAWorkerStillOnItsHunk) {
  using namespace std::chrono_literals;
  constexpr std::uint32_t kHunkBytes = 4 * kFrameSize;
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool begun = false, gone = false;
    int decoding = 0;
  };
  // Shared with the worker, which must not outlive it even when the end forgets it.
  const auto shared = std::make_shared<Shared>();
  const auto decode = [shared](std::uint32_t bytes, const StoredHunk& stored,
                               std::vector<std::uint8_t>& out) {
    std::unique_lock lock(shared->mutex);
    ++shared->decoding;
    shared->begun = true;
    shared->changed.notify_all();
    shared->changed.wait_for(lock, 2s, [&] { return shared->gone; });
    lock.unlock();
    const bool good = HunkReadAhead::decode_hunk(bytes, stored, out);
    lock.lock();
    --shared->decoding;
    return good;
  };
  auto ahead = std::make_unique<HunkReadAhead>(kHunkBytes, 1, 4, decode);
  std::vector<std::uint8_t> frames;
  ahead->offer(zstd_hunk(0, 1, frames));
  {
    std::unique_lock lock(shared->mutex);
    ASSERT_TRUE(shared->changed.wait_for(lock, 60s, [&] { return shared->begun; }));
  }
  ahead.reset();
  std::unique_lock lock(shared->mutex);
  const int decoding = shared->decoding;
  shared->gone = true;
  shared->changed.notify_all();
  EXPECT_EQ(decoding, 0) << "a worker was still decoding when the read-ahead had gone";
}

}  // namespace
}  // namespace qel_disc::chd
