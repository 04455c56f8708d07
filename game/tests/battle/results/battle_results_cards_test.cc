// The member cards' number rows, the gauge bars, the fanfare with the wait for the confirm
// button, and the won items' merge into an inventory list.
#include <algorithm>
#include <string>

#include "battle_results_fixture.h"

namespace battle_results_test {
namespace battle_results_cards_test {
namespace {

// A card's groups: offset, room, count byte (the buffer byte follows).
struct Group {
  u32 offset, room, count;
};
// Entries take 80 bytes, so the groups lie end to end: 1920 + 3 x 80 is 2160, where the second
// level row starts. The count bytes step by 2 because each is followed by its buffer byte.
constexpr Group kLevelA{1920, 3, 5604}, kLevelB{2160, 3, 5606};
// Eight entries of 80 bytes carry 3200 to 3840, and 3840 on to 4480, the start of the next pair.
constexpr Group kTotalA{3200, 8, 5616}, kTotalB{3840, 8, 5618};
constexpr Group kToCountA{4480, 7, 5620}, kToCountB{5040, 7, 5622};
// The tests set this byte in card 0 alone, and it decides the second rows of all three cards.
constexpr u32 kTwoRows = 5624;

// One glyph the row should hold: its digit, entry and place.
struct Glyph {
  // The fields follow the argument order of the logged glyph call, and entry is a full address
  // rather than an index.
  u32 digit, entry, x, y;
};

class ResultsCardsTest : public BattleResultsTest {
 protected:
  void SetUp() override {
    BattleResultsTest::SetUp();
    // Counts and quads left by an earlier test would pass for built ones, so the three cards start
    // as zeros.
    std::memset(memory + kCardBlocks, 0, kCardBytes * 3);
    for (u32 i = 0; i < 3; ++i) {
      set(kMemberCards + 4 * i, card(i));
      // Byte 2 of a slot holds the member's index; a later test puts 127 there to empty the slot.
      set_byte(kSlots + kSlotBytes * i + 2, static_cast<u8>(i));
      // The ids are 0, 2 and 4, so a lookup that used the slot's index in place of the party id
      // would read the wrong record.
      set_byte(kPartyIds + i, static_cast<u8>(2 * i));
    }
    set(kDrawingBuffer, 1);
  }
  u32 card(u32 i) const { return kCardBlocks + kCardBytes * i; }

  // A row as the rules place it: the value's digits from the row's first place, leading zeros
  // blank, each glyph in the next free entries (the double's 7 takes two) while the group has
  // room; a glyph that would pass the room is cut to it.
  static std::vector<Glyph> expected_row(u32 value, u32 places, u32 first_x, u32 y, u32 group,
                                         u32 room) {
    std::string digits = std::to_string(value);
    // Only the low digits survive: 123456789 becomes 23456789 in 8 places and 3456789 in 7.
    if (digits.size() > places) digits = digits.substr(digits.size() - places);
    std::vector<Glyph> out;
    u32 entry = group;
    // 777 in 8 places starts at place 5, so with first_x 176 its glyphs stand at 216, 224 and 232.
    const u32 first_place = places - static_cast<u32>(digits.size());
    // The room is tested before a glyph is placed, not after. Eight sevens in a room of 7 start at
    // 0, 160, 320 and 480; the fourth still starts below 560 and is kept, and the fifth would
    // start at 640 and ends the row.
    for (u32 k = 0; k < digits.size() && entry < group + 80 * room; ++k) {
      const u32 d = static_cast<u32>(digits[k] - '0');
      out.push_back({d, entry, first_x + 8 * (first_place + k), y});
      entry += d == 7 ? 160 : 80;
    }
    return out;
  }
  std::vector<Glyph> glyphs_logged(u32 card_address) const {
    std::vector<Glyph> out;
    for (const auto& c : logged({kTagGlyph})) {
      // The entry's address tells which card a glyph belongs to, as one call builds all three. The
      // log's order is kept, so a comparison also checks that the first row is built before the
      // second.
      if (c.args[1] >= card_address && c.args[1] < card_address + kCardBytes) {
        out.push_back({c.args[0], c.args[1], c.args[2], c.args[3]});
      }
    }
    return out;
  }
  static u32 entries_of(const std::vector<Glyph>& row, u32 room) {
    u32 n = 0;
    // Four sevens kept in a room of 7 add up to 8 entries, which the return cuts to 7.
    for (const auto& g : row) n += g.digit == 7 ? 2 : 1;
    return n < room ? n : room;
  }
};

bool operator==(const Glyph& a, const Glyph& b) {
  return a.digit == b.digit && a.entry == b.entry && a.x == b.x && a.y == b.y;
}
// EXPECT_EQ prints mismatched rows through this. The entry is shown in hex, and the stream is set
// back to decimal so that the places after it read normally.
std::ostream& operator<<(std::ostream& o, const Glyph& g) {
  return o << "{" << g.digit << " at " << std::hex << g.entry << std::dec << " " << g.x << ","
           << g.y << "}";
}

TEST_F(ResultsCardsTest, ExperienceRowsPlaceTheirDigitsRightAligned) {
  struct Case {
    const char* name;
    u32 a, b;
  };
  const Case cases[] = {
      {"0 as one digit at the right", 0, 0},
      {"123,456,789 loses its leading digits", 123456789, 123456789},
      {"sevens take two entries", 777, 70707},
      {"the largest value, its seven cut to the room", 0xFFFFFFFF, 99999999},
      {"sevens past the room", 77777777, 1777777},
  };
  // Adding the card's index to the first value gives each card its own row. For 0xFFFFFFFF the sum
  // wraps, so cards 1 and 2 hold 0 and 1. Card 0 shows 94967295 in 8 places: the seven uses two
  // entries, and the final 5 finds no room.
  for (const auto& c : cases) {
    for (u32 i = 0; i < 3; ++i) {
      set(kWorkBlock + kExpTotals + 8 * i, c.a + i);
      set(kWorkBlock + kExpTotals + 8 * i + 4, c.b);
      set(kWorkBlock + kToCount + 8 * i, c.a + i);
      set(kWorkBlock + kToCount + 8 * i + 4, c.b);
    }
    set_byte(card(0) + kTwoRows, 1);
    for (const bool totals : {true, false}) {
      // Totals and counts are built by separate calls, so the log is emptied to keep one call's
      // glyphs out of the other's comparison.
      clear_log();
      call(totals ? kCardTotals : kCardToCount);
      const Group ga = totals ? kTotalA : kToCountA, gb = totals ? kTotalB : kToCountB;
      // Totals have 8 places from x 176, counts still to go 7 places from x 248; each place is 8
      // wide.
      const u32 places = totals ? 8 : 7, x = totals ? 176 : 248;
      for (u32 i = 0; i < 3; ++i) {
        const u32 at = card(i);
        auto row_a = expected_row(c.a + i, places, x, 32 + 32 * i, at + ga.offset, ga.room);
        auto row_b = expected_row(c.b, places, x, 40 + 32 * i, at + gb.offset, gb.room);
        std::vector<Glyph> both = row_a;
        both.insert(both.end(), row_b.begin(), row_b.end());
        EXPECT_EQ(glyphs_logged(at), both) << c.name << " card " << i << " totals " << totals;
        // The count byte holds entries, not digits: 777 gives 6.
        EXPECT_EQ(byte(at + ga.count), entries_of(row_a, ga.room)) << c.name;
        EXPECT_EQ(byte(at + gb.count), entries_of(row_b, gb.room)) << c.name;
        // SetUp made buffer 1 the drawing buffer, and the byte after each count must record it.
        EXPECT_EQ(byte(at + ga.count + 1), 1) << c.name << ": the buffer built for";
        EXPECT_EQ(byte(at + gb.count + 1), 1) << c.name;
      }
    }
  }
}

TEST_F(ResultsCardsTest, AnEmptySlotAndHiddenSecondRowsKeepCountsZero) {
  for (u32 i = 0; i < 3; ++i) {
    set(kWorkBlock + kExpTotals + 8 * i, 55);
    set(kWorkBlock + kExpTotals + 8 * i + 4, 66);
  }
  // With 9 in place beforehand, a 0 afterwards shows that the build wrote the count and did not
  // merely skip the row.
  for (u32 g : {kTotalA.count, kTotalB.count}) {
    for (u32 i = 0; i < 3; ++i) set_byte(card(i) + g, 9);  // stale counts
  }
  set_byte(kSlots + kSlotBytes * 1 + 2, 127);
  set_byte(card(0) + kTwoRows, 0);
  clear_log();
  call(kCardTotals);
  EXPECT_EQ(byte(card(1) + kTotalA.count), 0);
  EXPECT_EQ(byte(card(1) + kTotalB.count), 0);
  EXPECT_TRUE(glyphs_logged(card(1)).empty());
  for (u32 i : {0u, 2u}) {
    // 55 is two digits without a seven, hence two entries.
    EXPECT_EQ(byte(card(i) + kTotalA.count), 2) << i;
    EXPECT_EQ(byte(card(i) + kTotalB.count), 0) << i << ": no second rows";
    EXPECT_EQ(glyphs_logged(card(i)).size(), 2u) << i;
  }
}

TEST_F(ResultsCardsTest, LevelRowsShowSavedOrCurrentLevelsTintedOnlyWithTwoRows) {
  for (u32 i = 0; i < 3; ++i) {
    set_byte(kSlotFlags + 8 * i + 5, static_cast<u8>(10 + i));
    set_byte(kSlotFlags + 8 * i + 6, static_cast<u8>(20 + i));
    // Records are found by the party ids 0, 2 and 4 that SetUp stored, hence 2 * i.
    const u32 record = kGameData + kCharacters + kRecordBytes * (2 * i);
    // 97 fills the room of 3 exactly, one entry for the 9 and two for the 7.
    set_byte(record + kLevel, static_cast<u8>(97 + i));
    set_byte(record + kLevel2, static_cast<u8>(5 + i));
  }
  for (const u8 two_rows : {0, 1}) {
    for (const u32 use_game_data : {0u, 1u}) {
      set_byte(card(0) + kTwoRows, two_rows);
      clear_log();
      call(kCardLevels, {use_game_data});
      for (u32 i = 0; i < 3; ++i) {
        // An argument of 1 takes the levels from the character records, 0 from the bytes saved
        // beside the slots.
        const u32 a = use_game_data ? 97 + i : 10 + i, b = use_game_data ? 5 + i : 20 + i;
        auto row_a = expected_row(a, 3, 144, 32 + 32 * i, card(i) + kLevelA.offset, 3);
        auto want = row_a;
        std::vector<Glyph> row_b;
        if (two_rows) row_b = expected_row(b, 3, 144, 40 + 32 * i, card(i) + kLevelB.offset, 3);
        want.insert(want.end(), row_b.begin(), row_b.end());
        EXPECT_EQ(glyphs_logged(card(i)), want) << "two rows " << +two_rows << " card " << i;
        EXPECT_EQ(byte(card(i) + kLevelA.count), entries_of(row_a, 3));
        EXPECT_EQ(byte(card(i) + kLevelB.count), entries_of(row_b, 3));
        // The current buffer's quads: tinted red and green with texture shading on, or left as
        // the glyph drew them.
        const auto check = [&](const Group& g, u32 n, std::array<u8, 3> rgb) {
          // The loop runs over entries, not digits, so the second entry of a seven must carry the
          // tint as well.
          for (u32 j = 0; j < n; ++j) {
            // An entry is a pair of 40-byte quads, one per buffer; the drawing buffer is 1, so the
            // second is examined.
            const u32 quad = card(i) + g.offset + 80 * j + 40;
            EXPECT_EQ(byte(quad + 4), rgb[0]) << i << " " << j;
            EXPECT_EQ(byte(quad + 5), rgb[1]) << i << " " << j;
            EXPECT_EQ(byte(quad + 6), rgb[2]) << i << " " << j;
            // Bit 0 of the code byte set means the texture is drawn without the quad's colour, so
            // a tint shows only when it is clear.
            EXPECT_EQ(byte(quad + 7) & 1, two_rows ? 0 : 1) << i << " " << j << ": shading";
          }
        };
        if (two_rows) {
          check(kLevelA, entries_of(row_a, 3), {128, 64, 64});
          check(kLevelB, entries_of(row_b, 3), {64, 128, 64});
        } else {
          // The second row has no entries here, so only the first is checked, still in the
          // double's neutral grey.
          check(kLevelA, entries_of(row_a, 3), {128, 128, 128});
        }
      }
    }
  }
}

TEST_F(ResultsCardsTest, GaugeBarColours) {
  const std::array<u8, 3> colours[] = {
      {255, 128, 128}, {128, 255, 128}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}};
  constexpr u32 kQuads = 0x801B5000;
  for (u32 colour = 0; colour < 5; ++colour) {
    // The 72 bytes are two quads of 36. The 0xAA fill makes the expected zeros, such as all of
    // colour 4, count as written.
    std::memset(memory + kQuads, 0xAA, 72);
    call(kGaugeBar, {kQuads, colour});
    for (u32 q = 0; q < 2; ++q) {
      const u32 quad = kQuads + 36 * q;
      // The mask leaves out the two low bits, which select raw texture and semi-transparency.
      EXPECT_EQ(byte(quad + 7) & 0xFC, 0x38) << colour << ": a Gouraud quad";
      for (u32 v = 0; v < 4; ++v) {
        // A Gouraud vertex without texture takes 8 bytes, colour then position, so the colours
        // stand at 4, 12, 20 and 28.
        const u32 at = quad + 4 + 8 * v;
        // The first two vertices take the bar's colour and the last two are black, which makes the
        // bar fade.
        const std::array<u8, 3> want = v < 2 ? colours[colour] : std::array<u8, 3>{0, 0, 0};
        EXPECT_EQ((std::array<u8, 3>{byte(at), byte(at + 1), byte(at + 2)}), want)
            << "colour " << colour << " quad " << q << " vertex " << v;
      }
    }
  }
}

TEST_F(ResultsCardsTest, TheFanfarePlaysOncePerResultsScreen) {
  set_byte(kFanfarePlayed, 0);
  set_byte(kFanfareStarted, 0);
  call(kStartFanfare);
  // The second call finds the flags set by the first and must add no sound to the log.
  call(kStartFanfare);
  std::vector<u32> effects;
  for (const auto& c : logged({kTagSound})) effects.push_back(c.args[0]);
  EXPECT_EQ(effects, (std::vector<u32>{92, 93, 94}));
  EXPECT_EQ(byte(kFanfareStarted), 1);
  EXPECT_EQ(byte(kFanfarePlayed), 1);
}

TEST_F(ResultsCardsTest, TheWaitRunsFramesUntilTheConfirmKey) {
  constexpr u32 kUiBlockAddress = kUiBlock;
  set(kUi, kUiBlockAddress);
  set_byte(kUiBlockAddress + kWaitingForButton, 0);
  set_byte(kPressedKey, 255);
  set(kCrossAfterFrames, 5);
  call(kWaitForCross);
  const auto frames = logged({kTagWaitFrame});
  // An assertion that stops the test is needed, since the next line reads frames[0].
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[0].args[1], 0u) << "the first frame runs before the wait is marked";
  for (std::size_t k = 1; k < frames.size(); ++k) EXPECT_EQ(frames[k].args[1], 1u) << k;
  // The mark must be gone once the key has ended the wait.
  EXPECT_EQ(byte(kUiBlockAddress + kWaitingForButton), 0);
  EXPECT_EQ(logged({kTagSound}).size(), 3u) << "the fanfare starts first";
  EXPECT_EQ(logged({kTagSound, kTagWaitFrame}).front().tag, kTagSound);
}

TEST_F(ResultsCardsTest, WonItemsMergeIntoTheList) {
  struct Case {
    const char* name;
    std::vector<u8> ids, counts;
    u32 id, count;
    std::vector<u8> want_ids, want_counts;
  };
  const Case cases[] = {
      {"a held item capped at 99", {3, 0, 9}, {5, 0, 97}, 9, 5, {3, 0, 9}, {5, 0, 99}},
      {"a new item of 120 stored whole", {3, 0, 0}, {5, 0, 0}, 9, 120, {3, 9, 0}, {5, 120, 0}},
      {"a held item found past a free entry", {0, 9}, {0, 1}, 9, 2, {0, 9}, {0, 3}},
      {"a full list drops the item", {3, 4}, {1, 1}, 9, 1, {3, 4}, {1, 1}},
      {"a capacity of 0 changes nothing", {}, {}, 9, 1, {}, {}},
  };
  for (const auto& c : cases) {
    // The fill surrounds each list with a known byte, so a write just past the capacity shows up
    // below.
    std::memset(memory + kInventoryIds, 0xEE, 16);
    std::memset(memory + kInventoryCounts, 0xEE, 16);
    std::copy(c.ids.begin(), c.ids.end(), memory + kInventoryIds);
    std::copy(c.counts.begin(), c.counts.end(), memory + kInventoryCounts);
    // The capacity passed is the list's own length. The cap at 99 applies to a sum with a held
    // count, 97 + 5, while a new item's 120 is stored as it is. An id of 0 marks a free entry,
    // which may be used only after the whole list has been searched for the item.
    call(kAddToInventory, {c.id, c.count, static_cast<u32>(c.ids.size())});
    const u32 n = static_cast<u32>(c.ids.size());
    EXPECT_EQ(std::vector<u8>(memory + kInventoryIds, memory + kInventoryIds + n), c.want_ids)
        << c.name;
    EXPECT_EQ(std::vector<u8>(memory + kInventoryCounts, memory + kInventoryCounts + n),
              c.want_counts)
        << c.name;
    // For the capacity of 0 this is the list's very first byte.
    EXPECT_EQ(byte(kInventoryIds + n), 0xEE) << c.name << ": nothing past the list";
    EXPECT_EQ(byte(kInventoryCounts + n), 0xEE) << c.name;
  }
}

}  // namespace
}  // namespace battle_results_cards_test
}  // namespace battle_results_test
