// The party panels and the turn marker: the panel glyphs by layout, the flight's set-up, steps,
// growth and landing, states that build nothing, the refresh flags, the HP warning tint and the
// shown condition.
#include <vector>

#include "battle/global_addresses.h"
#include "battle_hud_lists_fixture.h"

namespace battle_hud_lists_test {
namespace battle_hud_panels_test {
namespace {

constexpr u32 kPanelXTable = game_globals::battle_panel_x_by_layout,
              kLayout = game_globals::battle_party_panel_layout;
constexpr u32 kPanelGlyphs = 11784, kMarkerGlyphs = 14184;
// BattleUi fields.
constexpr u32 kStartX = 52, kTargetX = 60, kStartY = 68, kTargetY = 76, kStepX = 84, kStepY = 92,
              kOffsetX = 100, kOffsetY = 108, kPanelCount = 116, kMarkerCount = 119, kRefresh = 124,
              kGaugeShown = 127, kGaugeBuffer = 132, kState = 144, kMoveSteps = 169,
              kSpinSteps = 171, kAtPanel = 204, kScale = 260, kAngle = 262;
constexpr u32 kRefreshPending = 747;

class Panels : public HudLists {
 protected:
  void SetUp() override {
    HudLists::SetUp();
    // Cell 143 of two parts, 82 of one and 83 of two: the darker parts are told apart.
    memory[battle_hud_test::kCellParts + 143] = 2;
    memory[battle_hud_test::kCellParts + 83] = 2;
    for (u32 s = 0; s < 3; ++s) memory[kUiBlock + kState + s] = 4;
  }
  s32 s32_at(u32 offset) const { return static_cast<s32>(word(kUiBlock + offset)); }
  void panel_x(u32 layout, u32 slot, u16 x) { set_half(kPanelXTable + 2 * (3 * layout + slot), x); }
  u32 panel_list(u32 s) const { return kGraphicsBlock + kPanelGlyphs + 800 * s; }
  u32 marker_list() const { return kGraphicsBlock + kMarkerGlyphs; }
  // A tick's steps, then one panel build.
  void frame() {
    memory[kUiBlock + kMoveSteps] = static_cast<u8>(memory[kUiBlock + kMoveSteps] + 6);
    memory[kUiBlock + kSpinSteps] = static_cast<u8>(memory[kUiBlock + kSpinSteps] + 1);
    clear_log();
    call(kPanels);
  }
  static Call rotated(u32 cell, u32 area, u32 buffer, s32 x, s32 y, s16 scale, s16 angle) {
    return {kTagRotated,
            {cell, area, buffer, static_cast<u32>(x), static_cast<u32>(y),
             static_cast<u16>(scale) | static_cast<u32>(static_cast<u16>(scale)) << 16,
             static_cast<u32>(angle)}};
  }
};

// Layout 1, slot 2: X = table entry 5 + 68 + 192.
TEST_F(Panels, APanelAtRestBuildsItsBaseAndTheHalfSizeMarker) {
  memory[kLayout] = 1;
  panel_x(1, 2, 7);
  memory[kUiBlock + kState + 2] = 0;
  buffer(1);
  call(kPanels);
  const u32 list = panel_list(2);
  EXPECT_EQ(draws(),
            (std::vector<Call>{draw(143, list, 1, 267, 31), draw(82, list + 160, 1, 271, 28, 2048),
                               draw(83, list + 240, 1, 271, 28, 2048)}));
  EXPECT_EQ(ui(kPanelCount + 2), 5);
  EXPECT_EQ(ui(kGaugeBuffer + 2), 1);
  EXPECT_EQ(ui(kAtPanel + 2), 1);
  // Only cell 83's parts, in the buffer built, are darkened and subtractive.
  for (u32 part = 0; part < 5; ++part) {
    for (u32 b = 0; b < 2; ++b) {
      const u32 q = list + 80 * part + 40 * b;
      const bool dark = part >= 3 && b == 1;
      EXPECT_EQ(byte(q + kQuadRgb), dark ? 64 : 0) << part << b;
      EXPECT_EQ(half(q + kQuadTpage) & 0x40, dark ? 0x40 : 0) << part << b;
    }
  }
}

struct FlightCase {
  const char* name;
  bool in_gear;
  u16 table_x;  // X = table_x + 68 (slot 0, layout 0)
  s32 start_x, start_y, step_x;
};

class Flight : public Panels, public ::testing::WithParamInterface<FlightCase> {};

// The flight from X = 1,068: on foot it starts at (1,072, 28) with the step 1,051 x 256 / 119;
// in its gear at (1,068, 36) with 1,047 x 256 / 111. Each frame's position follows the offsets
// of that frame's 6 steps, the marker growing and turning after it is drawn; it lands in the
// frame it passes x = 16 or y = 152 and is drawn at (16, 152) from the next.
TEST_P(Flight, FliesFromItsPanelAndLands) {
  const FlightCase& c = GetParam();
  panel_x(0, 0, c.table_x);
  memory[kSlotStates] = c.in_gear ? 2 : 0;
  memory[kUiBlock + kGaugeShown] = 1;
  memory[kUiBlock + kPanelCount] = 9;
  memory[kUiBlock + kAtPanel] = 1;
  memory[kUiBlock + kState] = 3;
  buffer(0);
  clear_log();
  call(kPanels);
  EXPECT_EQ(s32_at(kStartX), c.start_x);
  EXPECT_EQ(s32_at(kStartY), c.start_y);
  EXPECT_EQ(s32_at(kTargetX), 16);
  EXPECT_EQ(s32_at(kTargetY), 152);
  EXPECT_EQ(s32_at(kStepX), c.step_x);
  EXPECT_EQ(s32_at(kStepY), 256);
  EXPECT_EQ(ui(kPanelCount), c.in_gear ? 9 : 0) << "the panel's list goes only on foot";
  EXPECT_EQ(ui(kAtPanel), c.in_gear ? 0 : 1);
  // The model: the offsets after n steps, the scale and angle before the frame's growth.
  s32 steps = 6, scale = 2048, angle = 0;
  u32 b = 0;
  for (s32 f = 1;; ++f) {
    const s32 x = c.start_x + ((-c.step_x * steps) >> 8), y = c.start_y + steps;
    EXPECT_EQ(draws(kTagRotated),
              (std::vector<Call>{rotated(82, marker_list(), b, x, y, static_cast<s16>(scale),
                                         static_cast<s16>(angle)),
                                 rotated(83, marker_list() + 80, b, x, y, static_cast<s16>(scale),
                                         static_cast<s16>(angle))}))
        << "frame " << f;
    EXPECT_EQ(ui(kMarkerCount), 3);
    EXPECT_EQ(ui(kGaugeBuffer + 3), b);
    EXPECT_EQ(byte(marker_list() + 80 + 40 * b + kQuadCode) & 2, 2) << "cell 83 semi-transparent";
    EXPECT_EQ(byte(marker_list() + 40 * b + kQuadCode) & 2, 0);
    EXPECT_EQ(ui(kMoveSteps), 0);
    EXPECT_EQ(ui(kSpinSteps), 0);
    scale += 102, angle += 128;
    EXPECT_EQ(shalf(kUiBlock + kScale), scale);
    EXPECT_EQ(shalf(kUiBlock + kAngle), angle);
    EXPECT_EQ(ui(kGaugeShown), c.in_gear ? 1 : 0);
    const bool lands = x <= 16 || y >= 152;
    ASSERT_EQ(ui(kState), lands ? 1 : 2) << "frame " << f << " at " << x << ", " << y;
    if (lands) break;
    ASSERT_LT(f, 40) << "never lands";
    b ^= 1;
    buffer(b);
    steps += 6;
    frame();
  }
  buffer(1);
  frame();
  EXPECT_EQ(draws(kTagRotated),
            (std::vector<Call>{rotated(82, marker_list(), 1, 16, 152, 4096, 3072),
                               rotated(83, marker_list() + 80, 1, 16, 152, 4096, 3072)}));
  EXPECT_EQ(byte(marker_list() + 80 + 40 + kQuadRgb), 64) << "landed: half subtractive";
  EXPECT_EQ(half(marker_list() + 80 + 40 + kQuadTpage) & 0x40, 0x40);
  EXPECT_EQ(ui(kState), 1);
}

INSTANTIATE_TEST_SUITE_P(Panels, Flight,
                         ::testing::Values(FlightCase{"OnFoot", false, 1000, 1072, 28, 2260},
                                           FlightCase{"InGear", true, 1000, 1068, 36, 2414},
                                           FlightCase{"InGearPassingY", true, 0, 68, 36, 108},
                                           FlightCase{"InGearReachingX16", true, 107, 175, 36, 355},
                                           FlightCase{"OnFootNearTheCorner", false, 0, 72, 28,
                                                      109}),
                         [](const auto& info) { return std::string(info.param.name); });

// Character 7 never boards: with its slot state set it still flies from the panel on foot.
TEST_F(Panels, CharacterSevenFliesOnFoot) {
  memory[kPartyCharacterIds + 1] = 7;
  memory[kSlotStates + 8] = 2;
  panel_x(0, 1, 0);
  memory[kUiBlock + kState + 1] = 3;
  call(kPanels);
  EXPECT_EQ(s32_at(kStartX), 68 + 96 + 4);
  EXPECT_EQ(s32_at(kStartY), 28);
}

// Pinned: with no steps pending the marker stays where its offsets put it and lands only by the
// usual test.
TEST_F(Panels, AFlyingCallWithoutStepsDrawsAtItsOffsets) {
  memory[kUiBlock + kState] = 2;
  set(kUiBlock + kStartX, 100);
  set(kUiBlock + kStartY, 40);
  set(kUiBlock + kTargetX, 16);
  set(kUiBlock + kTargetY, 152);
  set(kUiBlock + kOffsetX, static_cast<u32>(-600));
  set(kUiBlock + kOffsetY, 1024);
  call(kPanels);
  ASSERT_EQ(draws(kTagRotated).size(), 2u);
  EXPECT_EQ(draws(kTagRotated)[0].args[3], 97u);
  EXPECT_EQ(draws(kTagRotated)[0].args[4], 44u);
  EXPECT_EQ(ui(kState), 2);
}

// States 4 and up and empty slots build nothing; the other slots go on as usual.
TEST_F(Panels, StatesFourAndUpAndEmptySlotsBuildNothing) {
  memory[kUiBlock + kState + 0] = 0;
  memory[kUiBlock + kState + 1] = 200;
  memory[kUiBlock + kState + 2] = 0;
  memory[kBattleSlots + 2 * kBattleSlotBytes + 2] = 127;
  memory[kUiBlock + kPanelCount + 1] = 7;
  memory[kUiBlock + kPanelCount + 2] = 7;
  call(kPanels);
  const auto d = draws();
  ASSERT_EQ(d.size(), 3u);
  for (const Call& c : d) EXPECT_EQ(c.args[2] - kPanelGlyphs - kGraphicsBlock < 800, true);
  EXPECT_EQ(ui(kPanelCount + 1), 7);
  EXPECT_EQ(ui(kPanelCount + 2), 7);
  EXPECT_EQ(ui(kAtPanel + 1), 0);
}

TEST_F(Panels, RefreshFlagsMoveFromPendingThenAFrameRuns) {
  const u32 pending = battle_hud_test::kTurnStateBlock + kRefreshPending;
  memory[pending] = 1, memory[pending + 1] = 0, memory[pending + 2] = 1, memory[pending + 3] = 9;
  memory[kUiBlock + kRefresh + 1] = 1;
  call(kPublishRefresh);
  EXPECT_EQ(bytes(kUiBlock + kRefresh, 3), (std::vector<u8>{1, 0, 1}));
  EXPECT_EQ(logged({battle_hud_test::kTagWaitFrame}).size(), 1u);
  call(kClearRefresh);
  EXPECT_EQ(bytes(pending, 4), (std::vector<u8>{0, 0, 0, 9}));
  EXPECT_EQ(bytes(kUiBlock + kRefresh, 3), (std::vector<u8>{1, 0, 1}));
}

TEST_F(Panels, HpTintColoursTheBuiltCopiesYellowOrRed) {
  constexpr u32 kList = 0x80170000;
  struct Case {
    s32 first, end, mode;
    u8 green;
  };
  for (const Case c : {Case{1, 3, 1, 128}, Case{0, 2, 0, 0}, Case{1, 2, 2, 0}, Case{2, 2, 1, 0},
                       Case{3, 1, 1, 0}}) {
    for (u32 i = 0; i < 4 * 80; ++i) memory[kList + i] = 0;
    for (u32 q = 0; q < 8; ++q) memory[kList + 40 * q + kQuadCode] = 0x2D;
    buffer(1);
    call(kTint,
         {kList, static_cast<u32>(c.first), static_cast<u32>(c.end), static_cast<u32>(c.mode)});
    for (s32 part = 0; part < 4; ++part) {
      for (u32 b = 0; b < 2; ++b) {
        const u32 q = kList + 80 * static_cast<u32>(part) + 40 * b;
        const bool tinted = b == 1 && part >= c.first && part < c.end;
        EXPECT_EQ(bytes(q + kQuadRgb, 3),
                  (tinted ? std::vector<u8>{128, c.green, 0} : std::vector<u8>{0, 0, 0}))
            << c.first << ".." << c.end << " part " << part << " copy " << b;
        EXPECT_EQ(byte(q + kQuadCode), tinted ? 0x2C : 0x2D);
      }
    }
  }
}

TEST_F(Panels, ShownConditionTakesTheFirstTestThatHolds) {
  struct Case {
    u16 s7c, s80;
    u32 s84;
    u16 hp, max_hp;
    u32 code;
  };
  const Case cases[] = {{0xC000, 0, 0, 100, 100, 8},      {0x8000, 0x3000, 0, 1, 100, 1},
                        {0x2000, 0x1000, 0, 100, 100, 2}, {0x1802, 0x3000, 0, 100, 100, 3},
                        {0x1802, 0x2000, 0, 100, 100, 4}, {0x1802, 0, 0, 100, 100, 5},
                        {0x1002, 0, 0, 100, 100, 6},      {0x0002, 0, 0x80000000, 100, 100, 3},
                        {0, 0, 0x80000000, 100, 100, 7},  {0, 0, 0x00008000, 1, 100, 7},
                        {0, 0, 0x7FFF7FFF, 12, 100, 0},   {0, 0, 0, 11, 100, 5},
                        {0, 0x0FFF, 0, 0, 7, 0}};
  for (const Case& c : cases) {
    const u32 pilot = combatant(2);
    set_half(pilot + 124, c.s7c);
    set_half(pilot + 128, c.s80);
    set(pilot + 132, c.s84);
    set_half(pilot + 76, c.hp);
    set_half(pilot + 78, c.max_hp);
    set_half(gear(2) + 124, 0xFFFF);  // the gear's words are never read
    EXPECT_EQ(call(kCondition, {2}), c.code)
        << std::hex << c.s7c << " " << c.s80 << " " << c.s84 << std::dec << " hp " << c.hp;
  }
}

}  // namespace
}  // namespace battle_hud_panels_test
}  // namespace battle_hud_lists_test
