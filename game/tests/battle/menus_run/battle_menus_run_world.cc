// The battle menus' run module: the real menus with the real windows, glyphs, list page, arrows,
// text rendering, uploads, GPU queue and game heap, and doubles only for the battle frame and the
// turn. The frame double is the battle frame's HUD step: window growth, the tick's scroll step,
// the HUD drawn into the current buffer's ordering table (windows, list page by its kind, AP
// glyphs, lit arrows with their pulse), handed to the host to present, then the next key of the
// script and the other buffer. The turn doubles drive the target choice, the attack page and the
// combo page as the turn code does. The camera, the slot highlights and the other subsystems'
// small services are logged stand-ins.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "battle_menus_run_ids.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/battle/shared/module/list_page_by_kind.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_menus_test;
using namespace battle_menus_run_test;

namespace {

constexpr u32 kMissingFrames = 0xB19B;
constexpr u32 kScriptKeys = 1024;
constexpr u8 kMoveSound = 76, kConfirmSound = 77;
constexpr u8 kRight = 0, kUp = 3, kConfirm = 4, kCancel = 5;
constexpr s32 kPulseStep = 4, kPulseLow = 64, kPulseHigh = 256, kPulseTop = 252;
constexpr u8 kComboPage = 3;
constexpr s32 kMeterLeft = 128, kMeterRight = 240, kMeterTop = 52, kMeterBottom = 60;

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d});
}
u32& cell(u32 address) { return at<u32>(address); }
using battle::hud::graphics;
using battle::hud::ui;
u32 hud_entry() { return battle::area().ot + 4 * battle::kHudEntry; }

// The lit arrows with their tips' red from the pulse, which falls to 64 and rises to 252.
void draw_arrows() {
  BattleUi& u = ui();
  const u32 record = at<u32>(battle::kDirectionArrows);
  if (u.arrows_shown == 0 || record == 0) return;
  DirectionArrows& a = at<DirectionArrows>(record);
  const u32 b = battle::hud::drawing_buffer();
  for (u32 d = 0; d < 4; ++d) {
    if (a.lit[d] == 0) continue;
    POLY_G3& arrow = a.arrows[2 * d + b];
    arrow.r0 = static_cast<u8>(a.pulse);
    AddPrim(hud_entry(), address_of(&arrow));
  }
  if (a.pulse_falling != 0) {
    a.pulse -= kPulseStep;
    if (a.pulse < kPulseLow) a.pulse = kPulseLow, a.pulse_falling = 0;
  } else {
    a.pulse += kPulseStep;
    if (a.pulse >= kPulseHigh) a.pulse = kPulseTop, a.pulse_falling = 1;
  }
}

}  // namespace

extern "C" {

// One battle frame. What is added to the entry last is drawn first: the windows go in last,
// under the pages, glyphs and arrows.
void battle_wait_frame() {
  cell(kFramesRun) += 1;
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
  const u32 ot = kOts + kOtBytes * battle::hud::drawing_buffer();
  ClearOTagR(ot, kOtEntries);
  battle::area().ot = ot;
  battle_window_grow_opening();
  const u8 request = at<u8>(battle::kListPageScrollRequest);
  if (request >= 1 && request <= 4) at<s32>(battle::kListPageScroll) += request % 2 == 1 ? 1 : -1;
  draw_arrows();
  const BattleUi& u = ui();
  if (u.ap_glyphs_shown != 0) {
    battle_add_prims_to_ot(address_of(graphics().ap_glyphs), u.ap_glyph_count, u.ap_glyphs_buffer);
  }
  draw_list_page_by_kind();
  battle_draw_gauge_bars_and_windows();
  cell(kFrameOt) = ot;
  cell(kFrameCount) += 1;
  qel_yield(kYieldPresent);
  const u32 used = cell(kKeysUsed);
  battle::pressed_key() =
      used < cell(kKeyCount) && used < kScriptKeys ? at<u8>(kKeys + used) : kCancel;
  cell(kKeysUsed) = used + 1;
  at<u32>(battle::kDrawingBufferByte) ^= 1;
}

// The battle's heap wrappers as the battle's loads keep them: its owner tag, first fit.
u32 battle_heap_alloc(u32 size, s32 placement) {
  heap_select_owner_tag(battle::kHeapOwnerTag, 0);
  return heap_alloc(size, placement);
}
u32 battle_heap_alloc_text_image(s32 width) {
  heap_select_owner_tag(battle::kHeapOwnerTag, 0);
  return heap_alloc(static_cast<u32>(width * 26 + 78), heap::kFirstFit);
}
// The heap's fatal errors end the run where the host sees them; it keeps no external block.
void mode_dispatch(s32 mode) {
  qel_missing(0xB1A00000 | static_cast<u32>(mode));
  __builtin_trap();
}
void console_set_external_block(u32) {}
void battle_command_menu_release_module_block() {}
void battle_command_menu_release_file3_block() {}

// The target choice: the candidates the host gave, the cursor on the first, a direction moves it
// to the host's neighbour of that slot, confirm or cancel ends it, one key a battle frame.
u32 battle_choose_target(u16 flags, u8 actor, u32) {
  for (u32 k = 0; k < 12; ++k)
    at<u8>(battle::kTargetCandidates + k) = at<u8>(kChoiceCandidates + k);
  u16 mask = 0;
  for (u32 k = 0; k < 12; ++k) {
    const u8 s = at<u8>(kChoiceCandidates + k);
    if (s < battle::kSlotCount) mask = static_cast<u16>(mask | 1u << s);
  }
  at<u16>(battle::kTargetCandidateMask) = mask;
  u8& cursor = at<u8>(battle::kTargetCursorSlot);
  cursor = at<u8>(kChoiceCandidates);
  for (;;) {
    battle_wait_frame();
    const u8 key = battle::pressed_key();
    if (key <= kUp) cursor = battle_find_candidate_in_direction(cursor, key);
    if (key == kConfirm || key == kCancel) {
      log(kTagChoice, flags, actor, key == kConfirm ? 1 : 0);
      return key == kConfirm ? 1 : 0;
    }
    qel_loop_poll();
  }
}

u8 battle_find_candidate_in_direction(u8 from, u32 direction) {
  if (from >= battle::kSlotCount) return from;
  return at<u8>(kNeighbours + 4 * from + (direction & 3));
}
u8 battle_order_attack_candidates(u8) {
  u8 n = 0;
  for (u32 k = 0; k < 12; ++k) {
    const u8 s = at<u8>(kChoiceCandidates + k);
    at<u8>(battle::kTargetCandidates + k) = s;
    if (s != 255) ++n;
  }
  at<u8>(battle::kTargetCandidateCount) = n;
  return n;
}

void battle_play_menu_sound(u32 effect) { log(kTagSound, effect); }
void battle_camera_start_move(s32 mask) { log(kTagCameraMove, static_cast<u32>(mask)); }
void battle_highlight_slots(u16 mask) { log(kTagSlotHighlight, mask); }
u32 battle_plan_approach_route(u8, u8) { return 0; }
u8 battle_find_next_turn_slot(u8 skip) { return static_cast<u8>(skip + 1); }
void battle_menu_open_turn(s32, s32, s32, s32) {}
u32 sprite_start_animation(u32, s32) { return 0; }

}  // extern "C"

namespace {

// The attack turn: enter, first target, arrows; each frame the page frames the target, a
// direction moves it (sound 76), confirm (sound 77) settles it and rebuilds the AP glyphs, cancel
// ends the turn with the arrows and the ammunition window taken down; the turn's end releases the
// window. The AP glyphs show through the turn.
u32 attack_turn(u8 slot) {
  TurnState& t = battle::turn_state();
  t.attackCursorLocked = 0;
  battle_attack_page_enter(slot);
  battle_attack_page_init_target(slot);
  battle_show_direction_arrows();
  ui().ap_glyphs_shown = 1;
  u32 result = 0;
  for (;;) {
    battle_attack_page_frame_target(slot);
    battle_wait_frame();
    const u8 key = battle::pressed_key();
    if (key <= kUp && t.attackCursorLocked == 0) {
      t.attackCursor = battle_find_candidate_in_direction(t.attackCursor, key);
      log(kTagSound, kMoveSound);
    }
    if (key == kConfirm) {
      log(kTagSound, kConfirmSound);
      battle_attack_page_confirm_target(slot);
      battle_attack_page_build_ap_glyphs();
      battle_wait_frame();
      result = 1;
      break;
    }
    if (key == kCancel) {
      log(kTagTurnCancel, slot);
      battle_hide_direction_arrows();
      battle_ammo_window_hide(slot, 1);
      break;
    }
    qel_loop_poll();
  }
  ui().ap_glyphs_shown = 0;
  battle_ammo_window_release(slot);
  return result;
}

// The meter at the AP figure: red to black from x 128 over 4 a point, black to 240.
void place_meter() {
  ListPageBlock& p = at<ListPageBlock>(graphics().list_page);
  const u32 b = battle::hud::drawing_buffer();
  const s32 end = kMeterLeft + 4 * static_cast<s32>(at<u8>(kComboAp));
  POLY_G4& fill = p.meter_fill[b];
  fill.x0 = fill.x2 = kMeterLeft;
  fill.x1 = fill.x3 = static_cast<s16>(end);
  fill.y0 = fill.y1 = kMeterTop;
  fill.y2 = fill.y3 = kMeterBottom;
  POLY_F4& rest = p.meter_rest[b];
  rest.x0 = rest.x2 = static_cast<s16>(end);
  rest.x1 = rest.x3 = kMeterRight;
  rest.y0 = rest.y1 = kMeterTop;
  rest.y2 = rest.y3 = kMeterBottom;
  p.extra_buffer = static_cast<u8>(b);
  p.meter_shown = 1;
}

// The combo turn: both windows grow, the page is built once they are done, the meter follows the
// AP figure every frame; confirm hides the page keeping its windows for a frame, then takes it
// down; cancel takes it down at once.
u32 combo_turn(u8 slot) {
  battle_window_open(0, 22, 92, 290, 76, 1, 0);
  battle_window_open(1, 16, 44, 232, 44, 1, 0);
  while (ui().window_grow_done[0] == 0 || ui().window_grow_done[1] == 0) {
    battle_wait_frame();
    qel_loop_poll();
  }
  battle_combo_menu_build_page(slot, kComboNames, kComboNames + 8);
  for (;;) {
    if (ui().page_kind == kComboPage) place_meter();
    battle_wait_frame();
    const u8 key = battle::pressed_key();
    if (key == kConfirm) {
      battle_combo_menu_hide_windows(0);
      battle_wait_frame();
      battle_combo_menu_hide_windows(1);
      return 1;
    }
    if (key == kCancel) {
      battle_combo_menu_hide_windows(1);
      return 0;
    }
    if (key == kRight && at<u8>(kComboAp) < 28) at<u8>(kComboAp) += 1;
    qel_loop_poll();
  }
}

// The battle mode's draw modes of both buffers on HUD image 0's page, with the texture window
// and the gauges' texture window.
void set_up_hud() {
  BattleGraphics& g = graphics();
  const HudImage& image = g.images[0];
  const u16 page = GetTPage(image.texture_mode, 0, image.x, image.y);
  const u32 u = at<u32>(battle::kUi);
  for (u32 b = 0; b < 2; ++b) {
    SetDrawMode(address_of(&g.hud_draw_mode[b]), 0, 0, page,
                u + __builtin_offsetof(BattleUi, texture_window));
    SetDrawMode(address_of(&g.gauge_draw_mode[b]), 0, 0, page,
                u + __builtin_offsetof(BattleUi, gauge_texture_window));
  }
}

// The heap as its start lays it, over the run's span.
void heap_over_span() {
  heap_init();
  HeapBlockHeader& first = folded<HeapBlockHeader>(kHeapStart - 8);
  first = folded<HeapBlockHeader>(heap::kBootFirstBlock - 8);
  first.next = kHeapEnd;
  HeapBlockHeader& sentinel = folded<HeapBlockHeader>(kHeapEnd - 8);
  sentinel = folded<HeapBlockHeader>(heap::kBootEnd - 8);
  sentinel.next = kHeapEnd;
  at<u32>(heap::kFirstBlock) = kHeapStart;
}

u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  u32& result = at<u32>(kResult);
  const u8 slot = static_cast<u8>(arg(0));
  switch (entry) {
    case kSetUpHud:
      set_up_hud();
      break;
    case kHeapInit:
      heap_over_span();
      break;
    case kHeapCoalesce:
      heap_coalesce();
      break;
    case kArtMenu:
      result = battle_art_menu_run(slot);
      break;
    case kItemMenu:
      result = battle_item_menu_run(slot);
      break;
    case kAttackTurn:
      result = attack_turn(slot);
      break;
    case kComboTurn:
      result = combo_turn(slot);
      break;
    case kRender:
      result = static_cast<u32>(
          window_render_text_line(arg(0), arg(1), static_cast<s16>(arg(2)), arg(3)));
      break;
    default:
      return 0xFFFFFFFF;
  }
  return 0;
}
