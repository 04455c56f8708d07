// The party status panel of every battle frame: each dirty slot's figure and hit points rebuilt
// as glyphs (tinted when hit points run low), every slot's gauge bar, the turn gauge or the
// charge bar, then the panels' status glyphs. Only the copy of the buffer being built is written.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/setup/setup.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace battle::hud;

// Keeps the party panel's primitives up to date in one pass per frame. Digits are rebuilt just for
// slots whose refresh byte is set, while gauges are recomputed on each call. Glyphs and quads live
// in the graphics block; their counts, buffer bytes and shown flags live in the HUD record.
// battle_update_party_panel fixes the order, and the charge bar's flag has to be cleared before
// the gauges are built.
constexpr u32 kPanelGlyphX = game_globals::battle_panel_glyph_x_table;  // s16[72]*

// Regions of the graphics block.
constexpr u32 kShadeQuads = 1440;  // POLY_GT4[8]: turn gauges 2k + b, the charge bar 6 + b
// Follows directly on the shade quads: 1440 + 8 x 52 bytes = 1856.
constexpr u32 kFadeQuads = 1856;   // POLY_G4[6]: slot i's gauge bar at 2i + b
constexpr u32 kHpGlyphs = 14984, kHpGlyphBytes = 3200;
constexpr u32 kFigureGlyphs = 24584, kFigureGlyphBytes = 320;
constexpr u32 kPanelMode = 34109, kMemberPanelBytes = 484;
constexpr u32 kSheetX = 41540, kSheetY = 41544, kSheetCluts = 41644;
// Bytes and words of the HUD record.
constexpr u32 kHpBuffer = 147, kFigureBuffer = 153, kChargeBarDrawn = 130;
constexpr u32 kHpCount = 224, kFigureCount = 236;

constexpr u8 kOnFoot = 1, kInGear = 2;
constexpr u8 kCharacterWithoutGear = 7;
constexpr u32 kHpDigitCell = 103, kSeparatorCell = 113, kFigureDigitCell = 131;
constexpr s32 kColumn = 96, kFigureX = 74, kFigureStep = 6, kFigureY = 37, kHpY = 16;
// Places within a slot's 24 x offsets: 0 to 2 hit points, 3 the separator, 4 to 6 the maximum, 7
// to 11 the gear's five digits.
constexpr u32 kGlyphXPerSlot = 24, kSeparatorPlace = 3, kMaxHpPlace = 4, kGearHpPlace = 7;
constexpr s32 kGaugeX = 40, kGaugeTop = 34, kGaugeBottom = 38;
constexpr s32 kTurnGaugeX = 45, kTurnGaugeTop = 26, kTurnGaugeBottom = 30;
constexpr s32 kBarLeft = 12, kBarRight = 20, kBarBase = 206;
constexpr s32 kStripHeight = 4;
// Lengths: a percentage p gives p x 5600 / 10000 pixels, 56 at a full 100.
constexpr s32 kLengthScale = 5600, kPercentScale = 10000, kFull = 100;
constexpr u32 kWarnRed = 2, kWarnYellow = 1;
constexpr u16 kHalfBit15 = 0x8000, kStatus7CBit12 = 0x1000;

u32 graphics_at(u32 offset) { return at<u32>(battle::kGraphics) + offset; }
u8& ui_byte(u32 offset) { return folded<u8>(at<u32>(battle::kUi) + offset); }
s32& ui_word(u32 offset) { return folded<s32>(at<u32>(battle::kUi) + offset); }

bool empty(u32 i) { return battle::area().slots[i].field2 == battle::kEmptySlot; }
Combatant& record(u32 i) { return battle::area().work.records[i]; }
SlotFlags& flags(u32 i) { return at<SlotFlags>(battle::kSlotFlags + sizeof(SlotFlags) * i); }
u8 panel_mode(u32 i) { return folded<u8>(graphics_at(kPanelMode + kMemberPanelBytes * i)); }
// The origin table has a row of three entries per layout, so layout 2, slot 1 reads entry 7.
s32 panel_origin(u32 i) {
  return at<u16>(battle::setup::kPanelXByLayout +
                 2 * (3u * at<u8>(battle::setup::kPartyPanelLayout) + i));
}
s32 glyph_x(u32 i, u32 k) {
  return folded<s16>(at<u32>(kPanelGlyphX) + 2 * (kGlyphXPerSlot * i + k));
}

// Builds a digit's glyph at the group's next entry unless the digit is blank.
void build_digit(u32 cell_base, u8 digit, u32 group, s32& count, s32 x, s32 y) {
  // A blank place adds no part, so the list stays gapless; the caller gives each place its own x,
  // so the remaining digits do not shift.
  if (digit != kBlankPlace) {
    count += battle_build_glyph(cell_base + digit, group + kPartPairBytes * count, x, y);
  }
  qel_loop_poll();
}

// Leading zeros of a row become blanks; the units digit always stays.
void blank_leading(u8* digits, u32 n) {
  // Stops at the first non-zero digit, so 105 keeps its inner zero, 040 becomes blank, 4, 0, and
  // 000 still shows one 0.
  for (u32 k = 0; k + 1 < n && digits[k] == 0; ++k) {
    digits[k] = kBlankPlace;
    qel_loop_poll();
  }
}

void build_figure(u32 i, s32 origin) {
  s32& count = ui_word(kFigureCount + 4 * i);
  // On foot the figure is unk0; in every other panel mode it is the gear's fuel.
  const s32 v = panel_mode(i) == kOnFoot ? flags(i).unk0 : static_cast<s16>(record(i).gear.fuel);
  battle_split_decimal_digits(static_cast<u32>(v));
  const u32 group = graphics_at(kFigureGlyphs + kFigureGlyphBytes * i);
  // Just the four places from index 5 are read, and they must be read before another split
  // replaces them. In slot 1, digit 2 lands at origin + 96 + 74 + 12.
  for (u32 k = 0; k < 4; ++k) {
    build_digit(
        kFigureDigitCell, at<u8>(kDecimalDigits + 5 + k), group, count,
        origin + kColumn * static_cast<s32>(i) + kFigureX + kFigureStep * static_cast<s32>(k),
        kFigureY);
  }
  ui_byte(kFigureBuffer + i) = static_cast<u8>(drawing_buffer());
}

// Red is tested first because a value within an eighth is also within a quarter. The limits are
// inclusive and rounded down: with a maximum of 100, 12 is red, 13 to 25 yellow and 26 untinted.
u32 warning_level(s32 h, s32 m) {
  if (m / 8 >= h) return kWarnRed;
  if (m / 4 >= h) return kWarnYellow;
  return 0;
}

void build_hit_points(u32 i, s32 origin) {
  const Combatant& c = record(i);
  const s32 hp = c.pilot.hp, max_hp = c.pilot.maxHp;
  const u32 gear_hp = c.gear.hp;
  const bool in_gear = flags(i).unk1 != 0;
  const u32 level = in_gear
                        ? warning_level(static_cast<s32>(c.gear.hp), static_cast<s32>(c.gear.maxHp))
                        : warning_level(hp, max_hp);
  // Three digits hold 0 to 999. At 1000 the hundreds quotient would be 10, which selects cell 113,
  // the separator, instead of a digit.
  u8 hp_digits[3] = {static_cast<u8>(hp / 100), static_cast<u8>(hp % 100 / 10),
                     static_cast<u8>(hp % 10)};
  u8 max_digits[3] = {static_cast<u8>(max_hp / 100), static_cast<u8>(max_hp % 100 / 10),
                      static_cast<u8>(max_hp % 10)};
  u8 gear_digits[5];
  u32 rest = gear_hp;
  // Peels digits from the top: 4560 gives 0, 4, 5, 6, 0. The divisor reaches 0 only after the
  // fifth digit, when the loop has ended.
  for (u32 k = 0, p = 10000; k < 5; ++k, p /= 10) {
    gear_digits[k] = static_cast<u8>(rest / p);
    rest %= p;
  }
  blank_leading(hp_digits, 3);
  blank_leading(max_digits, 3);
  blank_leading(gear_digits, 5);

  const u32 group = graphics_at(kHpGlyphs + kHpGlyphBytes * i);
  s32& count = ui_word(kHpCount + 4 * i);
  // Remembers where this row starts so that the warning tint covers just the glyphs built below.
  const s32 first = count;
  if (in_gear) {
    for (u32 k = 0; k < 5; ++k) {
      build_digit(kHpDigitCell, gear_digits[k], group, count, origin + glyph_x(i, kGearHpPlace + k),
                  kHpY);
    }
  } else {
    for (u32 k = 0; k < 3; ++k) {
      build_digit(kHpDigitCell, hp_digits[k], group, count, origin + glyph_x(i, k), kHpY);
    }
    count += battle_build_glyph(kSeparatorCell, group + kPartPairBytes * count,
                                origin + glyph_x(i, kSeparatorPlace), kHpY);
    qel_loop_poll();
    for (u32 k = 0; k < 3; ++k) {
      build_digit(kHpDigitCell, max_digits[k], group, count, origin + glyph_x(i, kMaxHpPlace + k),
                  kHpY);
    }
  }
  if (level != 0) battle_panel_tint_hp_warning(group, first, count, static_cast<s32>(level));
  ui_byte(kHpBuffer + i) = static_cast<u8>(drawing_buffer());
}

void rebuild_numbers(u32 i) {
  if (ui().panel_refresh[i] == 0) return;
  // The counts are zeroed before the empty test, so a vacated slot loses its old digits. Its
  // refresh byte stays set, so the numbers are built once the slot is filled.
  ui_word(kHpCount + 4 * i) = 0;
  ui_word(kFigureCount + 4 * i) = 0;
  if (empty(i)) return;
  const s32 origin = panel_origin(i);
  build_figure(i, origin);
  build_hit_points(i, origin);
  ui().panel_refresh[i] = 0;
}

// Corners 0 and 1 are the gauge's top edge; the bottom edge keeps its own colour, so the bar
// shades from top to bottom.
void set_colour01(POLY_G4& q, u8 r, u8 g, u8 b) {
  q.r0 = q.r1 = r;
  q.g0 = q.g1 = g;
  q.b0 = q.b1 = b;
}

void write_gauge_bar(u32 i) {
  const u8 mode = panel_mode(i);
  // Any other mode leaves the quad as it was.
  if (mode != kOnFoot && mode != kInGear) return;
  POLY_G4& q = at<POLY_G4>(graphics_at(kFadeQuads) + sizeof(POLY_G4) * (2 * i + drawing_buffer()));
  u32 length = 0;
  if (mode == kOnFoot) {
    length = 2u * flags(i).unk0;
    set_colour01(q, 0, 255, 0);
  } else {
    const u32 fuel = record(i).gear.fuel, max_fuel = record(i).gear.maxFuel;
    // The percentage is rounded down before scaling: 999 of 1500 gives 66, and 66 x 5600 / 10000
    // gives 36 pixels.
    const u32 p = qel_mips_divu(fuel * 100, max_fuel);
    length = p * kLengthScale / kPercentScale;
    // These limits are exclusive, unlike those for hit points: with a maximum of 1000, 124 is pale
    // red, 125 to 249 yellow and 250 blue.
    if (fuel < max_fuel / 8) {
      set_colour01(q, 255, 127, 127);
    } else if (fuel < max_fuel / 4) {
      set_colour01(q, 255, 255, 0);
    } else {
      set_colour01(q, 0, 0, 255);
    }
  }
  const s32 x = panel_origin(i) + kColumn * static_cast<s32>(i) + kGaugeX;
  const s16 right = static_cast<s16>(x + static_cast<s32>(length));
  q.x0 = q.x2 = static_cast<s16>(x);
  q.x1 = q.x3 = right;
  q.y0 = q.y1 = kGaugeTop;
  q.y2 = q.y3 = kGaugeBottom;
}

// The four corners of a bar and its strip of the glyph sheet, `length` texels long.
void place_strip(POLY_GT4& q, const s16 (&x)[4], const s16 (&y)[4], s32 length) {
  // A texture page is 64 VRAM words wide and each word holds two texels here, so the remainder is
  // doubled. The strip spans two texels per unit of length; at the full 56 the far edge is at most
  // 126 + 112 = 238, which still fits the byte.
  const u8 u = static_cast<u8>((folded<s32>(graphics_at(kSheetX)) & 63) * 2);
  const u8 v = static_cast<u8>(folded<s32>(graphics_at(kSheetY)) & 255);
  const u8 far = static_cast<u8>(u + 2 * length);
  q.x0 = x[0], q.y0 = y[0], q.x1 = x[1], q.y1 = y[1];
  q.x2 = x[2], q.y2 = y[2], q.x3 = x[3], q.y3 = y[3];
  q.u0 = u, q.v0 = v, q.u1 = far, q.v1 = v;
  q.u2 = u, q.v2 = static_cast<u8>(v + kStripHeight), q.u3 = far;
  q.v3 = static_cast<u8>(v + kStripHeight);
}

u16 sheet_clut(u32 k) { return folded<u16>(graphics_at(kSheetCluts) + 2 * k); }

void build_turn_gauge(u32 k, u32 b) {
  const TurnQueue& queue = battle::turn_queue();
  // The bar lengthens as timers[1] falls toward 0: 30 of 120 gives 25 percent, leaving 75 and a
  // width of 42.
  const s32 p = qel_mips_div(queue.timers[1][k] * 100, queue.timers[0][k]);
  const s32 w = (kFull - p) * kLengthScale / kPercentScale;
  const s32 x = panel_origin(k) + kColumn * static_cast<s32>(k) + kTurnGaugeX;
  POLY_GT4& q = at<POLY_GT4>(graphics_at(kShadeQuads) + sizeof(POLY_GT4) * (2 * k + b));
  const s16 x0 = static_cast<s16>(x), x1 = static_cast<s16>(x + w);
  place_strip(q, {x0, x1, x0, x1},
              {kTurnGaugeTop, kTurnGaugeTop, kTurnGaugeBottom, kTurnGaugeBottom}, w);
  const CharacterRecord& pilot = record(k).pilot;
  // The order sets the priority: bit 15, active or permanent, wins over the status7C bit when both
  // are set.
  if (((pilot.status84.half.active | pilot.status84.half.permanent) & kHalfBit15) != 0) {
    q.clut = sheet_clut(3);
  } else if ((pilot.status7C & kStatus7CBit12) != 0) {
    q.clut = sheet_clut(2);
  } else {
    q.clut = sheet_clut(0);
  }
  ui().gauge_shown[k] = 1;
}

void build_charge_bar(u32 k, u32 b) {
  s32 p = 0;
  if (flags(k).unk1 != 0 && at<u8>(battle::kPartyCharacterIds + k) != kCharacterWithoutGear) {
    const GearRecord& gear = record(k).gear;
    p = qel_mips_div(gear.fuel * 100, gear.maxFuel);
  } else {
    // Here the timer itself is taken as a percentage, without dividing by timers[0] as the turn
    // gauge does.
    p = kFull - battle::turn_queue().timers[1][k];
  }
  const s32 l = p * kLengthScale / kPercentScale;
  // The bar grows upward from 206 at two pixels per unit: 50 percent gives length 28 and top 150,
  // a full bar top 94.
  const s16 top = static_cast<s16>(kBarBase - 2 * l);
  // There is one charge bar quad per buffer, not one per slot, so if several slots select it in a
  // frame the last one stays.
  POLY_GT4& q = at<POLY_GT4>(graphics_at(kShadeQuads) + sizeof(POLY_GT4) * (6 + b));
  // Corner 1 lies above corner 0, so the strip is turned to run up the bar.
  place_strip(q, {kBarLeft, kBarLeft, kBarRight, kBarRight}, {kBarBase, top, kBarBase, top}, l);
  q.clut = sheet_clut(1);
  if (ui().command_glyphs_shown != 0) ui_byte(kChargeBarDrawn) = 1;
}

// Byte 144 + k selects the charge bar; the turn marker's state shares that byte.
void update_turn_gauge(u32 k) {
  if (empty(k)) {
    ui().gauge_shown[k] = 0;
    return;
  }
  const u32 b = static_cast<u32>(battle::area().buffer) & 1;
  if (ui().marker_state[k] == 0) {
    build_turn_gauge(k, b);
  } else {
    build_charge_bar(k, b);
  }
}

}  // namespace

extern "C" void battle_update_party_panel() {
  battle_window_grow_opening();
  for (u32 i = 0; i < battle::kPartySlotCount; ++i) {
    rebuild_numbers(i);
    qel_loop_poll();
  }
  for (u32 i = 0; i < battle::kPartySlotCount; ++i) {
    write_gauge_bar(i);
    qel_loop_poll();
  }
  // Cleared before the loop because build_charge_bar only ever sets it; otherwise last frame's bar
  // would still count as drawn.
  ui_byte(kChargeBarDrawn) = 0;
  for (u32 k = 0; k < battle::kPartySlotCount; ++k) {
    update_turn_gauge(k);
    qel_loop_poll();
  }
  battle_panel_build_status_glyphs();
}
