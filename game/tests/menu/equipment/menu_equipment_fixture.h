// The host side of the menu equipment suite: the frame suite's module set-up (the real GPU
// device, a MenuState with its blocks, the synthetic sheet), and beyond it the table directory
// with the four data tables the tests write, the game data cleared, the gear pilots, the stat
// panel and kept blocks, the panel's layout tables and the sheet cells of the stat names and
// signs; the records' offsets are those of the host model.
#pragma once

#include "menu/global_addresses.h"
#include "menu_equipment_entries.h"
#include "tests/menu/frame/menu_frame_fixture.h"
#include "tests/menu/shared/host/menu_derived_values_model.h"

namespace menu_equipment_test {

using menu_frame_test::MenuFrameTest;
using menu_widgets_test::Cell;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;

namespace mm = menu_model;
namespace ch = menu_model::ch;
namespace gr = menu_model::gr;
namespace td = menu_model::td;

constexpr u32 kEquipPanel = 860, kEquipKept = 864, kKeptValues = 640;
// The stat panel's layout tables and working values.
constexpr u32 kNameX = game_globals::menu_stat_name_x_table,
              kNameY = game_globals::menu_stat_name_y_table,
              kBarX = game_globals::menu_stat_bar_x_offset,
              kBarY = game_globals::menu_stat_bar_y_offset;
constexpr u32 kDigitsX = game_globals::menu_stat_digits_x_offset,
              kDigitsY = game_globals::menu_stat_digits_y_offset,
              kNameImages = game_globals::menu_stat_name_images;
constexpr u32 kBarFrom = game_globals::menu_stat_bar_from,
              kBarTo = game_globals::menu_stat_bar_unread_to,
              kBarChange = game_globals::menu_stat_bar_change;
constexpr u32 kBarLength = game_globals::menu_stat_bar_length,
              kBarChangeLength = game_globals::menu_stat_bar_change_length;
constexpr u32 kBarColour = game_globals::menu_stat_bar_change_color,
              kBarSign = game_globals::menu_stat_bar_change_sign_image;
// MenuEquipPanel.
namespace ep {
constexpr u32 kDigitQuads = 3760, kChangeQuads = 6000, kBars = 8240, kChangeBars = 8744;
constexpr u32 kNameVerts = 9248, kDigitVerts = 10752, kChangeVerts = 11648, kBarVerts = 12544;
constexpr u32 kChangeBarVerts = 12768, kDigitCounts = 12992, kDigitBuffers = 12999;
constexpr u32 kChangeCounts = 13006, kChangeBuffers = 13013, kBarBuffers = 13020;
constexpr u32 kChangeBarBuffers = 13027, kRowsBuilt = 13034, kNameBuffer = 13041;
constexpr u32 kChangesShown = 13042, kNameCount = 13043, kBytes = 13044;
}  // namespace ep

// The stat name cells: entry k of the name table is cell kFirstNameCell + k.
constexpr u32 kFirstNameCell = 270, kPlusCell = 227, kMinusCell = 229;
inline std::vector<Cell> equipment_cells() {
  std::vector<Cell> cells = menu_frame_test::frame_cells();
  for (u32 k = 0; k < 14; ++k) {
    cells.push_back({kFirstNameCell + k, 24, 7, 0, 0, static_cast<u8>(1 + k % 9)});
  }
  cells.push_back({kPlusCell, 7, 7, 0, 0, 3});
  cells.push_back({kMinusCell, 7, 7, 0, 0, 4});
  return cells;
}

class MenuEquipmentTest : public MenuFrameTest {
 protected:
  void SetUp() override {
    MenuFrameTest::SetUp();
    cells = equipment_cells();
    make_sheet(cells);
    upload_sheet();
    call(menu_widgets_test::kAllocOrFree, {5, 1});
    dir = word(state + menu_widgets_test::ms::kTableDirectory);
    set(dir + td::kWeapons, kWeaponTable);
    set(dir + td::kAccessories, kAccessoryTable);
    set(dir + td::kParts, kPartTable);
    set(dir + td::kGearWeapons, kGearWeaponTable);
    std::memset(memory + kWeaponTable, 0, kGearWeaponTable + 256 * 20 - kWeaponTable);
    std::memset(memory + mm::kGameData, 0, mm::kGameDataBytes);
    for (u32 g = 0; g < 20; ++g) set_byte(mm::kGearPilots + g, static_cast<u8>(g % 11));
    panel = zeroed(ep::kBytes);
    set(state + kEquipPanel, panel);
    kept = zeroed(684);
    set(state + kEquipKept, kept);
    for (u32 r = 0; r < 7; ++r) {
      set(kNameX + 4 * r, 4 * r);
      set(kNameY + 4 * r, 8 * r);
    }
    set(kBarX, 40);
    set(kBarY, 1);
    set(kDigitsX, 110);
    set(kDigitsY, 0);
    for (u32 k = 0; k < 14; ++k) set(kNameImages + 4 * k, kFirstNameCell + k);
  }

 public:
  mm::Ram ram() const { return {memory}; }
  static u32 character(u32 c) { return mm::character(c); }
  static u32 gear(u32 g) { return mm::gear(g); }
  static u32 skills(u32 c) { return mm::skills(c); }
  static u32 weapon(u32 id) { return kWeaponTable + 16 * id; }
  static u32 accessory(u32 id) { return kAccessoryTable + 16 * id; }
  static u32 part(u32 id) { return kPartTable + 28 * id; }
  static u32 gear_weapon(u32 id) { return kGearWeaponTable + 20 * id; }
  u32 shown(u32 k) const { return half(dir + td::kShown + 2 * k); }
  // Party slot `slot` holds character `c`, who rides gear `g`.
  void seat(u32 slot, u32 c, u32 g) {
    set_flag(48 + slot, static_cast<u8>(c));
    set_byte(character(c) + ch::kGearId, static_cast<u8>(g));
  }
  // An accessory: its defense, effect kind and value, bonus and bonus targets.
  void set_accessory(u32 id, u8 defense, u8 kind, u16 value, u8 bonus, u8 targets) {
    const u32 a = accessory(id);
    set_byte(a + 8, defense);
    set_byte(a + 9, kind);
    set_half(a + 10, value);
    set_byte(a + 12, bonus);
    set_byte(a + 13, targets);
  }
  // A gear part's effect kind, value and resistance bonus.
  void set_part_effect(u32 id, u8 kind, u16 value, u8 resistance = 0) {
    set_byte(part(id) + 21, kind);
    set_half(part(id) + 22, value);
    set_byte(part(id) + 26, resistance);
  }
  void set_parts(u32 g, u8 a, u8 b, u8 c) {
    set_byte(gear(g) + gr::kParts, a);
    set_byte(gear(g) + gr::kParts + 1, b);
    set_byte(gear(g) + gr::kParts + 2, c);
  }
  // A gear weapon record: variants, values E, 10 and 11 and its word.
  void set_gear_weapon(u32 id, u8 variant, u8 value_e, u8 value10, u8 value11, u16 word0) {
    const u32 w = gear_weapon(id);
    for (u32 j = 0; j < 4; ++j) set_byte(w + j, static_cast<u8>(variant + j));
    set_byte(w + 14, value_e);
    set_byte(w + 16, value10);
    set_byte(w + 17, value11);
    set_half(w + 18, word0);
  }

  u32 dir = 0, panel = 0, kept = 0;
};

}  // namespace menu_equipment_test
