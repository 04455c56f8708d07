// The shops' work blocks, their data set and the bit test: every block zero-filled at its
// MenuState field and freed with its pointer kept; the data set's six entries unpacked where
// the shop reads them, and the heap back to its layout after the release; the masks applied.
#include <numeric>

#include "item_shop_widgets_fixture.h"
#include "qel_testkit/lzss.h"

namespace item_shop_widgets_test {
namespace {

class ItemShopBlocks : public ItemShopWidgetsTest {};

struct Block {
  u32 entry_block, field, size;
};
// In the order of the shop's allocations, with their MenuState fields.
constexpr Block kBlocks[] = {{0, 812, 20532}, {1, 828, 108}, {2, 848, 4500},  {3, 852, 5132},
                             {4, 816, 204},   {5, 840, 348}, {6, 7712, 3564}, {7, 1104, 18312}};

TEST_F(ItemShopBlocks, EveryBlockIsZeroWhereDirtyMemoryLayAndKeepsItsPointerWhenFreed) {
  for (const Block& b : kBlocks) {
    SCOPED_TRACE(::testing::Message() << "block " << b.entry_block);
    const u32 dirty = call(kHeapAlloc, {b.size});
    std::memset(memory + dirty, 0xAB, b.size);
    call(kHeapFree, {dirty});
    call(kShopBlock, {b.entry_block, 1});
    const u32 block = word(state + b.field);
    ASSERT_EQ(block, dirty) << "first fit reuses the dirtied block";
    EXPECT_TRUE(std::all_of(memory + block, memory + block + b.size, [](u8 v) { return v == 0; }));
    call(kShopBlock, {b.entry_block, 0});
    EXPECT_EQ(word(state + b.field), block);
    EXPECT_EQ(call(kHeapAlloc, {b.size}), block) << "the block is free again";
    call(kHeapFree, {block});
  }
}

// The archive: 42 entries, entry e packed from 24 + e bytes of value e + 1.
std::vector<u8> entry_bytes(u32 e) { return std::vector<u8>(24 + e, static_cast<u8>(e + 1)); }

class ItemShopDataSet : public ItemShopWidgetsTest {
 protected:
  void SetUp() override {
    ItemShopWidgetsTest::SetUp();
    constexpr u32 kEntries = 42;
    std::vector<u8> file(4 + 4 * kEntries);
    auto put = [&](u32 at, u32 v) { std::memcpy(file.data() + at, &v, 4); };
    put(0, kEntries);
    for (u32 e = 0; e < kEntries; ++e) {
      put(4 + 4 * e, static_cast<u32>(file.size()));
      const std::vector<u8> packed = qel_testkit::lzss::pack(entry_bytes(e));
      file.insert(file.end(), packed.begin(), packed.end());
      while (file.size() % 4 != 0) file.push_back(0);
    }
    ASSERT_LE(file.size(), kArchiveCapacity);
    std::memcpy(memory + kArchive, file.data(), file.size());
    set(kArchiveSize, static_cast<u32>(file.size()));
    directory = word(state + ms::kTableDirectory);
  }
  // Where first fit and a large first fit land: the heap's layout as the shop sees it.
  std::array<u32, 2> probes() {
    std::array<u32, 2> out{};
    for (u32 k = 0; k < 2; ++k) {
      out[k] = call(kHeapAlloc, {k == 0 ? 16u : 40000u});
      call(kHeapFree, {out[k]});
    }
    return out;
  }
  u32 directory = 0;
};

TEST_F(ItemShopDataSet, LoadingUnpacksTheSixEntriesWhereTheShopReadsThem) {
  call(kDataSet, {0});
  EXPECT_EQ(word(kCdReads), 1u);
  EXPECT_EQ(word(kCdSyncs), 1u);
  const std::pair<u32, u32> kept[] = {{directory + 0, 1},
                                      {directory + 4, 2},
                                      {directory + 28, 0},
                                      {details + sd::kWeaponDescriptions, 39},
                                      {details + sd::kAccessoryDescriptions, 40},
                                      {details + sd::kItemDescriptions, 41}};
  for (const auto& [at, e] : kept) {
    SCOPED_TRACE(::testing::Message() << "entry " << e);
    const u32 block = word(at);
    ASSERT_NE(block, 0u);
    const std::vector<u8> want = entry_bytes(e);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), memory + block));
  }
  EXPECT_EQ(word(directory + 8), 0u) << "words the shop does not use stay";
}

TEST_F(ItemShopDataSet, LoadThenReleaseLeavesTheHeapAsItWasAndTheWordsAsTheyWere) {
  const std::array<u32, 2> before = probes();
  call(kDataSet, {0});
  const u32 weapons = word(directory), items = word(details + sd::kItemDescriptions);
  EXPECT_NE(probes(), before) << "the loaded blocks take heap room";
  call(kDataSet, {16});
  EXPECT_EQ(probes(), before);
  EXPECT_EQ(word(directory), weapons);
  EXPECT_EQ(word(details + sd::kItemDescriptions), items);
}

TEST_F(ItemShopDataSet, OtherModesTouchNothing) {
  const std::array<u32, 2> before = probes();
  for (const u32 mode : {1u, 15u, 17u}) call(kDataSet, {mode});
  EXPECT_EQ(word(kCdReads), 0u);
  EXPECT_EQ(word(directory), 0u);
  EXPECT_EQ(probes(), before);
}

TEST_F(ItemShopBlocks, TheBitTestAppliesEachIndexsMask) {
  for (u32 i = 0; i < 16; ++i) {
    SCOPED_TRACE(::testing::Message() << "index " << i);
    EXPECT_EQ(call(kTestBit, {0x7FF, i}), 0x7FFu & kBitMasks[i]);
    EXPECT_EQ(call(kTestBit, {0xFFFF, i}) != 0, true);
  }
  EXPECT_EQ(call(kTestBit, {0x7FF, 15}), 0x400u) << "index 15 reads the last mask";
  EXPECT_EQ(call(kTestBit, {0x7FF, 14}), 0u) << "a mask above the low eleven bits";
  EXPECT_EQ(call(kTestBit, {0xFFFF, 16}), 0u) << "no mask past the table";
}

}  // namespace
}  // namespace item_shop_widgets_test
