// The host side of the gear shop screen suite: the item shop widget suite's set-up (the real GPU
// device, heap, MenuState with its blocks, the slice kit's font, the data archive as file 2) with
// the card state and gear screen blocks, the member marks and model files records, the two big
// ordering tables, the model actor the animator double gives, the gear shop program's tables,
// the sheet's cells for the heading, lamps, indicator, flicker and debug overlay, no debug stop,
// the menu's sounds on, and the doubles' pad queue, random bytes and log.
#pragma once

#include <utility>
#include <vector>

#include "gear_model/global_addresses.h"
#include "gear_shop_screen_entries.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/item_shop/widgets/item_shop_widgets_fixture.h"

namespace gear_shop_screen_test {

using item_shop_widgets_test::ItemShopWidgetsTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
namespace ms = menu_widgets_test::ms;
namespace fb = menu_widgets_test::fb;
using menu_widgets_test::kArguments;
using menu_widgets_test::kHeapAlloc;
using menu_widgets_test::kHeapFree;
using menu_widgets_test::sheet_colour;

// MenuState offsets the gear shop adds.
namespace gs {
constexpr u32 kBigOt0 = 284, kBigOt1 = 464, kGearViewTranslation = 544, kEffectBank = 740;
constexpr u32 kDigits = 796, kInputCode = 805, kScreenActive = 807, kCameraAxes = 809;
constexpr u32 kSoundOn = 810, kTopCursor = 822, kChoiceCursor = 824, kMemberMarks = 1088;
constexpr u32 kShopDetails = 1104, kGearScreen = 1108, kModelFiles = 1116;
constexpr u32 kMemberPresent = 780, kCardState = 812;
}  // namespace gs
// Flag bytes.
namespace gf {
constexpr u32 kHighlightShown = 3, kPanel4Drawn = 36, kNoticeShown = 46, kMarkersShown = 47;
constexpr u32 kMemberMarksShown = 83, kShopListsShown = 90, kNoticeTotalState = 91;
constexpr u32 kGearModelShown = 99, kCostDigitsShown = 100, kLampsShown = 101;
constexpr u32 kGearValuesShown = 102, kListLabelShown = 12;
}  // namespace gf
// The gear screen block.
namespace gb {
constexpr u32 kFlicker = 208, kLamps = 688, kLampBytes = 880, kIndicator = 3328;
constexpr u32 kFlickerPartCount = 7888, kLampPartCount = 7889, kIndicatorPartCount = 7891;
constexpr u32 kFlickerOn = 7896, kLampState = 7897, kIndicatorState = 7899;
constexpr u32 kFlickerCountdown = 7900, kLampCountdown = 7901, kIndicatorCountdown = 7903;
constexpr u32 kIndicatorFrame = 7906, kLampFrame = 7908, kFlickerX = 7920, kFlickerY = 7922;
constexpr u32 kLampX = 7924, kLampY = 7928, kIndicatorX = 7932, kIndicatorY = 7934;
}  // namespace gb

// The gear shop program's tables (test values).
constexpr std::array<s32, 9> kGearHighlightXs = {100, 100, 100, 100, 150, 150, 150, 150, 60};
constexpr std::array<s32, 9> kGearHighlightYs = {80, 96, 112, 128, 90, 106, 122, 138, 60};
constexpr std::array<s32, 4> kGearMarkerXs = {40, 80, 120, 200},
                             kGearMarkerYs = {100, 110, 120, 130};
constexpr std::array<s32, 9> kGearPortraitXs = {20, 52, 84, 116, 148, 180, 212, 244, 276};
// Lamp i's frame f shows cell 290 + 5i + f (one cell a frame).
constexpr u32 kLampCell = 290;
constexpr std::array<u16, 2> kLampXs = {232, 272};
constexpr u32 kIndicatorCell = 370, kFlickerCell = 359, kHeadingCell = 358;
constexpr std::array<u32, 8> kDebugCells = {33, 34, 35, 10, 16, 28, 227, 229};

// The stop code the frame reports for a guard word that is not -1.
constexpr u32 kDebugStop = 1024;
constexpr u16 kEffectBankId = 0x55;

class GearShopScreenTest : public ItemShopWidgetsTest {
 protected:
  void SetUp() override {
    ItemShopWidgetsTest::SetUp();
    std::vector<menu_widgets_test::Cell> cells = shop_cells();
    for (u32 k = 0; k < 10; ++k) cells.push_back({kLampCell + k, 8, 8, 0, 0, 5});
    for (u32 f = 0; f < 11; ++f) cells.push_back({kIndicatorCell + f, 12, 6, 0, 0, 6});
    cells.push_back({kFlickerCell, 4, 4, 0, 0, 7});
    cells.push_back({kFlickerCell + 1, 4, 4, 0, 0, 8});
    cells.push_back({kHeadingCell, 40, 12, 0, 0, 9});
    for (const u32 c : kDebugCells)
      if (c != 229) cells.push_back({c, 8, 8, 0, 0, 10});
    make_sheet(cells, 400);
    upload_sheet();
    call(item_shop_widgets_test::kShopBlock, {0, 1});
    call(kGearScreenBlock, {1});
    gear = word(state + gs::kGearScreen);
    set(state + gs::kMemberMarks, zeroed(452));
    set(state + gs::kModelFiles, zeroed(20));
    // The actor the animator double makes, with its root node.
    model_actor = zeroed(308);
    model_node = zeroed(124);
    set(model_actor + 4, model_node);
    set(kActorGiven, model_actor);
    set(state + gs::kBigOt0, zeroed(4096));
    set(state + gs::kBigOt1, zeroed(4096));
    const u32 bank = zeroed(32);
    set_half(bank + 20, kEffectBankId);
    set(state + gs::kEffectBank, bank);
    set_byte(state + gs::kSoundOn, 1);
    set(kDiscModeWord, 0xFFFFFFFF);
    set(game_globals::mode_disc_mode_pointer, kDiscModeWord);
    for (u32 k = 0; k < 9; ++k) {
      set(game_globals::gear_shop_highlight_x_table + 4 * k, u(kGearHighlightXs[k]));
      set(game_globals::gear_shop_highlight_y_table + 4 * k, 0x55AA0000u | u(kGearHighlightYs[k]));
      set(game_globals::gear_shop_portrait_x_table + 4 * k, u(kGearPortraitXs[k]));
    }
    for (u32 k = 0; k < 4; ++k) {
      set(game_globals::gear_shop_marker_x_table + 4 * k, u(kGearMarkerXs[k]));
      set(game_globals::gear_shop_marker_y_table + 4 * k, u(kGearMarkerYs[k]));
    }
    for (u32 i = 0; i < 2; ++i) {
      set_half(game_globals::gear_shop_lamp_x_table + 2 * i, kLampXs[i]);
      for (u32 f = 0; f < 5; ++f) {
        const u32 first = game_globals::gear_shop_lamp_frame_images + 2 * (20 * i + 4 * f);
        set_half(first, static_cast<u16>(kLampCell + 5 * i + f));
        set_half(first + 2, 0xFFFF);
      }
      for (u32 p = 0; p < 6; ++p) {
        set_half(game_globals::gear_shop_lamp_y_choices + 2 * (6 * i + p),
                 static_cast<u16>(40 + 10 * p + 100 * i));
      }
    }
    for (u32 p = 0; p < 6; ++p) {
      set_half(game_globals::gear_shop_indicator_x_choices + 2 * p, static_cast<u16>(20 + 30 * p));
      set_half(game_globals::gear_shop_indicator_y_choices + 2 * p, static_cast<u16>(150 + 4 * p));
      set_half(game_globals::gear_shop_flicker_x_choices + 2 * p, static_cast<u16>(200 + p));
      set_half(game_globals::gear_shop_flicker_y_choices + 2 * p, static_cast<u16>(20 + p));
    }
    // Resting place p of the cursors (4 x top + choice) is (top + choice) mod 6.
    for (u32 k = 0; k < 16; ++k)
      set_byte(game_globals::gear_shop_lamp_positions_by_cursor + k,
               static_cast<u8>((k / 4 + k % 4) % 6));
  }

 public:
  // The pad queue: states in order; an empty frame finds nothing queued.
  void queue(u16 repeated, u16 pressed) {
    const u32 n = word(kPadQueue);
    set_half(kPadStates + 4 * n, repeated);
    set_half(kPadStates + 4 * n + 2, pressed);
    set(kPadQueue, n + 1);
  }
  void empty_frame() { queue(0xFFFF, 0xFFFF); }
  u32 queued_left() const { return word(kPadQueue) - word(kPadQueue + 4); }
  void randoms(std::initializer_list<u8> bytes) {
    u32 n = word(kRandoms);
    for (const u8 b : bytes) set_byte(kRandomBytes + n++, b);
    set(kRandoms, n);
  }
  // The doubles' log.
  std::vector<std::pair<u32, u32>> log() const {
    std::vector<std::pair<u32, u32>> out;
    const u32 n = std::min<u32>(word(kLog), kLogCapacity);
    for (u32 k = 0; k < n; ++k) out.emplace_back(word(kLog + 4 + 8 * k), word(kLog + 8 + 8 * k));
    return out;
  }
  std::vector<u32> logged(u32 tag) const {
    std::vector<u32> out;
    for (const auto& [t, v] : log())
      if (t == tag) out.push_back(v);
    return out;
  }
  void clear_log() { set(kLog, 0); }
  u32 frames_run() const { return static_cast<u32>(logged(kTagVsync).size()); }
  u32 frame(u32 count = 1) { return call(kRunFrames, {count}); }
  u32 input_code() const { return byte(state + gs::kInputCode); }
  u32 gear_byte(u32 offset) const { return byte(gear + offset); }
  s32 gear_half(u32 offset) const { return shalf(gear + offset); }
  u32 details() const { return word(state + gs::kShopDetails); }

  u32 gear = 0;
  u32 model_actor = 0, model_node = 0;
};

}  // namespace gear_shop_screen_test
