// The candidate list: the filter over (records, inventory, kept block, slot) as one table of
// cases, then the eight rows' labels and images, the counts' codes, the member's label and the
// scroll bar's place and length.
#include "menu_equip_screen_fixture.h"

namespace menu_equip_screen_test {
namespace menu_equip_screen_candidates_test {
namespace {

using Entries = std::vector<std::pair<u8, u8>>;

// A record the filter reads: whether its mask holds the member's bit, its weapon kind and its
// accessory groups.
struct Rec {
  u8 id;
  // Decides which of two masks write() builds for the record, not the mask itself.
  bool allowed;
  u8 kind;
  // A bit set read for accessories only; weapon records take kind instead.
  u16 groups;
};

struct FilterCase {
  const char* name;
  bool gear;
  // Page 0 with part 0 lists weapons, page 0 with another part lists accessories, and page 1 lists
  // ammunition from the weapon inventory.
  s32 page, part;
  // Ids as the kept block holds them. Accessory part n replaces entry n - 1, while a weapon on the
  // second page is looked up at entry part itself.
  std::array<u8, 5> kept_weapons, kept_accessories;
  std::vector<Rec> records;
  Entries inventory;
  // In inventory order, not id order. Accessory lists begin with {0, 0}, the empty choice.
  Entries expected;
  u32 free_after = 0;  // free entries listed after `expected`, through record 0
};

// Character 4 in party slot 1, riding gear 9.
constexpr u32 kMember = 1, kCharacter = 4, kGear = 9;

class CandidatesTest : public MenuEquipScreenTest {
 protected:
  void SetUp() override {
    MenuEquipScreenTest::SetUp();
    seat(kMember, kCharacter, kGear);
    for (u32 k = 0; k < 200; ++k) {
      // A non-zero filler, so that an entry the rebuild leaves unwritten does not pass for the
      // zero entry expected behind the list.
      set_byte(kCandidateIds + k, 0xEE);
      set_byte(kCandidateCounts + k, 0xEE);
    }
  }
  // Every bit but the member's, or the member's and one more.
  void write(const FilterCase& c, const Rec& r) {
    const bool accessory = c.page == 0 && c.part != 0;
    if (c.gear) {
      const u32 bit = gear_bit(kGear);
      // The neighbour's bit makes a filter that compares the whole mask fail on an allowed record,
      // and the inverted mask makes one that accepts any non-zero mask fail on a refused one.
      const u32 mask = r.allowed ? bit | gear_bit(kGear + 1) : ~bit;
      accessory ? gear_accessory_record(r.id, mask, r.groups)
                : gear_weapon_record(r.id, mask, r.kind);
    } else {
      const u16 bit = character_bit(kCharacter);
      const u16 mask = r.allowed ? bit | character_bit(kCharacter + 1) : static_cast<u16>(~bit);
      accessory ? accessory_record(r.id, mask, r.groups) : weapon_record(r.id, mask, r.kind);
    }
  }
};

// In the accessory case part 2 replaces id 11 of group 2, while 10 and 12 hold groups 1 and 4. Id
// 21 has groups 1 and 2 and stays because it shares 2 with the replaced one; 22 and 25 share only
// with the others and drop out. On the second page slot 2 keeps weapon 8 of kind 3, so 56 of kind
// 1 is left out, as is 20, whose id is below 50.
const std::vector<FilterCase>& filter_cases() {
  static const std::vector<FilterCase> cases = {
      {"weapon slot: own weapons of kind 4 or less below id 50",
       false,
       0,
       0,
       {},
       {},
       {{3, true, 2, 0},
        {4, false, 2, 0},
        {5, true, 5, 0},
        {49, true, 4, 0},
        {60, true, 1, 0},
        {7, true, 0, 0}},
       {{3, 5}, {4, 1}, {5, 2}, {49, 12}, {60, 3}, {7, 99}},
       {{3, 5}, {49, 12}, {7, 99}}},
      {"second page: ammunition of the kind of the weapon kept in the same slot",
       false,
       1,
       2,
       {9, 0, 8, 0, 0},
       {},
       {{8, true, 3, 0},
        {9, true, 1, 0},
        {55, true, 3, 0},
        {56, true, 1, 0},
        {20, true, 3, 0},
        {57, false, 3, 0},
        {97, true, 3, 0}},
       {{56, 4}, {55, 2}, {20, 1}, {57, 7}, {97, 1}},
       {{55, 2}, {97, 1}}},
      {"accessory: no group, a group of the replaced one, or no group shared",
       false,
       0,
       2,
       {},
       {10, 11, 12, 0, 0},
       {{10, true, 0, 1},
        {11, true, 0, 2},
        {12, true, 0, 4},
        {20, true, 0, 0},
        {21, true, 0, 3},
        {22, true, 0, 1},
        {23, true, 0, 8},
        {24, false, 0, 8},
        {25, true, 0, 5}},
       {{20, 1}, {21, 2}, {22, 3}, {23, 4}, {24, 5}, {25, 6}},
       {{0, 0}, {20, 1}, {21, 2}, {23, 4}}},
      {"accessory list with nothing that fits: the empty choice alone",
       false,
       0,
       1,
       {},
       {10, 0, 0, 0, 0},
       {{24, false, 0, 8}},
       {{24, 5}},
       {{0, 0}}},
      {"gear weapon slot",
       true,
       0,
       0,
       {},
       {},
       {{3, true, 4, 0}, {6, false, 1, 0}, {50, true, 1, 0}, {9, true, 6, 0}, {11, true, 1, 0}},
       {{6, 1}, {3, 2}, {50, 3}, {9, 4}, {11, 5}},
       {{3, 2}, {11, 5}}},
      {"gear accessory slot 3 replaces the third part",
       true,
       0,
       3,
       {},
       {30, 31, 32, 3, 0},
       {{30, true, 0, 1},
        {31, true, 0, 2},
        {32, true, 0, 4},
        {40, true, 0, 12},
        {41, true, 0, 2},
        {42, true, 0, 16},
        {43, false, 0, 16}},
       {{40, 9}, {41, 8}, {42, 7}, {43, 6}},
       {{0, 0}, {40, 9}, {42, 7}}},
      {"gear second page slot 3: ammunition of its weapon's kind",
       true,
       1,
       3,
       {1, 0, 0, 12, 0},
       {},
       {{1, true, 3, 0}, {12, true, 2, 0}, {70, true, 2, 0}, {71, true, 3, 0}, {72, true, 2, 0}},
       {{71, 1}, {70, 2}, {72, 3}},
       {{70, 2}, {72, 3}}},
      {"free entries are tested through record 0",
       false,
       0,
       0,
       {},
       {},
       {{0, true, 0, 0}, {3, true, 1, 0}},
       {{3, 5}},
       {{3, 5}},
       99},
  };
  return cases;
}

TEST_F(CandidatesTest, FilterTableOfCases) {
  for (const FilterCase& c : filter_cases()) {
    SCOPED_TRACE(c.name);
    // Clears the earlier case's records in one stretch, up to the end of the gear weapon table's
    // 256 records of 20 bytes. It also gives record 0 an empty mask, so free inventory entries fit
    // nobody unless a case writes that record.
    std::memset(memory + kWeaponTable, 0, kGearWeaponTable + 256 * 20 - kWeaponTable);
    for (const Rec& r : c.records) write(c, r);
    keep(kb::kWeapons, c.kept_weapons);
    keep(kb::kAccessories, c.kept_accessories);
    const bool accessory = c.page == 0 && c.part != 0;
    // With the other three inventories empty, a rebuild that reads the wrong one cannot find the
    // expected candidates.
    for (bool g : {false, true}) {
      for (bool a : {false, true}) fill(inventory_of(g, a), {});
    }
    fill(inventory_of(c.gear, accessory), c.inventory);
    put(slot_screen(static_cast<s32>(kMember), c.gear, c.page, c.part));
    call(kRebuild);
    Entries expected = c.expected;
    // One filled entry and 99 free ones make up the hundred candidates of the last case.
    for (u32 k = 0; k < c.free_after; ++k) expected.push_back({0, 0});
    // Compared before the closing zero entry is added: that entry must be in memory but is not
    // counted.
    EXPECT_EQ(screen().candidate_count, static_cast<s32>(expected.size()));
    expected.push_back({0, 0});
    EXPECT_EQ(candidates(static_cast<u32>(expected.size())), expected);
  }
}

// The game's data can put a record's entry in the last bytes of RAM: the filter reads its mask
// and kind or groups on from RAM's start, as the console does, for each of the four tables.
TEST_F(CandidatesTest, ARecordAcrossTheEndOfRamReadsOnFromTheStart) {
  // Id 40 lies below 50, so the weapon slots accept it once its mask and kind fit.
  constexpr u32 kRamEnd = 0x80200000, kId = 40;
  struct Table {
    const char* name;
    bool gear;
    s32 part;
    u32 directory_word, bytes;
    // Where the mask, the kind or groups and their lengths are.
    u32 mask_at, mask_bytes, kind_at, kind_bytes, kind;
    Entries expected;
  };
  const u32 character = character_bit(kCharacter), gear = gear_bit(kGear);
  const Table tables[] = {
      {"weapon", false, 0, mm::td::kWeapons, mm::kWeaponBytes, 0, 2, 6, 1, 2, {{kId, 5}}},
      {"accessory",
       false,
       2,
       mm::td::kAccessories,
       mm::kAccessoryBytes,
       0,
       2,
       14,
       2,
       0,
       {{0, 0}, {kId, 5}}},
      {"gear weapon",
       true,
       0,
       mm::td::kGearWeapons,
       mm::kGearWeaponBytes,
       4,
       4,
       15,
       1,
       1,
       {{kId, 5}}},
      {"gear part", true, 3, mm::td::kParts, mm::kPartBytes, 0, 4, 8, 2, 0, {{0, 0}, {kId, 5}}},
  };
  for (const Table& t : tables) {
    // The first distance leaves only the record's last byte past the end, the second starts the
    // kind or groups exactly at RAM's start, and the third leaves a single byte before the end,
    // which splits a mask that starts at offset 0.
    for (const u32 before_end : {t.bytes - 1, t.kind_at, 1u}) {
      SCOPED_TRACE(std::string(t.name) + ", " + std::to_string(before_end) +
                   " bytes before the end");
      // The directory's table address is set back by 40 records from here, so that indexing with
      // kId lands on this entry.
      const u32 entry = kRamEnd - before_end;
      set(dir + t.directory_word, entry - t.bytes * kId);
      set_mirrored(entry - t.bytes * kId, 0, t.bytes);  // record 0, that free entries test
      // Clears the bytes on both sides of the end first, so that only the mask and the kind or
      // groups written next can let the record fit.
      set_mirrored(entry, 0, t.bytes);
      set_mirrored(entry + t.mask_at, t.gear ? gear : character, t.mask_bytes);
      set_mirrored(entry + t.kind_at, t.kind, t.kind_bytes);
      const bool accessory = t.part != 0;
      for (bool g : {false, true}) {
        for (bool a : {false, true}) fill(inventory_of(g, a), {});
      }
      fill(inventory_of(t.gear, accessory), {{kId, 5}});
      put(slot_screen(static_cast<s32>(kMember), t.gear, 0, t.part));
      call(kRebuild);
      EXPECT_EQ(candidates(static_cast<u32>(t.expected.size())), t.expected);
      EXPECT_EQ(screen().candidate_count, static_cast<s32>(t.expected.size()));
    }
  }
}

// Nine weapons, scrolled by one: rows 0 to 7 show candidates 1 to 8 with their names and counts.
TEST_F(CandidatesTest, RowsShowTheScrolledCandidatesWithTheirCounts) {
  Entries inventory;
  for (u8 k = 0; k < 9; ++k) {
    weapon_record(10 + k, character_bit(kCharacter), 1);
    // Candidate 4 gets the only count of two digits; scrolled by one, it appears in row 3.
    inventory.push_back({static_cast<u8>(10 + k), static_cast<u8>(k == 4 ? 57 : 1 + k)});
  }
  fill(kWeaponInventory, inventory);
  // Not the default-looking 0, so the labels' buffer bytes checked below must follow the index.
  set_buffer_index(1);
  put(slot_screen(static_cast<s32>(kMember), 0, 0, 0, 1));
  clear_renders();
  call(kRebuild);
  const std::vector<Render> r = renders();
  // Two renders a row, the name and then the count, which is why row r is read at 2r and 2r + 1.
  ASSERT_EQ(r.size(), 16u);
  for (u32 row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    // Row 0 shows candidate 1, which has id 11 and count 2; id 10 is scrolled out above it.
    const u32 id = 11 + row;
    const u32 count = row == 3 ? 57 : 2 + row;
    EXPECT_EQ(byte(work + wk::kRowShown + row), 1);
    EXPECT_EQ(name_of(r[2 * row].text), (Name{kWeaponName, id}));
    EXPECT_EQ(r[2 * row].plane, 0u);
    EXPECT_EQ(r[2 * row + 1].plane, 1u);
    EXPECT_EQ(r[2 * row].width, 36u);
    // The tens code is blank (0xC3) below 10, else 16 + tens; the fixture's pairs give 19 and
    // the digit.
    const u32 tens_byte = count < 10 ? 19 : count / 10;
    EXPECT_EQ(byte(count_label(row) + lb::kWidth), wt::rendered_width(tens_byte));
    EXPECT_EQ(byte(row_label(row) + lb::kWidth), name_width(kWeaponName, id));
    const s32 y = 18 + 13 * static_cast<s32>(row);
    EXPECT_EQ(rect(row_label(row)),
              (std::array<s32, 4>{168, y, static_cast<s32>(name_width(kWeaponName, id)), 13}));
    EXPECT_EQ(rect(count_label(row)),
              (std::array<s32, 4>{268, y, static_cast<s32>(wt::rendered_width(tens_byte)), 13}));
    EXPECT_EQ(byte(row_label(row) + lb::kBuffer), 1);
    EXPECT_EQ(byte(count_label(row) + lb::kBuffer), 1);
    // Both labels show row r's image: (384 or 408, 128 + 13 (r / 2)), planes 0 and 1.
    for (u32 copy = 0; copy < 2; ++copy) {
      // Odd rows start 96 pixels in, which is the step from 384 to 408 in video memory: 24 words
      // of four 4-bit pixels. Row 5 thus reads from 96 across and 128 + 13 x 2 = 154 down.
      EXPECT_EQ(byte(row_label(row) + 40 * copy + 12), (row % 2) * 96);
      EXPECT_EQ(byte(row_label(row) + 40 * copy + 13), 128 + 13 * (row / 2));
      EXPECT_EQ(byte(count_label(row) + 40 * copy + 13), 128 + 13 * (row / 2));
    }
    // Name and count share the same pixels in two planes, so the palette alone decides which of
    // them a label shows.
    EXPECT_NE(half(row_label(row) + 14), half(count_label(row) + 14));  // the planes' palettes
    // The uploaded image: plane 0 shows the name's code, plane 1 the count's leading code,
    // within the 96 pixels a label slot shows (the next row's upload covers the rest).
    const u32 x = row % 2 == 0 ? 384 : 408, vy = 128 + 13 * (row / 2);
    EXPECT_EQ(image_unlike(x, vy, 96, 0, name_code(kWeaponName, id)), 0u);
    EXPECT_EQ(image_unlike(x, vy, 96, 1, code_shown(tens_byte)), 0u);
  }
  EXPECT_EQ(flag(76), 1u);
  // The member's name label: a character's is 72 wide.
  EXPECT_EQ(rect(work + wk::kMemberLabel)[2], 72);
}

TEST_F(CandidatesTest, RowsPastTheListAreNotShown) {
  weapon_record(10, character_bit(kCharacter), 1);
  fill(kWeaponInventory, {{10, 1}});
  // Set beforehand so that the rebuild has to clear the flags of rows 1 to 7, not merely leave
  // them alone.
  for (u32 r = 0; r < 8; ++r) set_byte(work + wk::kRowShown + r, 1);
  put(slot_screen(static_cast<s32>(kMember), 0, 0, 0));
  call(kRebuild);
  EXPECT_EQ(byte(work + wk::kRowShown), 1);
  for (u32 r = 1; r < 8; ++r) EXPECT_EQ(byte(work + wk::kRowShown + r), 0) << r;
}

TEST_F(CandidatesTest, AccessoryListsEmptyChoiceRowIsNotShownAndGearLabelIsWider) {
  gear_accessory_record(40, gear_bit(kGear), 0);
  fill(kGearAccessoryInventory, {{40, 3}});
  put(slot_screen(static_cast<s32>(kMember), 1, 0, 1));
  clear_renders();
  call(kRebuild);
  // Row 0 holds the empty choice and renders nothing, so the two renders belong to row 1 and the
  // first of them is the name of accessory 40.
  EXPECT_EQ(byte(work + wk::kRowShown), 0);
  EXPECT_EQ(byte(work + wk::kRowShown + 1), 1);
  ASSERT_EQ(renders().size(), 2u);
  EXPECT_EQ(name_of(renders()[0].text), (Name{kGearAccessoryName, 40}));
  EXPECT_EQ(rect(work + wk::kMemberLabel)[2], 96);
}

// The first two fields are the input; the others are the bar's expected top and length and the
// largest scroll.
struct BarCase {
  u32 candidates;
  s32 scroll;
  s32 y, height, max_scroll;
};

TEST_F(CandidatesTest, ScrollBarFollowsTheScrollOverLongLists) {
  // Past eight candidates the largest scroll is their number less 8 and the bar is 50 long, moving
  // over the other 50. For 20 candidates at scroll 6 its top is 18 + 50 x 6 / 12 = 43, and at
  // scroll 12 it is 68, so the bar ends at 118 like the full one.
  const BarCase cases[] = {{8, 0, 18, 100, 0}, {3, 0, 18, 100, 0},  {9, 0, 18, 50, 1},
                           {9, 1, 68, 50, 1},  {20, 6, 43, 50, 12}, {20, 12, 68, 50, 12}};
  for (const BarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.candidates << " candidates, scroll " << c.scroll);
    Entries inventory;
    for (u8 k = 0; k < c.candidates; ++k) {
      // Ids run to 29 at most, below the limit of 50, so all of them fit and the candidate count
      // equals the inventory's.
      weapon_record(10 + k, character_bit(kCharacter), 1);
      inventory.push_back({static_cast<u8>(10 + k), 1});
    }
    fill(kWeaponInventory, inventory);
    put(slot_screen(static_cast<s32>(kMember), 0, 0, 0, c.scroll));
    call(kRebuild);
    EXPECT_EQ(screen().max_scroll, c.max_scroll);
    // Expected for short lists too, where the bar fills its whole length.
    EXPECT_EQ(flag(wt::fb::kScrollBarShown), 1u);
    EXPECT_EQ(rect(word(state + kScrollBar)), (std::array<s32, 4>{148, c.y, 8, c.height}));
  }
}

}  // namespace
}  // namespace menu_equip_screen_candidates_test
}  // namespace menu_equip_screen_test
