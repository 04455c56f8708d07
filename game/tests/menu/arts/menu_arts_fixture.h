// The host side of the menu arts suite: the items suite's set-up (the real GPU device, the kit's
// menu set on the CD doubles, the resources loaded, the field-info blocks allocated) with the
// arts' disc data of the test's making in the kit's archive: every character's and gear's art
// table, the three description tables, one-byte art names, and the screen program's arts
// tables (usable masks, figure places, panel widths, the fuel arts' label ids).
#pragma once

#include "menu/global_addresses.h"
#include "tests/menu/items/menu_items_fixture.h"

namespace menu_items_test {

constexpr u32 kUsableMasks = game_globals::menu_arts_screen_usable_art_masks,
              kCostX = game_globals::menu_arts_screen_cost_x_table,
              kCostY = game_globals::menu_arts_screen_cost_y_table;
constexpr u32 kPanel6Widths = game_globals::menu_arts_screen_panel6_widths,
              kPanel4X = game_globals::menu_arts_screen_panel4_x_table,
              kPanel4Widths = game_globals::menu_arts_screen_panel4_widths;
constexpr u32 kFuelLabelIds = game_globals::menu_item_target_label_ids;
constexpr u32 kSkills = kGameData + 5824, kSkillBytes = 32;
constexpr u32 kArtLabelBlock = 1072, kArtsShown = 74, kPlayTimeShown = 6, kPanel1Shown = 33;
constexpr u32 kCharacterTableBytes = 1360, kGearTableBytes = 1720;

// ArtLabelBlock.
namespace ab {
constexpr u32 kNames = 0, kFigures = 1792, kTitle = 3584, kSpare = 3712, kLines = 3840;
constexpr u32 kMemberName = 4096, kDescriptionTable = 4224, kCellFlags = 4228;
constexpr u32 kDescriptionShown = 4242;
}  // namespace ab

struct Art {
  u16 targets = 0;
  u8 heal_power = 0, ep_cost = 0;
  u16 fuel_cost = 0;
};
inline void put_art(u8* record, const Art& a) {
  std::memset(record, 0, 40);
  std::memcpy(record, &a.targets, 2);
  record[17] = a.heal_power;
  record[19] = a.ep_cost;
  std::memcpy(record + 36, &a.fuel_cost, 2);
}

// Every character's arts: cell 0 heals one member for nothing, cell 1 every member for 4 EP,
// cell 2 (words 2 and 4) and cell 3 (words 0 and 5) one member; the rest cost 3 + n.
inline Art character_art(u32 n) {
  switch (n) {
    case 0:
      return {0x0000, 3, 0, 0};
    case 1:
      return {0x0001, 5, 4, 0};
    case 2:
      return {0x5001, 2, 7, 0};
    case 3:
      return {0x1002, 1, 12, 0};
    default:
      return {static_cast<u16>(n & 3), 1, static_cast<u8>(3 + n), 0};
  }
}
// Every gear's arts cost 5 + n EP; fuel art k costs 100 k (fuel art 0's cost the data set sets).
inline Art gear_art(u32 n) { return {static_cast<u16>(n & 3), 0, static_cast<u8>(5 + n), 0}; }
inline Art fuel_art(u32 k) { return {0x0000, 0, 0, static_cast<u16>(100 * k)}; }

class MenuArtsTest : public MenuItemsTest {
 public:
  void begin_arts(const kit::Options& options = {}) {
    for (u32 c = 0; c < 11; ++c) {
      kit::Bytes t(kCharacterTableBytes, 0);
      for (u32 n = 0; n < 12; ++n) put_art(t.data() + 880 + 40 * n, character_art(n));
      extra_entries[4 + c] = t;
    }
    for (u32 g = 0; g < 20; ++g) {
      kit::Bytes t(kGearTableBytes, 0);
      for (u32 n = 0; n < 12; ++n) put_art(t.data() + 840 + 40 * n, gear_art(n));
      for (u32 k = 0; k < 6; ++k) put_art(t.data() + 1480 + 40 * k, fuel_art(k));
      extra_entries[23 + g] = t;
    }
    for (u32 e : {16u, 21u, 22u}) {
      kit::Bytes d(1024);
      for (u32 i = 0; i < d.size(); ++i) d[i] = static_cast<u8>(i % 30 + 1);
      extra_entries[e] = d;
    }
    begin(options);
    for (u32 n = 0; n < 1536; ++n) set_byte(kArtNames + n, static_cast<u8>(n % 17 + 1));
    for (u32 c = 0; c < 12; ++c) set_half(kUsableMasks + 2 * c, 0x0FFF);
    for (u32 n = 0; n < 14; ++n) {
      set(kCostX + 4 * n, 120 + 136 * (n % 2));
      set(kCostY + 4 * n, 18 + 16 * (n / 2));
    }
    const u32 widths6[3] = {292, 292, 160}, x4[3] = {150, 150, 180}, widths4[3] = {100, 100, 120};
    for (u32 k = 0; k < 3; ++k) {
      set(kPanel6Widths + 4 * k, widths6[k]);
      set(kPanel4X + 4 * k, x4[k]);
      set(kPanel4Widths + 4 * k, widths4[k]);
    }
    for (u32 k = 0; k < 8; ++k) set_byte(kFuelLabelIds + k, static_cast<u8>(8 + k));
  }
  // For the list's routines alone: the label block and the kind's data set, as the screen opens.
  void open_arts(u32 kind) {
    set(state + kArtLabelBlock, zeroed(4244));
    const u32 sets[3] = {2, 5, 6};
    call(menu_resources_test::kDataSet, {sets[kind]});
  }

  void set_skills(u32 c, u16 level_skills, u16 unlocks_b, u16 flags1a) {
    set_half(kSkills + kSkillBytes * c + 2, level_skills);
    set_half(kSkills + kSkillBytes * c + 6, unlocks_b);
    set_half(kSkills + kSkillBytes * c + 26, flags1a);
  }
  void set_ether(u32 c, u8 ether) { set_byte(character(c) + 91, ether); }
  void set_gear_of(u32 c, u8 g) { set_byte(character(c) + 160, g); }
  u32 gear(u32 g) const { return kGears + kGearBytes * g; }
  void set_gear_figures(u32 g, u32 hp, u32 max_hp, u16 fuel) {
    set(gear(g) + 96, hp);
    set(gear(g) + 100, max_hp);
    set_half(gear(g) + 56, fuel);
  }

  u32 arts_block() const { return word(state + kArtLabelBlock); }
  u32 art_name(u32 n) const { return arts_block() + ab::kNames + 128 * n; }
  u32 art_figure(u32 n) const { return arts_block() + ab::kFigures + 128 * n; }
  u32 cell_flag(u32 n) const { return byte(arts_block() + ab::kCellFlags + n); }
  u32 shown_words() const {
    u32 bits = 0;
    for (u32 k = 0; k < 8; ++k) bits |= flag(fb::kListLabels + k) << k;
    return bits;
  }
  u32 colour(u32 quad) const { return byte(quad + 4); }
  bool semi_transparent(u32 quad) const { return (byte(quad + 7) & 0x02) != 0; }
};

}  // namespace menu_items_test
