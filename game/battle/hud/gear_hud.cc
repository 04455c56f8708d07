// The gear HUD of a gear's turn: the turn values the turn code and the resolution read (charge,
// attack level), the booster's start and countdown, the command numbers' digit texts, and every
// glyph list of the HUD (emblem, warnings, heat, level, the value column and the fuel line).
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

namespace {

using namespace battle::hud;

// Derives a gear's turn values from its combatant record into the shared GearHud, then turns them
// into glyph lists in the turn's ListPrims block. Deriving also changes the combatant: it clears
// overheating on an empty tank and starts, counts down or ends the booster, so showing the HUD is
// a step of the turn and not just a display. The lists are written for the drawing buffer being
// built, with that buffer noted beside them. The flags that show them are set last, after the fuel
// line and two frame waits.
constexpr u32 kFixedGlyphIds = game_globals::battle_gear_hud_fixed_glyph_ids;  // u8[4]
constexpr u32 kCommandsShown = 15;
constexpr u32 kGearCommandsPerSlot = 42;
constexpr u8 kCharacterWithoutGear = 7;
constexpr u8 kSecondBonusCharacter = 4;

// Charge and attack levels; level 4 is the booster running.
constexpr u16 kChargeWithoutRate = 30;
constexpr u32 kLevelChargeStep = 20;
constexpr u8 kBoosterLevel = 4;
constexpr u8 kBoosterStartLevel = 3;
constexpr u32 kChargeBoosterFactor = 10;
// The booster chance from the tenths of the gear's hit points lost.
constexpr u32 kTenths = 10;
constexpr u8 kGearNoBooster = 3, kGearFullBooster = 15;
constexpr u16 kBoosterAvailable = 0x4000;  // GameData.flags
constexpr u8 kBoosterPilotLevelAbove = 49;
constexpr u32 kChanceBaseAdd = 5;
constexpr u16 kChanceCap = 99;
constexpr s32 kPercent = 100;
constexpr u32 kBoosterTimer = 6;
constexpr u16 kLongBooster = 0x0040;  // pilot flags32
constexpr u8 kLongBoosterTurns = 6, kShortBoosterTurns = 3;
// Gear status80: overheated and booster on.
constexpr u16 kOverheated = 0x8000;
constexpr u16 kBoosterOn = 0x4000;
constexpr u16 kActiveHalfBit15 = 0x8000;

// Warning bits from the gear's status7C, and the low-fuel one.
struct Warning {
  u16 gear_bit, shown;
};
// The four shown bits and the low-fuel bit run from 0x8000 down to 0x0800, one for each of the
// five warning marks.
constexpr Warning kWarnings[] = {
    {0x0100, 0x8000}, {0x0200, 0x4000}, {0x0080, 0x2000}, {0x0010, 0x1000}};
constexpr u16 kLowFuelWarning = 0x0800;
constexpr u16 kLowFuelFraction = 8;

// Digit texts of the command numbers: three per slot, three bytes used of four.
constexpr u32 kCommandNumbers = 3;
constexpr u32 kCommandNumberBytes = 4;
constexpr u32 kCommandNumberDigits = 3;
constexpr u8 kUnusedDigit = 255;
constexpr u8 kCommandDigitCode = 131;

// The glyph cells and where they go.
constexpr s32 kAnchorX = 160, kAnchorY = 100;
constexpr u32 kBaseCell = 168;
constexpr u32 kWarningCell = 196;
constexpr s32 kWarningX = 224, kWarningFirstY = 110, kWarningStep = 10;
constexpr u32 kWarningMarks = 5;
constexpr u32 kHeatCell = 160, kOverheatCell = 161;
constexpr u32 kLevelCell = 163, kLevelBackCell = 219;
constexpr u32 kDigitCell = 146;
constexpr u32 kBoosterRunningCell = 162;
constexpr u32 kPercentCell = 157;
constexpr u32 kSlashCell = 156;
constexpr s32 kColumnX = 282, kColumnStep = 6;
constexpr s32 kAttackY = 70, kBoostY = 78, kDefenseY = 86, kSpeedY = 94;
constexpr s32 kFuelY = 204, kFuelX = 32, kMaxFuelX = 72, kSlashX = 65, kFuelStep = 8;

Combatant& combatant(u32 slot) {
  return at<Combatant>(at<u32>(battle::kWorkPointer) + sizeof(Combatant) * slot);
}

u16& game_flags() { return at<GameData>(mode::kGameData).flags; }

// A glyph list of the HUD block with its part count.
struct List {
  u32 address;
  // A reference into the block, so a List passed by value still advances the real part count.
  u8& count;

  void build(u32 cell, s32 x, s32 y) {
    // Appends behind the parts already counted; a list that is built again without its count reset
    // would grow.
    count =
        static_cast<u8>(count + battle_build_glyph(cell, address + kPartPairBytes * count, x, y));
  }
  // Covers just the parts counted so far, so it has to follow the builds, and touches only the
  // current buffer's copy of each pair.
  void blend(void (*init)(u32)) {
    const u32 b = drawing_buffer();
    for (u32 i = 0; i < count; ++i) init(address + kPartPairBytes * i + sizeof(POLY_FT4) * b);
  }
};

// Places `first` to 8 of the value; blank places move a right-aligned row on too. The x after
// the row comes back.
s32 digit_row(List list, u32 first, u32 value, s32 x, s32 y, s32 step, bool right_aligned) {
  // Overwrites the shared digit array, so the places must be used before the next split.
  battle_split_decimal_digits(value);
  for (u32 p = first; p < kDecimalPlaces; ++p) {
    const u8 digit = at<u8>(kDecimalDigits + p);
    if (digit != kBlankPlace) {
      list.build(kDigitCell + digit, x, y);
      x += step;
    } else if (right_aligned) {
      x += step;
    }
  }
  return x;
}

// With a rate of 2 and a first command word of 15 the base is 30; level 2 makes it 70 and level 4
// makes it 300. A rate of 0 takes the fixed base instead of a product of 0.
u16 charge_of(const Combatant& r, u16 first_command, u8 level) {
  u32 charge = r.gear.chargeRate == 0 ? kChargeWithoutRate
                                      : static_cast<u16>(r.gear.chargeRate * first_command);
  if (level >= 1 && level <= kBoosterStartLevel) charge += kLevelChargeStep * level;
  if (level == kBoosterLevel) charge *= kChargeBoosterFactor;
  return static_cast<u16>(charge);
}

u8 tenths_lost(const GearRecord& g) {
  // Full hit points count as one tenth, which keeps the factor in the booster chance from being 0.
  if (g.hp == g.maxHp) return 1;
  // With 350 of 1000 left, 650 / 100 gives 6. A maximum below 10 makes the inner quotient 0, a
  // divisor that a plain C++ division would leave undefined.
  const u8 t = static_cast<u8>(qel_mips_divu(g.maxHp - g.hp, qel_mips_divu(g.maxHp, kTenths)));
  return t == 0 ? 1 : t;
}

// Gears 3 and 15 are settled before the flag and the pilot's level are looked at; other gears need
// the flag and level 50 or more. With field54 at 0 and six tenths lost the chance is 5 * 6 = 30; a
// product of 125 comes back as 99.
u16 boost_chance_of(const Combatant& r) {
  if (r.pilot.gearId == kGearNoBooster) return 0;
  if (r.pilot.gearId == kGearFullBooster) return kChanceCap;
  if ((game_flags() & kBoosterAvailable) == 0 || r.pilot.level <= kBoosterPilotLevelAbove) return 0;
  const u8 c = static_cast<u8>((r.pilot.field54 + kChanceBaseAdd) * tenths_lost(r.gear));
  return c < kPercent ? c : kChanceCap;
}

u16 warnings_of(const GearRecord& g) {
  u16 status = 0;
  for (const Warning& w : kWarnings) {
    if ((g.status7C & w.gear_bit) != 0) status |= w.shown;
  }
  // Strictly below an eighth: with a maximum of 2000, 249 warns and 250 does not.
  if (g.fuel < g.maxFuel / kLowFuelFraction) status |= kLowFuelWarning;
  return status;
}

// The booster counts down once per show; a booster started here shows as level 3 until the next.
void step_booster(GearHud& h, Combatant& r) {
  const u8 level = r.field148;
  if (level == kBoosterLevel) {
    h.level = kBoosterLevel;
    // Compared before the decrement, so the show that uses up the last count still displays level
    // 4 and the next one displays 0. A booster of three turns thus shows level 4 three times,
    // after the show that started it.
    const u8 before = r.statusTimers[kBoosterTimer];
    r.statusTimers[kBoosterTimer] = static_cast<u8>(before - 1);
    if (before == 1) {
      r.field148 = 0;
      r.pilot.field54 = 0;
      r.gear.status80 &= static_cast<u16>(~kBoosterOn);
    }
    return;
  }
  h.level = level;
  // The roll comes last in the condition, so a random number is drawn only when a booster could
  // start. A chance of 0 cannot succeed, and 99 fails on a roll of 99 alone.
  if (level == kBoosterStartLevel && (game_flags() & kBoosterAvailable) != 0 &&
      libc_rand() % kPercent < h.boostChance) {
    r.gear.status80 |= kBoosterOn;
    // Changes the combatant but not h.level, which was copied above.
    r.field148 = kBoosterLevel;
    r.statusTimers[kBoosterTimer] =
        (r.pilot.flags32 & kLongBooster) != 0 ? kLongBoosterTurns : kShortBoosterTurns;
  }
}

void write_command_numbers(const GearHud& h, u32 slot) {
  const u32 texts = at<u32>(battle::kTurnState) + sizeof(TurnSlot) * slot +
                    __builtin_offsetof(TurnSlot, gearHudDigits);
  for (u32 k = 0; k < kCommandNumbers; ++k) {
    const u32 text = texts + kCommandNumberBytes * k;
    // Blanks the three bytes first because the digits are written from the left: 7 becomes 138,
    // 255, 255 and 107 becomes 132, 131, 138.
    for (u32 i = 0; i < kCommandNumberDigits; ++i) at<u8>(text + i) = kUnusedDigit;
    // The low byte alone is shown, so a number has at most three digits.
    const u8 n = static_cast<u8>(h.commands[k]);
    u32 i = 0;
    if (n >= 100) at<u8>(text + i++) = static_cast<u8>(kCommandDigitCode + n / 100);
    if (n >= 10) at<u8>(text + i++) = static_cast<u8>(kCommandDigitCode + n / 10 % 10);
    at<u8>(text + i) = static_cast<u8>(kCommandDigitCode + n % 10);
  }
}

void derive_values(GearHud& h, Combatant& r, u32 slot) {
  const u32 commands = at<u32>(battle::kWorkPointer) +
                       __builtin_offsetof(BattleWork, gearCommands) +
                       sizeof(CommandDescriptor) * kGearCommandsPerSlot * slot;
  // Copied before the charge is worked out, which multiplies by the first of these words.
  for (u32 i = 0; i < kCommandsShown; ++i) {
    h.commands[i] = at<CommandDescriptor>(commands + sizeof(CommandDescriptor) * i).hudState;
  }
  GearRecord& g = r.gear;
  // Uses the level from before step_booster: a booster started in this show raises the charge from
  // the next one, and one that ends in this show still counts.
  h.charge = charge_of(r, h.commands[0], r.field148);
  s32 attack = g.attack * g.attackScale + g.entries[0].valueE;
  if (r.pilot.characterId == kSecondBonusCharacter) attack += g.entries[2].valueE;
  h.attack = static_cast<s16>(attack);
  h.field29 = g.speed;
  h.defense = g.defense;
  h.boostChance = boost_chance_of(r);
  h.status = warnings_of(g);
  if (g.fuel != 0) {
    h.overheat = (g.status80 & kOverheated) != 0 ? 1 : 0;
  } else {
    // An empty tank ends overheating in the combatant's own status as well as on the HUD.
    g.status80 &= static_cast<u16>(~kOverheated);
    r.pilot.status84.half.active &= static_cast<u16>(~kActiveHalfBit15);
    h.overheat = 0;
  }
  // Needs boostChance from above for its roll, and may clear the field54 that chance was worked
  // out from.
  step_booster(h, r);
  write_command_numbers(h, slot);
}

void build_lists(const GearHud& h) {
  ListPrims& l = lists();
  const u8 b = static_cast<u8>(drawing_buffer());
  List front{address_of(l.gear_emblem_front), l.gear_emblem_front_count};
  List base{address_of(l.gear_base), l.gear_base_count};
  List back{address_of(l.gear_emblem_back), l.gear_emblem_back_count};
  // The emblem lists are not reset here; they rely on the cleared block that battle_gear_hud_show
  // allocates just before.
  front.build(at<u8>(kFixedGlyphIds), kAnchorX, kAnchorY);
  front.build(at<u8>(kFixedGlyphIds + 1), kAnchorX, kAnchorY);
  base.build(kBaseCell, kAnchorX, kAnchorY);
  front.blend(battle_quad_init_full_additive);
  base.blend(battle_quad_init_full_additive);
  back.build(at<u8>(kFixedGlyphIds + 2), kAnchorX, kAnchorY);
  back.build(at<u8>(kFixedGlyphIds + 3), kAnchorX, kAnchorY);
  back.blend(battle_quad_init_full_subtractive);
  l.gear_emblem_front_buffer = l.gear_base_buffer = l.gear_emblem_back_buffer = b;

  List warnings{address_of(l.gear_warnings), l.gear_warnings_count};
  l.gear_warnings_count = 0;
  s32 y = kWarningFirstY;
  for (u32 k = 0; k < kWarningMarks; ++k) {
    if (battle_is_flag_in_mask(h.status, k) == 0) continue;
    warnings.build(kWarningCell + k, kWarningX, y);
    // Moves down only after a mark that is shown, so the marks stack without gaps: marks 1 and 4
    // alone lie at y 110 and 120.
    y += kWarningStep;
  }
  l.gear_warnings_buffer = b;
  l.warning_blink = 0;

  List heat{address_of(l.gear_heat), l.gear_heat_count};
  heat.build(h.overheat == 0 ? kHeatCell : kOverheatCell, kAnchorX, kAnchorY);
  heat.blend(battle_quad_init_full_additive);
  l.gear_heat_buffer = b;

  List level{address_of(l.gear_level), l.gear_level_count};
  List level_back{address_of(l.gear_level_back), l.gear_level_back_count};
  // Levels 0 to 4 pick cells 163 to 167 here and 219 to 223 for the subtractive back.
  level.build(kLevelCell + h.level, kAnchorX, kAnchorY);
  level.blend(battle_quad_init_full_additive);
  level_back.build(kLevelBackCell + h.level, kAnchorX, kAnchorY);
  level_back.blend(battle_quad_init_full_subtractive);
  l.gear_level_buffer = l.gear_level_back_buffer = b;

  List attack{address_of(l.gear_attack_digits), l.gear_attack_digits_count};
  digit_row(attack, 5, static_cast<u32>(static_cast<s32>(h.attack)), kColumnX, kAttackY,
            kColumnStep, false);
  List boost{address_of(l.gear_boost_digits), l.gear_boost_digits_count};
  if (h.level > kBoosterStartLevel) {
    boost.build(kBoosterRunningCell, kColumnX, kBoostY);
  } else {
    // The percent sign follows the last digit: a chance of 7 puts it at x 288 and a chance of 45
    // at 294.
    const s32 x = digit_row(boost, 7, h.boostChance, kColumnX, kBoostY, kColumnStep, false);
    boost.build(kPercentCell, x, kBoostY);
  }
  List defense{address_of(l.gear_defense_digits), l.gear_defense_digits_count};
  const s32 x = digit_row(defense, 6, h.defense, kColumnX, kDefenseY, kColumnStep, false);
  defense.build(kPercentCell, x, kDefenseY);
  List speed{address_of(l.gear_speed_digits), l.gear_speed_digits_count};
  digit_row(speed, 7, h.field29, kColumnX, kSpeedY, kColumnStep, false);
  attack.blend(battle_quad_init_full_additive);
  boost.blend(battle_quad_init_full_additive);
  defense.blend(battle_quad_init_full_additive);
  speed.blend(battle_quad_init_full_additive);
  l.gear_attack_digits_buffer = l.gear_boost_digits_buffer = b;
  l.gear_defense_digits_buffer = l.gear_speed_digits_buffer = b;
}

}  // namespace

extern "C" {

// Slots past the party's change nothing: the event scripts pass their own bytes.
void battle_gear_hud_show(s32 slot) {
  // Rejects a negative slot before the cast, and a slot past the party before it can index the
  // combatants.
  if (slot < 0 || static_cast<u32>(slot) >= battle::kPartySlotCount) return;
  const u32 s = static_cast<u32>(slot);
  GearHud& h = gear_hud();
  derive_values(h, combatant(s), s);
  battle_alloc_hud_lists();
  // Such a member still has its values derived and the list block allocated, but nothing is built
  // and the shown flags are left as they were.
  if (at<u8>(battle::kPartyCharacterIds + s) == kCharacterWithoutGear) return;
  build_lists(h);
  battle_wait_frame();
  battle_gear_hud_build_fuel_glyphs(slot);
  battle_wait_frame();
  BattleUi& u = ui();
  // Raised after both builds, so the lists are not marked as shown while they are half built.
  u.turn_lists_shown = 1;
  u.fuel_lists_shown = 1;
}

void battle_gear_hud_build_fuel_glyphs(s32 slot) {
  if (slot < 0 || static_cast<u32>(slot) >= battle::kPartySlotCount) return;
  const GearRecord& g = combatant(static_cast<u32>(slot)).gear;
  ListPrims& l = lists();
  const u8 b = static_cast<u8>(drawing_buffer());
  // Both counts start from 0 here, so the fuel line can be built again in the same block without
  // the rest of the HUD.
  l.gear_fuel_digits_count = 0;
  digit_row({address_of(l.gear_fuel_digits), l.gear_fuel_digits_count}, 5, g.fuel, kFuelX, kFuelY,
            kFuelStep, true);
  l.gear_fuel_digits_buffer = b;
  l.gear_max_fuel_digits_count = 0;
  List max_fuel{address_of(l.gear_max_fuel_digits), l.gear_max_fuel_digits_count};
  // The right-aligned fuel row ends at x 64, so the slash at 65 and this row from 72 keep their
  // places whatever the amount.
  digit_row(max_fuel, 5, g.maxFuel, kMaxFuelX, kFuelY, kFuelStep, false);
  max_fuel.build(kSlashCell, kSlashX, kFuelY);
  l.gear_max_fuel_digits_buffer = b;
}

}  // extern "C"
