// The name entry screen's main routine on the kit's menu data: the portraits by the name table
// and the party, the effect bank of a debug start only, the set-up's layouts, the input loop
// over the kit's grid, the zoom-out wait and the close that ends on buffer 0 with the heap as
// it was, and the names stored.
#include <gtest/gtest.h>

#include "menu_screens_fixture.h"

namespace menu_screens_test {
namespace menu_screens_name_entry_test {
namespace {

enum : u8 { kRight = 0, kDown = 1, kLeft = 2, kUp = 3, kCircle = 4, kCross = 5 };
enum : u8 { kNone = 8, kR1 = 9, kL1 = 10, kStart = 11 };

constexpr u32 kSlotImageX[3] = {kit::kPortraitPageX, kit::kPortraitPageX + 64 + 12,
                                kit::kPortraitPageX + 128};

class NameEntryTest : public MenuScreensVisitTest {
 protected:
  void visit(u32 name, const std::vector<u8>& actions) {
    set_byte(kScreenParameter, static_cast<u8>(name));
    script(actions);
    run(kNameEntryMain);
    EXPECT_EQ(actions_taken(), actions.size()) << "the loop ended at the script's end";
  }
  void expect_portrait(u32 s, u32 c) {
    SCOPED_TRACE(testing::Message() << "slot " << s << ", character " << c);
    EXPECT_EQ(vram(0, kit::kPortraitClutY + s, 256, 1), kit::portrait_palette(c));
    EXPECT_EQ(vram(kSlotImageX[s], kit::kPortraitPageY, 24, 48), halves(kit::portrait_pixels(c)));
  }
  void expect_no_portrait(u32 s) {
    SCOPED_TRACE(testing::Message() << "slot " << s);
    EXPECT_EQ(vram(kSlotImageX[s], kit::kPortraitPageY, 24, 48), std::vector<u16>(24 * 48, 0));
    EXPECT_EQ(vram(0, kit::kPortraitClutY + s, 256, 1), std::vector<u16>(256, 0));
  }
  std::vector<u8> kit_name(u32 n) const {
    return {set_.game_data.names[n], set_.game_data.names[n] + 20};
  }
};

TEST_F(NameEntryTest, GearNineShowsItsNameTablesCharacterWithoutBitTenOfJoined) {
  start(3);
  visit(20, {kStart});
  expect_portrait(0, kit::name_table()[9]);
}

TEST_F(NameEntryTest, GearNineShowsCharacterTenWithBitTenOfJoined) {
  start(3);
  game_data().joined |= 1u << 10;
  visit(20, {kStart});
  expect_portrait(0, 10);
}

TEST_F(NameEntryTest, AnotherGearShowsItsNameTablesCharacterWhateverJoinedHolds) {
  start(3);
  game_data().joined |= 1u << 10;
  visit(19, {kStart});
  expect_portrait(0, kit::name_table()[8]);
}

TEST_F(NameEntryTest, SlotZeroShowsTheNamedCharacterAndTheOtherSlotsOnlyPresentMembers) {
  start(3, {.party = {3, 5, 7}});
  set_members(1u << 3 | 1u << 5 | 1u << 7, 1u << 3 | 1u << 5);
  visit(9, {kStart});
  expect_portrait(0, 9);  // neither in the party nor present
  expect_portrait(1, 5);
  expect_no_portrait(2);  // joined but not available
}

TEST_F(NameEntryTest, AnEmptyOrOutOfRangeSlotGetsNoPortrait) {
  start(3, {.party = {0, 255, 1}});
  game_data().party[2] = 40;  // past the members' table: empty
  visit(2, {kStart});
  expect_portrait(0, 2);
  expect_no_portrait(1);
  expect_no_portrait(2);
}

TEST_F(NameEntryTest, ADirectCallNeitherLoadsNorReleasesABank) {
  start(3);
  visit(1, {kCircle});
  EXPECT_TRUE(logged({kTagSelect, kTagFileSize, kTagRead, kTagSyncReads, kTagAddBank,
                      kTagRemoveBank, kTagStopBank})
                  .empty());
  for (const call_log::Call& c : logged({kTagSound})) EXPECT_EQ(c.args[2], field_bank);
}

TEST_F(NameEntryTest, ADebugStartLoadsTheBankAndReleasesItFrameByFrame) {
  start(3);
  set_byte(kDebugStart, 1);
  visit(1, {kCircle});
  const std::vector<call_log::Call> calls =
      logged({kTagSelect, kTagFileSize, kTagRead, kTagSyncReads, kTagAddBank, kTagRemoveBank,
              kTagStopBank, kTagFrame});
  const u32 bank = word(kSoundEffectBank);
  ASSERT_NE(bank, field_bank);
  ASSERT_GE(calls.size(), 10u);
  EXPECT_EQ(std::vector<call_log::Call>(calls.begin(), calls.begin() + 6),
            (std::vector<call_log::Call>{
                log().logged(kTagSelect, {16, 2}), log().logged(kTagFileSize, {5}),
                log().logged(kTagRead, {5, bank}), log().logged(kTagSyncReads, {}),
                log().logged(kTagSelect, {16, 0}), log().logged(kTagAddBank, {bank})}))
      << "before the set-up's first frame";
  EXPECT_EQ(calls[6].tag, kTagFrame);
  const std::vector<u32> tail = {calls[calls.size() - 4].tag, calls[calls.size() - 3].tag,
                                 calls[calls.size() - 2].tag, calls[calls.size() - 1].tag};
  EXPECT_EQ(tail, (std::vector<u32>{kTagStopBank, kTagFrame, kTagRemoveBank, kTagFrame}));
  EXPECT_EQ(calls[calls.size() - 4].args[0], bank);
  EXPECT_EQ(calls[calls.size() - 2].args[0], bank);
  for (const call_log::Call& c : logged({kTagSound})) EXPECT_EQ(c.args[2], bank);
}

// After the zoom-out starts: its frames up to z 1536, then the close's own frames (one, two, one
// and one more when that left buffer 1), the last on buffer 0.
void expect_close(const NameEntryTest& t, u32 bank) {
  const auto all = t.log().read(t.memory);
  const auto zoom_out = std::find(all.begin(), all.end(), t.log().logged(kTagSound, {92, 2, bank}));
  ASSERT_NE(zoom_out, all.end());
  std::vector<u32> zs;
  u32 last_buffer = 9;
  for (auto it = zoom_out; it != all.end(); ++it) {
    if (it->tag != kTagFrame) continue;
    zs.push_back(it->args[2]);
    last_buffer = it->args[1];
  }
  std::vector<u32> expected;
  for (u32 z = 512; z <= 1536; z += 64) expected.push_back(z);
  const std::size_t waited = expected.size();
  ASSERT_GE(zs.size(), waited + 4);
  EXPECT_LE(zs.size(), waited + 5);
  EXPECT_EQ(std::vector<u32>(zs.begin(), zs.begin() + waited), expected);
  EXPECT_EQ(zs[waited], 1600u) << "the zoom goes on after the wait";
  EXPECT_EQ(last_buffer, 0u);
}

TEST_F(NameEntryTest, TheCloseWaitsForTheZoomOutOnlyUntilZ1536AndEndsOnBuffer0) {
  start(3);
  visit(4, {kStart});
  expect_close(*this, field_bank);
}

TEST_F(NameEntryTest, TheCloseEndsOnBuffer0AfterAPassMore) {
  start(3);
  visit(4, {kNone, kStart});
  expect_close(*this, field_bank);
}

TEST_F(NameEntryTest, TheZoomInRunsToItsEndBeforeTheGridPanelOpens) {
  start(3);
  visit(0, {kStart});
  const auto all = log().read(memory);
  const auto zoom = std::find(all.begin(), all.end(), log().logged(kTagZoomIn, {}));
  const auto grid = std::find(all.begin(), all.end(), log().logged(kTagPanelOpen, {2, 56, 38}));
  ASSERT_NE(zoom, all.end());
  ASSERT_NE(grid, all.end());
  ASSERT_LT(zoom, grid);
  EXPECT_EQ(*(zoom + 1), log().logged(kTagSound, {91, 2, field_bank}));
  EXPECT_EQ((grid - 1)->tag, kTagFrame);
  EXPECT_EQ((grid - 1)->args[2], 512u) << "the zoom-in has ended";
  EXPECT_EQ(*(grid + 1), log().logged(kTagPanelSize, {208, 96, 0}));
  const auto notice = std::find(all.begin(), all.end(), log().logged(kTagPanelOpen, {3, 16, 154}));
  ASSERT_NE(notice, all.end());
  EXPECT_EQ(*(notice + 1), log().logged(kTagPanelSize, {192, 60, 1}));
}

u8 kit_letter(s32 column, s32 row) {
  return kit::name_entry_grid()[static_cast<u32>(column / 6 * 54 + row * 6 + column % 6)];
}

TEST_F(NameEntryTest, ATypedNameIsStoredIntoTheNameTablesTargets) {
  start(3);
  // From the end cell (22, 4): up to (22, 3), left to (21, 3), circle; down, down to (21, 0)
  // through the wrap, circle; R1 (the point only); start.
  visit(20, {kUp, kLeft, kCircle, kDown, kDown, kCircle, kR1, kStart});
  const u8 a = kit_letter(21, 3), b = kit_letter(21, 0);
  std::vector<u8> expected = decoding({a, b});
  expected.resize(20, 0);
  EXPECT_EQ(name(20), expected);
  EXPECT_EQ(name(29), expected) << "the name table's second target of gear 9";
  EXPECT_EQ(name(19), kit_name(19));
  EXPECT_EQ(game_data().party[0], set_.game_data.party[0]);
  const std::vector<call_log::Call> renders = logged({kTagRenderName});
  EXPECT_EQ(renders.size(), 3u) << "at the set-up and after each letter";
}

// The name table is disc data: a parameter whose portrait byte or targets lie past the table's
// 128 bytes reads none of them, so no portrait is shown and no name is written.
TEST_F(NameEntryTest, AParameterPastTheNameTableReadsNothingBeyondIt) {
  for (const u32 p : {200u, 255u, 32u, 117u}) {
    SCOPED_TRACE(p);
    start(3);
    visit(p, {kUp, kLeft, kCircle, kStart});
    for (u32 n = 0; n < 31; ++n) EXPECT_EQ(name(n), kit_name(n)) << "name " << n;
    if (p - 11 >= kit::name_table().size()) expect_no_portrait(0);
  }
}

TEST_F(NameEntryTest, TheNameIsRenderedAgainOnlyInThePassAfterAnEdit) {
  start(3);
  visit(3, {kUp, kCircle, kNone, kCross, kNone, kCircle, kL1, kStart});
  EXPECT_EQ(logged({kTagRenderName}).size(), 4u) << "at the set-up and after three edits";
  const u8 a = kit_letter(22, 3);
  std::vector<u8> expected = decoding({a});
  expected.resize(20, 0);
  EXPECT_EQ(name(3), expected);
}

TEST_F(NameEntryTest, CircleOnTheEndCellAtOnceStoresTheNameAsItWas) {
  start(3);
  set_name(3, {5, 6, 0x4F, 7, 0x4F, 0x4F});
  visit(3, {kCircle});
  EXPECT_EQ(name(3),
            std::vector<u8>({5, 6, 0x4F, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sounds(), std::vector<u32>({91, 92})) << "no letter sound";
}

// The cursor's marker quad in each half, after the visit (the close frees the markers block
// and allocates nothing after it): its x, 0 in a half never drawn.
std::array<s32, 2> marker_x(const NameEntryTest& t) {
  const u32 markers = t.word(t.state + ms::kMarkers);
  return {t.shalf(markers + 8), t.shalf(markers + 40 + 8)};
}

TEST_F(NameEntryTest, TheCursorIsNotRedrawnInAPassAfterNoMove) {
  start(3);
  visit(3, {kNone, kNone, kStart});
  std::array<s32, 2> xs = marker_x(*this);
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::array<s32, 2>{0, 72 + 8 * 22})) << "drawn once, at (22, 4)";
}

TEST_F(NameEntryTest, TheCursorIsRedrawnInThePassAfterAMove) {
  start(3);
  visit(3, {kUp, kLeft, kStart});
  std::array<s32, 2> xs = marker_x(*this);
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::array<s32, 2>{72 + 8 * 21, 72 + 8 * 22})) << "(22, 3), then (21, 3)";
}

// The set-up's layouts, read after the visit from the blocks the close freed (it allocates
// nothing after them): all in half 0, the half of the frames after the two that follow the
// notice.
TEST_F(NameEntryTest, TheSetUpLaysOutThePortraitFrameMarksLabelsAndLines) {
  start(3);
  visit(3, {kStart});
  const u32 b = word(state + st::kNameEntryBlock);
  const u32 verts = b + 3488;
  EXPECT_EQ(std::vector<s32>({vx(verts, 0), vy(verts, 0), vx(verts, 3), vy(verts, 3)}),
            std::vector<s32>({24, 158, 72, 206}))
      << "the portrait frame's 48 x 48 rectangle at (24, 158)";
  struct Mark {
    u32 pair;
    s32 x, y;
  };
  for (const Mark m : {Mark{0, 232, 182}, Mark{80, 224, 198}, Mark{160, 244, 110}}) {
    EXPECT_EQ(std::make_pair(shalf(b + m.pair + 8), shalf(b + m.pair + 10)),
              std::make_pair(static_cast<std::int16_t>(m.x), static_cast<std::int16_t>(m.y)))
        << m.pair;
  }
  EXPECT_EQ(byte(b + 3562), 1u) << "cell 240's parts";
  for (u32 half = 0; half < 2; ++half) {
    for (const u32 line : {3360u + 24 * half, 3408u + 24 * half}) {
      EXPECT_EQ(std::vector<u32>({byte(b + line + 4), byte(b + line + 5), byte(b + line + 6)}),
                std::vector<u32>({0, 255, 0}));
      EXPECT_EQ(byte(b + line + 7) & 0xFC, 0x48u) << "a LINE_F3";
    }
    const u32 mark = b + 3456 + 16 * half;
    EXPECT_EQ(std::vector<u32>({byte(mark + 4), byte(mark + 5), byte(mark + 6)}),
              std::vector<u32>({0, 128, 0}));
    EXPECT_EQ(byte(mark + 7) & 0xFC, 0x40u) << "a LINE_F2";
  }
  EXPECT_EQ(byte(b + 3557), 1u) << "the lines are ready";
  // The command labels (the doubles render them 20 and 32 wide).
  const u32 first = state + ms::kStartLabels, second = first + 3 * 128;
  EXPECT_EQ(
      std::vector<s32>({shalf(first + 8), shalf(first + 10), shalf(first + 32), shalf(first + 34)}),
      std::vector<s32>({248, 182, 268, 195}));
  EXPECT_EQ(std::vector<s32>(
                {shalf(second + 8), shalf(second + 10), shalf(second + 32), shalf(second + 34)}),
            std::vector<s32>({240, 198, 272, 211}));
  // The notice's three lines: two images, the second line on the first's other plane.
  const u32 image0 = word(word(state + ms::kNoticeLabels) + 120);
  for (u32 k = 0; k < 3; ++k) {
    const u32 l = word(state + ms::kNoticeLabels + 4 * k);
    EXPECT_EQ(vx(l + 80, 0), 72);
    EXPECT_EQ(vy(l + 80, 0), static_cast<s32>(160 + 16 * k));
    EXPECT_EQ(vx(l + 80, 1), static_cast<s32>(72 + byte(l + 126)));
    EXPECT_EQ(byte(l + 13), 78 + 13 * (k / 2)) << "v";
    EXPECT_EQ(byte(l + 20), byte(l + 126)) << "u1 is the width";
    EXPECT_EQ(byte(l + 127), 1u) << "projected";
    EXPECT_EQ(word(l + 120) == image0, k < 2) << k;
  }
  EXPECT_EQ(word(word(state + ms::kNoticeLabels + 12) + 120),
            word(word(state + ms::kNoticeLabels + 8) + 120))
      << "the fourth record shares the third's image";
  const auto inits = logged({kTagLabelInitQuads});
  ASSERT_EQ(inits.size(), 3u);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(inits[k],
              log().logged(kTagLabelInitQuads, {word(state + ms::kNoticeLabels + 4 * k), k, 0}));
  }
}

TEST_F(NameEntryTest, TheCardStateGetsTheSaveHeaderAndTheProductCode) {
  start(3);
  visit(3, {kStart});
  expect_save_header();
  EXPECT_EQ(product_code(), "BISLPS-27500");
}

}  // namespace
}  // namespace menu_screens_name_entry_test
}  // namespace menu_screens_test
