// The host side of the item shop screen suite: the item shop widget suite's set-up (the real
// GPU device, heap, MenuState and its blocks, the synthetic sheet and font, the program's
// position tables) with the card state, the markers' and amounts' places, record tables for the
// data set's three kinds, the names, no debug stop, and the pad script and the doubles' log.
#pragma once

#include <vector>

#include "dialogue/dialogue.h"
#include "item_shop_screen_entries.h"
#include "mode/global_addresses.h"
#include "tests/item_shop/widgets/item_shop_widgets_fixture.h"

namespace item_shop_screen_test {

using item_shop_widgets_test::ItemShopWidgetsTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
namespace ms = menu_widgets_test::ms;
namespace fb = menu_widgets_test::fb;
namespace mp = menu_widgets_test::mp;
using menu_widgets_test::kArguments;
using menu_widgets_test::kHeapAlloc;
using menu_widgets_test::kHeapFree;

enum : u8 { kRight = 0, kDown = 1, kLeft = 2, kUp = 3, kCircle = 4, kCross = 5, kNone = 8 };

// GameData and its fields the shop reads.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGold = kGameData + 6436, kCharacters = kGameData + 620, kCharacterBytes = 164;
constexpr u32 kWeaponCounts = kGameData + 0x1D38, kWeaponIds = kWeaponCounts + 100;
constexpr u32 kAccessoryCounts = kGameData + 0x1E00, kAccessoryIds = kAccessoryCounts + 200;
constexpr u32 kItemCounts = kGameData + 0x1F90, kItemIds = kItemCounts + 150;
constexpr u32 kWeaponsAt = 106, kEntryItemsAt = 111, kAccessoriesAt = 116;  // CharacterRecord
// Shop-details and flags bytes of the screen.
namespace sd {
constexpr u32 kHolderMarks = 720, kHeadings = 1440, kGoldDigits = 3200, kTotalDigits = 3920;
constexpr u32 kNoticeTotalDigits = 4640, kNewGoldDigits = 6880, kCartDigits = 7600;
constexpr u32 kRowNames = 15408, kRowPrices = 16432, kDescription = 17456, kSellLabel = 17584;
constexpr u32 kRowShown = 18052, kCartCounts = 18060, kFrameShown = 18076, kPortraitCount = 18085;
constexpr u32 kDescriptionShown = 18087, kHolderBuffer = 18088, kHolderCount = 18089;
constexpr u32 kHeadingBuffer = 18090, kHeadingCount = 18091, kGoldBytes = 18092;
constexpr u32 kUnderlineShown = 18098, kNoticeTotalBuffer = 18099, kNoticeTotalCount = 18100;
constexpr u32 kSellLabelShown = 18101, kAttackCounts = 18108, kDefenseCounts = 18117;
}  // namespace sd
constexpr u32 kNoticeShown = 46, kMarkersShown = 47, kPortraitsShown = 90, kNoticeTotalState = 91;
constexpr u32 kHighlightShown = 3;
// MenuState and block offsets.
constexpr u32 kInputEvent = 805, kScreenRunning = 807, kViewZoom = 809, kNoticeLabels = 7648;
constexpr u32 kCardState = 812, kFileCursor = 20348;
constexpr u32 kMarkerShown = 320, kFollows = 324, kMarkerBuffer = 328;

// Test values of the program's places.
constexpr std::array<s32, 4> kMarkerXs = {40, 80, 120, 200}, kMarkerYs = {100, 110, 120, 130};
constexpr s32 kGoldX = 200, kGoldY = 150, kTotalX = 200, kTotalY = 166, kNewGoldX = 200;
constexpr s32 kNewGoldY = 182;

// The system texts' table and its code pairs, in memory the game data does not use.
constexpr u32 kSystemTable = 0x8003F000, kCodePairs = 0x8003F100;

class ItemShopScreenTest : public ItemShopWidgetsTest {
 protected:
  void SetUp() override {
    ItemShopWidgetsTest::SetUp();
    call(item_shop_widgets_test::kShopBlock, {0, 1});
    set(kFrameLimitWord, kFrameLimit);
    set(kDiscModeWord, 0xFFFFFFFF);
    set(game_globals::mode_disc_mode_pointer, kDiscModeWord);
    for (u32 k = 0; k < 4; ++k) {
      set(game_globals::item_shop_marker_x_table + 4 * k, u(kMarkerXs[k]));
      set(game_globals::item_shop_marker_y_table + 4 * k, u(kMarkerYs[k]));
    }
    set(game_globals::item_shop_gold_x, u(kGoldX)), set(game_globals::item_shop_gold_y, u(kGoldY));
    set(game_globals::item_shop_total_x, u(kTotalX)),
        set(game_globals::item_shop_total_y, u(kTotalY));
    set(game_globals::item_shop_new_gold_x, u(kNewGoldX));
    set(game_globals::item_shop_new_gold_y, u(kNewGoldY));
    for (u32 n = 0; n < 256; ++n) set_byte(kNames + n, static_cast<u8>(n % 6 + 1));
    // The number codes' table: the digit codes 16 to 25 decode to the digits, the blank 195 to
    // a space, so the prices, counts and gold the screens render read as numbers.
    set(game_globals::text_system_resources, kSystemTable);
    set(kSystemTable + 4 * ::text::kCodeTable, kCodePairs);
    decode_figures_as_digits(kCodePairs);
    const u32 directory = word(state + ms::kTableDirectory);
    weapons = zeroed(256 * 16), accessories = zeroed(256 * 16), items = zeroed(256 * 16);
    set(directory, weapons), set(directory + 4, accessories), set(directory + 28, items);
    set(state + kScreenRunning, 1);
    call(kSetUpDrawBuffers);
  }

 public:
  void script(const std::vector<u8>& actions) {
    set(kScript, static_cast<u32>(actions.size()));
    set(kScript + 4, 0);
    for (u32 k = 0; k < actions.size(); ++k) set_byte(kScriptActions + k, actions[k]);
    set(kLog, 0);
    set(kFramesRun, 0);
  }
  std::vector<std::pair<u32, u32>> logged() const {
    std::vector<std::pair<u32, u32>> out;
    for (u32 n = 0; n < word(kLog) && n < kLogCapacity; ++n) {
      out.emplace_back(word(kLog + 4 + 8 * n), word(kLog + 8 + 8 * n));
    }
    return out;
  }
  u32 frames() const {
    u32 n = 0;
    for (const auto& [tag, v] : logged()) n += tag == kTagFrame ? 1 : 0;
    return n;
  }
  std::vector<u32> sounds() const {
    std::vector<u32> out;
    for (const auto& [tag, v] : logged()) {
      if (tag == kTagSound) out.push_back(v);
    }
    return out;
  }
  u32 markers() const { return word(state + ms::kMarkers); }
  // A record of a kind's table: its mask and price (weapons at +4, the others at +2).
  void set_record(u32 kind, u32 id, u16 mask, u16 price, u8 byte6 = 0) {
    const u32 table = kind == 0 ? weapons : kind == 1 ? accessories : items;
    const u32 r = table + 16 * id;
    if (kind != 2) set_half(r, mask);
    set_half(r + (kind == 0 ? 4 : 2), price);
    if (kind == 2) set_byte(r + 6, byte6);
  }
  u32 character(u32 c) const { return kCharacters + kCharacterBytes * c; }
  u32 probe() {
    const u32 b = call(kHeapAlloc, {16});
    call(kHeapFree, {b});
    return b;
  }

  u32 weapons = 0, accessories = 0, items = 0;
};

}  // namespace item_shop_screen_test
