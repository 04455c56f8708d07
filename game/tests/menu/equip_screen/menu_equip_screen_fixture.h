// The host side of the equipment screen suite: the equipment suite's set-up (the real GPU device,
// a MenuState with its blocks, the table directory with the four data tables, the game data
// cleared, the stat panel and kept blocks), and beyond it the screen's work block, the system
// text's name tables and code pairs, the bit tables, the label rows, the name images' places,
// the screen state's layout, the records the filter reads, the inventories and the double
// renderer's log read back as (name table, id).
#pragma once

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "menu/global_addresses.h"
#include "menu_equip_screen_entries.h"
#include "tests/menu/equipment/menu_equipment_fixture.h"

namespace menu_equip_screen_test {

using menu_equipment_test::MenuEquipmentTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
namespace mm = menu_model;
namespace ch = menu_model::ch;
namespace gr = menu_model::gr;
namespace ms = menu_widgets_test::ms;
namespace wt = menu_widgets_test;

constexpr u32 kBitMasks = game_globals::menu_bit_masks,
              kBitMasks32 = game_globals::menu_bit_masks32;
constexpr u32 kRowYTable = game_globals::menu_equip_labels_row_y_table,
              kCursorYTable = game_globals::menu_equip_screen_part_cursor_y_table,
              kCaptionX = game_globals::menu_file_command_label_x_offsets;
constexpr u32 kSlotLabelIds = game_globals::menu_equip_screen_label_ids,
              kNameImageX = game_globals::menu_name_image_vram_x_table,
              kNameImageY = game_globals::menu_name_image_vram_y_table;
constexpr u32 kCandidateIds = game_globals::menu_equip_screen_candidate_ids,
              kCandidateCounts = game_globals::menu_equip_screen_candidate_counts;
constexpr u32 kEquipWork = 1076, kScrollBar = 1084;
// GameData's inventories and charge bytes.
constexpr u32 kWeaponCounts = mm::kGameData + 0x1D38, kWeaponIds = mm::kGameData + 0x1D9C;
constexpr u32 kAccessoryCounts = mm::kGameData + 0x1E00, kAccessoryIds = mm::kGameData + 0x1EC8;
constexpr u32 kGearPartCounts = mm::kGameData + 0x20BC, kGearPartIds = mm::kGameData + 0x2120;
constexpr u32 kGearAccessoryCounts = mm::kGameData + 0x2184;
constexpr u32 kGearAccessoryIds = mm::kGameData + 0x221A;
constexpr u32 kAmmo = mm::kGameData + 0x22B8, kGearAmmo = kAmmo + 48;
// The kept block.
namespace kb {
constexpr u32 kShown = 660, kBuffer = 665, kWeapons = 668, kEntryItems = 673, kAccessories = 678;
}
// The work block.
namespace wk {
constexpr u32 kCountLabels = 1024, kMemberLabel = 2048, kDescriptionLabels = 2176;
constexpr u32 kTables = 2560, kRowShown = 2576, kDescriptionShown = 2584, kBytes = 2588;
}  // namespace wk
// A label record.
namespace lb {
constexpr u32 kVerts = 80, kPlane = 124, kBuffer = 125, kWidth = 126, kBytes = 128;
}

// The screen's state, as MenuEquipScreen lays it out.
struct Screen {
  s32 member, zoom, gear_mode, part_page, part, list_mode, list_row, scroll, next_scroll;
  s32 previous_scroll, max_scroll, candidate_count, shown_member, shown_part, shown_row;
  u8 redraw, preview_armed, set_up_done, auto_confirm;
};
static_assert(sizeof(Screen) == 64);

// One inventory: its ids, its counts, its entries.
struct Inventory {
  u32 ids, counts, entries;
};
constexpr Inventory kWeaponInventory{kWeaponIds, kWeaponCounts, 100};
constexpr Inventory kAccessoryInventory{kAccessoryIds, kAccessoryCounts, 200};
constexpr Inventory kGearPartInventory{kGearPartIds, kGearPartCounts, 100};
constexpr Inventory kGearAccessoryInventory{kGearAccessoryIds, kGearAccessoryCounts, 150};
inline Inventory inventory_of(bool gear, bool accessory) {
  if (gear) return accessory ? kGearAccessoryInventory : kGearPartInventory;
  return accessory ? kAccessoryInventory : kWeaponInventory;
}

// The name tables the four getters read, and which one a rendered text came from.
enum Names : u32 { kWeaponName, kAccessoryName, kGearAccessoryName, kGearPartName, kOther };
constexpr u32 kNameTables[4] = {kWeaponNames, kAccessoryNames, kGearAccessoryNames, kGearPartNames};
struct Render {
  u32 text, image, width, plane;
};
struct Name {
  u32 table, id;
  bool operator==(const Name&) const = default;
};

class MenuEquipScreenTest : public MenuEquipmentTest {
 protected:
  void SetUp() override {
    MenuEquipmentTest::SetUp();
    set(menu_frame_test::kFrameYields, 0);
    work = zeroed(wk::kBytes);
    set(state + kEquipWork, work);
    // The getters' tables (weapons 23, accessories 17, gear accessories 50, gear parts 51) and the
    // code pairs (27): code k gives the one text byte (k ^ 16) & 31, digit codes their digit and
    // the blank tens 19.
    std::memset(memory + kSystemTableList, 0, 256);
    set(kSystemResources, kSystemTableList);
    set(kSystemTableList + 4 * 23, kWeaponNames);
    set(kSystemTableList + 4 * 17, kAccessoryNames);
    set(kSystemTableList + 4 * 50, kGearAccessoryNames);
    set(kSystemTableList + 4 * 51, kGearPartNames);
    set(kSystemTableList + 4 * 27, kCodeTable);
    for (u32 t = 0; t < 4; ++t) {
      for (u32 n = 0; n < 256; ++n) set_byte(kNameTables[t] + n, static_cast<u8>(n % 7));
    }
    for (u32 k = 0; k < 256; ++k) {
      set_byte(kCodeTable + 2 * k, 0);
      set_byte(kCodeTable + 2 * k + 1, static_cast<u8>((k ^ 16) & 31));
    }
    for (u32 i = 0; i < 16; ++i) set_half(kBitMasks + 2 * i, character_bit(i));
    for (u32 i = 0; i < 32; ++i) set(kBitMasks32 + 4 * i, gear_bit(i));
    for (u32 r = 0; r < 13; ++r) set(kRowYTable + 4 * r, 30 + 14 * r);
    for (u32 e = 0; e < 19; ++e) {
      set(kNameImageX + 4 * e, 9 + 24 * e);
      set(kNameImageY + 4 * e, 200 + e);
    }
  }

 public:
  // Distinct bits, so that a mask tested against the wrong member fails.
  static u16 character_bit(u32 c) { return static_cast<u16>(1u << (c * 5 % 16)); }
  static u32 gear_bit(u32 g) { return 1u << (g * 7 % 32); }

  // Records as the filter reads them.
  void weapon_record(u32 id, u16 mask, u8 kind) {
    set_half(weapon(id), mask);
    set_byte(weapon(id) + 6, kind);
  }
  void accessory_record(u32 id, u16 mask, u16 groups) {
    set_half(accessory(id), mask);
    set_half(accessory(id) + 14, groups);
  }
  void gear_weapon_record(u32 id, u32 mask, u8 kind) {
    set(gear_weapon(id) + 4, mask);
    set_byte(gear_weapon(id) + 15, kind);
  }
  void gear_accessory_record(u32 id, u32 mask, u16 groups) {
    set(part(id), mask);
    set_half(part(id) + 8, groups);
  }

  // An inventory holding these (id, count) entries from its first, free after them.
  void fill(const Inventory& inv, const std::vector<std::pair<u8, u8>>& entries) {
    std::memset(memory + inv.ids, 0, inv.entries);
    std::memset(memory + inv.counts, 0, inv.entries);
    for (u32 i = 0; i < entries.size() && i < inv.entries; ++i) {
      set_byte(inv.ids + i, entries[i].first);
      set_byte(inv.counts + i, entries[i].second);
    }
  }
  std::vector<std::pair<u8, u8>> held(const Inventory& inv) const {
    std::vector<std::pair<u8, u8>> out;
    for (u32 i = 0; i < inv.entries; ++i) {
      if (byte(inv.ids + i) != 0 || byte(inv.counts + i) != 0) {
        out.push_back({byte(inv.ids + i), byte(inv.counts + i)});
      }
    }
    return out;
  }

  // The kept block's arrays.
  void keep(u32 offset, std::array<u8, 5> ids) {
    for (u32 k = 0; k < 5; ++k) set_byte(kept + offset + k, ids[k]);
  }

  // The screen state at kScreen.
  Screen screen() const {
    Screen s;
    std::memcpy(&s, memory + kScreen, sizeof s);
    return s;
  }
  void put(const Screen& s) { qel_testkit::ModuleHost::put(kScreen, s); }
  static Screen slot_screen(s32 member, s32 gear_mode, s32 page, s32 part, s32 scroll = 0) {
    Screen s{};
    s.member = member;
    s.gear_mode = gear_mode;
    s.part_page = page;
    s.part = part;
    s.scroll = scroll;
    return s;
  }

  // The candidate tables: (id, count) up to the last non-zero entry.
  std::vector<std::pair<u8, u8>> candidates(u32 count) const {
    std::vector<std::pair<u8, u8>> out;
    for (u32 k = 0; k < count && k < 200; ++k) {
      out.push_back({byte(kCandidateIds + k), byte(kCandidateCounts + k)});
    }
    return out;
  }

  // The double renderer's log.
  void clear_renders() { set(wt::kRenders, 0); }
  std::vector<Render> renders() const {
    std::vector<Render> out;
    const u32 n = word(wt::kRenders);
    for (u32 k = 0; k < n && k < wt::kRenderCapacity; ++k) {
      const u32 e = wt::kRenders + 4 + 16 * k;
      out.push_back({word(e), word(e + 4), word(e + 8), word(e + 12)});
    }
    return out;
  }
  static Name name_of(u32 text) {
    for (u32 t = 0; t < 4; ++t) {
      if (text >= kNameTables[t] && text < kNameTables[t] + 256) return {t, text - kNameTables[t]};
    }
    return {kOther, text};
  }
  // The rendered width of a name of table t and id.
  u32 name_width(u32 t, u32 id) const { return wt::rendered_width(byte(kNameTables[t] + id)); }
  // What a name shows: its synthetic entry's code.
  std::string name_code(u32 t, u32 id) const { return code_shown(byte(kNameTables[t] + id)); }

  // A label's vertex rectangle back in screen pixels: x, y, width, height.
  std::array<s32, 4> rect(u32 label) const {
    const u32 v = label + lb::kVerts;
    return {vx(v, 0), vy(v, 0), vx(v, 3) - vx(v, 0), vy(v, 3) - vy(v, 0)};
  }
  u32 row_label(u32 r) const { return work + lb::kBytes * r; }
  u32 count_label(u32 r) const { return work + wk::kCountLabels + lb::kBytes * r; }
  u32 part_label(u32 i) const { return kept + lb::kBytes * i; }
  u32 description_label(u32 k) const { return work + wk::kDescriptionLabels + lb::kBytes * k; }

  u32 work = 0;
};

}  // namespace menu_equip_screen_test
