// The screen's loop on the kit's party, characters and gears, in both modes: a table of action
// sequences, one pass a pad state, with the slot, the inventory, the charge bytes, the kept item
// and the screen's state after every pass, and every computed value checked against the host
// model of the derived values; the restore after Cross in the list; the slot cursor's moves.
#include <algorithm>
#include <optional>

#include "menu_equip_screen_fixture.h"
#include "qel_testkit/menu/menu_set.h"
#include "tests/menu/resources/menu_resources_entries.h"

namespace menu_equip_screen_test {
namespace {

namespace kit = qel_testkit::menu;
using menu_frame_test::Pad;
using Entries = std::vector<std::pair<u8, u8>>;
namespace ft = menu_frame_test;

constexpr u32 kPartyCount = 811, kGearCount = 827, kInputEvent = 805;
constexpr u32 kSlotHasGear = 96;
constexpr Pad kNone{};
constexpr Pad kCircle = ft::pressed(ft::kCircle), kCross = ft::pressed(ft::kCross);
constexpr Pad kDown = ft::repeated(ft::kDown), kUp = ft::repeated(ft::kUp);
constexpr Pad kRight = ft::repeated(ft::kRight), kR1 = ft::repeated(ft::kR1);

class ScreenRunTest : public MenuEquipScreenTest {
 protected:
  // The kit's set as the main menu leaves it for the screen: the game data, the main menu's
  // program with the screen's tables, the archive the description set is read from, the party in
  // the flag block; the record tables are the fixture's.
  void start(const kit::Options& options) {
    if (area_ == 0) {
      area_ = call(kReserveTop, {0x37000});
      ASSERT_LE(area_, kit::kScreenProgramAddress);
    }
    set_ = kit::make_menu_set(options);
    std::memcpy(memory + mm::kGameData, &set_.game_data, sizeof(kit::GameData));
    const kit::Bytes& program = set_.screen_programs[0];
    std::memcpy(memory + kit::kScreenProgramAddress, program.data(), program.size());
    for (u32 s = 0; s < 3; ++s) {
      const u8 c = options.party[s];
      set_flag(48 + s, c);
      set_flag(kSlotHasGear + s, c != 255 && set_.game_data.characters[c].gearId != 255);
    }
    set_byte(state + kPartyCount, 3);
    set_byte(state + kGearCount, 3);
    set(menu_resources_test::kDiscFiles, 0);
    stage(16, kit::kArchiveFile, set_.archive);
    // The tables the kit's program does not carry.
    for (u32 r = 0; r < 7; ++r) {
      set(menu_equipment_test::kNameX + 4 * r, 4 * r);
      set(menu_equipment_test::kNameY + 4 * r, 8 * r);
    }
    set(menu_equipment_test::kBarX, 40);
    set(menu_equipment_test::kDigitsX, 110);
    for (u32 k = 0; k < 14; ++k) {
      set(menu_equipment_test::kNameImages + 4 * k, menu_equipment_test::kFirstNameCell + k);
    }
    for (u32 g = 0; g < 20; ++g) set_byte(mm::kGearPilots + g, static_cast<u8>(g % 11));
    for (u32 i = 0; i < 16; ++i) set_half(kBitMasks + 2 * i, character_bit(i));
    for (u32 i = 0; i < 32; ++i) set(kBitMasks32 + 4 * i, gear_bit(i));
    for (u32 r = 0; r < 13; ++r) set(kRowYTable + 4 * r, 30 + 14 * r);
    for (u32 k = 0; k < 8; ++k) set(kCursorYTable + 4 * k, 20 + 12 * k);
    for (u32 k = 0; k < 12; ++k) set_byte(kSlotLabelIds + k, static_cast<u8>(40 + k));
    for (u32 k = 0; k < 9; ++k) set(kCaptionX + 4 * k, 0);
    for (u32 k = 0; k < 6; ++k) set(wt::kMode3Y + 4 * k, 16 + 14 * k);
    // The screen allocates its own work block.
    set(state + kEquipWork, 0);
  }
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

  // One pass with this pad state; false once the screen has left.
  bool pass(const Pad& p) {
    queue(p);
    return call(kRunPass) != 0;
  }

  // The values the screen left agree with the host model on the same records: running the model
  // changes neither the game data nor the table directory.
  void expect_model_values(bool gear) {
    const Screen s = screen();
    std::vector<u8> data(memory + mm::kGameData, memory + mm::kGameData + mm::kGameDataBytes);
    std::vector<u8> directory(memory + dir, memory + dir + 204);
    if (gear) {
      mm::compute_slot_gear_stats(ram(), state, static_cast<u32>(s.member));
    } else {
      const u32 c = byte(flags + 48 + static_cast<u32>(s.member));
      mm::compute_character_equipment(ram(), dir, c);
      mm::compute_character_stats(ram(), dir, c);
    }
    EXPECT_TRUE(std::equal(data.begin(), data.end(), memory + mm::kGameData)) << "game data";
    EXPECT_TRUE(std::equal(directory.begin(), directory.end(), memory + dir)) << "directory";
  }

  kit::MenuSet set_;
  u32 area_ = 0;
};

// Weapons 3 and 5 for characters 4 and 1, 6 for character 1 only; ammunition 60 and 61 of kind
// 1, 62 of kind 2, for character 4; accessories 10 and 11 of group 1, 12 of none. Gear weapons
// 7 (kind 2) and 8 (kind 3) for gear 1; gear parts 30 (group 1) and 31 (group 2).
void write_records(ScreenRunTest& t) {
  const u16 c4 = ScreenRunTest::character_bit(4), c1 = ScreenRunTest::character_bit(1);
  const std::array<std::array<u32, 4>, 6> weapons = {{{3, u32(c4 | c1), 1, 20},
                                                      {5, u32(c4 | c1), 1, 30},
                                                      {6, c1, 2, 40},
                                                      {60, c4, 1, 2},
                                                      {61, c4, 1, 3},
                                                      {62, c4, 2, 4}}};
  for (const auto& w : weapons) {
    t.weapon_record(w[0], static_cast<u16>(w[1]), static_cast<u8>(w[2]));
    t.set_byte(menu_equipment_test::MenuEquipmentTest::weapon(w[0]) + 12, static_cast<u8>(w[3]));
  }
  const std::array<std::array<u32, 3>, 3> accessories = {{{10, 1, 3}, {11, 1, 5}, {12, 0, 7}}};
  for (const auto& a : accessories) {
    t.accessory_record(a[0], 0xFFFF, static_cast<u16>(a[1]));
    t.set_byte(menu_equipment_test::MenuEquipmentTest::accessory(a[0]) + 8, static_cast<u8>(a[2]));
  }
  t.gear_weapon_record(7, ScreenRunTest::gear_bit(1), 2);
  t.gear_weapon_record(8, ScreenRunTest::gear_bit(1), 3);
  t.gear_accessory_record(30, 0xFFFFFFFF, 1);
  t.gear_accessory_record(31, 0xFFFFFFFF, 2);
  t.set_byte(menu_equipment_test::MenuEquipmentTest::part(31) + 13, 9);  // body defense
}

// The state after one pass.
struct Step {
  Pad pad;
  s32 part_page, part, list_mode, list_row;
  u8 slot;                           // the current slot's field
  u8 kept;                           // its kept item
  std::optional<Entries> inventory;  // of the current slot's kind
  bool leaves = false;
};

struct Sequence {
  const char* name;
  bool gear;
  s32 member;
  std::vector<Step> steps;
  std::pair<u8, u8> charge{0, 0};  // an ammunition id's charge byte at the end
};

u8 slot_field(ScreenRunTest& t, bool gear, const Screen& s) {
  const u32 c = t.byte(t.flags + 48 + static_cast<u32>(s.member));
  const u32 g = t.byte(mm::character(c) + ch::kGearId);
  if (gear) {
    if (s.part_page != 0) return t.byte(mm::gear(g) + gr::kPartItems + static_cast<u32>(s.part));
    return t.byte(mm::gear(g) + (s.part == 0 ? gr::kWeapons : gr::kParts + s.part - 1));
  }
  if (s.part_page != 0)
    return t.byte(mm::character(c) + ch::kEntryItems + static_cast<u32>(s.part));
  return t.byte(mm::character(c) + (s.part == 0 ? ch::kWeapons : ch::kAccessories + s.part - 1));
}
u8 kept_field(ScreenRunTest& t, const Screen& s) {
  if (s.part_page != 0) return t.byte(t.kept + kb::kEntryItems + static_cast<u32>(s.part));
  return t.byte(t.kept + (s.part == 0 ? kb::kWeapons : kb::kAccessories + s.part - 1));
}

const std::vector<Sequence>& sequences() {
  static const std::vector<Sequence> table = {
      {"character 4: a new weapon, then its ammunition list at once",
       false,
       0,
       {{kNone, 0, 0, 0, 0, 3, 3, Entries{{5, 2}, {61, 3}, {6, 1}}},
        {kCircle, 0, 0, 1, 0, 3, 3, Entries{{5, 2}, {61, 3}, {6, 1}}},
        {kNone, 0, 0, 1, 0, 5, 3, Entries{{5, 2}, {61, 3}, {6, 1}}},
        {kDown, 0, 0, 1, 1, 5, 3, {}},
        {kNone, 0, 0, 1, 1, 0, 3, {}},
        {kUp, 0, 0, 1, 0, 0, 3, {}},
        {kNone, 0, 0, 1, 0, 5, 3, {}},
        {kCircle, 1, 0, 0, 0, 0, 0, Entries{{5, 1}, {61, 3}, {6, 1}, {3, 1}, {60, 1}}},
        {kNone, 1, 0, 1, 0, 0, 0, {}},
        {kNone, 1, 0, 1, 0, 61, 0, {}},
        {kDown, 1, 0, 1, 1, 61, 0, {}},
        {kNone, 1, 0, 1, 1, 60, 0, {}},
        {kCircle, 1, 0, 0, 0, 60, 60, Entries{{5, 1}, {61, 3}, {6, 1}, {3, 1}}},
        {kNone, 1, 0, 0, 0, 60, 60, {}},
        {kCross, 1, 0, 0, 0, 60, 60, {}, true}},
       {60, 100}},
      {"character 4: accessories tried and cancelled, then R1 to character 1",
       false,
       0,
       {{kNone, 0, 0, 0, 0, 3, 3, {}},
        {kDown, 0, 1, 0, 0, 10, 10, Entries{{11, 1}, {12, 4}}},
        {kCircle, 0, 1, 1, 0, 10, 10, {}},
        {kNone, 0, 1, 1, 0, 0, 10, {}},
        {kDown, 0, 1, 1, 1, 0, 10, {}},
        {kNone, 0, 1, 1, 1, 11, 10, {}},
        {kDown, 0, 1, 1, 2, 11, 10, {}},
        {kNone, 0, 1, 1, 2, 12, 10, Entries{{11, 1}, {12, 4}}},
        {kCross, 0, 1, 0, 0, 10, 10, Entries{{11, 1}, {12, 4}}},
        {kNone, 0, 1, 0, 0, 10, 10, {}},
        {kRight, 1, 0, 0, 0, 60, 60, {}},
        {kRight, 0, 0, 0, 0, 3, 3, {}},
        // The kept copy stays character 4's until the list opens.
        {kR1, 0, 0, 0, 0, 0, 3, {}},
        {kNone, 0, 0, 0, 0, 0, 3, {}},
        {kRight, 0, 0, 0, 0, 0, 3, {}},
        {kCross, 0, 0, 0, 0, 0, 3, {}, true}},
       {61, 40}},
      {"gear 1: weapon and part exchanged",
       true,
       1,
       {{kNone, 0, 0, 0, 0, 7, 7, Entries{{8, 1}}},
        {kCircle, 0, 0, 1, 0, 7, 7, {}},
        {kNone, 0, 0, 1, 0, 8, 7, Entries{{8, 1}}},
        {kCircle, 0, 0, 0, 0, 8, 8, Entries{{7, 1}}},
        {kDown, 0, 1, 0, 0, 30, 30, Entries{{31, 2}}},
        {kCircle, 0, 1, 1, 0, 30, 30, {}},
        {kNone, 0, 1, 1, 0, 0, 30, {}},
        {kDown, 0, 1, 1, 1, 0, 30, {}},
        {kNone, 0, 1, 1, 1, 31, 30, {}},
        {kCircle, 0, 1, 0, 0, 31, 31, Entries{{31, 1}, {30, 1}}},
        {kNone, 0, 1, 0, 0, 31, 31, {}},
        {kCross, 0, 1, 0, 0, 31, 31, {}, true}}},
  };
  return table;
}

TEST_F(ScreenRunTest, ActionSequences) {
  for (const Sequence& q : sequences()) {
    SCOPED_TRACE(q.name);
    kit::Options options;
    options.party = {4, 1, 2};
    start(options);
    write_records(*this);
    const u32 c4 = mm::character(4), g1 = mm::gear(1);
    set_byte(c4 + ch::kWeapons, 3);
    set_byte(c4 + ch::kEntryItems, 60);
    set_byte(c4 + ch::kAccessories, 10);
    set_byte(c4 + ch::kAccessories + 1, 0);
    set_byte(c4 + ch::kAccessories + 2, 0);
    set_byte(g1 + gr::kWeapons, 7);
    set_byte(g1 + gr::kParts, 30);
    set_byte(g1 + gr::kParts + 1, 0);
    set_byte(g1 + gr::kParts + 2, 0);
    fill(kWeaponInventory, {{5, 2}, {61, 3}, {6, 1}});
    fill(kAccessoryInventory, {{11, 1}, {12, 4}});
    fill(kGearPartInventory, {{8, 1}});
    fill(kGearAccessoryInventory, {{31, 2}});
    set_byte(kAmmo + 10, 100);
    set_byte(kAmmo + 11, 40);
    call(kSetUp, {u(q.member), 0, q.gear});
    for (u32 k = 0; k < q.steps.size(); ++k) {
      const Step& step = q.steps[k];
      SCOPED_TRACE(testing::Message() << "pass " << k);
      const bool stays = pass(step.pad);
      EXPECT_EQ(stays, !step.leaves);
      if (step.leaves) break;
      const Screen s = screen();
      EXPECT_EQ(s.part_page, step.part_page);
      EXPECT_EQ(s.part, step.part);
      EXPECT_EQ(s.list_mode, step.list_mode);
      EXPECT_EQ(s.list_row, step.list_row);
      EXPECT_EQ(slot_field(*this, q.gear, s), step.slot);
      EXPECT_EQ(kept_field(*this, s), step.kept);
      if (step.inventory) {
        const bool accessory = s.part_page == 0 && s.part != 0;
        EXPECT_EQ(held(inventory_of(q.gear, accessory)), *step.inventory);
      }
      // The values stand for the shown record but right after a cancel, which restores it after
      // the pass's computation, and after R1, which shows the next member from the next pass.
      const bool cancelled = step.list_mode == 0 && k > 0 && q.steps[k - 1].list_mode == 1 &&
                             step.pad.pressed == ft::kCross;
      if (!cancelled && step.pad.repeated != ft::kR1) expect_model_values(q.gear);
    }
    if (q.charge.first != 0) {
      EXPECT_EQ(byte(kAmmo + q.charge.first - 50), q.charge.second);
    }
    // The screen leaves with the markers hidden and list cursor 0 freed, its blocks in place.
    EXPECT_EQ(flag(47), 0u);
    EXPECT_EQ(flag(wt::fb::kListCursorShown), 0u);
    const std::vector<u32> used = used_blocks();
    EXPECT_EQ(std::find(used.begin(), used.end(), word(state + ms::kListCursors)), used.end());
    EXPECT_NE(word(state + kEquipWork), 0u);
    call(kClose);
  }
}

// Cross after several moves, and the pass after it, leave the game data and the table directory
// as they were when the list opened.
TEST_F(ScreenRunTest, CrossRestoresGameDataAndDirectoryByteForByte) {
  for (bool gear : {false, true}) {
    SCOPED_TRACE(gear ? "gear" : "character");
    kit::Options options;
    options.party = {4, 1, 2};
    start(options);
    write_records(*this);
    set_byte(mm::character(4) + ch::kWeapons, 3);
    set_byte(mm::gear(1) + gr::kWeapons, 7);
    set_byte(mm::gear(1) + gr::kParts, 30);
    fill(kWeaponInventory, {{5, 2}, {61, 3}, {6, 1}});
    fill(kAccessoryInventory, {{11, 1}, {12, 4}});
    fill(kGearPartInventory, {{8, 1}});
    fill(kGearAccessoryInventory, {{31, 2}});
    call(kSetUp, {gear ? 1u : 0u, 0, gear});
    pass(kNone);
    pass(kDown);
    pass(kCircle);
    const std::vector<u8> data(memory + mm::kGameData, memory + mm::kGameData + mm::kGameDataBytes);
    const std::vector<u8> directory(memory + dir, memory + dir + 204);
    for (const Pad& p : {kNone, kDown, kNone, kDown, kNone, kUp, kNone}) pass(p);
    EXPECT_FALSE(std::equal(data.begin(), data.end(), memory + mm::kGameData));
    pass(kCross);
    pass(kNone);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), memory + mm::kGameData));
    EXPECT_TRUE(std::equal(directory.begin(), directory.end(), memory + dir));
    pass(kCross);
    call(kClose);
  }
}

struct CursorCase {
  bool gear;
  s32 page;
  Pad pad;
  s32 from, to;
};

// The slot cursor: Down and Up wrap over the four slots; the gear's second page has slots 0 and 3.
TEST_F(ScreenRunTest, SlotCursorMoves) {
  const CursorCase cases[] = {{false, 0, kDown, 3, 0}, {false, 0, kUp, 0, 3},
                              {false, 1, kDown, 1, 2}, {true, 1, kDown, 0, 3},
                              {true, 1, kDown, 3, 0},  {true, 1, kUp, 3, 0},
                              {true, 1, kUp, 0, 3},    {true, 0, kDown, 1, 2}};
  kit::Options options;
  options.party = {4, 1, 2};
  start(options);
  write_records(*this);
  call(kSetUp, {0, 0, 0});
  pass(kNone);
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gear << " page " << c.page << " from " << c.from);
    Screen s = screen();
    s.gear_mode = c.gear;
    s.part_page = c.page;
    s.part = c.from;
    put(s);
    pass(c.pad);
    EXPECT_EQ(screen().part, c.to);
  }
}

// The slot cursor, marker 0, follows the slot on the pass after the move, in its own half.
TEST_F(ScreenRunTest, SlotCursorStandsBesideTheSlot) {
  kit::Options options;
  options.party = {4, 1, 2};
  start(options);
  write_records(*this);
  call(kSetUp, {0, 0, 0});
  pass(kNone);
  const u32 markers = word(state + ms::kMarkers);
  EXPECT_EQ(byte(markers + 320), 1);  // shown
  for (s32 part : {1, 2, 3, 0}) {
    pass(kDown);
    pass(kNone);
    const u32 q = markers + 40 * byte(markers + 328);
    const s32 y = 20 + 12 * part;
    EXPECT_EQ(shalf(q + 8), 140);
    EXPECT_EQ(shalf(q + 10), y);
    EXPECT_EQ(shalf(q + 32), 156);
    EXPECT_EQ(shalf(q + 34), y + 16);
  }
}

}  // namespace
}  // namespace menu_equip_screen_test

namespace menu_equip_screen_test {
namespace {

// Through the real GPU device: with the list closed again after a try, a frame shows the four
// panels, the two captions of the first page, the list's one row with its count, the scroll
// bar, the three description lines of the slot's item and the slot cursor at their places.
TEST_F(ScreenRunTest, FrameShowsTheScreensPartsAtTheirPlaces) {
  kit::Options options;
  options.party = {4, 1, 2};
  start(options);
  write_records(*this);
  set_byte(mm::character(4) + ch::kWeapons, 3);
  fill(kWeaponInventory, {{5, 2}, {61, 3}});
  call(kSetUp, {0, 0, 0});
  for (const Pad& p : {kNone, kCircle, kNone, kCross, kNone}) pass(p);
  // Both halves of the display cleared, then one frame drawn.
  const u32 zeros = zeroed(2 * 320 * 16), area = zeroed(8);
  for (u32 y = 0; y < 448; y += 16) {
    for (const auto& [o, v] : {std::pair<u32, u32>{0, 0}, {2, y}, {4, 320}, {6, 16}}) {
      set_half(area + o, static_cast<u16>(v));
    }
    call(wt::kLoadImage, {area, zeros});
  }
  pass(kNone);
  call(wt::kSync);
  const u32 top = 224 * (1 - buffer_index());
  const auto at = [&](s32 x, s32 y) {
    return pixel(static_cast<u32>(x), top + static_cast<u32>(y));
  };
  const u16 plane0 = wt::kPlane0Colour, plane1 = wt::kPlane1Colour;
  const u16 corner = wt::sheet_colour(5), cursor = wt::sheet_colour(12), bar = wt::sheet_colour(11);
  // Where a run of `colour` starts and where it ends on row y (neighbours drawn later may cover
  // an element's other side: the list panel's frame the cursor's right half, a row's name the
  // member's label).
  const auto starts = [&](const char* what, s32 x, s32 y, u16 colour) {
    EXPECT_NE(at(x - 1, y), colour) << what;
    EXPECT_EQ(at(x, y), colour) << what;
  };
  const auto ends = [&](const char* what, s32 x, s32 y, u16 colour) {
    EXPECT_EQ(at(x - 1, y), colour) << what;
    EXPECT_NE(at(x, y), colour) << what;
  };
  // Panels: the frame's corner reaches 8 pixels out of the panel's rectangle.
  const struct {
    const char* name;
    s32 x, y;
  } panels[] = {{"slot panel", 16, 12},
                {"list panel", 148, 10},
                {"values panel", 108, 135},
                {"description panel", 8, 142}};
  for (const auto& p : panels) {
    starts(p.name, p.x - 8, p.y, corner);
    ends(p.name, p.x + 8, p.y, corner);
  }
  // A label's letters at its place in its plane's colour, over the cells they take: the
  // captions' entries 40 and 41, the row's name (code 5) and count (its tens code 19), the slot's
  // item's three description lines.
  const auto shows = [&](const char* what, s32 x, s32 y, u16 colour, const std::string& letters) {
    EXPECT_EQ(screen_unlike(x, static_cast<s32>(top) + y, 8 * static_cast<u32>(letters.size()),
                            colour, letters),
              0u)
        << what << " showing " << letters;
  };
  shows("caption 0", 24, 16, plane0, "40");
  shows("caption 1", 24, 30, plane1, "41");
  shows("row 0's name", 168, 18, plane0, "5");
  shows("row 0's count", 268, 18, plane1, "19");
  EXPECT_NE(at(200, 37), plane0) << "row 1 holds nothing";
  EXPECT_EQ(at(148, 18), bar);
  EXPECT_EQ(at(155, 117), bar);
  EXPECT_NE(at(155, 119), bar);
  const char* lines[3] = {"12", "23", "34"};
  for (u32 k = 0; k < 3; ++k) {
    shows("description line", 16, 150 + 16 * static_cast<s32>(k), plane0, lines[k]);
  }
  starts("slot cursor", 140, 28, cursor);
  EXPECT_EQ(at(147, 20), cursor);
  EXPECT_EQ(at(147, 35), cursor);
  EXPECT_NE(at(147, 36), cursor);
  EXPECT_NE(at(147, 19), cursor);
}

}  // namespace
}  // namespace menu_equip_screen_test

namespace menu_equip_screen_test {
namespace {

// The first pass lays everything out and only then opens panels 2, 3 and 5 and shows the slot
// cursor; Cross in slot choice leaves them all for the close.
TEST_F(ScreenRunTest, FirstPassOpensThePanelsAndLeavingKeepsThem) {
  kit::Options options;
  options.party = {4, 1, 2};
  start(options);
  write_records(*this);
  set_byte(mm::character(4) + ch::kWeapons, 3);
  fill(kWeaponInventory, {{5, 2}});
  set_flag(6, 1);
  set_flag(7, 1);
  set_flag(33, 1);
  call(kSetUp, {0, 0, 0});
  EXPECT_EQ(flag(7), 0u);
  for (u32 p = 2; p <= 5; ++p) EXPECT_EQ(flag(wt::fb::kPanelShown + p), 0u) << p;
  pass(kNone);
  for (u32 p = 2; p <= 5; ++p) EXPECT_EQ(flag(wt::fb::kPanelShown + p), 1u) << p;
  EXPECT_EQ(flag(6), 0u);
  EXPECT_EQ(flag(33), 0u);
  EXPECT_EQ(flag(47), 1u);
  EXPECT_EQ(flag(76), 1u);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(flag(64 + i), i < 2 ? 1u : 0u) << i;
  EXPECT_EQ(byte(word(state + ms::kMarkers) + 320), 1);
  EXPECT_EQ(byte(word(state + kEquipWork) + wk::kDescriptionShown), 1);
  EXPECT_EQ(byte(word(state + kEquipWork) + wk::kRowShown), 1);
  EXPECT_EQ(flag(wt::fb::kListCursorShown), 0u);
  // The second page of character 4: its four captions and a taller slot panel.
  const auto slot_panel_height = [&] {
    const u32 fill = word(state + ms::kPanels + 16) + wt::mp::kFillVerts;
    return vy(fill, 3) - vy(fill, 0);
  };
  const s32 first_page = slot_panel_height();
  pass(kRight);
  pass(kNone);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(flag(64 + i), i < 2 ? 0u : 1u) << i;
  EXPECT_EQ(slot_panel_height() - first_page, 24);
  EXPECT_FALSE(pass(kCross));
  for (u32 p = 2; p <= 5; ++p) EXPECT_EQ(flag(wt::fb::kPanelShown + p), 1u) << p;
  EXPECT_EQ(flag(47), 0u);
  call(kClose);
  for (u32 p = 2; p <= 5; ++p) EXPECT_EQ(flag(wt::fb::kPanelShown + p), 0u) << p;
}

// The list cursor moves over eight rows and scrolls at their ends, never past the list's ends;
// the preview follows the candidate under it.
TEST_F(ScreenRunTest, ListScrollsWithinItsBounds) {
  kit::Options options;
  options.party = {4, 1, 2};
  start(options);
  write_records(*this);
  Entries inventory;
  for (u8 k = 0; k < 10; ++k) {
    weapon_record(20 + k, character_bit(4), 1);
    inventory.push_back({static_cast<u8>(20 + k), 1});
  }
  fill(kWeaponInventory, inventory);
  call(kSetUp, {0, 0, 0});
  pass(kNone);
  pass(kCircle);
  pass(kNone);
  EXPECT_EQ(screen().max_scroll, 2);
  struct Move {
    Pad pad;
    s32 row, next_scroll;
  };
  const Move moves[] = {{kDown, 1, 0}, {kDown, 2, 0}, {kDown, 3, 0}, {kDown, 4, 0}, {kDown, 5, 0},
                        {kDown, 6, 0}, {kDown, 7, 0}, {kDown, 7, 1}, {kDown, 7, 2}, {kDown, 7, 2},
                        {kUp, 6, 2},   {kUp, 5, 2},   {kUp, 4, 2},   {kUp, 3, 2},   {kUp, 2, 2},
                        {kUp, 1, 2},   {kUp, 0, 2},   {kUp, 0, 1},   {kUp, 0, 0},   {kUp, 0, 0}};
  for (const Move& m : moves) {
    pass(m.pad);
    EXPECT_EQ(screen().list_row, m.row);
    EXPECT_EQ(screen().next_scroll, m.next_scroll);
    pass(kNone);
    EXPECT_EQ(screen().scroll, m.next_scroll);
    EXPECT_EQ(byte(mm::character(4) + ch::kWeapons), 20 + m.row + m.next_scroll);
  }
  // Closing and opening again starts at row 0 with scroll 0.
  for (const Pad& p : {kDown, kNone, kCross, kNone, kCircle, kNone}) pass(p);
  EXPECT_EQ(screen().list_row, 0);
  EXPECT_EQ(screen().scroll, 0);
}

}  // namespace
}  // namespace menu_equip_screen_test

namespace menu_equip_screen_test {
namespace {

// Entered with the zoom: the first pass starts the view's zoom-in, slides the field-info blocks
// out and runs frames until the view has come to rest, before it shows the slot cursor.
TEST_F(ScreenRunTest, ZoomOnTheFirstPassWaitsForTheView) {
  kit::Options options;
  options.party = {4, 1, 2};
  start(options);
  write_records(*this);
  call(kAllocFieldBlocks, {1});
  for (u32 k = 0; k < 8; ++k) set_flag(12 + k, 1);
  call(kSetUp, {0, 1, 0});
  const u32 before = frames();
  pass(kNone);
  EXPECT_EQ(byte(state + ft::st::kViewZoom), 0);
  EXPECT_GT(frames(), before + 2);
  const std::vector<u32> played = sounds();
  EXPECT_NE(std::find(played.begin(), played.end(), sound_word(91)), played.end());
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(flag(12 + k), 0u) << "the blocks' labels hidden";
  EXPECT_EQ(byte(word(state + ms::kMarkers) + 320), 1);
  // No zoom on later passes.
  const u32 after = frames();
  pass(kNone);
  EXPECT_EQ(frames(), after + 1);
}

}  // namespace
}  // namespace menu_equip_screen_test

namespace menu_equip_screen_test {
namespace {

// The kept values are those of the table directory at set-up, before the first computation;
// moving the slot cursor keeps the list of the last rebuild; R1 with no other member to show
// changes nothing.
TEST_F(ScreenRunTest, SetUpKeepsFirstSlotMovesKeepTheListAndALoneMemberStays) {
  kit::Options options;
  options.party = {4, 255, 255};
  start(options);
  write_records(*this);
  set_byte(mm::character(4) + ch::kWeapons, 3);
  fill(kWeaponInventory, {{5, 2}});
  fill(kAccessoryInventory, {{11, 1}});
  for (u32 k = 0; k < 9; ++k) set_half(dir + 184 + 2 * k, static_cast<u16>(500 + k));
  call(kSetUp, {0, 0, 0});
  for (u32 k = 0; k < 9; ++k) EXPECT_EQ(half(kept + 640 + 2 * k), 500 + k) << k;
  pass(kNone);
  EXPECT_EQ(byte(kCandidateIds), 5);
  pass(kDown);
  pass(kNone);
  EXPECT_EQ(screen().part, 1);
  EXPECT_EQ(byte(kCandidateIds), 5) << "the weapon list stays";
  const Screen before = screen();
  pass(kR1);
  pass(kNone);
  const Screen after = screen();
  EXPECT_EQ(after.member, before.member);
  EXPECT_EQ(after.part, before.part);
  EXPECT_EQ(after.part_page, before.part_page);
}

// An empty slot is named like any other: the name of id 0.
TEST_F(ScreenRunTest, EmptySlotsAreNamedToo) {
  kit::Options options;
  options.party = {4, 1, 2};
  start(options);
  set_byte(mm::character(4) + ch::kWeapons, 0);
  for (u32 k = 0; k < 3; ++k) set_byte(mm::character(4) + ch::kAccessories + k, 0);
  clear_renders();
  call(kLabelsLayout, {0, 1, 0, 0});
  const std::vector<Render> r = renders();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(name_of(r[0].text), (Name{kWeaponName, 0}));
  for (u32 i = 1; i < 4; ++i) EXPECT_EQ(name_of(r[i].text), (Name{kAccessoryName, 0})) << i;
}

}  // namespace
}  // namespace menu_equip_screen_test
