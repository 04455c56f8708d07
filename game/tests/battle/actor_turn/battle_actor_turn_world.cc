// The actor turn's test module's doubles: every phase the turn calls logs itself with what it
// saw; the frame wait opens the panel after the host's count, the command loop and the list's
// play leave the host's targets, and the searches answer from the host's cells.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "battle_actor_turn_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_actor_turn_test;

namespace {

// Reported through qel_missing just before the trap when the turn waits for more frames than the
// host allows, so this stop can be told from others.
constexpr u32 kMissingFrames = 0xB188;
constexpr u32 kMarkerShown = 25621;

// Words a caller leaves out are logged as 0, so the host can compare whole records.
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d});
}
u32& cell(u32 address) { return at<u32>(address); }
TurnState& ts() { return battle::turn_state(); }
u8& ui(u32 offset) { return at<u8>(kUiBlock + offset); }
u32 marker_shown() { return at<u8>(kGraphicsBlock + kMarkerShown); }

}  // namespace

extern "C" {

// The count goes up before the check, so a limit of 3 lets three waits pass and stops at the
// fourth. A turn whose wait condition never comes true ends here instead of hanging the test.
void battle_wait_frame() {
  cell(kFramesRun) += 1;
  if (cell(kFramesRun) > cell(kFrameLimit)) {
    qel_missing(kMissingFrames);
    __builtin_trap();
  }
  log(kTagWaitFrame);
  // With 2 in kPanelOpensAfter, the first wait leaves the three bytes alone and the second turns
  // those at 3 into 1. Bytes with other values stay as they are.
  if (cell(kFramesRun) >= cell(kPanelOpensAfter)) {
    for (u32 m = 0; m < 3; ++m) {
      if (ui(144 + m) == 3) ui(144 + m) = 1;
    }
  }
}
void battle_play_menu_sound(u32 effect) {
  log(kTagMenuSound, effect, at<u8>(battle::kCommandMenuSoundsEnabled));
}
void battle_alloc_hud_lists() { log(kTagHudLists); }
void battle_gear_hud_show(s32 slot) { log(kTagGearHud, static_cast<u32>(slot)); }
void battle_run_automatic_action(u8 slot) { log(kTagAutomatic, slot); }
void battle_command_menu_release_module_block() { log(kTagReleaseModule); }
void battle_command_menu_release_file3_block() { log(kTagReleaseFile3); }
void battle_leave_member_menu(u8 slot) { log(kTagLeaveMenu, slot); }
void battle_ammo_window_release(u8 slot) { log(kTagAmmoRelease, slot); }
void battle_reset_running_results() { log(kTagResetResults, at<u8>(battle::kAtbEnabled)); }
void battle_clear_panel_refresh_flags() { log(kTagClearRefresh); }
void battle_publish_panel_refresh_flags() { log(kTagPublishRefresh); }
// The turn state's actor and the acting slot are logged beside the argument, so the host sees
// whether both were set before this call.
void battle_count_down_status_timers(u8 slot) {
  log(kTagCountDown, slot, ts().actorSlot, at<u8>(battle::kActingSlot),
      at<u8>(battle::kAtbEnabled));
}
void battle_enemy_ai_turn(u8 slot) { log(kTagAiTurn, slot); }
// The outcome is written only when the host asks for it; otherwise it keeps its earlier value.
void battle_action_list_play(u8 slot) {
  log(kTagListPlay, slot);
  battle::work().targetMask = static_cast<u16>(cell(kPlayTargets));
  if (cell(kPlayDecides) != 0) battle::area().outcome = 1;
}
void battle_hide_messages() { log(kTagHideMessages); }
void battle_render_pending_message() { log(kTagRenderMessage); }
void battle_show_pending_message() { log(kTagShowMessage); }
void battle_run_event_script() { log(kTagEventScript); }
// The menu state and the marker are logged before the host's three results are written, so the
// record shows what the turn had set up.
void battle_run_party_command_loop(u8 member) {
  log(kTagCommandLoop, member, ts().menuState, marker_shown());
  battle::work().targetMask = static_cast<u16>(cell(kLoopTargets));
  ts().countsAsTurn = static_cast<u8>(cell(kLoopCounts));
  ts().commandGiven = static_cast<u8>(cell(kLoopGiven));
}
void battle_highlight_slots(u16 mask) { log(kTagHighlight, mask); }
// Eight flags are packed into one word, bit e for record e: records 0 and 3 give 0x09. The flags
// themselves are left as they were.
void battle_enemy_reaction_pass() {
  u32 packed = 0;
  for (u32 e = 0; e < 8; ++e) {
    if (at<u8>(battle::kEnemyReactions + 4 * e + 2) != 0) packed |= 1u << e;
  }
  log(kTagReactionPass, packed);
}
// A slot of 11 or more gets slot 0's answer, which keeps the index within the eleven slots.
u8 battle_order_attack_candidates(u8 slot) {
  log(kTagCandidates, slot);
  return at<u8>(kCandidates + (slot < 11 ? slot : 0));
}
// The answer comes from the slot numbers alone: from slot 5, target 2 gives 1 and target 5 gives
// 0.
u32 battle_is_target_at_lower_x(u8 slot, u8 target) {
  log(kTagLowerX, slot, target);
  return target < slot ? 1 : 0;
}
void battle_end_turn_and_preload_slot(s32 slot) { log(kTagPreload, static_cast<u32>(slot)); }
u8 battle_find_next_turn_slot(u8 skip) {
  log(kTagNextSlot, skip);
  return static_cast<u8>(cell(kNextSlot));
}
void battle_update_alive_mask() { log(kTagAliveMask); }
void battle_drain_statuses_at_turn_end(u8 slot) { log(kTagDrain, slot); }
void battle_tidy_sprites_at_turn_end() { log(kTagTidy, marker_shown()); }
u8 battle_compute_turn_timer(u8 slot) {
  log(kTagTimer, slot);
  return static_cast<u8>(cell(kTimer));
}

}  // extern "C"
