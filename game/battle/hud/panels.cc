// The party panels' fixed glyphs and the turn marker: at its panel, its flight toward the lower
// left corner growing and turning, and landed there; the panels' refresh flags in their two
// stages, the HP glyphs' warning tint, and the condition code behind a combatant's idle pose.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/setup/setup.h"
#include "field/global_addresses.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace battle::hud;

// Builds the turn marker for each occupied party slot according to its state: a requested flight
// starts and takes its first steps in the same call, flying goes on until a limit is reached, and
// landed redraws it at a fixed place. The flight's position, scale and pending steps are single
// fields of BattleUi, shared by all slots. Apart from that, refresh flags gather in the turn state
// until they are published to the HUD, and two routines tint HP glyphs and pick a condition code.
constexpr u32 kSlotStates = game_globals::battle_slot_states;  // stride 8
static_assert(kSlotStates == battle::kSlotFlags + __builtin_offsetof(SlotFlags, unk1));
constexpr u32 kSlotFlagsBytes = sizeof(SlotFlags);
constexpr u32 kRefreshPending = 747;  // u8[3] of the turn state
static_assert(__builtin_offsetof(TurnState, changedSlots) == kRefreshPending);
constexpr u32 kPanelListBytes = 800;
constexpr u32 kMarkerList = 3;  // the marker's entry of gauge_buffer
constexpr u8 kCharacterWithoutGear = 7;

enum MarkerState : u8 { kAtPanel = 0, kLanded = 1, kFlying = 2, kFlightRequested = 3 };

// The panel: its base cell, and the marker's two cells (the second drawn darker over the first).
constexpr u32 kPanelBaseCell = 143;
constexpr u32 kMarkerCell = 82;
constexpr u32 kMarkerShadeCell = 83;
constexpr s32 kPanelXStep = 96, kPanelXOffset = 68, kPanelBaseY = 31;
constexpr s32 kMarkerDx = 4, kMarkerY = 28, kGearMarkerY = 36;
// The flight: to (16, 152), aimed 5 pixels short on both axes, 256 = one pixel a step.
constexpr s32 kTargetX = 16, kTargetY = 152, kAimShort = 5;
constexpr s32 kUnitStep = 256;
constexpr s16 kStartScale = 2048, kScaleStep = 102, kAngleStep = 128;
constexpr u8 kFirstMoveSteps = 6, kFirstSpinSteps = 1;
constexpr s16 kLandedScale = 4096, kLandedAngle = 3072;
// The HP warning tint: yellow in mode 1, red otherwise.
constexpr u8 kTintLevel = 128;
constexpr s32 kTintYellow = 1;

struct Condition {
  u8 word;  // 0 the pilot's status7C, 1 its status80
  u16 bit;
  u8 code;
};
// Order is priority, because the first matching row wins: with both 0x4000 and 0x8000 set in
// status7C the code is 8, not 1. A code may appear in two rows, as 3 does, and then ranks by
// whichever row matches first.
constexpr Condition kConditions[] = {{0, 0x4000, 8}, {0, 0x8000, 1}, {0, 0x2000, 2},
                                     {1, 0x1000, 3}, {1, 0x2000, 4}, {0, 0x0800, 5},
                                     {0, 0x1000, 6}, {0, 0x0002, 3}};
constexpr u32 kEitherHalfBit15 = 1u << 31 | 1u << 15;  // a bit pattern, not a global
constexpr u8 kConditionHalted = 7, kConditionWeak = 5, kConditionNone = 0;
constexpr u32 kWeakFraction = 8;

u32 quad_of(u32 list, u32 part, u32 b) {
  return list + kPartPairBytes * part + sizeof(POLY_FT4) * b;
}

bool in_gear(u32 s) {
  return at<u8>(kSlotStates + kSlotFlagsBytes * s) != 0 &&
         at<u8>(battle::kPartyCharacterIds + s) != kCharacterWithoutGear;
}

// The layout table holds three u16 values a layout, one for each slot. Layout 1 and slot 2 read
// entry 5, at byte 10, and a value of 0 there gives x = 0 + 68 + 192 = 260.
s32 panel_x(u32 s) {
  const u32 entry = 3u * at<u8>(battle::setup::kPartyPanelLayout) + s;
  return at<u16>(battle::setup::kPanelXByLayout + 2 * entry) + kPanelXOffset +
         kPanelXStep * static_cast<s32>(s);
}

// Cells 82 and 83 turned and scaled at (x, y) into the marker list; the first part of cell 83.
u32 build_marker(s32 x, s32 y, s16 scale, s16 angle) {
  BattleUi& u = ui();
  const u32 list = address_of(graphics().marker_glyphs);
  const u32 sheet = at<u32>(battle::kGlyphTable);
  const u32 b = drawing_buffer();
  const auto draw = [&](u32 cell) {
    u.marker_part_count = static_cast<u8>(
        u.marker_part_count + qel_adapt_sprite_sheet_draw_rotated_i32_i32i32i32i32i32i32i32i32i32(
                                  sheet, cell, list + kPartPairBytes * u.marker_part_count, b,
                                  static_cast<u32>(x), static_cast<u32>(y), static_cast<u32>(scale),
                                  static_cast<u32>(scale), static_cast<u32>(angle)));
  };
  draw(kMarkerCell);
  // The parts of cell 83 start where those of cell 82 end. Callers need this index to change the
  // blending of the shade alone.
  const u32 shade = u.marker_part_count;
  draw(kMarkerShadeCell);
  return shade;
}

void build_at_panel(u32 s, s32 x) {
  BattleUi& u = ui();
  const u32 list = address_of(graphics().panel_glyphs) + kPanelListBytes * s;
  const u32 b = drawing_buffer();
  u8& count = u.panel_part_count[s];
  // The count restarts on each build and serves as the index of the next free part, so it must
  // grow after each glyph and before the next one is placed.
  count = 0;
  count = static_cast<u8>(
      count + battle_build_glyph(kPanelBaseCell, quad_of(list, count, 0), x, kPanelBaseY));
  count =
      static_cast<u8>(count + battle_build_glyph_half_scale(kMarkerCell, quad_of(list, count, 0),
                                                            x + kMarkerDx, kMarkerY));
  const u32 shade = count;
  count = static_cast<u8>(count + battle_build_glyph_half_scale(kMarkerShadeCell,
                                                                quad_of(list, count, 0),
                                                                x + kMarkerDx, kMarkerY));
  for (u32 i = shade; i < count; ++i) battle_quad_init_half_subtractive(quad_of(list, i, b));
  u.gauge_buffer[s] = static_cast<u8>(b);
  u.marker_at_panel[s] = 1;
}

void start_flight(u32 s, s32 x) {
  BattleUi& u = ui();
  s32 start_x = x + kMarkerDx, start_y = kMarkerY;
  // In a gear only the marker leaves the panel and the part list is kept. On foot the whole list
  // is emptied, base cell included, and the marker starts from where it stood.
  if (in_gear(s)) {
    u.marker_at_panel[s] = 0;
    start_x = x;
    start_y = kGearMarkerY;
  } else {
    u.panel_part_count[s] = 0;
  }
  u.marker_start_x = start_x;
  u.marker_start_y = start_y;
  u.marker_target_x = kTargetX;
  u.marker_target_y = kTargetY;
  const s32 dx = start_x - kTargetX - kAimShort;
  const s32 dy = kTargetY - start_y - kAimShort;
  // The sideways step matches one pixel down a step, in 256ths. From (72, 28), dx is 51 and dy
  // 119, so the step is 51 * 256 / 119 = 109, about 0.43 pixels left. The division is unsigned:
  // panel x is at least 68, which keeps dx positive, and dy is 119 on foot or 111 in a gear.
  u.marker_step_x =
      static_cast<s32>(qel_mips_divu(static_cast<u32>(dx) * kUnitStep, static_cast<u32>(dy)));
  u.marker_step_y = kUnitStep;
  u.marker_offset_x = u.marker_offset_y = 0;
  u.marker_scale = kStartScale;
  u.marker_angle = 0;
  u.marker_move_steps = kFirstMoveSteps;
  u.marker_spin_steps = kFirstSpinSteps;
  u.marker_state[s] = kFlying;
}

// With no steps pending the marker stays where its offsets put it; it lands only by the test.
void fly(u32 s) {
  BattleUi& u = ui();
  const u32 b = drawing_buffer();
  for (u32 k = 0; k < u.marker_move_steps; ++k) {
    u.marker_offset_x -= u.marker_step_x;
    u.marker_offset_y += u.marker_step_y;
  }
  // The offsets keep their fraction between calls and the shift rounds down. After the first 6
  // steps at 109, -654 becomes -3 and 1536 becomes 6, so a start at (72, 28) is drawn at (69, 34).
  const s32 x = u.marker_start_x + (u.marker_offset_x >> 8);
  const s32 y = u.marker_start_y + (u.marker_offset_y >> 8);
  u.marker_move_steps = 0;
  u.marker_part_count = 0;
  const u32 shade = build_marker(x, y, u.marker_scale, u.marker_angle);
  const u32 list = address_of(graphics().marker_glyphs);
  for (u32 i = shade; i < u.marker_part_count; ++i) SetSemiTrans(quad_of(list, i, b), 1);
  u.gauge_buffer[kMarkerList] = static_cast<u8>(b);
  // Scale and angle change after the marker is built, so the new values show on the next build.
  for (u32 k = 0; k < u.marker_spin_steps; ++k) {
    u.marker_scale = static_cast<s16>(u.marker_scale + kScaleStep);
    u.marker_angle = static_cast<s16>(u.marker_angle + kAngleStep);
  }
  u.marker_spin_steps = 0;
  // Either axis ends the flight. Starting at (72, 28) with step 109, y reaches 152 after 124 steps
  // while x is still 19. The aim short of the target makes such a gap, which closes when
  // build_landed uses the exact corner on the next call.
  if (x <= u.marker_target_x || y >= u.marker_target_y) u.marker_state[s] = kLanded;
  if (!in_gear(s)) u.gauge_shown[s] = 0;
}

// Uses the fixed final scale and angle instead of the flight's, so the marker looks the same
// however many steps it took. It appends at marker_part_count and relies on the caller having
// reset it.
void build_landed() {
  BattleUi& u = ui();
  const u32 b = drawing_buffer();
  const u32 shade = build_marker(kTargetX, kTargetY, kLandedScale, kLandedAngle);
  const u32 list = address_of(graphics().marker_glyphs);
  for (u32 i = shade; i < u.marker_part_count; ++i) {
    battle_quad_init_half_subtractive(quad_of(list, i, b));
  }
  u.gauge_buffer[kMarkerList] = static_cast<u8>(b);
}

}  // namespace

extern "C" {

void battle_panel_build_status_glyphs() {
  BattleUi& u = ui();
  u.marker_part_count = 0;
  for (u32 s = 0; s < battle::kPartySlotCount; ++s) {
    if (battle::area().slots[s].field2 == battle::kEmptySlot) continue;
    const s32 x = panel_x(s);
    switch (u.marker_state[s]) {
      case kAtPanel:
        build_at_panel(s, x);
        break;
      case kFlightRequested:
        start_flight(s, x);
        fly(s);
        break;
      case kFlying:
        fly(s);
        break;
      case kLanded:
        build_landed();
        break;
      default:
        break;
    }
  }
}

void battle_clear_panel_refresh_flags() {
  const u32 pending = at<u32>(battle::kTurnState) + kRefreshPending;
  for (u32 s = 0; s < battle::kPartySlotCount; ++s) at<u8>(pending + s) = 0;
}

// Copies the flags and then lets a frame pass with them in place. The pending ones are kept, so
// they are published again unless battle_clear_panel_refresh_flags runs in between.
void battle_publish_panel_refresh_flags() {
  const u32 pending = at<u32>(battle::kTurnState) + kRefreshPending;
  BattleUi& u = ui();
  for (u32 s = 0; s < battle::kPartySlotCount; ++s) u.panel_refresh[s] = at<u8>(pending + s);
  battle_wait_frame();
}

void battle_panel_tint_hp_warning(u32 list, s32 first, s32 end, s32 mode) {
  const u32 b = drawing_buffer();
  for (s32 i = first; i < end; ++i) {
    const u32 quad = quad_of(list, static_cast<u32>(i), b);
    // Text quads are set up with shading off, which ignores their colour, so it has to be turned
    // on for the tint to show. The range counts parts and excludes end; only the copy in the
    // buffer being drawn is changed.
    SetShadeTex(quad, 0);
    POLY_FT4& q = at<POLY_FT4>(quad);
    q.r0 = kTintLevel;
    q.g0 = mode == kTintYellow ? kTintLevel : 0;
    q.b0 = 0;
    qel_loop_poll();
  }
}

// Only the pilot's record is read, also for a slot in its gear.
u32 battle_status_get_shown_condition(u8 slot) {
  const CharacterRecord& pilot =
      at<CharacterRecord>(at<u32>(battle::kWorkPointer) + sizeof(Combatant) * slot);
  const u16 words[2] = {pilot.status7C, pilot.status80};
  for (const Condition& c : kConditions) {
    if ((words[c.word] & c.bit) != 0) return c.code;
  }
  if ((pilot.status84.word & kEitherHalfBit15) != 0) return kConditionHalted;
  // Reached only when no status bit matched. The division drops the remainder: with a maximum of
  // 100 the limit is 12, so 11 HP counts as weak and 12 does not.
  if (pilot.hp < pilot.maxHp / kWeakFraction) return kConditionWeak;
  return kConditionNone;
}

}  // extern "C"
