// The gear shop's data set and gear screen block: request 0 unpacks the thirteen tables into
// their slots and frees the archive, 16 frees exactly those, 1 to 15 read and free the archive
// only, above 16 nothing happens; the archive's block has the file's size rounded up to 4; the
// gear screen block is zero-filled and keeps its pointer when freed.
#include "gear_shop_screen_fixture.h"
#include "qel_testkit/lzss.h"
#include "tests/shared/host/heap_blocks.h"

namespace gear_shop_screen_test {
namespace gear_shop_screen_blocks_test {
namespace {

using item_shop_widgets_test::kArchive;
using item_shop_widgets_test::kArchiveCapacity;
using item_shop_widgets_test::kArchiveSize;
using item_shop_widgets_test::kCdReads;
using item_shop_widgets_test::kCdSyncs;

// Entry e of the archive: 24 + e bytes of value e + 1.
std::vector<u8> entry_bytes(u32 e) { return std::vector<u8>(24 + e, static_cast<u8>(e + 1)); }

// (entry, slot): table directory offsets below 1000, shop details offsets above.
constexpr std::pair<u32, u32> kSlots[] = {
    {16, 8},     {18, 12},    {17, 16},    {19, 20},    {42, 24},    {50, 17972}, {51, 17976},
    {47, 17980}, {48, 17984}, {49, 17988}, {44, 17992}, {45, 17996}, {46, 18000}};

// Puts a generated archive where the fixture's disc read finds it, then checks data set requests
// by their effects: the read and sync counters, the table slots, and the list of used heap blocks
// before and after. The archive is a count word, one offset word per entry, then the packed
// entries, each starting on a multiple of 4.
class GearShopDataSet : public GearShopScreenTest {
 protected:
  void SetUp() override {
    GearShopScreenTest::SetUp();
    // The highest entry in kSlots is 51, so the archive needs 52.
    constexpr u32 kEntries = 52;
    std::vector<u8> file(4 + 4 * kEntries);
    // Takes file.data() anew on each call, because the inserts below can move the vector's
    // storage.
    auto put = [&](u32 at, u32 v) { std::memcpy(file.data() + at, &v, 4); };
    put(0, kEntries);
    for (u32 e = 0; e < kEntries; ++e) {
      // The size before appending is the entry's offset. Entry 0 starts right after the header, at
      // 4 + 4 * 52 = 212.
      put(4 + 4 * e, static_cast<u32>(file.size()));
      const std::vector<u8> packed = qel_testkit::lzss::pack(entry_bytes(e));
      file.insert(file.end(), packed.begin(), packed.end());
      while (file.size() % 4 != 0) file.push_back(0);
    }
    // Checked before the copy, which would otherwise write past the archive's area.
    ASSERT_LE(file.size(), kArchiveCapacity);
    std::memcpy(memory + kArchive, file.data(), file.size());
    set(kArchiveSize, static_cast<u32>(file.size()));
    directory = word(state + ms::kTableDirectory);
  }
  u32 slot(u32 offset) const { return word((offset < 1000 ? directory : details()) + offset); }
  std::vector<u32> used() {
    auto ram = module.memory();
    return heap_test::used_blocks(ram);
  }
  u32 directory = 0;
};

TEST_F(GearShopDataSet, LoadingLeavesExactlyTheThirteenTablesInTheirSlots) {
  const std::vector<u32> before = used();
  call(kDataSet, {0});
  EXPECT_EQ(word(kCdReads), 1u);
  EXPECT_EQ(word(kCdSyncs), 1u);
  std::vector<u32> after = used();
  ASSERT_EQ(after.size(), before.size() + 13) << "the archive's block is freed again";
  for (const auto& [e, offset] : kSlots) {
    SCOPED_TRACE(::testing::Message() << "entry " << e);
    const u32 block = slot(offset);
    EXPECT_NE(std::find(after.begin(), after.end(), block), after.end());
    // Entries differ in both length and value, so swapped tables would show: entry 16 is 40 bytes
    // of 17.
    const std::vector<u8> want = entry_bytes(e);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), memory + block));
  }
  call(kDataSet, {16});
  EXPECT_EQ(used(), before) << "the release frees those thirteen";
  EXPECT_NE(slot(8), 0u) << "the slots keep their old values";
}

TEST_F(GearShopDataSet, RequestsOneToFifteenReadAndFreeTheArchiveOnly) {
  const std::vector<u32> before = used();
  // Both ends of the range and one value inside it.
  for (const u32 request : {1u, 7u, 15u}) {
    SCOPED_TRACE(::testing::Message() << "request " << request);
    const u32 reads = word(kCdReads);
    call(kDataSet, {request});
    EXPECT_EQ(word(kCdReads), reads + 1);
    EXPECT_EQ(used(), before);
    for (const auto& [e, offset] : kSlots) EXPECT_EQ(slot(offset), 0u) << "entry " << e;
  }
}

TEST_F(GearShopDataSet, RequestsAboveSixteenDoNotTouchTheDisc) {
  const std::vector<u32> before = used();
  // 0x80000000 would be negative in a signed comparison and so pass for a request below 16.
  for (const u32 request : {17u, 20u, 0x80000000u}) call(kDataSet, {request});
  EXPECT_EQ(word(kCdReads), 0u);
  EXPECT_EQ(word(kCdSyncs), 0u);
  EXPECT_EQ(used(), before);
}

TEST_F(GearShopDataSet, AFileOf1001BytesIsReadIntoA1004ByteBlock) {
  set(kArchiveSize, 1001);
  // Request 7 only reads and frees, so the cut-off archive is never unpacked. The size becomes
  // (1001 + 3) rounded down to a multiple of 4, which is 1004.
  call(kDataSet, {7});
  EXPECT_EQ(word(kCdReads), 1u);
  EXPECT_EQ(word(game_globals::heap_last_request_size), 1004u);
}

TEST_F(GearShopScreenTest, TheGearScreenBlockIsZeroFilledAndKeepsItsPointerWhenFreed) {
  call(kGearScreenBlock, {0});
  // A block of the same size is filled with 0xAB and freed so that the next request gets that
  // memory back. The ASSERT_EQ below confirms it did; without that, zeros could be left over from
  // fresh memory.
  const u32 dirty = call(kHeapAlloc, {7936});
  std::memset(memory + dirty, 0xAB, 7936);
  call(kHeapFree, {dirty});
  call(kGearScreenBlock, {1});
  const u32 block = word(state + gs::kGearScreen);
  ASSERT_EQ(block, dirty);
  EXPECT_TRUE(std::all_of(memory + block, memory + block + 7936, [](u8 v) { return v == 0; }));
  call(kGearScreenBlock, {0});
  EXPECT_EQ(word(state + gs::kGearScreen), block);
  // The kept pointer alone does not tell whether the block was released; getting the same address
  // from a new allocation does.
  EXPECT_EQ(call(kHeapAlloc, {7936}), block) << "the block is free again";
}

}  // namespace
}  // namespace gear_shop_screen_blocks_test
}  // namespace gear_shop_screen_test
