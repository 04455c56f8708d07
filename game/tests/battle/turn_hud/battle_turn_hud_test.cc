// The turn HUD: the party status panel (numbers rebuilt when dirty, warning tints, blanks, gauge
// bars, turn gauges and the charge bar), the turn HUD's links in their order read back from the
// HUD entry, the direction arrows' pulse, and the late HUD with its kind-6 record.
#include <algorithm>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_turn_hud_ids.h"
#include "qel_core/runtime/presentation.h"
#include "tests/battle/hud_lists/battle_hud_lists_fixture.h"

namespace battle_turn_hud_test {
namespace {

using battle_hud_lists_test::HudLists;
using battle_hud_lists_test::kBattleSlots;
using battle_hud_lists_test::kPartyCharacterIds;
using call_log::Call;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

// From the timers' base, slot s has its length in the half at 2 x s and its running value in the
// half at 22 + 2 x s.
constexpr u32 kSlotFlags = game_globals::battle_slot_flags,
              kTurnQueue = game_globals::battle_turn_queue, kTimers = kTurnQueue + 36;
constexpr u32 kPanelLayout = game_globals::battle_party_panel_layout,
              kPanelXByLayout = game_globals::battle_panel_x_by_layout;
constexpr u32 kGlyphXPointer = game_globals::battle_panel_glyph_x_table, kGlyphX = 0x801C8000;
constexpr u32 kMessageWindowPointer = game_globals::battle_message_text_window,
              kMessageWindow = 0x801C8400;
constexpr u32 kScriptPointer = game_globals::battle_state_of_event_script, kScript = 0x801C9000;
constexpr u32 kArrowsPointer = game_globals::battle_direction_arrows, kArrows = 0x801CA000;
constexpr u32 kPage = 0x801CB000;  // the open list page record
// The low 24 bits of an ordering table word are the address of the next primitive, and the top 8
// bits hold a length, so addresses are masked before they are compared with links.
constexpr u32 kOt = 0x8017E000, kEntry = kOt + 4, kLinkMask = 0x00FFFFFF;
constexpr u32 kWork = game_globals::battle_area + 36408, kCombatantBytes = 368;
constexpr u32 kPilotHp = 76, kPilotMaxHp = 78, kStatus7C = 124, kStatus84 = 132;
constexpr u32 kFuel = 220, kMaxFuel = 222, kGearHp = 260, kGearMaxHp = 264;
// Graphics block regions.
constexpr u32 kShadeQuads = 1440, kFadeQuads = 1856, kHpGlyphs = 14984, kFigureGlyphs = 24584;
constexpr u32 kMemberPanels = 33628, kPanelMode = 481, kSheetX = 41540, kSheetY = 41544;
constexpr u32 kSheetCluts = 41644;
// HUD record bytes and words.
constexpr u32 kDirty = 124, kGaugeShown = 127, kChargeDrawn = 130, kChargeSelect = 144;
constexpr u32 kHpBuffer = 147, kFigureBuffer = 153, kCommandShown = 203;
constexpr u32 kHpCount = 224, kFigureCount = 236;
constexpr u32 kGraphics = battle_hud_test::kGraphicsBlock, kUi = battle_hud_test::kUiBlock;

// Shared base of the suite: it puts the panel's inputs into a known quiet state and gives helpers
// that compute expected places from the same tables the panel reads. Tests that loop over cases
// call SetUp again where one case's leftovers could change the next.
class TurnHud : public HudLists {
 protected:
  void SetUp() override {
    HudLists::SetUp();
    // Layout 1 is chosen so that a wrong row shows. The first three entries of the x table are 0,
    // layout 1 reads 10, 13 and 16, and the last three are 19, 22 and 25.
    memory[kPanelLayout] = 1;
    for (u32 k = 0; k < 9; ++k)
      set_half(kPanelXByLayout + 2 * k, static_cast<u16>(k < 3 ? 0 : 10 + 3 * (k - 3)));
    set(kGlyphXPointer, kGlyphX);
    // The slot number is added to each place so that the slots' columns differ: slot 1's place 2
    // is entry 26 and holds 8 x 2 + 1 = 17.
    for (u32 k = 0; k < 72; ++k) set_half(kGlyphX + 2 * k, static_cast<u16>(8 * (k % 24) + k / 24));
    set(kMessageWindowPointer, kMessageWindow);
    set(kScriptPointer, kScript);
    set(kArrowsPointer, kArrows);
    set(kGraphics + 41520, kPage);
    set(kFrameLinks, 0);
    for (u32 i = 0; i < 2048; ++i) memory[kPage + i] = 0;
    for (u32 i = 0; i < 240; ++i) memory[kArrows + i] = 0;
    for (u32 i = 0; i < 268; ++i) memory[kUi + i] = 0;
    // Each slot starts on panel mode 0 with a timer of length 100 at value 0, which is a full turn
    // gauge. A test then switches on just the slots it is about.
    for (u32 s = 0; s < 3; ++s) {
      memory[kSlotFlags + 8 * s] = 0;
      memory[kSlotFlags + 8 * s + 1] = 0;
      memory[kGraphics + kMemberPanels + 484 * s + kPanelMode] = 0;
      set_half(kTimers + 2 * s, 100);
      set_half(kTimers + 22 + 2 * s, 0);
    }
    set(kGraphics + kSheetX, 0x3C5);  // U = (0x3C5 & 63) x 2 = 10
    set(kGraphics + kSheetY, 0x1F4);  // V = 0xF4
    // Four different palette words, so that the word found in a quad tells which entry was picked.
    for (u32 k = 0; k < 4; ++k)
      set_half(kGraphics + kSheetCluts + 2 * k, static_cast<u16>(0x7000 + k));
    set(kOt + 4, kOt & kLinkMask);
    clear_log();
  }
  void buffer(u32 b) { call(kSetBuffer, {b}); }
  u32 rec(u32 s) const { return kWork + kCombatantBytes * s; }
  // Leaves the gear flag as it is, so the slot must not have been put in a gear since the last
  // SetUp.
  void on_foot(u32 s, u16 hp, u16 max_hp) {
    set_half(rec(s) + kPilotHp, hp);
    set_half(rec(s) + kPilotMaxHp, max_hp);
    memory[kGraphics + kMemberPanels + 484 * s + kPanelMode] = 1;
  }
  // Sets both the slot's gear flag and panel mode 2, since the two are separate bytes and have to
  // agree.
  void in_gear(u32 s, u32 hp, u32 max_hp) {
    set(rec(s) + kGearHp, hp);
    set(rec(s) + kGearMaxHp, max_hp);
    memory[kSlotFlags + 8 * s + 1] = 1;
    memory[kGraphics + kMemberPanels + 484 * s + kPanelMode] = 2;
  }
  // Matches the x table's row for layout 1, entries 3 to 5, and must change together with it.
  s32 origin(u32 s) const { return 10 + 3 * static_cast<s32>(s); }
  s32 glyph_x(u32 s, u32 k) const { return origin(s) + shalf(kGlyphX + 2 * (24 * s + k)); }
  s32 count(u32 word_offset) const { return static_cast<s32>(word(kUi + word_offset)); }
  // Keeps the logged glyph draws whose destination lies from first up to, but not including, first
  // + bytes, in the order they were made. One slot's group can thus be checked without the draws
  // for others.
  std::vector<Call> draws_into(u32 first, u32 bytes) const {
    std::vector<Call> out;
    for (const Call& c : draws()) {
      if (c.args[2] >= first && c.args[2] < first + bytes) out.push_back(c);
    }
    return out;
  }
  // The hit-point quad k of slot s in buffer b: its shading bit and colour.
  std::vector<u32> tint(u32 s, u32 k, u32 b) const {
    // A slot has 3200 bytes, a glyph 80, and each of its two buffer copies 40. Bit 0 of the
    // command byte tells the GPU to draw the texels raw, so the colour counts only when that bit
    // is 0.
    const u32 q = kGraphics + kHpGlyphs + 3200 * s + 80 * k + 40 * b;
    return {static_cast<u32>(byte(q + 7) & 1), byte(q + 4), byte(q + 5), byte(q + 6)};
  }
};

// One dirty member's numbers: the figure's and the hit points' glyphs with their places, the
// tint level (0 none, 1 yellow, 2 red).
struct NumbersCase {
  const char* name;
  bool gear;
  u32 hp, max_hp;
  std::vector<std::pair<u32, u32>> hp_cells;  // cell, glyph place
  u32 level;
};

// Hit-point digit d is cell 103 + d and the separator is cell 113. Places 0 to 2 hold the current
// value, 3 the separator, 4 to 6 the maximum, and 7 to 11 a gear's five digits. Leading zeros
// produce no glyph, but a value of 0 still shows one digit.
TEST_F(TurnHud, DirtyNumbersAreRebuiltWithBlanksAndTheWarningTint) {
  // The cases sit on the edges of the tint. Of 60 points a quarter is 15, which is yellow while 16
  // is plain, and 7 is red, being below an eighth (7.5).
  const std::vector<NumbersCase> cases = {
      {"7 of 60", false, 7, 60, {{110, 2}, {113, 3}, {109, 5}, {103, 6}}, 2},
      {"15 of 60", false, 15, 60, {{104, 1}, {108, 2}, {113, 3}, {109, 5}, {103, 6}}, 1},
      {"16 of 60", false, 16, 60, {{104, 1}, {109, 2}, {113, 3}, {109, 5}, {103, 6}}, 0},
      {"0 of 60", false, 0, 60, {{103, 2}, {113, 3}, {109, 5}, {103, 6}}, 2},
      {"gear 12345", true, 12345, 20000, {{104, 7}, {105, 8}, {106, 9}, {107, 10}, {108, 11}}, 0},
      {"gear 5", true, 5, 20000, {{108, 11}}, 2},
  };
  // Slot 1 with buffer 1 makes both offsets non-zero, so a forgotten slot or buffer step lands at
  // a different address.
  constexpr u32 s = 1;
  for (const NumbersCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Run again for each case because in_gear sets the gear flag and nothing in the loop body
    // clears it.
    SetUp();
    buffer(1);
    if (c.gear) {
      in_gear(s, c.hp, c.max_hp);
      set_half(rec(s) + kFuel, 0);
    } else {
      on_foot(s, static_cast<u16>(c.hp), static_cast<u16>(c.max_hp));
    }
    memory[kUi + kDirty + s] = 1;
    // The stored copy number starts at 0 while buffer 1 is being drawn, so finding 1 afterwards
    // proves that the panel switched it.
    memory[kUi + kHpBuffer + s] = 0;
    // Fills buffer 1's copy of all 12 quads with a colour and command that no warning tint leaves
    // behind. 0x2D has the raw bit set, so an untouched quad reads back as 1, 0x11, 0x11, 0x11.
    for (u32 k = 0; k < 12; ++k) {
      const u32 q = kGraphics + kHpGlyphs + 3200 * s + 80 * k + 40;
      memory[q + 4] = memory[q + 5] = memory[q + 6] = 0x11;
      memory[q + 7] = 0x2D;
    }
    call(kPanel);
    const u32 hp_group = kGraphics + kHpGlyphs + 3200 * s;
    std::vector<Call> want;
    // Quads are packed while places are not: in "7 of 60" the digit 7 uses quad 0 but stands at
    // place 2.
    for (u32 k = 0; k < c.hp_cells.size(); ++k) {
      want.push_back(
          draw(c.hp_cells[k].first, hp_group + 80 * k, 1, glyph_x(s, c.hp_cells[k].second), 16));
    }
    EXPECT_EQ(draws_into(hp_group, 3200), want);
    EXPECT_EQ(count(kHpCount + 4 * s), static_cast<s32>(c.hp_cells.size()));
    // The figure (0 points on foot, 0 fuel in a gear): one 0 at the units place.
    EXPECT_EQ(draws_into(kGraphics + kFigureGlyphs + 320 * s, 320),
              (std::vector<Call>{draw(131, kGraphics + kFigureGlyphs + 320 * s, 1,
                                      origin(s) + 96 * static_cast<s32>(s) + 92, 37)}));
    // The count must equal the glyphs really built, because the link step later takes that many
    // quads from the group.
    EXPECT_EQ(count(kFigureCount + 4 * s), 1);
    // An untinted number keeps the prefilled bytes. Yellow and red clear the raw bit, as the GPU
    // would otherwise ignore the colour.
    const std::vector<u32> colour = c.level == 0   ? std::vector<u32>{1, 0x11, 0x11, 0x11}
                                    : c.level == 1 ? std::vector<u32>{0, 128, 128, 0}
                                                   : std::vector<u32>{0, 128, 0, 0};
    for (u32 k = 0; k < c.hp_cells.size(); ++k) EXPECT_EQ(tint(s, k, 1), colour) << k;
    // The quad just past the last glyph must keep its filling, which shows that the tint stops at
    // the count.
    EXPECT_EQ(tint(s, static_cast<u32>(c.hp_cells.size()), 1),
              (std::vector<u32>{1, 0x11, 0x11, 0x11}));
    EXPECT_EQ(ui(kHpBuffer + s), 1);
    EXPECT_EQ(ui(kFigureBuffer + s), 1);
    EXPECT_EQ(ui(kDirty + s), 0);
  }
}

// Figure digit d is cell 131 + d, so 47 gives cells 135 and 138. The blank hundreds place uses no
// quad but still takes its 6 pixels: the digits stand at +12 and +18, in quads 0 and 1.
TEST_F(TurnHud, APointsFigureShowsItsDigitsAndKeepsTheBlanksSteps) {
  on_foot(2, 50, 50);
  memory[kSlotFlags + 16] = 47;
  memory[kUi + kDirty + 2] = 1;
  call(kPanel);
  const u32 group = kGraphics + kFigureGlyphs + 640;
  const s32 x = origin(2) + 192 + 74;
  EXPECT_EQ(draws_into(group, 320), (std::vector<Call>{draw(135, group, 0, x + 12, 37),
                                                       draw(138, group + 80, 0, x + 18, 37)}));
}

TEST_F(TurnHud, ACleanSlotKeepsItsCopyAndAnEmptyDirtySlotStaysDirty) {
  on_foot(0, 30, 90);
  memory[kUi + kDirty] = 1;
  call(kPanel);
  const s32 hp_count = count(kHpCount);
  ASSERT_GT(hp_count, 0);
  // The drawing buffer changes while the slot is clean. The stored copy numbers must stay 0, since
  // that is the copy holding the finished glyphs, and buffer 1's was not built.
  buffer(1);
  clear_log();
  call(kPanel);
  EXPECT_TRUE(draws_into(kGraphics + kHpGlyphs, 3200).empty());
  EXPECT_EQ(count(kHpCount), hp_count);
  EXPECT_EQ(ui(kHpBuffer), 0);
  EXPECT_EQ(ui(kFigureBuffer), 0);

  // An id of 127 marks the slot empty. Its counts drop to 0 so that no old number is linked, while
  // the dirty byte survives; two frames are run to show that it stays set.
  memory[kBattleSlots + 2] = 127;
  memory[kUi + kDirty] = 1;
  for (u32 frame = 0; frame < 2; ++frame) {
    call(kPanel);
    EXPECT_EQ(count(kHpCount), 0);
    EXPECT_EQ(count(kFigureCount), 0);
    EXPECT_EQ(ui(kDirty), 1);
  }
}

// The bar's length is the fuel's percentage of 56 pixels, rounded down: 24 of 100 gives 13.44, so
// 13. The colour changes below a quarter and below an eighth in whole numbers: 25 is still blue,
// 12 is still yellow (100 / 8 = 12), and 11 gets the last colour.
TEST_F(TurnHud, FuelGaugesChangeColourAtAQuarterAndAnEighth) {
  struct Case {
    u16 fuel, max_fuel;
    u32 length;
    std::vector<s32> colour;
  };
  // With a maximum of 0 the quotient is expected to be all ones. The product wraps to 4294961696
  // in 32 bits, and dividing by 10000 leaves 429496. The right edge is then cut to 16 bits: 50 +
  // 429496 becomes -29206.
  const u32 zero_length = static_cast<u32>(0xFFFFFFFFu * 5600u) / 10000u;
  const std::vector<Case> cases = {
      {25, 100, 14, {0, 0, 255}},    {24, 100, 13, {255, 255, 0}}, {12, 100, 6, {255, 255, 0}},
      {11, 100, 6, {255, 127, 127}}, {100, 100, 56, {0, 0, 255}},  {5, 0, zero_length, {0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fuel);
    SCOPED_TRACE(c.max_fuel);
    in_gear(0, 100, 100);
    set_half(rec(0) + kFuel, c.fuel);
    set_half(rec(0) + kMaxFuel, c.max_fuel);
    buffer(1);
    call(kPanel);
    // Fade quads lie in pairs per slot, at 36 x (2 x slot + buffer), so index 1 is slot 0 in
    // buffer 1.
    const u32 q = kGraphics + kFadeQuads + 36 * 1;
    const s16 x = static_cast<s16>(origin(0) + 40),
              right = static_cast<s16>(x + static_cast<s32>(c.length));
    EXPECT_EQ((std::vector<s32>{shalf(q + 8), shalf(q + 10), shalf(q + 16), shalf(q + 18),
                                shalf(q + 24), shalf(q + 26), shalf(q + 32), shalf(q + 34)}),
              (std::vector<s32>{x, 34, right, 34, x, 38, right, 38}));
    EXPECT_EQ((std::vector<s32>{byte(q + 4), byte(q + 5), byte(q + 6)}), c.colour);
    // Vertices 0 and 1 must have the same colour, so the bar's top edge is even from left to
    // right.
    EXPECT_EQ((std::vector<s32>{byte(q + 12), byte(q + 13), byte(q + 14)}), c.colour);
  }
}

// 20 points give a bar 40 pixels long. Slot 1 in buffer 0 is quad 2 of the pairs.
TEST_F(TurnHud, APointsGaugeIsTwicePointsLongAndGreenAndOtherModesWriteNothing) {
  on_foot(1, 10, 10);
  memory[kSlotFlags + 8] = 20;
  const u32 other = kGraphics + kFadeQuads + 36 * 4;  // slot 2, buffer 0: mode 0
  // A filler pattern in the quad of a slot with panel mode 0; the x of vertex 0 must still hold it
  // after the call.
  for (u32 i = 0; i < 36; ++i) memory[other + i] = 0xEE;
  call(kPanel);
  const u32 q = kGraphics + kFadeQuads + 36 * 2;
  EXPECT_EQ(shalf(q + 16) - shalf(q + 8), 40);
  EXPECT_EQ(shalf(q + 8), origin(1) + 96 + 40);
  EXPECT_EQ((std::vector<s32>{byte(q + 4), byte(q + 5), byte(q + 6)}),
            (std::vector<s32>{0, 255, 0}));
  EXPECT_EQ(byte(other + 8), 0xEE);
  EXPECT_EQ(ui(kChargeDrawn), 0);
}

// The turn gauge of slot k in buffer b: x of vertices 0 to 3, y of 0 and 2, u of 0 and 1, v of 0
// and 2, and the palette.
struct GaugeCase {
  s16 length, value;
  s32 width;
};

// The share used is p = 100 x value / length and the width is (100 - p) x 56 / 100, so value 50 of
// 100 gives 28. Nothing is clamped: value 150 gives -28. A length of 0 gives the full 56 whatever
// the value is.
TEST_F(TurnHud, TurnGaugesShrinkAsTheTimerRuns) {
  const std::vector<GaugeCase> cases = {{100, 0, 56},    {100, 50, 28}, {100, 100, 0},
                                        {100, 150, -28}, {0, 0, 56},    {0, 30, 56}};
  for (const GaugeCase& c : cases) {
    SCOPED_TRACE(c.length);
    SCOPED_TRACE(c.value);
    set_half(kTimers + 2 * 2, static_cast<u16>(c.length));
    set_half(kTimers + 22 + 2 * 2, static_cast<u16>(c.value));
    // Cleared for each case, so that the 1 expected at the end is written by this call and not
    // left from the case before.
    memory[kUi + kGaugeShown + 2] = 0;
    buffer(1);
    call(kPanel);
    const u32 q = kGraphics + kShadeQuads + 52 * 5;
    // Each slot's column is 96 pixels further right, which makes 192 for slot 2, and the gauge
    // starts 45 pixels into it.
    const s32 x = origin(2) + 192 + 45;
    EXPECT_EQ((std::vector<s32>{shalf(q + 8), shalf(q + 20), shalf(q + 32), shalf(q + 44),
                                shalf(q + 10), shalf(q + 34)}),
              (std::vector<s32>{x, x + c.width, x, x + c.width, 26, 30}));
    // The right edge's u moves two texels per pixel of width from the left edge's 10: width 28
    // gives 66. It is kept as a byte, so width -28 gives 10 - 56 = -46, stored as 210.
    EXPECT_EQ((std::vector<s32>{byte(q + 12), byte(q + 24), byte(q + 13), byte(q + 37)}),
              (std::vector<s32>{10, static_cast<u8>(10 + 2 * c.width), 0xF4, 0xF8}));
    EXPECT_EQ(half(q + 14), 0x7000);
    EXPECT_EQ(ui(kGaugeShown + 2), 1);
  }
}

// Bit 0x1000 of the first status selects palette 2. Bit 0x8000 in either half of the second status
// word selects palette 3, and the third case shows that it wins when both are set.
TEST_F(TurnHud, TheTurnGaugesPaletteFollowsThePilotsStatus) {
  struct Case {
    u16 s7c, s84_low, s84_high, clut;
  };
  for (const Case& c : {Case{0, 0, 0, 0x7000}, Case{0x1000, 0, 0, 0x7002},
                        Case{0x1000, 0x8000, 0, 0x7003}, Case{0, 0, 0x8000, 0x7003}}) {
    set_half(rec(0) + kStatus7C, c.s7c);
    set_half(rec(0) + kStatus84, c.s84_low);
    set_half(rec(0) + kStatus84 + 2, c.s84_high);
    call(kPanel);
    EXPECT_EQ(half(kGraphics + kShadeQuads + 14), c.clut)
        << c.s7c << " " << c.s84_low << " " << c.s84_high;
  }
}

TEST_F(TurnHud, TheChargeBarFollowsTheTimerOnFootAndTheFuelInAGear) {
  struct Case {
    bool gear;
    u8 character;
    u16 fuel, max_fuel;
    s16 value;
    s32 length;
  };
  // On foot the timer sets the length: value 30 of 100 gives 70 x 56 / 100 = 39. In a gear the
  // fuel does, so 50 of 100 gives 28 and a maximum of 0 gives 0. Character 7 keeps the timer's 39
  // even in a gear. The value -100 shows that nothing is clamped at the top: 200 x 56 / 100 = 112.
  const std::vector<Case> cases = {{false, 0, 0, 0, 30, 39},
                                   {true, 1, 50, 100, 30, 28},
                                   {true, 1, 5, 0, 30, 0},
                                   {true, 7, 50, 100, 30, 39},
                                   {false, 0, 0, 0, -100, 112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fuel);
    SCOPED_TRACE(c.value);
    SetUp();
    memory[kSlotFlags + 8 + 1] = c.gear ? 1 : 0;
    memory[kPartyCharacterIds + 1] = c.character;
    set_half(rec(1) + kFuel, c.fuel);
    set_half(rec(1) + kMaxFuel, c.max_fuel);
    set_half(kTimers + 22 + 2, static_cast<u16>(c.value));
    memory[kUi + kChargeSelect + 1] = 4;  // a marker state the status glyphs leave alone
    // The value 9 is neither of the flag's usual 0 and 1, so reading it back proves that the panel
    // did not write the flag while the slot has the charge bar.
    memory[kUi + kGaugeShown + 1] = 9;
    memory[kUi + kCommandShown] = 1;
    buffer(1);
    call(kPanel);
    // The charge bar has its own pair of quads after the six of the turn gauges: 6 for buffer 0
    // and 7 for buffer 1.
    const u32 q = kGraphics + kShadeQuads + 52 * 7;
    // The bar stands on y 206 and grows upwards by two pixels per unit: 39 puts its top at 128,
    // and 112 puts it at -18, off the screen.
    const s32 top = 206 - 2 * c.length;
    EXPECT_EQ((std::vector<s32>{shalf(q + 8), shalf(q + 10), shalf(q + 20), shalf(q + 22),
                                shalf(q + 32), shalf(q + 34), shalf(q + 44), shalf(q + 46)}),
              (std::vector<s32>{12, 206, 12, top, 20, 206, 20, top}));
    EXPECT_EQ(byte(q + 24), static_cast<u8>(10 + 2 * c.length));
    EXPECT_EQ(half(q + 14), 0x7001);
    EXPECT_EQ(ui(kGaugeShown + 1), 9);
    EXPECT_EQ(ui(kChargeDrawn), 1);
  }
}

// The slot is empty and selected for the charge bar at once. Emptiness must win: the gauge flag is
// cleared, and the marker value in the bar's quad stays.
TEST_F(TurnHud, AnEmptySlotClearsItsGaugeFlagEvenWithTheChargeBarSelected) {
  memory[kBattleSlots + 28 * 2 + 2] = 127;
  memory[kUi + kChargeSelect + 2] = 1;
  memory[kUi + kGaugeShown + 2] = 1;
  memory[kUi + kCommandShown] = 1;
  const u32 bar_quad = kGraphics + kShadeQuads + 52 * 6;
  set_half(bar_quad + 10, 0x1234);
  call(kPanel);
  EXPECT_EQ(ui(kGaugeShown + 2), 0);
  EXPECT_EQ(half(bar_quad + 10), 0x1234);
  EXPECT_EQ(ui(kChargeDrawn), 0);
}

// The turn HUD's links: every region a count and mark of its own; the host model follows the
// order the links are made in, and the entry draws it backwards.
constexpr u32 kLists = 0x801D0000;
constexpr u32 kHudBits = 10;  // darkening, 175, 203, 168, 198, 204 to 206, slot 1 empty, 151

// Fills the lists with differing counts and buffer copies, then predicts the whole chain on the
// host, so that a wrong count, copy or order changes the list compared.
class TurnHudLinks : public TurnHud {
 protected:
  void SetUp() override {
    TurnHud::SetUp();
    set(battle_hud_lists_test::kListsPointer, kLists);
    const u32 G = kGraphics;
    memory[G + 25620] = 1;
    memory[G + 25616] = 77;
    memory[kUi + 152] = 1;
    for (u32 k = 0; k < 4; ++k)
      memory[kUi + 116 + k] = static_cast<u8>(1 + k % 2),
                         memory[kUi + 132 + k] = static_cast<u8>(k % 2);
    // One slot for each path: mode 1 links the first glyph group, mode 2 the group 160 bytes
    // further, and mode 0 neither.
    const u8 modes[3] = {1, 2, 0};
    for (u32 j = 0; j < 3; ++j) {
      const u32 panel = G + kMemberPanels + 484 * j;
      memory[panel + kPanelMode] = modes[j];
      memory[panel + 480] = static_cast<u8>(j % 2);
      memory[panel + 482] = 2;
      memory[panel + 483] = 1;
      set(kUi + kFigureCount + 4 * j, 1 + j % 2);
      // The figures' copies run 1, 0, 1 and the hit points' 0, 1, 0, so reading one byte in place
      // of the other is noticed.
      memory[kUi + kFigureBuffer + j] = static_cast<u8>(1 - j % 2);
      set(kUi + kHpCount + 4 * j, 2 - j % 2);
      memory[kUi + kHpBuffer + j] = static_cast<u8>(j % 2);
      memory[kUi + 120 + j] = static_cast<u8>(1 + j);
    }
    memory[kUi + 123] = 2, memory[kUi + 164] = 1;
    memory[kUi + 131] = 1, memory[kUi + 162] = 0;
    set(kUi + 208, 2), set(kUi + 212, 1), memory[kUi + 163] = 1;
    for (u32 g = 0; g < 3; ++g)
      memory[kLists + 23936 + g] = static_cast<u8>(1 + g),
                              memory[kLists + 23951 + g] = static_cast<u8>(g % 2);
    memory[kPage + 1642] = 0, memory[kPage + 1644] = 1;
    set(kArrows + 224, 100);
    memory[kArrows + 228] = 1;
    // Arrow 2 stays hidden, so the skip is tested between arrows that are shown.
    for (u32 k = 0; k < 4; ++k) memory[kArrows + 230 + k] = k != 2;
  }
  // Spreads one number over the show bytes, lowest bit first, so that a plain count visits each
  // combination. Bit 8 works the other way round: set, it empties slot 1.
  void show(u32 bits) {
    memory[kGraphics + 25621] = bits & 1;
    memory[kUi + 175] = bits >> 1 & 1;
    memory[kUi + 203] = bits >> 2 & 1;
    memory[kUi + 168] = bits >> 3 & 1;
    memory[kUi + 198] = bits >> 4 & 1;
    for (u32 j = 0; j < 3; ++j) memory[kUi + 204 + j] = bits >> (5 + j) & 1;
    memory[kBattleSlots + 28 + 2] = (bits >> 8 & 1) != 0 ? 127 : 1;
    memory[kUi + 151] = (bits >> 9 & 1) != 0 ? 3 : 0;
  }
  // Bits 0 to 3 switch the page's rows, cells, icons and frame, and bit 4 chooses between 3 list
  // rows and none.
  void page(u32 kind, u32 bits) {
    memory[kUi + 183] = static_cast<u8>(kind);
    memory[kPage + 1641] = bits & 1;
    memory[kPage + 1643] = bits >> 1 & 1;
    memory[kPage + 1645] = bits >> 2 & 1;
    memory[kPage + 1647] = bits >> 3 & 1;
    memory[kPage + 1646] = (bits >> 4 & 1) != 0 ? 3 : 0;
  }
  // Must use the same formula as the doubles: tag 203 has its mark at kMarks + 48.
  static u32 mark_of(u32 tag) { return kMarks + 16 * (tag - kTagGrow); }
  void cells(std::vector<u32>& out, u32 first, u32 count, u32 buffer) const {
    for (u32 i = 0; i < count; ++i) out.push_back(first + 80 * i + 40 * buffer);
  }
  // The links of one step in the order they are made, from the rules of the step.
  std::vector<u32> model(u32 b) const {
    const u32 G = kGraphics;
    std::vector<u32> a;
    if (byte(G + 25621) != 0) {
      a.push_back(G + 25544 + 24 * byte(G + 25620));
      a.push_back(G + 25592 + 12 * byte(G + 25620));
    }
    for (u32 p = 0; p < ui(151); ++p) a.push_back(G + 2312 + 16 * (2 * p + ui(152)));
    for (u32 k = 0; k < 4; ++k) cells(a, G + 11784 + 800 * k, ui(116 + k), ui(132 + k));
    // The show byte hides a member's panel glyphs and figure together, whatever the mode.
    for (u32 j = 0; j < 3; ++j) {
      if (ui(204 + j) == 0) continue;
      const u32 panel = G + kMemberPanels + 484 * j;
      if (byte(panel + kPanelMode) == 1) cells(a, panel, byte(panel + 482), byte(panel + 480));
      if (byte(panel + kPanelMode) == 2)
        cells(a, panel + 160, byte(panel + 483), byte(panel + 480));
      cells(a, G + kFigureGlyphs + 320 * j, word(kUi + kFigureCount + 4 * j),
            ui(kFigureBuffer + j));
    }
    if (ui(175) != 0) cells(a, G + 2504, ui(123), ui(164));
    // Hit points depend on neither the show byte nor the slot's id; a count of 0 is what keeps
    // them out.
    for (u32 j = 0; j < 3; ++j)
      cells(a, G + kHpGlyphs + 3200 * j, word(kUi + kHpCount + 4 * j), ui(kHpBuffer + j));
    for (u32 j = 0; j < 3; ++j) {
      if (byte(kBattleSlots + 28 * j + 2) == 127) continue;
      cells(a, G + 2072 + 80 * j, 1, ui(131));
      if (ui(204 + j) != 0) {
        cells(a, G + 480 * j, ui(120 + j), ui(162));
        // The gauge bar follows the buffer now being drawn, unlike the glyph groups, which follow
        // their stored copy numbers because they are not rebuilt every frame.
        a.push_back(G + kFadeQuads + 36 * (2 * j + b));
      }
    }
    if (ui(203) != 0) {
      cells(a, G + 25628, word(kUi + 208), ui(163));
      cells(a, G + 29628, word(kUi + 212), ui(163));
    }
    a.push_back(mark_of(kTagPageGlyphs));
    a.push_back(mark_of(kTagMessages));
    if (ui(168) != 0) {
      const u32 groups[3] = {21840, 22080, 23680};
      for (u32 g = 0; g < 3; ++g)
        cells(a, kLists + groups[g], byte(kLists + 23936 + g), byte(kLists + 23951 + g));
    }
    const u32 ma = byte(kPage + 1642), mb = byte(kPage + 1644), rows = byte(kPage + 1646);
    const u32 kind = ui(183);
    // Kinds 1 to 5 link the image, and kind 5 links nothing else of the page. Kinds 0 and 6 lie
    // just outside the range.
    if (kind >= 1 && kind <= 5) a.push_back(mark_of(kTagPageImage));
    const bool rows_on = byte(kPage + 1641) != 0, cells_on = byte(kPage + 1643) != 0;
    const bool icons_on = byte(kPage + 1645) != 0, frame_on = byte(kPage + 1647) != 0;
    if (kind == 1) {
      if (rows_on) cells(a, kPage + 1040, 6, mb);
      // The page has two independent copy numbers: the rows and the single cell at 960 follow one,
      // the cells from 320 on the other.
      if (cells_on) {
        if (rows != 0) cells(a, kPage + 960, 1, mb);
        cells(a, kPage + 320, 1, ma);
        cells(a, kPage + 400, rows, ma);
        a.push_back(mark_of(kTagPageText));
        a.push_back(mark_of(kTagPageIcons));
      }
    } else if (kind == 2) {
      if (cells_on) cells(a, kPage + 320, 1, ma), cells(a, kPage + 400, 1, ma);
      // Icons come before text here, while kinds 1 and 4 link the text first.
      if (icons_on) a.push_back(mark_of(kTagPageIcons)), a.push_back(mark_of(kTagPageText));
    } else if (kind == 3) {
      if (frame_on) a.push_back(kPage + 1520 + 36 * mb), a.push_back(kPage + 1592 + 24 * mb);
    } else if (kind == 4) {
      if (cells_on) {
        if (rows != 0) cells(a, kPage + 960, 1, mb);
        cells(a, kPage + 320, 1, ma);
        a.push_back(mark_of(kTagPageText));
        a.push_back(mark_of(kTagPageIcons));
      }
    }
    if (ui(198) != 0) {
      for (u32 k = 0; k < 4; ++k) {
        if (byte(kArrows + 230 + k) != 0) a.push_back(kArrows + 56 * k + 28 * byte(kArrows + 228));
      }
    }
    a.push_back(mark_of(kTagGaugesAndWindows));
    a.push_back(mark_of(kTagSteppedLine));
    a.push_back(mark_of(kTagHudLists));
    // Each primitive is linked in at the head of the entry, so walking the entry meets the last
    // one first. The list is therefore returned reversed.
    return {a.rbegin(), a.rend()};
  }
};

TEST_F(TurnHudLinks, EveryCombinationOfTheShowBytesLinksInTheStepsOrder) {
  for (u32 b = 0; b < 2; ++b) {
    buffer(b);
    for (u32 bits = 0; bits < (1u << kHudBits); ++bits) {
      show(bits);
      page(1, 0x1F);
      // Without the reset the chain would still hold the previous combination's links.
      reset_entry();
      call(kTurnHudPrims);
      ASSERT_EQ(entry_one(), model(b)) << "show bits " << bits << ", buffer " << b;
    }
  }
}

// Runs 7 kinds with 32 settings each, including 0 and 6 on either side of the handled kinds. With
// all show bits set, slot 1 counts as empty throughout.
TEST_F(TurnHudLinks, EveryListPageKindLinksItsPartsInItsOrder) {
  show((1u << kHudBits) - 1);
  for (u32 kind = 0; kind <= 6; ++kind) {
    for (u32 bits = 0; bits < 32; ++bits) {
      page(kind, bits);
      reset_entry();
      call(kTurnHudPrims);
      ASSERT_EQ(entry_one(), model(0)) << "kind " << kind << ", page bits " << bits;
    }
  }
}

// States its expectation without the model, so a mistake shared by the model and the step would
// still show. Page bits 0x02 switch on the cells alone.
TEST_F(TurnHudLinks, KindTwoWithoutIconsShowsTheImageAndCellsOnly) {
  show(0);
  page(2, 0x02);
  call(kTurnHudPrims);
  const std::vector<u32> e = entry_one();
  EXPECT_EQ(std::count(e.begin(), e.end(), mark_of(kTagPageImage)), 1);
  EXPECT_EQ(std::count(e.begin(), e.end(), kPage + 320), 1);
  EXPECT_EQ(std::count(e.begin(), e.end(), kPage + 400), 1);
  EXPECT_EQ(std::count(e.begin(), e.end(), mark_of(kTagPageIcons)), 0);
  EXPECT_EQ(std::count(e.begin(), e.end(), mark_of(kTagPageText)), 0);
}

TEST_F(TurnHudLinks, TheDarkeningTakesItsLevelAndAnEmptySlotLosesPortraitAndGauge) {
  // Bits 0, 6 and 8: the darkening, slot 1's show byte, and slot 1 empty. The show byte is on so
  // that the lost gauge can be due only to the empty slot.
  show(1 | 1u << 6 | 1u << 8);
  call(kTurnHudPrims);
  EXPECT_EQ((std::vector<u32>{byte(kGraphics + 25544 + 24 + 4), byte(kGraphics + 25544 + 24 + 5),
                              byte(kGraphics + 25544 + 24 + 6)}),
            (std::vector<u32>{77, 77, 77}));
  const std::vector<u32> e = entry_one();
  EXPECT_EQ(std::count(e.begin(), e.end(), kGraphics + 2072 + 80 + 40), 0);
  EXPECT_EQ(std::count(e.begin(), e.end(), kGraphics + kFadeQuads + 36 * 2), 0);
  // The empty slot's hit points are still linked, from copy 1 as set up.
  EXPECT_EQ(std::count(e.begin(), e.end(), kGraphics + kHpGlyphs + 3200 + 40), 1);
}

TEST_F(TurnHudLinks, TheArrowsPulseHoldsEachEndForTwoFrames) {
  show(1u << 4);
  set(kArrows + 224, 64);
  // Starts the pulse on its way up; byte 229 holds the direction and the word at 224 the level.
  memory[kArrows + 229] = 1;
  std::vector<u32> want;
  // The climb from 64 to 252 in steps of 4 takes 48 frames and the descent another 48. As each
  // loop includes both ends, 252 appears twice in a row, and the two values pushed afterwards
  // repeat 64 and start the next climb, 98 frames in all.
  for (s32 v = 64; v <= 252; v += 4) want.push_back(static_cast<u32>(v));
  for (s32 v = 252; v >= 64; v -= 4) want.push_back(static_cast<u32>(v));
  want.push_back(64);
  want.push_back(68);
  std::vector<u32> red;
  for (u32 frame = 0; frame < want.size(); ++frame) {
    call(kTurnHudPrims);
    // Arrow 3's second copy, chosen by the 1 in byte 228. Red alone carries the pulse.
    red.push_back(byte(kArrows + 56 * 3 + 28 + 4));
    EXPECT_EQ(byte(kArrows + 56 * 2 + 28 + 4), 0) << "arrow 2 is not shown";
    EXPECT_EQ((std::vector<u32>{byte(kArrows + 56 * 3 + 28 + 5), byte(kArrows + 56 * 3 + 28 + 6)}),
              (std::vector<u32>{0, 0}));
  }
  EXPECT_EQ(red, want);
}

// The late HUD: its run of routines and the kind-6 record of what steps 3 and 4 linked.
class LateHud : public TurnHud {
 protected:
  void SetUp() override {
    TurnHud::SetUp();
    // Stands in for the host's side of the import: it stores the record the module hands over, so
    // that a test can read it from the store.
    imports.on("present", [this](const auto& c, auto& ram) {
      const auto stored =
          qel_core::presentation::present(store, nullptr, ram, c.args[0], c.args[1], c.args[2]);
      EXPECT_TRUE(stored) << (stored ? "" : stored.error());
      return qel_core::module::ImportResult::done();
    });
    store.enabled = true;
    memory[kScript + 2036] = 1;
    set(kOt + 4, 0x00ABCDE0);  // an earlier first primitive the walk must meet
  }
  qel_core::presentation::Presentation store;
};

TEST_F(LateHud, TheRecordCoversWhatTheScriptWindowAndTheMessageFrameLinked) {
  struct Case {
    u8 script_window, message_frame;
    u32 links;
    bool record;
    u32 first, last;
  };
  const u32 script_prim = kScript + 1956 + 40;
  // The record names the first and last primitive as the walk meets them. With 3 frame links after
  // the script window, the first is the third frame link and the last is the script's. The limit
  // is 4096 primitives in total: 4097 frame links, or 4096 and the script's one, give no record.
  const std::vector<Case> cases = {
      {0, 0, 0, false, 0, 0},
      {1, 0, 0, true, script_prim, script_prim},
      {1, 1, 3, true, kFrameChain + 16, script_prim},
      {0, 1, 4096, true, kFrameChain + 8 * 4095, kFrameChain},
      {0, 1, 4097, false, 0, 0},
      {1, 1, 4096, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.links);
    SCOPED_TRACE(int{c.script_window});
    set(kOt + 4, 0x00ABCDE0);
    // Cleared for each case, so that the size checked below counts this call's records alone.
    store.current.clear();
    clear_log();
    memory[kUi + 200] = c.script_window;
    memory[kUi + 201] = c.message_frame;
    set(kFrameLinks, c.links);
    buffer(1);
    call(kLateHud);
    ASSERT_EQ(store.current.size(), c.record ? 1u : 0u);
    if (c.record) {
      EXPECT_EQ(store.current[0].kind, 6u);
      ASSERT_EQ(store.current[0].bytes.size(), 8u);
      EXPECT_EQ(store.current[0].word(0), c.first & kLinkMask);
      EXPECT_EQ(store.current[0].word(1), c.last & kLinkMask);
    }
    std::vector<u32> tags;
    // The script window leaves no tag in the log, so its byte must not change the sequence; the
    // message frame adds its tag between the messages and the gauges.
    for (const Call& k : logged({kTagGrow, kTagPageGlyphs, kTagMessages, kTagFrame,
                                 kTagGaugesAndWindows, kTagSteppedLine, kTagHudLists})) {
      tags.push_back(k.tag);
      if (k.tag == kTagFrame) {
        EXPECT_EQ(k.args, (std::vector<u32>{kMessageWindow, kEntry, 1, 0, 0, 0, 0}));
      }
    }
    std::vector<u32> want = {kTagGrow, kTagPageGlyphs, kTagMessages};
    if (c.message_frame != 0) want.push_back(kTagFrame);
    want.insert(want.end(), {kTagGaugesAndWindows, kTagSteppedLine, kTagHudLists});
    EXPECT_EQ(tags, want);
  }
}

}  // namespace
}  // namespace battle_turn_hud_test
