// The host side of the menu items suite: the resources suite's set-up (the real GPU device, the
// heap, MenuState with its blocks, the kit's menu set in place with its files on the CD doubles)
// and beyond it the item command's disc data: an item table and description texts of the test's
// making in the kit's archive, the text codes for counts, one-byte item names, and the target
// panels' anchor, frame and label tables in the screen program's image; the kit's resources
// loaded and the field-info blocks allocated, as the main menu leaves them.
#pragma once

#include <array>
#include <map>

#include "dialogue/global_addresses.h"
#include "menu/global_addresses.h"
#include "menu_items_entries.h"
#include "mode/global_addresses.h"
#include "qel_testkit/lzss.h"
#include "tests/menu/resources/menu_resources_fixture.h"

namespace menu_items_test {

using menu_resources_test::MenuResourcesTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
namespace kit = qel_testkit::menu;
namespace ms = menu_widgets_test::ms;
namespace fb = menu_widgets_test::fb;
namespace mp = menu_widgets_test::mp;

constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kCharacters = kGameData + 620, kCharacterBytes = 164;
constexpr u32 kGears = kGameData + 2424, kGearBytes = 164;
constexpr u32 kItemCounts = kGameData + 8080, kItemIds = kGameData + 8230;
constexpr u32 kScreenParameter = game_globals::menu_state_screen_parameter;
constexpr u32 kBarHeight = game_globals::menu_item_screen_bar_height,
              kScrollLimit = game_globals::menu_item_screen_scroll_limit,
              kBarStep = game_globals::menu_item_screen_bar_step;
constexpr u32 kPanelsAllocated = game_globals::menu_target_panels_allocated;
constexpr u32 kLabelIds = game_globals::menu_item_arts_label_ids;
constexpr u32 kXAnchors = game_globals::menu_target_panel_x_anchors,
              kGearXAnchors = game_globals::menu_target_panel_gear_x_anchors;
constexpr u32 kYAnchors = game_globals::menu_target_panel_y_anchors,
              kGearYAnchors = game_globals::menu_target_panel_gear_y_anchors;
constexpr u32 kLayoutImages = game_globals::menu_status_panel_layout_images;
constexpr u32 kSystemResources = game_globals::text_system_resources, kCodeTableEntry = 27;
constexpr u32 kCodeTable = 0x8003DA00, kSystemTable = 0x8003DE00;
constexpr u32 kItemLabelBlockSize = 4504, kTargetPanelSize = 3052;

// ItemLabelBlock.
namespace lb {
constexpr u32 kNames = 0, kCounts = 2048, kNameCopy = 4096, kCountCopy = 4224;
constexpr u32 kDescription = 4352, kDescriptionTable = 4480, kRowPresent = 4484;
constexpr u32 kDescriptionShown = 4500;
}  // namespace lb
// MenuLabel.
namespace ml {
constexpr u32 kVerts = 80, kPlane = 124, kBuffer = 125, kWidth = 126;
}
// MenuState and flag block bytes beyond the other suites'.
constexpr u32 kItemLabelBlock = 1068, kMemberSlot = 1244, kListCursors = 1092;
constexpr u32 kItemLabelsShown = 72, kPartySlots = 48, kMarkersShown = 47;

// An item as the game lays it out.
struct Item {
  u16 targets = 0;
  u8 menu_flags = 0;
  u8 amount = 0;
  u16 effects = 0;
  u16 stat_bits = 0;
};
inline void put_item(u8* record, const Item& it) {
  std::memset(record, 0, 16);
  std::memcpy(record + 4, &it.targets, 2);
  record[6] = it.menu_flags;
  record[8] = it.amount;
  std::memcpy(record + 10, &it.effects, 2);
  std::memcpy(record + 12, &it.stat_bits, 2);
}

// The test's items: ids and their records.
enum ItemId : u8 {
  kPotion = 1,       // one member, HP + 100, target words 1 and 5
  kPartyPotion = 2,  // the whole party, HP + 200, words 0 and 3
  kKey = 3,          // not usable from the menu, no words
  kTent = 4,         // usable only with the screen parameter, HP and EP
  kEther = 5,        // one member, EP + 10, words 0 and 3
  kCharm = 6,        // words 2 and 6 shown, not usable
  kPebble = 7,       // below 64: no words
};
inline std::map<u8, Item> test_items() {
  return {
      {kPotion, {0x0002, 0xC0, 2, 0x8000, 0}}, {kPartyPotion, {0x1001, 0xC0, 4, 0x8000, 0}},
      {kKey, {0x0002, 0x00, 0, 0, 0}},         {kTent, {0x0000, 0xA0, 1, 0xC000, 0}},
      {kEther, {0x1000, 0x80, 1, 0x4000, 0}},  {kCharm, {0x4003, 0x40, 0, 0, 0}},
      {kPebble, {0x0000, 0x10, 0, 0, 0}},
  };
}

// The archive's entries packed as the kit packs them: a count, offsets, packed entries.
inline kit::Bytes packed_archive(const std::vector<kit::Bytes>& entries) {
  kit::Bytes out(4 + 4 * (entries.size() - 1));
  const u32 count = static_cast<u32>(entries.size() - 1);
  std::memcpy(out.data(), &count, 4);
  for (u32 k = 1; k < entries.size(); ++k) {
    const u32 offset = static_cast<u32>(out.size());
    std::memcpy(out.data() + 4 * k, &offset, 4);
    kit::Bytes p = qel_testkit::lzss::pack(entries[k]);
    p.resize((p.size() + 3) & ~std::size_t{3}, 0);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// The target panels' tables: element k of character panels at x 20 + 10 k, y 30 + k; gear
// panels at x 40 + 10 k, y 50 + k; frame cells 200 + k with a gap at entry 2 (character) and
// entries 12 and 13 (gear).
struct Anchor {
  std::array<s32, 9> parts;
  s32 face, base, unk2c, hp, hp_max, ep, ep_max, label;
};
inline Anchor anchor(s32 x0, s32 step) {
  Anchor a{};
  for (u32 k = 0; k < 9; ++k) a.parts[k] = x0 + step * static_cast<s32>(k);
  a.face = x0 + 100, a.base = x0 + 110, a.unk2c = 0, a.hp = x0 + 120, a.hp_max = x0 + 160;
  a.ep = x0 + 200, a.ep_max = x0 + 220, a.label = x0 + 240;
  return a;
}

class MenuItemsTest : public MenuResourcesTest {
 protected:
  void SetUp() override {
    MenuResourcesTest::SetUp();
    items = test_items();
  }

 public:
  // The set in place with the test's items on the disc, the resources loaded, the field-info
  // blocks allocated, and the item command's tables in the screen program.
  void begin(const kit::Options& options = {}) {
    start(options);
    std::vector<kit::Bytes> entries = menu_set().archive_entries;
    entries[1] = item_table();
    entries[15] = descriptions();
    for (const auto& [k, bytes] : extra_entries) entries[k] = bytes;
    const kit::Bytes archive = packed_archive(entries);
    const u32 e = menu_resources_test::kDiscFiles + 4;  // the archive, staged first
    ASSERT_EQ(word(e + 4), kit::kArchiveFile);
    set(e + 8, copy_block(archive));
    set(e + 12, static_cast<u32>(archive.size()));
    call(menu_resources_test::kLoadResources);
    call(menu_resources_test::kAllocFieldBlocks, {1});
    text_codes();
    for (u32 n = 0; n < 256; ++n) set_byte(kItemNames + n, static_cast<u8>(n % 23));
    for (u32 k = 0; k < 8; ++k) set_byte(kLabelIds + k, static_cast<u8>(k));
    put_anchor(kXAnchors, anchor(20, 10));
    put_anchor(kYAnchors, anchor(30, 1));
    put_anchor(kGearXAnchors, anchor(40, 10));
    put_anchor(kGearYAnchors, anchor(50, 1));
    for (u32 k = 0; k < 18; ++k) set(kLayoutImages + 4 * k, 200 + k);
    set(kLayoutImages + 4 * 2, 0xFFFF);
    set(kLayoutImages + 4 * 12, 0xFFFF);
    set(kLayoutImages + 4 * 13, 0xFFFF);
    set_byte(kPanelsAllocated, 0);
    set_byte(kScreenParameter, 0);
  }
  // For the screen's routines alone: the label block and data set 0 as the command sets them.
  void open_screen() {
    set(state + kItemLabelBlock, zeroed(kItemLabelBlockSize));
    call(menu_resources_test::kDataSet, {0});
  }

  kit::Bytes item_table() const {
    kit::Bytes t(2400, 0);
    for (const auto& [id, it] : items) put_item(t.data() + 16 * id, it);
    return t;
  }
  // Item n's description is the text byte n + 1 (its width 20 + 4 n).
  static kit::Bytes descriptions() {
    kit::Bytes d(600, 0);
    for (u32 n = 0; n < d.size(); ++n) d[n] = static_cast<u8>(n + 1);
    return d;
  }
  // Code k decodes to the one byte k % 40, but the blank, 195, to 0 (a count below 10 is then
  // 16 pixels wide).
  void text_codes() {
    set(kSystemResources, kSystemTable);
    set(kSystemTable + 4 * kCodeTableEntry, kCodeTable);
    for (u32 k = 0; k < 256; ++k) {
      set_byte(kCodeTable + 2 * k, 0);
      set_byte(kCodeTable + 2 * k + 1, static_cast<u8>(k == 195 ? 0 : k % 40));
    }
  }
  void put_anchor(u32 address, const Anchor& a) {
    for (u32 k = 0; k < 9; ++k) set(address + 4 * k, u(a.parts[k]));
    const s32 rest[8] = {a.face, a.base, a.unk2c, a.hp, a.hp_max, a.ep, a.ep_max, a.label};
    for (u32 k = 0; k < 8; ++k) set(address + 36 + 4 * k, u(rest[k]));
  }

  // The inventory.
  void slot(u32 s, u8 id, u8 count) {
    set_byte(kItemIds + s, id);
    set_byte(kItemCounts + s, count);
  }
  void clear_inventory() {
    for (u32 s = 0; s < 150; ++s) slot(s, 0, 0);
  }
  u32 id_at(u32 s) const { return byte(kItemIds + s); }
  u32 count_at(u32 s) const { return byte(kItemCounts + s); }

  u32 label_block() const { return word(state + kItemLabelBlock); }
  u32 name_label(u32 m) const { return label_block() + lb::kNames + 128 * m; }
  u32 count_label(u32 m) const { return label_block() + lb::kCounts + 128 * m; }
  u32 width_of(u32 label) const { return byte(label + ml::kWidth); }
  // A label's drawn quad: the copy its buffer byte names.
  u32 current_quad(u32 label) const { return label + 40 * byte(label + ml::kBuffer); }

  // Character c's record fields.
  u32 character(u32 c) const { return kCharacters + kCharacterBytes * c; }
  void set_member(u32 c, u16 hp, u16 max_hp, u16 ep, u16 max_ep) {
    const u16 v[4] = {hp, max_hp, ep, max_ep};
    std::memcpy(memory + character(c) + 76, v, 8);
  }
  u16 hp(u32 c) const { return half(character(c) + 76); }
  u16 ep(u32 c) const { return half(character(c) + 80); }

  std::vector<u8> game_data_image() const {
    return {memory + kGameData, memory + kGameData + sizeof(kit::GameData)};
  }

  std::map<u8, Item> items;
  std::map<u32, kit::Bytes> extra_entries;  // archive entries a suite replaces
};

}  // namespace menu_items_test
