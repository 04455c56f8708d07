// The host side of the item shop suite: the menu screens suite's visit (the widget suite's GPU
// device, heap and MenuState, the kit's state image, resource file and screen program, the frame
// doubles' script and call log) with the item shop's program, the kit's data archive as file 2
// of (16, 0), the system text's name tables, the shop number, and the scripts' frame counts as
// the shop's routines spend them.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "menu/global_addresses.h"
#include "menu_item_shop_entries.h"
#include "mode/global_addresses.h"
#include "qel_toolkit_testkit/golden.h"
#include "tests/menu/screens/menu_screens_fixture.h"

namespace menu_item_shop_test {

using namespace menu_screens_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
namespace kit = qel_testkit::menu;
namespace ms = menu_widgets_test::ms;
using call_log::Call;

enum : u8 { kRight = 0, kDown = 1, kLeft = 2, kUp = 3, kCircle = 4, kCross = 5, kNone = 8 };

constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kShopNumber = game_globals::menu_state_screen_parameter,
              kDebugStart = game_globals::menu_state_debug_start;
constexpr u32 kStockCount = game_globals::item_shop_stock_count,
              kHeldCount = game_globals::item_shop_held_count;
// The system text's name tables (by their table numbers), each text one byte: the id.
constexpr u32 kWeaponNames = 0x80043000, kAccessoryNames = 0x80043100, kItemNames = 0x80043200;
constexpr u32 kWeaponNamesTable = 23, kAccessoryNamesTable = 17, kItemNamesTable = 22;

// MenuState offsets of the shop.
namespace st {
constexpr u32 kScreenRunning = 807, kViewZoom = 809, kSoundsOn = 810, kTopCursor = 822;
constexpr u32 kTopCursorShown = 823, kChoiceCursor = 824, kChoiceCount = 826;
constexpr u32 kShopDetails = 1104, kNameEntryBlock = 7712, kStockTable = 7724;
constexpr u32 kStockIds = 7728, kStockKinds = 7776, kMemberPresent = 780, kEffectBank = 740;
constexpr u32 kCardPollTimer = 806, kHighlight = 840, kScreenImages = 848, kSpriteLists = 852;
}  // namespace st
// Shop details offsets.
namespace sd {
constexpr u32 kHolderMarks = 720, kHeadings = 1440, kCartDigits = 7600, kAttackDigits = 10160;
constexpr u32 kDefenseDigits = 12320, kFrameUpper = 14480, kFrameLower = 14912;
constexpr u32 kUnderline = 15344, kRowNames = 15408, kRowPrices = 16432, kDescription = 17456;
constexpr u32 kWeaponDescriptions = 17972;
constexpr u32 kHeld = 17840, kCart = 18004, kRowShown = 18052, kCartCounts = 18060;
constexpr u32 kCartBuffers = 18068, kFrameShown = 18076, kPortraitCount = 18085;
constexpr u32 kDescriptionShown = 18087, kSlotListsBuffer = 18088, kHolderCount = 18089;
constexpr u32 kHeadingBuffer = 18090, kHeadingCount = 18091, kAttackCounts = 18108;
constexpr u32 kDefenseCounts = 18117, kAttackBuffers = 18126, kDefenseBuffers = 18135;
constexpr u32 kHeldShown = 18309;
}  // namespace sd
// MenuFlagBlock bytes of the shop.
namespace sf {
constexpr u32 kHighlight = 3, kHighlightSprite = 4, kCommandWindow = 9, kChoiceWindow = 10;
constexpr u32 kWindowLabels = 12, kPartySlots = 48, kPortraits = 90;
}  // namespace sf

// Frames the shop spends without reading the pad: the command window's opening, a full
// category window's opening (its first frame and four steps of four), the buy list's zoom.
constexpr u32 kOpeningFrames = 8;
constexpr u32 kCategoryOpeningFrames = 1 + 16;
constexpr u32 kZoomFrames = 2;
constexpr u32 kMarkersCloseFrames = 2;

// A bit set of characters (joined, available).
inline u16 bits(std::initializer_list<u32> characters) {
  u16 b = 0;
  for (const u32 c : characters) b = static_cast<u16>(b | 1u << c);
  return b;
}

// A script builder: actions in turn, with runs of frames that read no pad.
struct Script {
  std::vector<u8> actions;
  Script& wait(u32 frames) {
    actions.insert(actions.end(), frames, kNone);
    return *this;
  }
  Script& then(std::initializer_list<u8> more) {
    actions.insert(actions.end(), more);
    return *this;
  }
  // A frame whose action is read after `frames` others that read none.
  Script& after(u32 frames, u8 action) { return wait(frames).then({action}); }
};

class ItemShopTest : public MenuScreensVisitTest {
 protected:
  void SetUp() override {
    MenuScreensVisitTest::SetUp();
    for (const auto& [table, names] : {std::pair{kWeaponNamesTable, kWeaponNames},
                                       {kAccessoryNamesTable, kAccessoryNames},
                                       {kItemNamesTable, kItemNames}}) {
      set(menu_screens_test::kResourcePointers + 4 * table, names);
      for (u32 id = 0; id < 256; ++id) set_byte(names + id, static_cast<u8>(id));
    }
  }

 public:
  // A visit of shop `shop` on the kit's data; the heap's layout before it is kept for the end.
  void open(u32 shop, const kit::Options& options = {}) {
    start(4, options);
    stage(16, kit::kArchiveFile, set_.archive);
    set_byte(kShopNumber, static_cast<u8>(shop));
    // The archive's copy came after the resource file, which the shop frees.
    const u32 resource = word(menu_screens_test::kResourceFile);
    layout_before = heap_layout();
    std::erase_if(layout_before, [resource](const auto& b) { return b.first == resource; });
  }
  // The whole shop as the menu mode runs it; afterwards the heap is as it was but for MenuState.
  void visit(const Script& script) {
    this->script(script.actions);
    call(kItemShopMain);
    EXPECT_EQ(actions_taken(), script.actions.size()) << "the shop was left at the script's end";
    std::vector<std::pair<u32, u32>> expected;
    for (const auto& b : layout_before) {
      if (b.first != state) expected.push_back(b);
    }
    EXPECT_EQ(heap_layout(), expected) << "the heap is back to its layout";
  }

  // Memory of the shop's blocks.
  u32 details() const { return word(state + st::kShopDetails); }
  u8 detail(u32 offset) const { return byte(details() + offset); }
  u32 shop_flags() const { return word(state + ms::kFlags); }
  u8 shop_flag(u32 offset) const { return byte(shop_flags() + offset); }
  std::vector<u8> stock_ids() const { return bytes(state + st::kStockIds, 48); }
  std::vector<u8> stock_kinds() const { return bytes(state + st::kStockKinds, 48); }
  s32 stock_count() const { return sword(kStockCount); }

  kit::GameData& data() { return game_data(); }
  // Free inventory slots from `first` on (the kit's image holds id 255 in every unused slot).
  void free_slots(u8* ids, u8* counts, u32 first, u32 n) {
    std::fill(ids + first, ids + n, 0);
    std::fill(counts + first, counts + n, 0);
  }

  // Each party slot's portrait at its frame cell's image place (slot 1's 12 units on), nothing
  // for an empty slot (255); then fresh video memory there for the next case's checks.
  void expect_portraits_then_clear(const std::array<u8, 3>& slots) {
    for (u32 s = 0; s < 3; ++s) {
      const u32 x = kit::kPortraitPageX + kit::kPortraitPageStep * s + (s == 1 ? 12 : 0);
      const std::vector<u16> shown = vram(x, kit::kPortraitPageY, 24, 48);
      if (slots[s] == 255) {
        EXPECT_EQ(shown, std::vector<u16>(24 * 48, 0)) << "slot " << s << " uploads nothing";
      } else {
        EXPECT_EQ(shown, halves(kit::portrait_pixels(slots[s]))) << "slot " << s;
      }
    }
    const u32 zeros = zeroed(2 * 40 * 48);
    for (u32 s = 0; s < 3; ++s) {
      upload(kit::kPortraitPageX + kit::kPortraitPageStep * s, kit::kPortraitPageY, 40, 48, zeros);
    }
  }

  // The screen's 320 x 224 picture from video memory.
  qel_toolkit::Frame picture() const {
    constexpr u32 kWidth = 320, kHeight = 224;
    qel_toolkit::Frame f;
    f.width = kWidth;
    f.height = kHeight;
    f.rgba.resize(std::size_t{kWidth} * kHeight * 4);
    for (u32 y = 0; y < kHeight; ++y) {
      for (u32 x = 0; x < kWidth; ++x) {
        const u16 p = pixel(x, y);
        u8* out = &f.rgba[(std::size_t{y} * kWidth + x) * 4];
        for (u32 i = 0; i < 3; ++i) {
          const u32 c = p >> (5 * i) & 31;
          out[i] = static_cast<u8>(c << 3 | c >> 2);
        }
        out[3] = 255;
      }
    }
    return f;
  }

  std::vector<u32> tags_of(const std::vector<Call>& calls) const {
    std::vector<u32> out;
    for (const Call& c : calls) out.push_back(c.tag);
    return out;
  }
  Call call_of(u32 tag, std::initializer_list<u32> args) const { return log().logged(tag, args); }
};

}  // namespace menu_item_shop_test
