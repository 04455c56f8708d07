// The status and gear commands on the kit's party, characters and gears through the real GPU
// device, one pass a pad state: the entry the status window opens on, a lone member kept by the
// switch events, the deathblows refused to characters 7 and 8, a switch keeping the entry; the
// gear page on the only member with a gear, the riding lock, a member without a gear, boarding
// and leaving switching the words and the tabs, character 7 refused all but boarding; and the
// detail page's pixels once the frame loop has drawn it.
#include <gtest/gtest.h>

#include "field/global_addresses.h"
#include "menu/global_addresses.h"
#include "menu_status_fixture.h"
#include "qel_testkit/menu/menu_set.h"
#include "tests/menu/resources/menu_resources_entries.h"

namespace menu_status_test {
namespace menu_status_commands_test {
namespace {

namespace kit = qel_testkit::menu;
namespace ft = menu_frame_test;
namespace wt = menu_widgets_test;
namespace es = menu_equip_screen_test;
using ft::Pad;

// Byte offsets from state. start writes the two counts, and several tests write the cursor
// directly to choose an entry without stepping to it.
constexpr u32 kPartyCount = 811, kGearCount = 827, kChoiceCursor = 824;
// Flag numbers, each the first of a run: one flag a party slot from 96, the row labels from 20,
// and six gear words from 84 to 89.
constexpr u32 kSlotHasGear = 96, kRowLabelsShown = 20, kGearWordsShown = 84;
// The offset from state of a pointer to the deathblow list's block. It reads 0 until a list has
// opened, and stays set after the list closes.
constexpr u32 kDeathblowBlock = 1080, kRidingLock = game_globals::field_mode_gear_riding_lock,
              kGearWordIds = game_globals::menu_gear_command_label_ids;
// The offset from state of the gear words' records, 128 bytes each, so word 4 starts at 6368 +
// 512.
constexpr u32 kGearWords = 6368;
constexpr Pad kNone{};
constexpr Pad kCircle = ft::pressed(ft::kCircle), kCross = ft::pressed(ft::kCross);
// Down lowers the entry number: one press takes the cursor from 2 to 1.
constexpr Pad kPrevious = ft::repeated(ft::kDown), kNext = ft::repeated(ft::kUp);
constexpr Pad kR1 = ft::repeated(ft::kR1), kL1 = ft::repeated(ft::kL1);
constexpr u32 kRefused = 4;

// A copy of the command's control words. The slot chosen and the slot whose page is built differ
// between a switch and the pass that rebuilds the page.
struct Flow {
  s32 slot, shown_slot;
  u8 first;
};

// Each test calls start, then the command's set-up, then pass once for each pad state, and reads
// the results back out of the module's memory.
class Commands : public MenuStatusTest {
 protected:
  // The kit's set as the main menu leaves it for a command: the game data, the main menu's
  // program with its tables, the archive the data sets are read from, the party in the flag
  // block; the detail page's and the stat panel's tables are the fixture's.
  void start(std::array<u8, 3> party) {
    // The reservation is made once for each fixture object. A second start in the same test would
    // keep the first area.
    if (area_ == 0) {
      area_ = call(kReserveTop, {0x37000});
      call(kAllocFieldBlocks, {1});
    }
    kit::Options options;
    options.party = party;
    set_ = kit::make_menu_set(options);
    // The game data goes over as raw bytes, so what the module changes afterwards shows in memory
    // only and set_ keeps the starting values.
    std::memcpy(memory + mm::kGameData, &set_.game_data, sizeof(kit::GameData));
    const kit::Bytes& program = set_.screen_programs[0];
    std::memcpy(memory + kit::kScreenProgramAddress, program.data(), program.size());
    u32 members = 0, gears = 0;
    for (u32 s = 0; s < 3; ++s) {
      const u8 c = party[s];
      // 255 marks an empty slot and must be ruled out before it indexes the characters. A gearId
      // of 255 likewise means no gear.
      const bool gear = c != 255 && set_.game_data.characters[c].gearId != 255;
      set_flag(48 + s, c);
      set_flag(kSlotHasGear + s, gear);
      // The bools add as 0 or 1, so party {8, 9, 3} gives three members and, with a gear for
      // character 3 alone, one gear.
      members += c != 255;
      gears += gear;
    }
    set_byte(state + kPartyCount, static_cast<u8>(members));
    set_byte(state + kGearCount, static_cast<u8>(gears));
    set(menu_resources_test::kDiscFiles, 0);
    // The file count is set to 0 just before this, so the archive becomes the table's first entry.
    stage(16, kit::kArchiveFile, set_.archive);
    detail_tables();
    for (u32 r = 0; r < 7; ++r) {
      set(menu_equipment_test::kNameX + 4 * r, 4 * r);
      set(menu_equipment_test::kNameY + 4 * r, 8 * r);
    }
    set(menu_equipment_test::kBarX, 40);
    set(menu_equipment_test::kDigitsX, 110);
    for (u32 k = 0; k < 14; ++k) {
      set(menu_equipment_test::kNameImages + 4 * k, menu_equipment_test::kFirstNameCell + k);
    }
    // Ids 50 to 61 make two sets of six: 50 to 55 are the words on foot, 56 to 61 those aboard.
    // The boarding test tells them apart by these numbers.
    for (u32 k = 0; k < 12; ++k) set_byte(kGearWordIds + k, static_cast<u8>(50 + k));
    set(state + kPageBlock, 0);
    set(ft::kLog, 0);
  }
  // Copies the bytes to the module's heap and appends a 16-byte entry of directory, number,
  // address and size. With one file already there, the new entry lies at table + 20. The count
  // goes up last, once the entry is filled.
  void stage(u32 directory, u32 file, const kit::Bytes& bytes) {
    const u32 block = call(wt::kHeapAlloc, {static_cast<u32>(bytes.size())});
    std::memcpy(memory + block, bytes.data(), bytes.size());
    const u32 n = word(menu_resources_test::kDiscFiles);
    const u32 e = menu_resources_test::kDiscFiles + 4 + 16 * n;
    set(e, directory);
    set(e + 4, file);
    set(e + 8, block);
    set(e + 12, static_cast<u32>(bytes.size()));
    set(menu_resources_test::kDiscFiles, n + 1);
  }

 public:
  // Queues one pad state and runs the entry once. True means the command stays open, false that it
  // has ended, as it does on Cross.
  bool pass(u32 entry, const Pad& p) {
    queue(p);
    return call(entry) != 0;
  }
  // The slots are read signed because the tests also store -1 as the shown slot, for no page built
  // yet.
  Flow flow() const { return {sword(kFlow), sword(kFlow + 4), byte(kFlow + 8)}; }
  u32 cursor() const { return byte(state + kChoiceCursor); }
  u32 page_block() const { return word(state + kPageBlock); }
  u32 in_gear(u32 slot) const { return byte(kInGear + slot); }
  // Compares the whole sound word, so other sounds in the log are passed over, and keeps the low
  // byte. Tests clear the log just before the press they check; otherwise earlier sounds would
  // count too.
  std::vector<u32> refusals() const {
    std::vector<u32> out;
    for (u32 w : sounds()) {
      if (w == sound_word(kRefused)) out.push_back(w & 0xFF);
    }
    return out;
  }
  // The HP digits the page shows, from copy `page`'s buffer byte.
  std::vector<u32> hp_digits() const {
    // Each digit has two 40-byte copies side by side, and the buffer byte picks one. With copy 1,
    // digit 2 is read at pairs + 160 + 40.
    const u32 p = page_block();
    std::vector<u32> out;
    const u32 c = byte(p + pa::kBuffer);
    for (u32 k = 0; k < byte(p + pa::kHp.count); ++k) {
      out.push_back(digit_of(p + pa::kHp.pairs + 80 * k + 40 * c));
    }
    return out;
  }
  // The decimal digits of v, highest first, without leading zeros, to match a page that shows only
  // the digits it counts. In three places 100 gives 1, 0, 0 and 50 gives 5, 0.
  static std::vector<u32> digits(u32 v, u32 places) {
    std::vector<u32> out;
    bool lead = true;
    for (u32 k = places; k-- > 0;) {
      u32 p = 1;
      for (u32 i = 0; i < k; ++i) p *= 10;
      const u32 d = v / p % 10;
      // The last place is exempt, so that 0 still gives one digit.
      if (d == 0 && lead && k > 0) continue;
      lead = false;
      out.push_back(d);
    }
    return out;
  }
  // The ids of the last six label texts rendered (the double renders text entry n at +n).
  std::vector<u32> last_words() const {
    // The render count may be below six, in which case the list starts at the first record, or
    // above the log's capacity, where the loop stops. With 8 renders it reads records 2 to 7.
    const u32 n = word(wt::kRenders);
    std::vector<u32> out;
    for (u32 k = n >= 6 ? n - 6 : 0; k < n && k < wt::kRenderCapacity; ++k) {
      // A record's first word is the text's address. Since entry n renders from the table's start
      // plus n, the difference is the id.
      out.push_back(word(wt::kRenders + 4 + 16 * k) - wt::kTextTable);
    }
    return out;
  }
  // A tab counts as ghosted only if both signs hold in the copy the tab buffer byte selects: the
  // semi-transparency bit in the primitive's code byte and the dimmed colour level 32. The tabs
  // have a buffer byte of their own, apart from the digits'.
  bool tab_ghosted(u32 t) const {
    const u32 p = page_block();
    const u32 q = p + pa::kTabs.pairs + 80 * t + 40 * byte(p + pa::kTabBuffer);
    return (byte(q + 7) & 2) != 0 && byte(q + 4) == 32;
  }

  // Holds the values the tests expect, such as a character's HP, as they were before the module
  // ran.
  kit::MenuSet set_;
  u32 area_ = 0;
};

// ---- The status command ----

TEST_F(Commands, StatusOpensOnTheDeathblowEntry) {
  start({0, 1, 2});
  ASSERT_EQ(call(kStatusSetUp), 1u);
  EXPECT_EQ(cursor(), 2u);
  EXPECT_EQ(flow().slot, 0);
  // 243 matches no slot from 0 to 2, so the first pass sees a difference and builds the page.
  EXPECT_EQ(flow().shown_slot, 243);
  ASSERT_TRUE(pass(kStatusPass, kNone));
  EXPECT_EQ(flow().shown_slot, 0);
  EXPECT_EQ(flow().first, 0u);
  EXPECT_EQ(cursor(), 2u);
  EXPECT_EQ(flag(kPageShown), 1u);
  EXPECT_EQ(flag(kRowLabelsShown + 2), 1u);
  EXPECT_EQ(flag(kRowLabelsShown + 0) | flag(kRowLabelsShown + 1), 0u);
  // The page has three places for HP, hence the remainder by 1000.
  EXPECT_EQ(hp_digits(), digits(set_.game_data.characters[0].hp % 1000, 3));
  EXPECT_FALSE(pass(kStatusPass, kCross));
}

TEST_F(Commands, StatusStartsOnTheFirstMemberAndKeepsALoneOne) {
  start({255, 4, 255});
  ASSERT_EQ(call(kStatusSetUp), 1u);
  EXPECT_EQ(flow().slot, 1);
  ASSERT_TRUE(pass(kStatusPass, kNone));
  // Both switch directions must come back to slot 1, because the slots on either side are empty.
  for (const Pad& p : {kR1, kL1, kNone}) {
    ASSERT_TRUE(pass(kStatusPass, p));
    EXPECT_EQ(flow().slot, 1);
    EXPECT_EQ(flow().shown_slot, 1);
  }
}

TEST_F(Commands, StatusSwitchRebuildsThePageAndKeepsTheEntry) {
  start({0, 1, 2});
  ASSERT_EQ(call(kStatusSetUp), 1u);
  ASSERT_TRUE(pass(kStatusPass, kNone));
  // Moves off the opening entry 2, so that a rebuild which reset the cursor would show.
  ASSERT_TRUE(pass(kStatusPass, kPrevious));
  EXPECT_EQ(cursor(), 1u);
  ASSERT_TRUE(pass(kStatusPass, kR1));
  EXPECT_EQ(flow().slot, 1);
  // A switch takes two passes: R1 changes the chosen slot, and the next pass builds that member's
  // page.
  ASSERT_TRUE(pass(kStatusPass, kNone));
  EXPECT_EQ(flow().shown_slot, 1);
  EXPECT_EQ(cursor(), 1u);
  EXPECT_EQ(hp_digits(), digits(set_.game_data.characters[1].hp % 1000, 3));
  ASSERT_TRUE(pass(kStatusPass, kL1));
  ASSERT_TRUE(pass(kStatusPass, kNone));
  EXPECT_EQ(flow().shown_slot, 0);
  EXPECT_EQ(cursor(), 1u);
}

TEST_F(Commands, DeathblowsRefusedToCharactersSevenAndEight) {
  start({7, 8, 255});
  ASSERT_EQ(call(kStatusSetUp), 1u);
  ASSERT_TRUE(pass(kStatusPass, kNone));
  // The first round refuses character 7, then R1 and a neutral pass bring up character 8 for the
  // second.
  for (u32 k = 0; k < 2; ++k) {
    set(ft::kLog, 0);
    EXPECT_EQ(cursor(), 2u);
    ASSERT_TRUE(pass(kStatusPass, kCircle));
    EXPECT_EQ(refusals(), std::vector<u32>{kRefused});
    EXPECT_EQ(word(state + kDeathblowBlock), 0u) << "no list opened";
    EXPECT_EQ(flag(kPageShown), 1u) << "the page restored";
    EXPECT_EQ(byte(state + 825), 255u) << "the word placed again";
    ASSERT_TRUE(pass(kStatusPass, kR1));
    ASSERT_TRUE(pass(kStatusPass, kNone));
  }
}

TEST_F(Commands, DeathblowListOpensAndClosesForOtherMembers) {
  start({3, 255, 255});
  ASSERT_EQ(call(kStatusSetUp), 1u);
  ASSERT_TRUE(pass(kStatusPass, kNone));
  set(ft::kLog, 0);
  // The list runs to its end inside the single Circle pass, so the Cross presses that close it
  // must be waiting before that call.
  script(std::vector<Pad>(60, kCross));
  ASSERT_TRUE(pass(kStatusPass, kCircle));
  script({});
  EXPECT_EQ(refusals(), std::vector<u32>{});
  // The pointer outlives the list, which tells a list that opened and closed from a press that was
  // refused.
  EXPECT_NE(word(state + kDeathblowBlock), 0u) << "the list ran";
  EXPECT_EQ(flag(77), 0u) << "and closed";
  EXPECT_EQ(flag(kPageShown), 1u);
}

TEST_F(Commands, DeathblowListKeepsItsOnlyEligibleMemberWithoutMarks) {
  start({7, 3, 8});
  // Opens the list directly, without the status command's set-up, so the test has to write the
  // flow words itself before the first pass.
  call(kDeathblowOpen);
  EXPECT_EQ(flag(83), 0u) << "one member with deathblows: no marks";
  EXPECT_EQ(flag(6) | flag(33), 0u) << "the play-time window and panel 1 hidden";
  const u32 block = word(state + kDeathblowBlock);
  ASSERT_NE(block, 0u);
  // Offsets 5 and 21 are the green bytes of the first and third corners of row 0's shaded gauge,
  // one at its top and one at its bottom.
  EXPECT_EQ(byte(block + 8656 + 5), 255u) << "gauges green at the top";
  EXPECT_EQ(byte(block + 8656 + 21), 0u) << "and black at the bottom";
  set(kFlow, 1);
  set(kFlow + 4, u(-1));
  // The chosen slot is set to 1, where character 3 sits, and the shown slot to -1, so this pass
  // must build the list.
  ASSERT_TRUE(pass(kDeathblowPass, kNone));
  EXPECT_EQ(flag(77), 1u);
  for (const Pad& p : {kR1, kNone, kL1, kNone}) {
    ASSERT_TRUE(pass(kDeathblowPass, p));
    EXPECT_EQ(flow().slot, 1);
    EXPECT_EQ(flow().shown_slot, 1);
  }
  EXPECT_FALSE(pass(kDeathblowPass, kCross));
  EXPECT_EQ(flag(77), 0u);
  EXPECT_EQ(flag(78) | flag(79), 0u) << "the title's words hidden";
}

TEST_F(Commands, DeathblowListStepsOverMembersWithoutDeathblows) {
  start({2, 7, 5});
  call(kDeathblowOpen);
  EXPECT_EQ(flag(83), 1u);
  set(kFlow, 0);
  set(kFlow + 4, u(-1));
  ASSERT_TRUE(pass(kDeathblowPass, kNone));
  // Slot 1 holds character 7, so R1 goes from slot 0 straight to 2, and L1 later goes straight
  // back.
  ASSERT_TRUE(pass(kDeathblowPass, kR1));
  EXPECT_EQ(flow().slot, 2);
  ASSERT_TRUE(pass(kDeathblowPass, kNone));
  EXPECT_EQ(flow().shown_slot, 2);
  ASSERT_TRUE(pass(kDeathblowPass, kL1));
  EXPECT_EQ(flow().slot, 0);
  EXPECT_FALSE(pass(kDeathblowPass, kCross));
}

// ---- The gear command ----

TEST_F(Commands, GearOpensOnTheOnlyMemberWithAGear) {
  start({8, 9, 3});
  ASSERT_EQ(call(kGearSetUp), 1u);
  EXPECT_EQ(flow().slot, 2);
  // Each switch press is followed by a neutral pass, so a change that only took effect a pass
  // later would also be caught.
  for (const Pad& p : {kNone, kR1, kNone, kL1, kNone}) {
    ASSERT_TRUE(pass(kGearPass, p));
    EXPECT_EQ(flow().slot, 2);
  }
  EXPECT_EQ(byte(page_block() + pa::kTabs.count), 2u);
  EXPECT_EQ(flag(kGearWordsShown + 4), 1u);
  EXPECT_EQ(byte(state + kGearWords + 128 * 4 + 127), 1u) << "word 4 projected";
  EXPECT_FALSE(pass(kGearPass, kCross));
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(flag(kGearWordsShown + k), 0u) << k;
}

TEST_F(Commands, RidingLockRefusesBoarding) {
  start({3, 255, 255});
  // The lock is set before the set-up and stays on through the press on entry 3, the boarding
  // entry.
  set_byte(kRidingLock, 1);
  ASSERT_EQ(call(kGearSetUp), 1u);
  ASSERT_TRUE(pass(kGearPass, kNone));
  set_byte(state + kChoiceCursor, 3);
  // A neutral pass lets the command take up the cursor written by hand before Circle is pressed.
  ASSERT_TRUE(pass(kGearPass, kNone));
  set(ft::kLog, 0);
  ASSERT_TRUE(pass(kGearPass, kCircle));
  EXPECT_EQ(refusals(), std::vector<u32>{kRefused});
  EXPECT_EQ(in_gear(0), 0u);
  set_byte(kRidingLock, 0);
}

TEST_F(Commands, BoardingAndLeavingSwitchTheWordsAndTabs) {
  start({3, 255, 255});
  set_byte(kRidingLock, 0);
  ASSERT_EQ(call(kGearSetUp), 1u);
  ASSERT_TRUE(pass(kGearPass, kNone));
  EXPECT_EQ(last_words(), (std::vector<u32>{50, 51, 52, 53, 54, 55}));
  set_byte(state + kChoiceCursor, 3);
  ASSERT_TRUE(pass(kGearPass, kNone));
  ASSERT_TRUE(pass(kGearPass, kCircle));
  EXPECT_EQ(in_gear(0), 1u);
  // Boarding moves to the second set of ids, each six above its word on foot, and the ghosted tab
  // changes from 1 to 0.
  EXPECT_EQ(last_words(), (std::vector<u32>{56, 57, 58, 59, 60, 61}));
  EXPECT_TRUE(tab_ghosted(0));
  EXPECT_FALSE(tab_ghosted(1));
  // The cursor is still on entry 3, so the same press now leaves the gear.
  ASSERT_TRUE(pass(kGearPass, kCircle));
  EXPECT_EQ(in_gear(0), 0u);
  EXPECT_EQ(last_words(), (std::vector<u32>{50, 51, 52, 53, 54, 55}));
  EXPECT_FALSE(tab_ghosted(0));
  EXPECT_TRUE(tab_ghosted(1));
}

TEST_F(Commands, AMemberWithoutAGearOnlyRedrawsTheTabs) {
  start({9, 255, 255});
  // start wrote 0 here, as character 9 has no gear. The flag is raised after it so that the set-up
  // finds a slot to open on.
  set_flag(kSlotHasGear, 1);  // the slot's byte set for a member without a gear
  set_byte(kRidingLock, 0);
  ASSERT_EQ(call(kGearSetUp), 1u);
  ASSERT_TRUE(pass(kGearPass, kNone));
  set_byte(state + kChoiceCursor, 3);
  ASSERT_TRUE(pass(kGearPass, kNone));
  set(ft::kLog, 0);
  ASSERT_TRUE(pass(kGearPass, kCircle));
  EXPECT_EQ(in_gear(0), 0u);
  EXPECT_EQ(refusals(), std::vector<u32>{});
  EXPECT_EQ(byte(page_block() + pa::kTabs.count), 2u);
  EXPECT_TRUE(tab_ghosted(1));
}

TEST_F(Commands, CharacterSevenIsRefusedAllButBoarding) {
  start({7, 255, 255});
  set_byte(kRidingLock, 0);
  ASSERT_EQ(call(kGearSetUp), 1u);
  ASSERT_TRUE(pass(kGearPass, kNone));
  // Entries 0 to 2 each make the refusal sound and open nothing; entry 3 is tried last and must
  // still board.
  for (u8 entry = 0; entry < 3; ++entry) {
    set_byte(state + kChoiceCursor, entry);
    ASSERT_TRUE(pass(kGearPass, kNone));
    set(ft::kLog, 0);
    ASSERT_TRUE(pass(kGearPass, kCircle));
    // The int conversion makes a failure print the entry as a number, since a u8 would print as a
    // character.
    EXPECT_EQ(refusals(), std::vector<u32>{kRefused}) << int{entry};
    EXPECT_EQ(word(state + 1072), 0u) << "no arts screen";
  }
  set_byte(state + kChoiceCursor, 3);
  ASSERT_TRUE(pass(kGearPass, kNone));
  ASSERT_TRUE(pass(kGearPass, kCircle));
  EXPECT_EQ(in_gear(0), 1u);
}

// ---- Through the frame loop ----

class Drawn : public Commands {
 public:
  // Both halves of the display cleared, one more pass drawn, then the pixel at (x, y) of the
  // half on view.
  void draw_one_pass(u32 entry) {
    // One strip of 320 by 16 pixels at two bytes each, and a rectangle of four halfwords: x, y,
    // width and height.
    const u32 zeros = zeroed(2 * 320 * 16), area = zeroed(8);
    // 28 strips of 16 lines cover both 224-line halves, so no pixel from earlier passes is left to
    // satisfy a check.
    for (u32 y = 0; y < 448; y += 16) {
      for (const auto& [o, v] : {std::pair<u32, u32>{0, 0}, {2, y}, {4, 320}, {6, 16}}) {
        set_half(area + o, static_cast<u16>(v));
      }
      call(wt::kLoadImage, {area, zeros});
    }
    pass(entry, kNone);
    // The drawing has to finish before any pixel is read.
    call(wt::kSync);
    // Index 0 gives top 224 and index 1 gives top 0.
    top = 224 * (1 - buffer_index());
  }
  u16 at(s32 x, s32 y) const { return pixel(static_cast<u32>(x), top + static_cast<u32>(y)); }
  u32 top = 0;
};

TEST_F(Drawn, CharacterPageShowsItsDigitsAtTheirPlaces) {
  start({0, 1, 2});
  ASSERT_EQ(call(kStatusSetUp), 1u);
  for (const Pad& p : {kNone, kNone, kNone}) ASSERT_TRUE(pass(kStatusPass, p));
  draw_one_pass(kStatusPass);
  const u16 digit = wt::sheet_colour(14);
  // HP 100 of character 0 in three places from the HP place.
  const s32 x = place_x(kHpPlace), y = place_y(kHpPlace);
  for (s32 k = 0; k < 3; ++k) {
    EXPECT_EQ(at(x + 8 * k + 3, y + 3), digit) << k;
  }
  // The digits are 8 pixels wide, so x - 1 and x + 24 lie just outside the three and would show a
  // fourth.
  EXPECT_NE(at(x - 1, y + 3), digit);
  EXPECT_NE(at(x + 24, y + 3), digit);
}

TEST_F(Drawn, GearPageShowsTheTabOnViewAndGhostsTheOther) {
  start({3, 255, 255});
  set_byte(kRidingLock, 0);
  ASSERT_EQ(call(kGearSetUp), 1u);
  for (const Pad& p : {kNone, kNone, kNone}) ASSERT_TRUE(pass(kGearPass, p));
  draw_one_pass(kGearPass);
  const u16 tab0 = wt::sheet_colour(10), tab1 = wt::sheet_colour(11);
  EXPECT_EQ(at(122 + 5, 93 + 5), tab0);
  EXPECT_NE(at(154 + 5, 93 + 5), tab1);
  // The display was cleared to 0, so a pixel that is neither 0 nor the sheet's colour means the
  // tab was drawn blended.
  EXPECT_NE(at(154 + 5, 93 + 5), 0u) << "ghosted, not hidden";
  set_byte(state + kChoiceCursor, 3);
  ASSERT_TRUE(pass(kGearPass, kNone));
  ASSERT_TRUE(pass(kGearPass, kCircle));
  EXPECT_EQ(in_gear(0), 1u);
  EXPECT_EQ(set_.game_data.inGear[0], 0u) << "the kit's image had it out";
  // Clears and draws again, so the pixels below come from the page after boarding.
  draw_one_pass(kGearPass);
  EXPECT_NE(at(122 + 5, 93 + 5), tab0);
  EXPECT_EQ(at(154 + 5, 93 + 5), tab1);
}

// With no member to open on, both set-ups return 0 and no pass may follow.
TEST_F(Commands, EmptyPartyEndsTheCommandsAtOnce) {
  start({255, 255, 255});
  EXPECT_EQ(call(kStatusSetUp), 0u);
  EXPECT_EQ(call(kGearSetUp), 0u);
}

}  // namespace
}  // namespace menu_status_commands_test
}  // namespace menu_status_test
