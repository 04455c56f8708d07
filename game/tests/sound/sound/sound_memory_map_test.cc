// The sound memory map: first fit for wave banks, fixed places, freeing, and a full table.
#include <algorithm>

#include "sound/global_addresses.h"
#include "sound_fixture.h"
#include "system/global_addresses.h"

namespace sound_test {
namespace {

constexpr u32 kBank = 0x80100000;  // a wave bank header

struct Entry {
  u8 flags;
  u8 unk1;
  std::int16_t next;
  u32 address;
  u32 size;
  bool operator==(const Entry&) const = default;
};

class Map : public SoundModule {
 protected:
  void SetUp() override {
    SoundModule::SetUp();
    set(game_globals::system_address_shift, 3);  // the library's address shift
    call(kInitMap);
  }
  // The start-up's map: the permanent block and the reserve at 0x10000.
  void start_map() { ASSERT_EQ(at(0x2000, 0x10000), 0x10000u); }
  u32 at(u32 size, u32 address) { return call(kAllocSpuAt, size, address); }
  u32 wave_bank(u32 size, u32 fixed = 0) {
    set(kBank + 20, size);
    set(kBank + 40, fixed);
    return call(kAllocWaveBank, kBank);
  }
  u32 free(u32 address) { return call(kFreeSpu, address); }
  Entry entry(u32 index) {
    const u32 e = kMap + 16 * index;
    return {byte(e), byte(e + 1), static_cast<std::int16_t>(half(e + 2)), word(e + 4), word(e + 8)};
  }
  // The taken blocks in chain order, as (address, size).
  std::vector<std::pair<u32, u32>> chain() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 i = entry(0).next; i != 0 && out.size() < 16; i = entry(i).next) {
      out.emplace_back(entry(i).address, entry(i).size);
    }
    return out;
  }
};

TEST_F(Map, StartsWithThePermanentBlockAndTheLibrarysTable) {
  EXPECT_EQ(entry(0), (Entry{0x81, 5, 0, 0, 0x1010}));
  for (u32 i = 1; i < 12; ++i) EXPECT_EQ(entry(i).flags, 0) << i;
  EXPECT_EQ(word(game_globals::sound_spu_malloc_table), 0x40001010u);
  EXPECT_EQ(word(0x8006FACC), 0x7EFF0u);
  EXPECT_EQ(word(game_globals::system_allocator_table), game_globals::sound_spu_malloc_table);
  EXPECT_EQ(word(game_globals::system_allocator_count), 0u);
  EXPECT_EQ(word(game_globals::system_allocator_limit), 4u);
  EXPECT_EQ(call(kFindFreeSpu), 1u);
}

TEST_F(Map, WaveBanksFillTheStartMapFromItsBottom) {
  start_map();
  EXPECT_EQ(entry(1), (Entry{0x80, 0, 0, 0x10000, 0x2000}));
  EXPECT_EQ(wave_bank(0x2000), 0x1010u);
  EXPECT_EQ(wave_bank(0x2000), 0x3010u);
  EXPECT_EQ(chain(), (std::vector<std::pair<u32, u32>>{
                         {0x1010, 0x2000}, {0x3010, 0x2000}, {0x10000, 0x2000}}));
  EXPECT_EQ(call(kFindFreeSpu), 4u);
}

struct FitCase {
  u32 size;
  u32 placed;
};

class MapFirstFit : public Map, public ::testing::WithParamInterface<FitCase> {};

TEST_P(MapFirstFit, TheLowestGapThatFitsTakesTheBlockAtItsBottom) {
  ASSERT_EQ(at(0x2000, 0x1010), 0x1010u);
  ASSERT_EQ(at(0x1000, 0x5010), 0x5010u);
  EXPECT_EQ(wave_bank(GetParam().size), GetParam().placed);
  EXPECT_EQ(chain().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapFirstFit,
                         ::testing::Values(FitCase{0x2000, 0x3010}, FitCase{0x2001, 0x6010},
                                           FitCase{1, 0x3010}));

TEST_F(Map, AFreedFirstBlockOfThreeIsFoundAgain) {
  ASSERT_EQ(wave_bank(0x800), 0x1010u);
  ASSERT_EQ(wave_bank(0x800), 0x1810u);
  ASSERT_EQ(wave_bank(0x800), 0x2010u);
  EXPECT_EQ(free(0x1010), 0x1010u);
  EXPECT_EQ(entry(1), (Entry{0, 0, 0, 0, 0x800}));  // the size is left
  EXPECT_EQ(wave_bank(0x800), 0x1010u);
}

struct FixedCase {
  u32 size;
  u32 address;
  u32 result;
};

class MapFixed : public Map, public ::testing::WithParamInterface<FixedCase> {};

// On the start map: the permanent block [0, 0x1010) and the reserve [0x10000, 0x12000).
TEST_P(MapFixed, AFixedPlaceIsTakenOnlyWhereItIsFree) {
  start_map();
  const auto& c = GetParam();
  const auto before = bytes(kMap, kMapBytes);
  EXPECT_EQ(at(c.size, c.address), c.result);
  if (c.result == 0) {
    EXPECT_EQ(bytes(kMap, kMapBytes), before);
    return;
  }
  EXPECT_EQ(entry(2).flags, 0x80);
  auto expected = std::vector<std::pair<u32, u32>>{{0x10000, 0x2000}, {c.address, c.size}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(chain(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, MapFixed,
    ::testing::Values(FixedCase{0x8000, 0x8000, 0x8000},    // ends where the reserve starts
                      FixedCase{0x8001, 0x8000, 0},         // one byte into it
                      FixedCase{0x2000, 0x11000, 0},        // starts inside the reserve
                      FixedCase{0x100, 0x12000, 0x12000},   // right after the reserve
                      FixedCase{0x100, 0x1010, 0x1010},     // right after the permanent block
                      FixedCase{0x100, 0x800, 0},           // inside the permanent block
                      FixedCase{0x100, 0, 0},               // at the permanent block's address
                      FixedCase{0x4000, 0x7C000, 0x7C000},  // ends at the top, as reverb does
                      FixedCase{0x4001, 0x7C000, 0},        // past the top of sound memory
                      FixedCase{0x10, 0x80000, 0}, FixedCase{0x100, 0xFFFFFF80u, 0}));

TEST_F(Map, AWaveBankWithAFixedAddressIsTakenThere) {
  start_map();
  EXPECT_EQ(wave_bank(0x100, 0x20000), 0x20000u);
  EXPECT_EQ(wave_bank(0x100, 0x20080), 0u);
  EXPECT_EQ(chain().back(), (std::pair<u32, u32>{0x20000, 0x100}));
}

TEST_F(Map, FreeingTwiceOrWhatNoBlockStartsAtReturnsZeroAndChangesNothing) {
  start_map();
  ASSERT_EQ(wave_bank(0x100), 0x1010u);
  EXPECT_EQ(free(0x1010), 0x1010u);
  const auto before = bytes(kMap, kMapBytes);
  for (const u32 a : {0x1010u, 0x10001u, 0x40000u}) {
    EXPECT_EQ(free(a), 0u) << std::hex << a;
    EXPECT_EQ(bytes(kMap, kMapBytes), before);
  }
}

TEST_F(Map, ThePermanentBlockIsNeverFreed) {
  start_map();
  EXPECT_EQ(free(0), 0u);
  EXPECT_EQ(entry(0), (Entry{0x81, 5, 1, 0, 0x1010}));
  EXPECT_EQ(chain().size(), 1u);
}

TEST_F(Map, WithEveryEntryTakenAnAllocationReturnsZeroAndChangesNoEntry) {
  for (u32 i = 0; i < 11; ++i) ASSERT_EQ(wave_bank(0x100), 0x1010 + 0x100 * i) << i;
  EXPECT_EQ(call(kFindFreeSpu), 0u);
  const auto before = bytes(kMap, kMapBytes);
  EXPECT_EQ(wave_bank(0x100), 0u);
  EXPECT_EQ(at(0x100, 0x40000), 0u);
  EXPECT_EQ(bytes(kMap, kMapBytes), before);
  EXPECT_EQ(free(0x1010 + 0x100 * 5), 0x1510u);
  EXPECT_EQ(call(kFindFreeSpu), 6u);
  EXPECT_EQ(wave_bank(0x100), 0x1510u);
}

// A chain that a state made to loop or to leave the table refuses instead of running on.
TEST_F(Map, AChainOutsideTheTableIsRefused) {
  start_map();
  for (const std::int16_t next : {std::int16_t{1}, std::int16_t{12}, std::int16_t{-3}}) {
    set_half(kMap + 16 + 2, static_cast<u16>(next));
    const auto before = bytes(kMap, kMapBytes);
    EXPECT_EQ(wave_bank(0x20000), 0u) << next;
    EXPECT_EQ(at(0x100, 0x40000), 0u) << next;
    EXPECT_EQ(free(0x40000), 0u) << next;
    EXPECT_EQ(bytes(kMap, kMapBytes), before);
  }
}

}  // namespace
}  // namespace sound_test
