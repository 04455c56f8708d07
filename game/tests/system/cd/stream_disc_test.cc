// The stream ring end to end: files streamed from a synthetic disc through the real CD drive
// device into a ring, and image files streamed through it into the real GPU device's video
// memory, with a GPU that keeps up and with one whose command queue is busy as strips arrive.
#include <algorithm>
#include <span>

#include "disc_test.h"
#include "system/global_addresses.h"

namespace cd_test {
namespace stream_disc_test {
namespace {

constexpr u32 kConsumed = 0x80180000;
constexpr u32 kStatRetrySetlocCount = game_globals::cd_stat_retry_setloc_count;
constexpr u32 kWidthLimits = game_globals::gpu_width_limits;
constexpr u32 kHeightLimits = game_globals::gpu_height_limits;
constexpr std::uint64_t kSectorPeriod = 33'868'800 / 150;
constexpr u32 kVramWidth = 1024;

struct Strip {
  u32 x, y, w, h;
};

struct Group {
  u32 kind;
  std::int16_t x_offset, y_offset, x, y, width;
  std::vector<std::int16_t> heights;
};

void put(Bytes& bytes, std::size_t offset, u32 value, u32 width) {
  for (u32 i = 0; i < width; i++) bytes[offset + i] = static_cast<u8>(value >> (8 * i));
}

// An image file of the groups, and the strips its sectors place by the loader's table (position
// mode 0; the bases are 0) with the pixel sector of each.
struct ImageFile {
  explicit ImageFile(const std::vector<Group>& groups) {
    for (const Group& g : groups) {
      Bytes header(2048, 0);
      put(header, 0, g.kind, 4);
      const std::int16_t halves[] = {g.x_offset, g.y_offset, g.x, g.y, g.width};
      for (u32 i = 0; i < 5; i++) put(header, 4 + 2 * i, static_cast<std::uint16_t>(halves[i]), 2);
      put(header, 20, static_cast<u32>(groups.size()), 4);
      put(header, 24, static_cast<u32>(g.heights.size()), 4);
      u32 y = static_cast<std::uint16_t>(g.y + g.y_offset);
      for (std::size_t k = 0; k < g.heights.size(); k++) {
        put(header, 28 + 2 * k, static_cast<std::uint16_t>(g.heights[k]), 2);
      }
      bytes.insert(bytes.end(), header.begin(), header.end());
      for (std::int16_t h : g.heights) {
        const u32 x = static_cast<std::uint16_t>(g.x + g.x_offset);
        strips.push_back({x, y, static_cast<u32>(g.width), static_cast<u32>(h)});
        first_bytes.push_back(bytes.size());
        const Bytes pixels = pattern(2048, static_cast<u32>(strips.size()) * 3 + 1);
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        y += static_cast<u32>(h);
      }
    }
  }

  // Video memory as it was, with every strip's pixels written in.
  std::vector<std::uint16_t> over(std::span<const std::uint16_t> vram) const {
    std::vector<std::uint16_t> out(vram.begin(), vram.end());
    for (std::size_t s = 0; s < strips.size(); s++) {
      const Strip& r = strips[s];
      for (u32 i = 0; i < r.w * r.h; i++) {
        const std::size_t at = first_bytes[s] + 2 * i;
        out[(r.y + i / r.w) * kVramWidth + r.x + i % r.w] =
            static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
      }
    }
    return out;
  }

  Bytes bytes;
  std::vector<Strip> strips;
  std::vector<std::size_t> first_bytes;
};

class StreamDisc : public DiscTest {
 protected:
  // The graphics library reset, as boot does it first, then the drive and the tables.
  void start_up(const std::vector<DiscFile>& files) {
    for (u32 type = 0; type < 5; type++) {
      disc.set(kWidthLimits + 4 * type, 1024);
      disc.set(kHeightLimits + 4 * type, 512);
    }
    run(kGraphicsReset, 0);
    disc.insert(files);
    ASSERT_TRUE(disc.boot());
  }

  std::vector<std::uint16_t> vram() {
    const auto pixels = disc.host.gpu.core().pixels.deref();
    return {pixels.begin(), pixels.end()};
  }
};

TEST_F(StreamDisc, AFileStreamedIntoAFourSlotRingArrivesWholeAndInOrder) {
  const Bytes music = pattern(24 * 2048 - 300, 9);
  start_up({{"DATA/MUSIC.BIN", 1000, music}});
  const u32 ring = run(kCreateRing, 4, 0);
  disc.set(kExtraArgument, 0x100);
  run(kReadFile, 1, ring, 0);
  // The consumer takes a chunk every sixth wait, slower than the drive delivers them.
  run(kConsumeChunks, kConsumed, 24, 6);
  EXPECT_EQ(disc.bytes(kConsumed, music.size()), music);
  // The full ring sent the drive back; no sector was refused or went wrong.
  EXPECT_GT(disc.word(kStatRetrySetlocCount), 0u);
  EXPECT_EQ(disc.word(kStreamOutOfOrderCount), 0u);
  EXPECT_EQ(disc.word(kStatErrorLimitCount), 0u);
  EXPECT_EQ(disc.word(kErrorCount), 0u);
  EXPECT_EQ(run(kSyncReads, 0), 0u);
}

struct ImageCase {
  const char* name;
  u32 slots;
  std::uint64_t transfer_cycles;
};

TEST_F(StreamDisc, AnImageOfThreeGroupsLeavesVideoMemoryWithItsStripsInPlace) {
  const ImageFile image({{0x1200, 16, 8, 100, 200, 64, {8, 8, 4}},
                         {0x1201, 0, 0, 300, 40, 32, {16, 16, 16, 12}},
                         {0x1200, 2, 0, 510, 300, 128, {8, 8}}});
  start_up({{"DATA/IMAGE.BIN", 1200, image.bytes}});
  const ImageCase cases[] = {
      {"two slots, the GPU keeping up", 2, 0},
      {"two slots, the queue busy for three sectors", 2, 3 * kSectorPeriod},
      {"five slots, the queue busy for three sectors", 5, 3 * kSectorPeriod},
  };
  for (const ImageCase& c : cases) {
    disc.host.gpu_transfer_cycles = c.transfer_cycles;
    std::ranges::fill(disc.host.gpu.core().pixels.pixels_mut(), 0);
    const std::vector<std::uint16_t> expected = image.over(vram());
    const u32 ring = run(kCreateRing, c.slots, 0);
    disc.set(kExtraArgument, 0);
    run(kStartImageLoad, 1, ring, 0);
    EXPECT_EQ(run(kSyncReads, 0), 0u) << c.name;
    // The uploads still queued reach the GPU.
    run(kDrawSync);
    EXPECT_TRUE(vram() == expected) << c.name;
    EXPECT_EQ(disc.word(kPendingReadCount), 0u) << c.name;
  }
}

}  // namespace
}  // namespace stream_disc_test
}  // namespace cd_test
