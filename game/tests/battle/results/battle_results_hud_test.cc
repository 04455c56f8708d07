// The results screen's HUD: the chain of the HUD entry, read back from memory, lists the groups
// the show bytes select in their link order, each with its count and the copy of its buffer.
#include <random>

#include "battle/global_addresses.h"
#include "battle_results_fixture.h"

namespace battle_results_test {
namespace battle_results_hud_test {
namespace {

// Fills the member cards and the summary block with counts and buffer bytes, sets the UI record's
// show bytes, runs the HUD entry and compares the primitives it linked with an expected list.
// fill() writes the bytes, model() derives the order from those same bytes, and linked() recovers
// the real order by walking the ordering table entry that SetUp() leaves empty. The offset tables
// are shared by fill() and model(), so they have to match the block layouts. The two later tests
// state their expectations by hand.
constexpr u32 kOt = game_globals::battle_area + 35924;  // the battle area's current table
constexpr u32 kSummaryPointer = game_globals::battle_summary_window_prims;
constexpr u32 kEnd = 0x00FFFFFF;
constexpr u32 kShowCards = 160, kShowSummary = 161, kShowHeader = 143, kShowLists = 172;

// Groups of 40-byte entries (80 a double entry): offset, count byte, buffer byte.
struct Group {
  u32 offset, count, buffer;
};
// Rows stand in link order, not address order (2400, 2880, 2640), and model() walks them as they
// stand, so sorting them would change the expected chain.
constexpr Group kCard[] = {{0, 5600, 5601},    {320, 5602, 5603},  {2400, 5608, 5609},
                           {2880, 5612, 5613}, {2640, 5610, 5611}, {3040, 5614, 5615},
                           {1920, 5604, 5605}, {2160, 5606, 5607}, {3200, 5616, 5617},
                           {3840, 5618, 5619}, {4480, 5620, 5621}, {5040, 5622, 5623}};
// Double entries each group can hold, row for row with kCard. Times 80 they bridge the offsets:
// 320 + 20 * 80 = 1920, and the last group ends at 5040 + 7 * 80 = 5600, where the count bytes
// begin.
constexpr u32 kCardRoom[] = {4, 20, 3, 2, 3, 2, 3, 3, 8, 8, 7, 7};
constexpr Group kS[] = {{0, 14928, 14929},    {320, 14930, 14931},  {5680, 14932, 14933},
                        {5920, 14936, 14937}, {6080, 14934, 14935}, {6400, 14938, 14939}};
constexpr u32 kSRoom[] = {4, 67, 3, 2, 4, 3};

class ResultsHudTest : public BattleResultsTest {
 protected:
  // The first test calls this again before each round, so it has to empty both the blocks and the
  // table entry; a leftover chain would be read as part of the next one.
  void SetUp() override {
    BattleResultsTest::SetUp();
    std::memset(memory + kCardBlocks, 0, kCardBytes * 3);
    std::memset(memory + kSummaryBlock, 0, 14988);
    std::memset(memory + kUiBlock, 0, 268);
    for (u32 i = 0; i < 3; ++i) set(kMemberCards + 4 * i, card(i));
    set(kSummaryPointer, kSummaryBlock);
    set(kUi, kUiBlock);
    set(kOt, kOtBlock);
    set(kOtBlock + 4, kEnd);
  }
  u32 card(u32 i) const { return kCardBlocks + kCardBytes * i; }

  // Random counts within each room and random buffers, in every count and buffer byte.
  void fill(std::mt19937& random) {
    // With the test's fixed seed the order of these random() calls decides which byte gets which
    // value; moving one changes the cases after it.
    for (u32 i = 0; i < 3; ++i) {
      for (u32 g = 0; g < 12; ++g) {
        set_byte(card(i) + kCard[g].count, static_cast<u8>(random() % (kCardRoom[g] + 1)));
        set_byte(card(i) + kCard[g].buffer, static_cast<u8>(random() % 2));
      }
    }
    for (u32 g = 0; g < 6; ++g) {
      set_byte(kSummaryBlock + kS[g].count, static_cast<u8>(random() % (kSRoom[g] + 1)));
      set_byte(kSummaryBlock + kS[g].buffer, static_cast<u8>(random() % 2));
    }
    // Each of the seven rows has one byte in each of five arrays of seven: row 2 keeps its first
    // count at 14942 and that group's buffer at 14949.
    for (u32 k = 0; k < 7; ++k) {
      set_byte(kSummaryBlock + 14940 + k, static_cast<u8>(random() % 4));
      set_byte(kSummaryBlock + 14947 + k, static_cast<u8>(random() % 2));
      set_byte(kSummaryBlock + 14954 + k, static_cast<u8>(random() % 5));
      set_byte(kSummaryBlock + 14961 + k, static_cast<u8>(random() % 2));
      set_byte(kSummaryBlock + 14968 + k, static_cast<u8>(random() % 2));
    }
    for (u32 b : {14976u, 14978u, 14980u, 14982u, 14983u, 14984u, 14985u}) {
      set_byte(kSummaryBlock + b, static_cast<u8>(random() % 2));
    }
    // Up to 6, 9 and 8 entries, each the group's full room: 12128 + 6 * 80 = 12608, where the next
    // group starts.
    set_byte(kSummaryBlock + 14977, static_cast<u8>(random() % 7));
    set_byte(kSummaryBlock + 14979, static_cast<u8>(random() % 10));
    set_byte(kSummaryBlock + 14981, static_cast<u8>(random() % 9));
  }

  // The link order the rules give, from the bytes as the test left them.
  std::vector<u32> model(bool cards, bool summary, bool header, bool lists) const {
    std::vector<u32> out;
    // A double entry is two 40-byte copies and the buffer byte picks one: offset 2880 with count 2
    // and buffer 1 gives 2920 and 3000.
    const auto group = [&](u32 block, u32 offset, u32 count, u32 buffer) {
      for (u32 e = 0; e < count; ++e) out.push_back(block + offset + 80 * e + 40 * buffer);
    };
    // k moves the count and buffer bytes by one and the group itself by step, which serves the
    // per-row groups; the defaults address a single group.
    const auto with_bytes = [&](u32 block, const Group& g, u32 k = 0, u32 step = 0) {
      group(block, g.offset + step * k, byte(block + g.count + k), byte(block + g.buffer + k));
    };
    const u32 s = kSummaryBlock;
    if (cards) {
      for (u32 i = 0; i < 3; ++i) {
        for (const auto& g : kCard) with_bytes(card(i), g);
      }
    }
    if (summary) {
      for (const auto& g : kS) with_bytes(s, g);
      for (u32 k = 0; k < 7; ++k) {
        // These primitives are 36 bytes, 72 a pair, and one byte picks the copy for both: row 2
        // with copy 1 gives 11064 + 144 + 36 = 11244.
        const u32 copy = 36 * byte(s + 14968 + k);
        out.push_back(s + 11064 + 72 * k + copy);
        out.push_back(s + 10560 + 72 * k + copy);
        with_bytes(s, {6640, 14940, 14947}, k, 240);
        with_bytes(s, {8320, 14954, 14961}, k, 320);
      }
    }
    if (header) {
      // The header shares this group with the summary, which has already linked it when shown;
      // linking a primitive twice would overwrite its link and corrupt the chain.
      if (!summary) with_bytes(s, kS[0]);
      out.push_back(s + 13488 + 40 * byte(s + 14984));
      out.push_back(s + 13488 + 80 + 40 * byte(s + 14985));
    }
    if (lists) {
      group(s, 11568, 7, byte(s + 14976));
      with_bytes(s, {12128, 14977, 14978});
      with_bytes(s, {12608, 14979, 14980});
      // The two lists are linked alternately, entry by entry, under one count and one buffer byte.
      for (u32 k = 0; k < byte(s + 14981); ++k) {
        out.push_back(s + 13648 + 80 * k + 40 * byte(s + 14982));
        out.push_back(s + 14288 + 80 * k + 40 * byte(s + 14982));
      }
      out.push_back(s + 13328 + 40 * byte(s + 14983));
      out.push_back(s + 13328 + 80 + 40 * byte(s + 14983));
    }
    return out;
  }

  // The HUD entry's chain, newest first, turned into the order of linking.
  std::vector<u32> linked() const {
    std::vector<u32> chain;
    // A link holds only the low 24 bits of an address, so 0x80000000 is put back before reading
    // on. The size limit ends the walk if a bad link makes the chain circular.
    for (u32 p = word(kOtBlock + 4) & 0xFFFFFF; p != kEnd && chain.size() < 4096;
         p = word(0x80000000 | p) & 0xFFFFFF) {
      chain.push_back(0x80000000 | p);
    }
    return {chain.rbegin(), chain.rend()};
  }
};

TEST_F(ResultsHudTest, LinksTheShownGroupsInTheirOrder) {
  std::mt19937 random(141);
  // All 16 combinations of the four show bytes, flags 5 being cards and header, each with four
  // random fills.
  for (u32 flags = 0; flags < 16; ++flags) {
    const bool cards = flags & 1, summary = flags & 2, header = flags & 4, lists = flags & 8;
    for (u32 round = 0; round < 4; ++round) {
      SetUp();
      fill(random);
      // The values 1, 2, 3 and 255 check that any non-zero show byte counts as shown, not just 1.
      set_byte(kUiBlock + kShowCards, cards ? 1 : 0);
      set_byte(kUiBlock + kShowSummary, summary ? 2 : 0);
      set_byte(kUiBlock + kShowHeader, header ? 3 : 0);
      set_byte(kUiBlock + kShowLists, lists ? 255 : 0);
      clear_log();
      call(kResultsHud);
      const auto got = linked();
      EXPECT_EQ(got, model(cards, summary, header, lists)) << "flags " << flags;
      // Sorted in a copy, since the order of got is itself under test; duplicates then become
      // neighbours.
      std::vector<u32> sorted = got;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
          << "flags " << flags << ": a primitive linked twice";
      // Both calls are expected once and in this order whatever the flags, even when nothing is
      // shown.
      const auto steps = logged({kTagGrowWindows, kTagGaugesAndWindows});
      ASSERT_EQ(steps.size(), 2u);
      EXPECT_EQ(steps[0].tag, kTagGrowWindows);
      EXPECT_EQ(steps[1].tag, kTagGaugesAndWindows);
    }
  }
}

TEST_F(ResultsHudTest, EmptyCardsAndNoListPairsAddNothingOfTheirOwn) {
  set_byte(kUiBlock + kShowCards, 1);
  set_byte(kUiBlock + kShowLists, 1);
  set_byte(card(2) + kCard[0].count, 2);
  set_byte(card(2) + kCard[0].buffer, 1);
  call(kResultsHud);
  const u32 s = kSummaryBlock;
  // Card 2's first group starts at offset 0, so buffer 1 gives 0 + 40 and 80 + 40; the zero counts
  // of the other groups add nothing.
  std::vector<u32> want = {card(2) + 40, card(2) + 120};
  for (u32 e = 0; e < 7; ++e) want.push_back(s + 11568 + 80 * e);  // L0: always seven
  want.push_back(s + 13328);                                       // L3: both entries
  want.push_back(s + 13408);
  EXPECT_EQ(linked(), want);
}

TEST_F(ResultsHudTest, CountsPastTheirRoomAreCut) {
  set_byte(kUiBlock + kShowCards, 1);
  set_byte(card(0) + kCard[3].count, 200);  // room 2
  set_byte(kUiBlock + kShowLists, 1);
  set_byte(kSummaryBlock + 14981, 255);  // room 8
  call(kResultsHud);
  const auto got = linked();
  // Two card entries, the fixed seven, eight pairs and the last two: 27. model() does not cut
  // counts, so it cannot supply this expectation.
  EXPECT_EQ(got.size(), 2u + 7 + 2 * 8 + 2);
  EXPECT_EQ(got[0], card(0) + 2880);
  EXPECT_EQ(got[1], card(0) + 2960);
}

}  // namespace
}  // namespace battle_results_hud_test
}  // namespace battle_results_test
