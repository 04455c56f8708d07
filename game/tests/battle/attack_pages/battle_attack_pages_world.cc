// The attack pages' test module's doubles: the HUD's page routines, the turn's menu, the target
// search and choice, the sounds, the heap, the chain rows, the attack step and the gear recorder
// log themselves; the frame wait feeds the host's key codes and marks the action finished after
// the host's count; the commit leaves the host's targets and damage for the real result events.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/combat/combat.h"
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "battle_attack_pages_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_attack_pages_test;

namespace {

constexpr u32 kMissingFrames = 0xB187;
constexpr u32 kTextImageBase = 0x801E0000;

// A row is six words, the tag and five arguments. Arguments left out are logged as 0, so the log
// cannot tell them from a real 0.
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e});
}
u32& cell(u32 address) { return at<u32>(address); }
TurnState& ts() { return battle::turn_state(); }
// Puts four bytes into one word, the lowest address in the low byte: bytes 1, 2, 3, 4 give
// 0x04030201. Reading byte by byte lets the address be unaligned, which the codes + 3 below needs.
u32 packed(u32 bytes) {
  return static_cast<u32>(folded<u8>(bytes)) | static_cast<u32>(folded<u8>(bytes + 1)) << 8 |
         static_cast<u32>(folded<u8>(bytes + 2)) << 16 |
         static_cast<u32>(folded<u8>(bytes + 3)) << 24;
}

}  // namespace

extern "C" {

void battle_attack_page_frame_target(u8 slot) { log(kTagFrameTarget, slot); }
// Besides logging, leaves the state a confirmed target has: the cursor is locked and its slot
// becomes the attacker's target, which the attack step below reads when it knocks a target out.
void battle_attack_page_confirm_target(u8 slot) {
  log(kTagConfirmTarget, slot);
  ts().attackCursorLocked = 1;
  ts().slots[slot].targetSlot = ts().attackCursor;
}
void battle_attack_page_build_ap_glyphs() { log(kTagApGlyphs, ts().apLeft); }
void battle_attack_page_enter(u8 slot) { log(kTagPageEnter, slot, ts().eventCursor); }
void battle_combo_menu_build_page(u8 slot, u32 codes, u32 costs) {
  // Two words cover seven bytes of each row: bytes 0 to 3, then 3 to 6, with byte 3 in both.
  log(kTagBuildPage, slot, packed(codes), packed(costs), packed(codes + 3), packed(costs + 3));
}
void battle_combo_menu_hide_windows(u32 flag) { log(kTagHideWindows, flag); }
void battle_show_direction_arrows() { log(kTagShowArrows); }
void battle_hide_direction_arrows() { log(kTagHideArrows); }
void battle_ammo_window_hide(u8 slot, u32 close) { log(kTagAmmoHide, slot, close); }
void battle_animate_cursor_glyph(s32 x, s32 y, u32, u32) {
  log(kTagCursorGlyph, static_cast<u32>(x), static_cast<u32>(y));
}
void battle_window_open(u8 slot, u16 x, u16 y, u16 width, u16 height, u8, u8) {
  log(kTagWindowOpen, slot, x, y, width, height);
  // Slots 0 and 1 have an open flag, at bytes 191 and 192 of the block that kUi points to. Windows
  // of higher slots are logged and leave no flag.
  if (slot < 2) folded<u8>(at<u32>(battle::kUi) + 191 + slot) = 1;
}
void battle_cancel_turn() { log(kTagCancelTurn); }
void battle_close_actor_event_queue(u8 slot) {
  log(kTagCloseQueue, slot, ts().eventCursor);
  const u32 cursor = ts().eventCursor;
  // A cursor at or past the end of the table writes its end event into the last entry, so the
  // write stays inside the table.
  BattleEvent& e = battle::event(cursor < battle::kEventCount ? cursor : battle::kLastEvent);
  e.type = battle::kEndEvent;
  e.actor = slot;
}
u8 battle_find_candidate_in_direction(u8 current, u32 direction) {
  log(kTagDirection, current, direction);
  return static_cast<u8>(cell(kDirectionAnswer));
}
void battle_play_system_sound(u32 effect) { log(kTagSystemSound, effect); }
void battle_play_menu_sound(u32 effect) {
  log(kTagMenuSound, effect, at<u8>(battle::kCommandMenuSoundsEnabled));
}
u32 battle_plan_approach_route(u8 slot, u8 target) {
  log(kTagRoute, slot, target);
  return 0;
}
u32 battle_heap_alloc_text_image(s32 width) {
  static u32 next = 0;
  // The addresses cycle through sixteen, 0x801E0000 to 0x801E0F00, and the seventeenth call gets
  // the first again. Nothing is reserved, and heap_free only logs, so the two need not balance.
  const u32 a = kTextImageBase + 0x100 * (next++ % 16);
  log(kTagTextImage, static_cast<u32>(width), a);
  return a;
}
void heap_free(u32 address) { log(kTagFree, address); }
void battle_wait_frame() {
  cell(kFramesRun) += 1;
  // The count goes up before the test: with a limit of 10 the eleventh wait stops the run. This
  // ends a menu loop that the host's keys never lead out of.
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
  log(kTagWaitFrame);
  const u32 used = cell(kKeysUsed);
  // One key is fed per frame. Past the host's count, or past 64 keys, the frame has no key, while
  // kKeysUsed goes on counting.
  battle::pressed_key() =
      used < cell(kKeyCount) && used < 64 ? at<u8>(kKeys + used) : battle::kNoKey;
  cell(kKeysUsed) = used + 1;
  // A count of 3 marks the action finished on the third wait. At 0 the countdown is off, so it
  // fires once for each count the host sets.
  if (cell(kFinishAfter) != 0 && --cell(kFinishAfter) == 0) ts().actionFinished = 1;
}
s32 battle_build_glyph(u32 glyph, u32, s32 x, s32 y) {
  log(kTagGlyph, glyph, static_cast<u32>(x), static_cast<u32>(y));
  return 1;
}
u32 battle_combo_chain_add_name(u8 slot, u32 row, u32 column, u32 entry, u32 image, u32) {
  log(kTagAddName, slot, row, column, entry, image);
  return row + 1;
}
u32 battle_execute_attack_step(u8 slot, u8 paid) {
  log(kTagAttackStep, slot, paid, ts().stepCommand);
  // The target's bit is added to those already knocked out: target slot 3 sets 0x0008. The row
  // above is logged first, with the step command as the caller left it.
  if (cell(kStrikeOut) != 0) {
    battle::area().knockedOut |= static_cast<u16>(1u << ts().slots[slot].targetSlot);
  }
  return cell(kStepStops);
}
u32 battle_combo_record_gear_step(u8 button, u8 member) {
  log(kTagRecord, button, member);
  // 0 means that the recorder leaves the step command alone, so a host cannot script a command of
  // 0.
  if (cell(kRecorderCommand) != 0) ts().stepCommand = static_cast<u8>(cell(kRecorderCommand));
  return cell(kRecorderAnswer);
}
void battle_gear_hud_build_fuel_glyphs(s32 slot) {
  log(kTagFuelGlyphs, static_cast<u32>(slot), battle::combatant(static_cast<u32>(slot)).gear.fuel);
}
u32 battle_choose_target(u16 flags, u8 actor, u32 mode) {
  log(kTagChooseTarget, flags, actor, mode);
  // The cursor slot is written whatever the answer is, so a choice answered with 0 moves it too.
  at<u8>(battle::kTargetCursorSlot) = static_cast<u8>(cell(kChoiceSlot));
  return cell(kChoiceAnswer);
}
void battle_camera_start_move(s32 mask) { log(kTagCameraMove, static_cast<u32>(mask)); }
void battle_highlight_slots(u16 mask) { log(kTagHighlight, mask); }
void battle_commit_action(u8 slot, u16 targets, u16 command) {
  log(kTagCommit, slot, targets, command, ts().stepCommand, ts().eventCursor);
  BattleWork& w = battle::work();
  // A host mask other than 0 replaces the caller's targets, while the log keeps the mask that was
  // passed in.
  w.targetMask = cell(kCommitTargets) != 0 ? static_cast<u16>(cell(kCommitTargets)) : targets;
  // Comes before the loop, so that the results and damage written there are what the later events
  // find.
  battle_clear_damage_and_results();
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    if ((w.targetMask & (1u << s)) == 0) continue;
    w.resultCode[s] = 0;
    w.damage[s] = static_cast<u16>(cell(kCommitDamage));
  }
}
void battle_join_target_group(u8 mover, u8 target) { log(kTagJoin, mover, target); }
// Leaves no row in the log, so a test cannot count these calls.
void battle_leave_formation_group(u8) {}

}  // extern "C"
