// The gear HUD: its turn values and the booster, the command numbers' digit texts, every glyph
// list with its cells, places and blends, the fuel line, and 200 shows against a host model of
// the booster over the seeded random generator.
#include <map>
#include <tuple>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_hud_lists_fixture.h"

namespace battle_hud_lists_test {
namespace battle_gear_hud_test {
namespace {

constexpr u32 kGearHud = game_globals::battle_gear_hud,
              kFixedGlyphIds = game_globals::battle_gear_hud_fixed_glyph_ids;
constexpr u32 kSlot = 1;
// Pilot, gear and combatant fields.
constexpr u32 kFlags32 = 50, kHp = 76, kMaxHp = 78, kField54 = 84, kCharacterId = 86, kLevel = 98,
              kStatus7C = 124, kStatus80 = 128, kStatus84 = 132, kGearId = 160;
constexpr u32 kBonus0 = 18, kBonus2 = 34, kGearFuel = 56, kMaxFuel = 58, kAttack = 60,
              kAttackScale = 63, kChargeRate = 87, kGearHp = 96, kGearMaxHp = 100, kSpeed = 152,
              kDefense = 153;
constexpr u32 kAttackLevel = 328, kBoosterTurns = 354;
// The lists: offset and room.
struct Room {
  u32 offset, parts;
};
// Room is counted in parts of 80 bytes. Several lists touch: the front one ends at 5920 + 45 x 80
// = 9520, where the back one starts, and the last ends at 21440 + 31 x 80 = 23920, where the bytes
// counting each list's parts begin.
constexpr Room kBase{0, 12}, kFront{5920, 45}, kBack{9520, 43}, kHeat{15040, 11},
    kLevelList{16000, 17}, kLevelBack{17360, 9}, kWarnings{19680, 5}, kAttackDigits{20080, 4},
    kBoostDigits{20400, 3}, kDefenseDigits{20640, 4}, kSpeedDigits{20960, 2}, kFuelDigits{21120, 4},
    kMaxFuelDigits{21440, 31};

struct Glyph {
  u32 cell;
  s32 x, y;
  bool operator==(const Glyph&) const = default;
};
// Lets a failed comparison print cells and places instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Glyph& g) {
  return o << "{" << g.cell << " at " << g.x << ", " << g.y << "}";
}

class GearHud : public HudLists {
 protected:
  // Table tests call this again before each case, so the fields a case leaves alone go back to the
  // plain gear below.
  void SetUp() override {
    HudLists::SetUp();
    memory[kPartyCharacterIds + kSlot] = 2;
    // The ids 20 to 23 are all different, so a test can tell which fixed glyph went to the front
    // list and which to the back.
    for (u32 i = 0; i < 4; ++i) memory[kFixedGlyphIds + i] = static_cast<u8>(20 + i);
    // A plain gear: full health, fuel 50 of 80, attack 12 x 3 + 7, level 0.
    pilot16(kHp, 100), pilot16(kMaxHp, 100), pilot8(kLevel, 20), pilot8(kGearId, 1);
    gear32(kGearHp, 1000), gear32(kGearMaxHp, 1000);
    gear16(kGearFuel, 50), gear16(kMaxFuel, 80);
    gear8(kAttack, 12), gear8(kAttackScale, 3), gear8(kBonus0, 7), gear8(kBonus2, 5);
    gear8(kSpeed, 9), gear8(kDefense, 30), gear8(kChargeRate, 0);
    set(kRandSeed, 12345);
  }
  void pilot8(u32 f, u8 v) { memory[combatant(kSlot) + f] = v; }
  void pilot16(u32 f, u16 v) { set_half(combatant(kSlot) + f, v); }
  void gear8(u32 f, u8 v) { memory[gear(kSlot) + f] = v; }
  void gear16(u32 f, u16 v) { set_half(gear(kSlot) + f, v); }
  void gear32(u32 f, u32 v) { set(gear(kSlot) + f, v); }
  // Writes the halfword at 36 in a 40-byte command record, with 1680 bytes of records per slot.
  // Command 0 of slot 1 lies at 8744 + 1680 + 36 = 10460 in the work area.
  void command(u32 i, u16 hud_state) {
    set_half(kWork + 8744 + 1680 * kSlot + 40 * i + 36, hud_state);
  }
  u16 hud16(u32 f) const { return half(kGearHud + f); }
  u8 hud8(u32 f) const { return byte(kGearHud + f); }
  // The heap position and the log are reset first, so the block comes from the start of the heap
  // area and glyphs() sees the draws of this show alone.
  void show() {
    set(battle_hud_test::kHeapNext, 0);
    clear_log();
    call(kGearShow, {kSlot});
  }
  // The glyphs built into a list, in order.
  std::vector<Glyph> glyphs(const Room& r) const {
    std::vector<Glyph> out;
    // A draw belongs to the list whose room holds its target address. Each is taken as one 80-byte
    // part, so a second build of the same list in one log fails the back-to-back check; clear the
    // log between builds.
    for (const Call& c : draws()) {
      if (c.args[2] >= lists() + r.offset && c.args[2] < lists() + r.offset + 80 * r.parts) {
        EXPECT_EQ(c.args[6], 4096u) << "full scale";
        EXPECT_EQ(c.args[2], lists() + r.offset + 80 * out.size()) << "parts back to back";
        out.push_back({c.args[1], static_cast<s32>(c.args[4]), static_cast<s32>(c.args[5])});
      }
    }
    return out;
  }
  // Each built part's blend in the current buffer: 0x20 additive, 0x40 subtractive, 0 none.
  std::vector<u32> blends(const Room& r, u32 count) const {
    std::vector<u32> out;
    for (u32 i = 0; i < count; ++i) {
      // Each 80-byte part holds two 40-byte quads, one per buffer, and the low bit of the drawing
      // buffer picks the one just built.
      const u32 q = lists() + r.offset + 80 * i + 40 * (word(battle_hud_test::kDrawingBuffer) & 1);
      // The blend bits of the texture page count only when the quad's semi-transparency bit is
      // set. A blended quad with both page bits clear would also read as 0.
      out.push_back(byte(q + kQuadCode) & 2 ? half(q + kQuadTpage) & 0x60 : 0);
    }
    return out;
  }
};

TEST_F(GearHud, ValuesFollowTheGearAndThePilot) {
  struct Case {
    const char* name;
    u8 rate, level, character, gear_id, field54;
    u16 first_command, game_flags;
    u32 gear_hp, gear_max_hp;
    u8 pilot_level;
    // A zero rate gives 30, otherwise rate x first command: 5 x 7 = 35. Level 2 adds 40 for 75,
    // and level 4 turns 30 into 300. The product keeps 16 bits: 200 x 400 = 80000 becomes 14464.
    u16 charge;
    // Attack x scale + first bonus is 12 x 3 + 7 = 43; character 4 also gets the second bonus of
    // 5, making 48.
    s16 attack;
    // The chance is (base + 5) x tenths of health lost, cut to a byte and then capped at 99. Base
    // 30 with nine tenths lost gives 35 x 9 = 315, which is 59 as a byte; base 15 with six tenths
    // lost gives 120, shown as 99. Full health still counts one tenth, giving 35.
    u16 chance;
  };
  const Case cases[] = {
      {"no charge rate", 0, 0, 2, 1, 0, 9, 0, 1000, 1000, 20, 30, 43, 0},
      {"rate times the first command", 5, 0, 2, 1, 0, 7, 0, 1000, 1000, 20, 35, 43, 0},
      {"level 2 adds 40", 5, 2, 2, 1, 0, 7, 0, 1000, 1000, 20, 75, 43, 0},
      {"level 4 multiplies by 10", 0, 4, 2, 1, 0, 7, 0, 1000, 1000, 20, 300, 43, 0},
      {"16-bit product", 200, 0, 2, 1, 0, 400, 0, 1000, 1000, 20, 14464, 43, 0},
      {"character 4's second bonus", 0, 0, 4, 1, 0, 0, 0, 1000, 1000, 20, 30, 48, 0},
      {"gear 3 has no booster", 0, 0, 2, 3, 90, 0, 0x4000, 100, 1000, 60, 30, 43, 0},
      {"gear 15 always 99", 0, 0, 2, 15, 0, 0, 0, 1000, 1000, 1, 30, 43, 99},
      {"booster not yet available", 0, 0, 2, 1, 30, 0, 0, 100, 1000, 60, 30, 43, 0},
      {"pilot level 49", 0, 0, 2, 1, 30, 0, 0x4000, 100, 1000, 49, 30, 43, 0},
      {"nine tenths lost, base 30", 0, 0, 2, 1, 30, 0, 0x4000, 100, 1000, 50, 30, 43, 59},
      {"full health counts one tenth", 0, 0, 2, 1, 30, 0, 0x4000, 1000, 1000, 50, 30, 43, 35},
      {"capped at 99", 0, 0, 2, 1, 15, 0, 0x4000, 400, 1000, 50, 30, 43, 99},
      {"maximum below 10 divides by 0", 0, 0, 2, 1, 0, 0, 0x4000, 3, 9, 50, 30, 43, 99},
  };
  for (const Case& c : cases) {
    SetUp();
    gear8(kChargeRate, c.rate);
    memory[combatant(kSlot) + kAttackLevel] = c.level;
    // With 5 turns left, the level 4 case counts down without reaching the end of the booster.
    memory[combatant(kSlot) + kBoosterTurns] = 5;
    pilot8(kCharacterId, c.character), pilot8(kGearId, c.gear_id), pilot8(kField54, c.field54);
    pilot8(kLevel, c.pilot_level);
    command(0, c.first_command);
    set_half(kGameFlags, c.game_flags);
    gear32(kGearHp, c.gear_hp), gear32(kGearMaxHp, c.gear_max_hp);
    show();
    EXPECT_EQ(hud16(38), c.charge) << c.name;
    EXPECT_EQ(static_cast<s16>(hud16(30)), c.attack) << c.name;
    EXPECT_EQ(hud16(46), c.chance) << c.name;
    // Speed and defense come straight from the set-up, 9 and 30, whatever the case changes.
    EXPECT_EQ(hud8(41), 9) << c.name;
    EXPECT_EQ(hud8(42), 30) << c.name;
  }
}

TEST_F(GearHud, WarningsAndOverheatComeFromTheStatusWordsAndFuel) {
  struct Case {
    u16 s7c, s80;
    u16 fuel, max_fuel;
    // Each of the bits 0x0100, 0x0200, 0x0080 and 0x0010 raises a warning, and low fuel raises
    // 0x0800: 9 of 80 does, 10 of 80 does not. The third case sets 0x7C6F, the other bits below
    // 0x8000, to show that they raise nothing.
    u16 status;
    u8 overheat;
    u16 s80_after;
    // The word starts as all ones so that a wrongly cleared bit would show. Running out of fuel
    // takes away 0x8000 and leaves the upper half whole.
    u32 s84_after;
  };
  const Case cases[] = {
      {0x0100, 0x8000, 50, 80, 0x8000, 1, 0x8000, 0xFFFFFFFF},
      {0x0200 | 0x0080 | 0x0010, 0, 50, 80, 0x7000, 0, 0, 0xFFFFFFFF},
      {0x7C6F, 0x4000, 9, 80, 0x0800, 0, 0x4000, 0xFFFFFFFF},
      {0, 0x8000, 10, 80, 0, 1, 0x8000, 0xFFFFFFFF},
      // Out of fuel: the overheat goes from the gear and from the pilot's active half.
      {0, 0xC000, 0, 80, 0x0800, 0, 0x4000, 0xFFFF7FFF},
  };
  for (const Case& c : cases) {
    SetUp();
    gear16(kStatus7C, c.s7c), gear16(kStatus80, c.s80);
    gear16(kGearFuel, c.fuel), gear16(kMaxFuel, c.max_fuel);
    set(combatant(kSlot) + kStatus84, 0xFFFFFFFF);
    show();
    EXPECT_EQ(hud16(36), c.status) << std::hex << c.s7c;
    EXPECT_EQ(hud8(44), c.overheat) << std::hex << c.s7c;
    EXPECT_EQ(half(gear(kSlot) + kStatus80), c.s80_after) << std::hex << c.s7c;
    EXPECT_EQ(word(combatant(kSlot) + kStatus84), c.s84_after) << std::hex << c.s7c;
  }
}

TEST_F(GearHud, CommandNumbersAreDigitTextsWithoutLeadingZeros) {
  // 0x1234 is stored whole in the HUD, but its text is made from the low byte, 0x34, and so reads
  // 52.
  const u16 commands[15] = {0x1234, 10, 205, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFFFF};
  for (u32 i = 0; i < 15; ++i) command(i, commands[i]);
  // A sixteenth command is filled in too, but the comparison stops at fifteen: the halfword after
  // them, at offset 30, holds the attack.
  command(15, 0xAAAA);
  const u32 texts = battle_hud_test::kTurnStateBlock + 16 + 64 * kSlot;
  // This marks the fourth byte of the first text. It must still be 77 afterwards, since the texts
  // write at most three bytes.
  memory[texts + 3] = 77;
  show();
  for (u32 i = 0; i < 15; ++i) EXPECT_EQ(hud16(2 * i), commands[i]) << i;
  // A digit d is stored as 131 + d in texts of four bytes. 52 becomes 136, 133 and 10 becomes 132,
  // 131, each closed by 255; 205 fills three bytes and gets no 255.
  EXPECT_EQ(bytes(texts, 12),
            (std::vector<u8>{136, 133, 255, 77, 132, 131, 255, 0, 133, 131, 136, 0}));
}

TEST_F(GearHud, ListsHoldTheirCellsAtTheirPlacesWithTheirBlends) {
  // Building into buffer 1 lets the last check of this test prove that buffer 0's quads were left
  // alone.
  buffer(1);
  gear16(kStatus80, 0x8000);  // overheated
  memory[combatant(kSlot) + kAttackLevel] = 2;
  // Defense 7 tests a single digit, where the mark moves up to the second place; speed 123 tests a
  // number too long for its two-part list.
  gear8(kDefense, 7), gear8(kSpeed, 123);
  show();
  EXPECT_EQ(glyphs(kFront), (std::vector<Glyph>{{20, 160, 100}, {21, 160, 100}}));
  EXPECT_EQ(glyphs(kBase), (std::vector<Glyph>{{168, 160, 100}}));
  EXPECT_EQ(glyphs(kBack), (std::vector<Glyph>{{22, 160, 100}, {23, 160, 100}}));
  EXPECT_EQ(glyphs(kHeat), (std::vector<Glyph>{{161, 160, 100}}));
  // The level picks the cell in both level lists: 163 + 2 = 165 here and 219 + 2 = 221 behind it.
  // Level 4 gives 167 and 223 in the last-turn test.
  EXPECT_EQ(glyphs(kLevelList), (std::vector<Glyph>{{165, 160, 100}}));
  EXPECT_EQ(glyphs(kLevelBack), (std::vector<Glyph>{{221, 160, 100}}));
  // Attack 12 x 3 + 7 = 43; chance 0 then its mark; defense 7 then the mark; speed 123 as 23.
  EXPECT_EQ(glyphs(kAttackDigits), (std::vector<Glyph>{{150, 282, 70}, {149, 288, 70}}));
  // A digit d is cell 146 + d, so the 0 is 146 and the mark, 157, follows one 6-pixel step later.
  EXPECT_EQ(glyphs(kBoostDigits), (std::vector<Glyph>{{146, 282, 78}, {157, 288, 78}}));
  EXPECT_EQ(glyphs(kDefenseDigits), (std::vector<Glyph>{{153, 282, 86}, {157, 288, 86}}));
  EXPECT_EQ(glyphs(kSpeedDigits), (std::vector<Glyph>{{148, 282, 94}, {149, 288, 94}}));
  EXPECT_EQ(glyphs(kWarnings), (std::vector<Glyph>{}));
  const u32 l = lists();
  // One count per list. The bytes at 23932 and 23933 are the fuel line's: two digits for 50, then
  // two digits and the mark for 80.
  EXPECT_EQ(bytes(l + 23920, 16),
            (std::vector<u8>{1, 0, 0, 0, 2, 1, 0, 1, 2, 2, 2, 2, 2, 3, 2, 1}));
  // Buffer bytes: every list built here, none of the stepped line's.
  EXPECT_EQ(bytes(l + 23939, 12), (std::vector<u8>{1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(byte(l + 23954), 1);
  EXPECT_EQ(byte(l + 23968), 1);
  EXPECT_EQ(bytes(l + 23955, 3), (std::vector<u8>{0, 0, 0}));
  using V = std::vector<u32>;
  EXPECT_EQ(blends(kFront, 2), (V{0x20, 0x20}));
  EXPECT_EQ(blends(kBase, 1), (V{0x20}));
  EXPECT_EQ(blends(kBack, 2), (V{0x40, 0x40}));
  EXPECT_EQ(blends(kHeat, 1), (V{0x20}));
  EXPECT_EQ(blends(kLevelList, 1), (V{0x20}));
  EXPECT_EQ(blends(kLevelBack, 1), (V{0x40}));
  EXPECT_EQ(blends(kDefenseDigits, 2), (V{0x20, 0x20}));
  EXPECT_EQ(blends(kFuelDigits, 2), (V{0, 0})) << "no blend on the fuel line";
  // This reads the first base part's quad in buffer 0, whose blend bit must stay clear although
  // the same part in buffer 1 is additive.
  EXPECT_EQ(byte(lists() + kQuadCode) & 2, 0) << "the other buffer's copy untouched";
}

// Fuel right-aligned so its units lie at 56; the maximum left-aligned from 72, the mark at 65.
TEST_F(GearHud, FuelLineAlignsTheTwoNumbers) {
  struct Case {
    u16 fuel, max_fuel;
    std::vector<Glyph> fuel_glyphs, max_glyphs;
  };
  // Digits step by 8 pixels, so 1234 starts at 56 - 3 x 8 = 32. The maximum keeps its last four
  // digits, which makes 10,000 read 0000, while a plain 0 still draws one digit.
  const Case cases[] = {
      {5, 99, {{151, 56, 204}}, {{155, 72, 204}, {155, 80, 204}, {156, 65, 204}}},
      {0, 0, {{146, 56, 204}}, {{146, 72, 204}, {156, 65, 204}}},
      {1234,
       10'000,
       {{147, 32, 204}, {148, 40, 204}, {149, 48, 204}, {150, 56, 204}},
       {{146, 72, 204}, {146, 80, 204}, {146, 88, 204}, {146, 96, 204}, {156, 65, 204}}},
  };
  for (const Case& c : cases) {
    SetUp();
    gear16(kGearFuel, c.fuel), gear16(kMaxFuel, c.max_fuel);
    show();
    EXPECT_EQ(glyphs(kFuelDigits), c.fuel_glyphs) << c.fuel;
    EXPECT_EQ(glyphs(kMaxFuelDigits), c.max_glyphs) << c.max_fuel;
    // Rebuilt on its own by the turn code: counted from 0 again.
    clear_log();
    // The log has to be cleared before this call, or glyphs() would meet the list's addresses a
    // second time and fail.
    call(kFuel, {kSlot});
    EXPECT_EQ(glyphs(kFuelDigits), c.fuel_glyphs) << c.fuel;
    EXPECT_EQ(byte(lists() + 23932), c.fuel_glyphs.size());
    EXPECT_EQ(byte(lists() + 23933), c.max_glyphs.size());
  }
}

TEST_F(GearHud, TheLastBoosterTurnShowsLevelFourAndEndsIt) {
  memory[combatant(kSlot) + kAttackLevel] = 4;
  // One turn left means this very show ends the booster, after the level has been taken for
  // display.
  memory[combatant(kSlot) + kBoosterTurns] = 1;
  pilot8(kField54, 30);
  // A second bit beside the booster's 0x4000 proves that just the booster's is cleared: 0x4001
  // must become 0x0001.
  gear16(kStatus80, 0x4001);
  show();
  EXPECT_EQ(hud8(40), 4);
  EXPECT_EQ(glyphs(kLevelList), (std::vector<Glyph>{{167, 160, 100}}));
  EXPECT_EQ(glyphs(kLevelBack), (std::vector<Glyph>{{223, 160, 100}}));
  // At level 4 a single cell, 162, takes the place of the chance's digits and mark.
  EXPECT_EQ(glyphs(kBoostDigits), (std::vector<Glyph>{{162, 282, 78}}));
  EXPECT_EQ(byte(combatant(kSlot) + kAttackLevel), 0);
  EXPECT_EQ(byte(combatant(kSlot) + kField54), 0);
  EXPECT_EQ(half(gear(kSlot) + kStatus80), 0x0001);
  EXPECT_EQ(byte(combatant(kSlot) + kBoosterTurns), 0);
}

TEST_F(GearHud, ChanceFiftyNineShowsItsDigitsAndMark) {
  gear32(kGearHp, 100);
  // Base 30 at pilot level 50 with nine tenths of the health gone gives 35 x 9 = 315, or 59 once
  // cut to a byte.
  pilot8(kField54, 30), pilot8(kLevel, 50);
  set_half(kGameFlags, 0x4000);
  show();
  EXPECT_EQ(hud16(46), 59);
  EXPECT_EQ(glyphs(kBoostDigits),
            (std::vector<Glyph>{{151, 282, 78}, {155, 288, 78}, {157, 294, 78}}));
}

TEST_F(GearHud, AllFiveWarningsStackDownwards) {
  // 0x0390 joins the four status bits that raise warnings; fuel 1 of 80 adds the fifth.
  gear16(kStatus7C, 0x0390);
  gear16(kGearFuel, 1);
  // With a block already in place, the 9 makes sure that the 0 read back was written by the show.
  // With no block the write goes to a fixed address rather than to one near zero.
  set_half(lists() == 0 ? 0x80170000 : lists() + 23970, 9);
  show();
  EXPECT_EQ(
      glyphs(kWarnings),
      (std::vector<Glyph>{
          {196, 224, 110}, {197, 224, 120}, {198, 224, 130}, {199, 224, 140}, {200, 224, 150}}));
  EXPECT_EQ(shalf(lists() + 23970), 0);
  EXPECT_EQ(blends(kWarnings, 5), (std::vector<u32>(5, 0))) << "no blend change";
}

// The lists go on only after two frames, the fuel line built between them.
TEST_F(GearHud, ShowBuildsWaitsBuildsTheFuelLineWaitsAndSwitchesTheListsOn) {
  show();
  const auto calls = logged(
      {battle_hud_test::kTagDraw, battle_hud_test::kTagWaitFrame, battle_hud_test::kTagAlloc});
  // Stops the test here on a short log, because front() on an empty one would be undefined.
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls.front().tag, battle_hud_test::kTagAlloc);
  std::vector<u32> waits;
  for (u32 i = 0; i < calls.size(); ++i) {
    if (calls[i].tag == battle_hud_test::kTagWaitFrame) waits.push_back(i);
  }
  // The indexing below needs both waits, so a different number ends the test.
  ASSERT_EQ(waits.size(), 2u);
  for (u32 i = waits[0] + 1; i < waits[1]; ++i) {
    // The fuel line's two lists lie behind the other lists checked here, so a lower bound on the
    // address is enough to tell them apart.
    EXPECT_GE(calls[i].args[2], lists() + kFuelDigits.offset) << "only the fuel line between";
  }
  // The second wait is the last entry, so nothing is drawn after it.
  EXPECT_EQ(waits[1], calls.size() - 1);
  EXPECT_EQ(ui(kTurnListsShown), 1);
  EXPECT_EQ(ui(kFuelListsShown), 1);
}

TEST_F(GearHud, CharacterSevenSetsTheValuesAndTakesABlockButBuildsNothing) {
  memory[kPartyCharacterIds + kSlot] = 7;
  command(0, 42);
  set(kListsPointer, 0);
  show();
  EXPECT_EQ(hud16(0), 42);
  EXPECT_EQ(hud16(38), 30);
  // The text of 42 starts with its 4, stored as 131 + 4 = 135, so the command texts are written
  // even when no list is built.
  EXPECT_EQ(byte(battle_hud_test::kTurnStateBlock + 16 + 64 * kSlot), 135);
  // The pointer was cleared before the show, so a nonzero value means the block was taken during
  // it.
  EXPECT_NE(lists(), 0u);
  EXPECT_EQ(logged({battle_hud_test::kTagAlloc}).size(), 1u);
  EXPECT_TRUE(draws().empty());
  EXPECT_TRUE(logged({battle_hud_test::kTagWaitFrame}).empty());
  EXPECT_EQ(ui(kTurnListsShown), 0);
  EXPECT_EQ(ui(kFuelListsShown), 0);
}

// A slot past the party's (an event script's own byte) is refused and changes nothing.
TEST_F(GearHud, ASlotPastThePartyChangesNothing) {
  // The copy spans all the HUD fields read in these tests; the chance, at 46, is its last
  // halfword.
  std::vector<u8> before(memory + kGearHud, memory + kGearHud + 48);
  // 3 is the first slot past the party, and 0xFFFFFFFF is what -1 becomes, which a signed
  // upper-bound test alone would let through.
  for (const u32 slot : {3u, 0xFFFFFFFFu}) {
    clear_log();
    call(kGearShow, {slot});
    call(kFuel, {slot});
    EXPECT_TRUE(logged({}).empty());
  }
  EXPECT_EQ(bytes(kGearHud, 48), before);
}

// The booster's host model: level, turns left, its status bit and the pilot's base, over 200
// shows with the seeded generator; the turn code puts a level of 3 back whenever it fell to 0,
// and the pilot's long-booster bit and the booster's availability change as the shows go on.
TEST_F(GearHud, TwoHundredShowsFollowTheBoosterModel) {
  u32 seed = 0x2468ACE1;
  set(kRandSeed, seed);
  // Repeats the module's generator step for step and returns bits 16 to 30, a number from 0 to
  // 32767. The seed is compared after each show, so one draw too many or too few is caught at
  // once.
  const auto rand = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  };
  gear32(kGearHp, 500), pilot8(kLevel, 60), pilot8(kField54, 15);
  u8 level = 3, turns = 0, base = 15;
  u16 s80 = 0;
  u32 starts = 0, ends = 0;
  for (u32 n = 0; n < 200; ++n) {
    const bool available = n % 7 != 3, long_booster = n % 2 == 1;
    set_half(kGameFlags, available ? 0x4000 : 0);
    pilot16(kFlags32, long_booster ? 0x0040 : 0);
    // The level goes back to 3 but the base does not: after the first booster ends it stays 0, and
    // the chance falls from 99 to (0 + 5) x 5 = 25.
    if (level == 0) level = 3;
    memory[combatant(kSlot) + kAttackLevel] = level;
    show();
    // Five tenths lost: the chance is (base + 5) x 5, capped at 99.
    const u16 chance = available ? static_cast<u16>(std::min((base + 5) * 5 % 256, 99)) : 0;
    ASSERT_EQ(hud16(46), chance) << "show " << n;
    // The HUD keeps the level from before this show's change, so a booster that starts now is
    // first displayed at the next show.
    u8 shown = level;
    if (level == 4) {
      // The old count is compared and then lowered: with 1 turn left the count becomes 0 and the
      // level, the base and the status bit go with it. The else on the next branch keeps a booster
      // from starting in the show that ends one.
      if (turns-- == 1) level = 0, base = 0, s80 &= ~0x4000, ++ends;
    } else if (level == 3 && available && rand() % 100 < chance) {
      // The conditions before this run in order, so a random number is drawn just at level 3 with
      // the booster available; drawing earlier would put the seeds out of step. A start gives 3
      // turns, or 6 with the long-booster bit.
      s80 |= 0x4000, level = 4, turns = long_booster ? 6 : 3, ++starts;
    }
    ASSERT_EQ(hud8(40), shown) << "show " << n;
    ASSERT_EQ(byte(combatant(kSlot) + kAttackLevel), level) << "show " << n;
    ASSERT_EQ(byte(combatant(kSlot) + kBoosterTurns), turns) << "show " << n;
    ASSERT_EQ(half(gear(kSlot) + kStatus80), s80) << "show " << n;
    ASSERT_EQ(byte(combatant(kSlot) + kField54), base) << "show " << n;
    ASSERT_EQ(word(kRandSeed), seed) << "show " << n;
  }
  // Guards against a run that agrees with the model merely because boosters hardly ever start or
  // end.
  EXPECT_GT(starts, 10u);
  EXPECT_GT(ends, 10u);
}

}  // namespace
}  // namespace battle_gear_hud_test
}  // namespace battle_hud_lists_test
