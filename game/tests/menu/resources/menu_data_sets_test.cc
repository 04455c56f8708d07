// The menu's data sets from the kit's archive: each set's entries unpacked into their slots of
// the table directory and the screens' blocks, its release freeing them with the heap back to
// its layout, the per-member sets by the party and its gears, the gear value of sets 5 and 6, the
// sets that load nothing and the numbers that do nothing.
#include "menu_resources_fixture.h"

namespace menu_resources_test {
namespace menu_data_sets_test {
namespace {

using call_log::Call;

struct Slot {
  u32 block;  // 0 the table directory, else the MenuState field of the screen block
  u32 offset;
  u32 entry;
};

class MenuDataSets : public MenuResourcesTest {
 protected:
  void start_with_blocks(const kit::Options& o = {}) {
    start(o);
    const std::pair<u32, u32> blocks[] = {{st::kItemLabels, 4504},
                                          {st::kArtsLabels, 4244},
                                          {st::kEquipLabels, 2588},
                                          {st::kDeathblow, 9664}};
    for (const auto& [field, size] : blocks) set(state + field, zeroed(size));
  }
  u32 slot_address(const Slot& s) const {
    return (s.block == 0 ? table_directory() : word(state + s.block)) + s.offset;
  }
  // Loads the set, checks its slots hold their entries, releases it and checks the heap.
  void load_and_release(u32 set, const std::vector<Slot>& slots) {
    SCOPED_TRACE(testing::Message() << "set " << set);
    const auto layout = heap_layout();
    const auto used = used_blocks();
    call(kDataSet, {set});
    std::vector<u32> loaded;
    for (const Slot& s : slots) {
      const u32 block = word(slot_address(s));
      loaded.push_back(block);
      const kit::Bytes& entry = menu_set().archive_entries[s.entry];
      // The gear art tables' first fuel cost is the gear's value, not the disc's.
      const std::size_t compared = s.entry >= 23 && s.entry <= 42 ? 1516 : entry.size();
      EXPECT_TRUE(std::equal(entry.begin(), entry.begin() + compared, memory + block))
          << "entry " << s.entry;
    }
    EXPECT_EQ(used_blocks().size(), used.size() + slots.size());
    call(kDataSet, {set + 16});
    EXPECT_EQ(heap_layout(), layout);
    // The slots keep their stale addresses.
    for (u32 k = 0; k < slots.size(); ++k) EXPECT_EQ(word(slot_address(slots[k])), loaded[k]);
  }
};

TEST_F(MenuDataSets, EverySetLoadsItsEntriesAndItsReleaseLeavesTheHeapAsItWas) {
  // The default party is characters 0, 1 and 2, with gears 0, 1 and 2.
  start_with_blocks();
  const struct {
    u32 set;
    std::vector<Slot> slots;
  } cases[] = {
      {0, {{0, 28, 1}, {st::kItemLabels, 4480, 15}}},
      {1, {{0, 8, 17}, {0, 16, 18}, {0, 12, 19}, {0, 20, 20}}},
      {2, {{0, 32, 4}, {0, 36, 5}, {0, 40, 6}, {st::kArtsLabels, 4224, 16}}},
      {3, {{0, 0, 2}, {0, 4, 3}, {0, 24, 43}, {0, 20, 20}}},
      {4, {{0, 32, 4}, {0, 36, 5}, {0, 40, 6}, {st::kDeathblow, 9592, 44}}},
      {5, {{0, 76, 23}, {0, 80, 24}, {0, 84, 25}, {st::kArtsLabels, 4224, 21}}},
      {6, {{0, 76, 23}, {0, 80, 24}, {0, 84, 25}, {st::kArtsLabels, 4224, 22}}},
      {7,
       {{st::kEquipLabels, 2560, 53},
        {st::kEquipLabels, 2564, 54},
        {st::kEquipLabels, 2568, 55},
        {st::kEquipLabels, 2572, 56}}},
  };
  for (const auto& c : cases) load_and_release(c.set, c.slots);
}

TEST_F(MenuDataSets, PerMemberSetsFollowThePartyAndItsGears) {
  kit::Options o;
  o.party = {7, 255, 9};
  o.members[7].gear = 255;  // no gear: nothing for sets 5 and 6
  o.members[9].gear = 12;
  start_with_blocks(o);
  load_and_release(2,
                   {{0, 32 + 4 * 7, 4 + 7}, {0, 32 + 4 * 9, 4 + 9}, {st::kArtsLabels, 4224, 16}});
  load_and_release(4, {{0, 32 + 4 * 7, 4 + 7}, {0, 32 + 4 * 9, 4 + 9}, {st::kDeathblow, 9592, 44}});
  load_and_release(5, {{0, 76 + 4 * 12, 23 + 12}, {st::kArtsLabels, 4224, 21}});
  EXPECT_EQ(td(32 + 4 * 8), 0u);
}

TEST_F(MenuDataSets, AGearsFirstFuelArtCostsItsHitPointsShareToTheTenBelow) {
  const struct {
    u32 max_hp;
    u16 cost;
  } cases[] = {{4500, 100}, {4499, 90}, {0, 0}, {90, 0}, {1000000, 22220}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_hp);
    kit::Options o;
    o.party = {2, 255, 255};
    o.members[2].gear = 4;
    o.gear_max_hp[4] = c.max_hp;
    start_with_blocks(o);
    for (u32 set : {5u, 6u}) {
      call(kDataSet, {set});
      EXPECT_EQ(half(td(76 + 16) + 1516), c.cost);
      call(kDataSet, {set + 16});
    }
  }
}

TEST_F(MenuDataSets, SetNineReadsTheArchiveAndFreesItAndOutOfRangeSetsDoNothing) {
  start_with_blocks();
  const auto layout = heap_layout();
  std::vector<u8> directory(memory + table_directory(), memory + table_directory() + 204);
  call(kDataSet, {9});
  const u32 archive_size = static_cast<u32>((menu_set().archive.size() + 3) & ~3u);
  const auto calls = disc_calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], (Call{kTagSelect, {16, 0}}));
  EXPECT_EQ(calls[1], (Call{kTagFileSize, {2, 0}}));
  EXPECT_EQ(calls[2].tag, kTagRead);
  EXPECT_EQ(calls[2].args[0], 2u);
  EXPECT_EQ(calls[3], (Call{kTagSyncReads, {0, 0}}));
  // The archive came from the heap's top and went back.
  EXPECT_GT(calls[2].args[1], word(kDiscFiles + 4 + 8) + archive_size);
  EXPECT_EQ(heap_layout(), layout);
  EXPECT_TRUE(std::equal(directory.begin(), directory.end(), memory + table_directory()));
  for (u32 set : {24u, 0xFFFFFFFFu, 100u}) {
    call(kDataSet, {set});
    EXPECT_EQ(disc_calls().size(), 4u) << set;
    EXPECT_EQ(heap_layout(), layout) << set;
  }
}

}  // namespace
}  // namespace menu_data_sets_test
}  // namespace menu_resources_test
