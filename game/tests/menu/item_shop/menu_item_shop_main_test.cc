// The item shop's main routine on the kit's menu data: the set-up with its blocks, portraits,
// stock list from the shop's record, portrait frames and total underline; the command window's
// opening; the top loop's moves, confirm and return; and the close with its fade-out frames and a
// debug start's effect bank, with the heap as it was.
#include <gtest/gtest.h>

#include "menu_item_shop_fixture.h"

namespace menu_item_shop_test {
namespace {

class ItemShopMain : public ItemShopTest {
 protected:
  void set_up_only(u32 shop, const kit::Options& o = {}) {
    open(shop, o);
    script({});
    call(kSetUp);
  }
  // The highlight positions placed, in order.
  std::vector<u32> highlights() const {
    std::vector<u32> out;
    for (const Call& c : logged({kTagHighlight})) out.push_back(c.args[0]);
    return out;
  }
  // Frames run after the shop was left (the first frame whose screen is no longer drawn, and the
  // two before it).
  std::vector<Call> fade_out() const {
    const std::vector<Call> f = frames_logged();
    auto first =
        std::find_if(f.begin(), f.end(), [](const Call& c) { return (c.args[2] & 1) == 0; });
    return {first - std::min<std::ptrdiff_t>(2, first - f.begin()), f.end()};
  }
};

TEST_F(ItemShopMain, TheStockListTakesTheRecordsNonZeroPlacesInOrderWithTheirGroupAsKind) {
  struct Case {
    u32 shop;
    std::vector<u8> ids, kinds;
    const char* what;
  };
  std::vector<u8> sixty_ids, sixty_kinds;
  for (u32 n = 0; n < 20; ++n) sixty_ids.push_back(static_cast<u8>(40 + n));
  for (u32 n = 0; n < 20; ++n) sixty_ids.push_back(static_cast<u8>(120 + n));
  for (u32 n = 0; n < 8; ++n) sixty_ids.push_back(static_cast<u8>(100 + n));
  for (u32 n = 0; n < 48; ++n) sixty_kinds.push_back(static_cast<u8>(n < 20 ? 0 : n < 40 ? 1 : 2));
  const Case cases[] = {
      {0, {40, 41, 42, 120, 121, 122, 100, 101, 102}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, "shop 0"},
      {2, {}, {}, "an all-zero record"},
      {3, {43, 123, 103}, {0, 1, 2}, "places 29, 30 and 89"},
      {4, sixty_ids, sixty_kinds, "sixty ids keep their first 48"},
      {9, {}, {}, "a shop past the table's records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    set_up_only(c.shop);
    std::vector<u8> ids = c.ids, kinds = c.kinds;
    ids.resize(48, 0);
    kinds.resize(48, 0);
    EXPECT_EQ(stock_ids(), ids);
    EXPECT_EQ(stock_kinds(), kinds);
    EXPECT_EQ(stock_count(), static_cast<s32>(c.ids.size()));
    EXPECT_EQ(word(state + 7824), 0u) << "the field behind the lists is untouched";
  }
}

TEST_F(ItemShopMain, TheSetUpAllocatesTheBlocksAndLoadsTheResourcesDataSetAndLabels) {
  set_up_only(0);
  for (const u32 field :
       {ms::kCardState, ms::kFlags, ms::kScreenImages, ms::kSpriteLists, ms::kTableDirectory,
        ms::kHighlight, st::kNameEntryBlock, st::kShopDetails, st::kStockTable}) {
    EXPECT_NE(word(state + field), 0u) << field;
  }
  const u32 images = word(state + st::kScreenImages);
  EXPECT_EQ(bytes(images + 4480, 8), (std::vector<u8>{0xC0, 2, 0, 1, 0x40, 1, 0xE0, 0}));
  EXPECT_EQ(byte(word(state + st::kHighlight) + 347), 64);
  EXPECT_EQ(byte(state + st::kCardPollTimer), 60);
  EXPECT_EQ(byte(state + st::kTopCursor), 2);
  EXPECT_EQ(byte(state + st::kTopCursorShown), 255) << "the first pass draws the window";
  EXPECT_EQ(byte(state + st::kScreenRunning), 1);
  EXPECT_EQ(byte(state + st::kSoundsOn), 1);
  EXPECT_EQ(shop_flag(sf::kCommandWindow), 1);
  expect_save_header();
  EXPECT_EQ(product_code(), kit::kItemShopSaveName);
  // The stock table kept, the resource file freed, the field's bank in use.
  EXPECT_EQ(bytes(word(state + st::kStockTable), 92 * 6), kit::stock_table());
  EXPECT_EQ(word(state + st::kEffectBank), field_bank);
  const u32 directory = word(state + ms::kTableDirectory);
  EXPECT_EQ(bytes(word(directory + 4), 3200), set_.archive_entries[3]);
  EXPECT_EQ(bytes(word(directory), 1600), set_.archive_entries[2]);
  EXPECT_EQ(bytes(word(directory + 28), 2400), set_.archive_entries[1]);
  EXPECT_EQ(
      bytes(word(details() + 17972), 64),
      std::vector<u8>(set_.archive_entries[40].begin(), set_.archive_entries[40].begin() + 64));
  EXPECT_EQ(
      bytes(word(details() + 17968), 64),
      std::vector<u8>(set_.archive_entries[42].begin(), set_.archive_entries[42].begin() + 64));
  // The command labels rendered once, the top labels' texts once the window has opened.
  EXPECT_EQ(
      logged({kTagRenderPairs}),
      (std::vector<Call>{call_of(
          kTagRenderPairs, {state + ms::kStartLabels, kit::tables::kItemShopCommandLabelIds, 4})}));
  EXPECT_EQ(
      logged({kTagRenderOrClear}),
      (std::vector<Call>{call_of(kTagRenderOrClear, {1, 4, kit::tables::kItemShopTopLabelIds})}));
  EXPECT_EQ(logged({kTagDataSet}), (std::vector<Call>{call_of(kTagDataSet, {0})}));
}

TEST_F(ItemShopMain, TheCommandWindowOpensInFourStepsOfTwoFramesColumnByColumn) {
  open(0);
  visit(Script().after(kOpeningFrames, kCross));
  // The cells the lists held after each step cannot be read back, but the frames can: eight
  // before the loop's first, none of them reading the pad.
  const std::vector<Call> f = frames_logged();
  ASSERT_GE(f.size(), kOpeningFrames + 1);
  EXPECT_EQ(f[kOpeningFrames].args[0], kCross);
  const u32 images = word(state + st::kScreenImages);
  EXPECT_EQ(sword(images + 4488), 3) << "three cursor cells";
  EXPECT_EQ(sword(images + 4492), 3) << "three label cells";
  // The highlighted form of Buy, the cursor's command, in the cursor column's third pair.
  const kit::SheetCell* buy = kit::sheet_cell(kit::kShopCommandCells[2] + 13);
  const u32 b = byte(images + 4496);
  const u32 quad = images + 80 * 2 + 40 * b;
  EXPECT_EQ(byte(quad + 12), buy->u);
  EXPECT_EQ(byte(quad + 13), buy->v);
}

TEST_F(ItemShopMain, DownAndUpWrapOverTheThreeCommandsAndEachMoveRedrawsOnce) {
  open(0);
  // Down from Buy to Sell, to Leave, wraps to Buy; up from Buy wraps to Leave; then cross.
  visit(Script().after(kOpeningFrames, kDown).then({kDown, kDown, kNone, kUp, kCross}));
  EXPECT_EQ(highlights(), (std::vector<u32>{1, 0, 2, 0})) << "the first pass was on Down";
  std::vector<u32> placed;
  for (const Call& c : logged({kTagLabelPlace})) placed.push_back(c.args[1]);
  EXPECT_EQ(placed, (std::vector<u32>{1, 0, 2, 0}));
  EXPECT_TRUE(sounds().empty()) << "moves and cross play only the input routine's sounds";
  EXPECT_TRUE(logged({kTagQuestion, kTagNoticeOpen}).empty()) << "no question for leaving";
}

TEST_F(ItemShopMain, LeaveConfirmsWithSound2AndClosesWithoutHidingTheBuyListsDetails) {
  open(0);
  visit(Script().after(kOpeningFrames, kDown).then({kDown, kCircle}));
  EXPECT_EQ(sounds(), std::vector<u32>({2}));
  EXPECT_TRUE(logged({kTagHideDetails}).empty());
  EXPECT_EQ(byte(word(state + st::kHighlight) + 347), 64) << "the return step's width";
  const u32 images = word(state + st::kScreenImages);
  EXPECT_EQ(byte(images + 4498), 0);
  EXPECT_EQ(byte(images + 4499), 1) << "undimmed on the next frame";
}

TEST_F(ItemShopMain, AfterASellVisitTheWindowIsRedrawnOnceOnTheSameCommand) {
  open(0);
  visit(Script()
            .after(kOpeningFrames, kDown)  // Sell
            .then({kCircle})
            .after(kCategoryOpeningFrames - 1, kCross)  // the category window's first pass
            .then({kNone, kCross}));
  EXPECT_EQ(highlights(), (std::vector<u32>{1, 6, 1})) << "items is highlight place 6";
  EXPECT_EQ(byte(state + st::kTopCursor), 1);
  EXPECT_EQ(logged({kTagZoomStart}).size(), 1u);
}

TEST_F(ItemShopMain, ThePartySlotsShowPresentMembersOnlyAndTheirPortraitsGoToTheFrames) {
  struct Case {
    std::array<u8, 3> party;
    u16 present;
    std::array<u8, 3> slots;
  };
  const Case cases[] = {
      {{0, 1, 2}, bits({0, 1, 2}), {0, 1, 2}},
      {{255, 4, 7}, bits({4}), {255, 4, 255}},   // 7 has not joined
      {{20, 4, 254}, bits({4}), {255, 4, 255}},  // past the present members' table
  };
  for (const Case& c : cases) {
    open(0);
    set_members(c.present, c.present);
    for (u32 s = 0; s < 3; ++s) {
      data().party[s] = c.party[s];
      if (c.party[s] >= 16 && c.party[s] != 255)
        set_byte(state + st::kMemberPresent + c.party[s], 1);
    }
    script({});
    call(kSetUp);
    EXPECT_EQ(bytes(shop_flags() + sf::kPartySlots, 3),
              std::vector<u8>(c.slots.begin(), c.slots.end()));
    expect_portraits_then_clear(c.slots);
  }
}

TEST_F(ItemShopMain, ThePortraitFramesOutlineTheirPlacesInRedAndTheUnderlineSitsUnderTheTotal) {
  set_up_only(0);
  for (u32 p = 0; p < 9; ++p) {
    const s32 x = static_cast<s32>(16 + 34 * p);
    for (u32 b = 0; b < 2; ++b) {
      const u32 upper = details() + sd::kFrameUpper + 24 * (2 * p + b);
      const u32 lower = details() + sd::kFrameLower + 24 * (2 * p + b);
      for (const u32 line : {upper, lower}) {
        EXPECT_EQ(word(line + 4), 0x480000FFu) << "red, three points";
      }
      const std::vector<s32> up = {shalf(upper + 8),  shalf(upper + 10), shalf(upper + 12),
                                   shalf(upper + 14), shalf(upper + 16), shalf(upper + 18)};
      const std::vector<s32> low = {shalf(lower + 8),  shalf(lower + 10), shalf(lower + 12),
                                    shalf(lower + 14), shalf(lower + 16), shalf(lower + 18)};
      EXPECT_EQ(up, (std::vector<s32>{x, 166, x + 24, 166, x + 24, 188})) << p;
      EXPECT_EQ(low, (std::vector<s32>{x, 166, x, 188, x + 24, 188})) << p;
    }
    EXPECT_EQ(detail(sd::kFrameShown + p), 0);
  }
  for (u32 b = 0; b < 2; ++b) {
    const u32 line = details() + sd::kUnderline + 16 * b;
    EXPECT_EQ(word(line + 4), 0x40FFFFFFu);
    EXPECT_EQ(
        std::vector<s32>({shalf(line + 8), shalf(line + 10), shalf(line + 12), shalf(line + 14)}),
        (std::vector<s32>{236 - 8, 80 + 9, 236 + 78, 80 + 9}));
  }
}

TEST_F(ItemShopMain, TheFadeOutRunsFourOrFiveFramesAndEndsOnBuffer0) {
  struct Case {
    u32 passes;
    u32 frames;
  };
  // Eight opening frames; the loop's passes; then two frames, one more, and one or two until
  // buffer 0.
  for (const Case c : {Case{1, 5}, Case{2, 4}}) {
    SCOPED_TRACE(c.passes);
    clear_log();
    open(0);
    visit(Script().wait(kOpeningFrames + c.passes - 1).then({kCross}));
    const std::vector<Call> out = fade_out();
    ASSERT_EQ(out.size(), c.frames);
    EXPECT_EQ(out.back().args[1], 0u);
    EXPECT_EQ(out[0].args[2] & 1, 1u);
    EXPECT_EQ(out[1].args[2] & 1, 1u);
    EXPECT_EQ(out[2].args[2] & 1, 0u);
    EXPECT_TRUE(logged({kTagStopBank, kTagRemoveBank}).empty()) << "the field's bank stays";
  }
}

TEST_F(ItemShopMain, ADebugStartsBankIsLoadedAndRemovedWithTwoFramesDrawnFromLiveBlocks) {
  open(0);
  set_byte(kDebugStart, 1);
  visit(Script().after(kOpeningFrames, kCross));
  const u32 bank = word(state + st::kEffectBank);
  EXPECT_NE(bank, field_bank);
  const std::vector<Call> tail = log().read(memory, {kTagFrame, kTagStopBank, kTagRemoveBank});
  ASSERT_GE(tail.size(), 4u);
  const std::vector<Call> last(tail.end() - 4, tail.end());
  EXPECT_EQ(tags_of(last), (std::vector<u32>{kTagStopBank, kTagFrame, kTagRemoveBank, kTagFrame}));
  EXPECT_EQ(last[0].args[0], bank);
  for (const Call& c : {last[1], last[3]}) {
    EXPECT_EQ(c.args[2], 2u) << "the fade's and the background's blocks are still in use";
  }
  EXPECT_EQ(logged({kTagAddBank}), (std::vector<Call>{call_of(kTagAddBank, {bank})}));
}

}  // namespace
}  // namespace menu_item_shop_test
