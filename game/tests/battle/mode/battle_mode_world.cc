// The battle mode's test module's doubles for what its main routine reaches outside it: the CD
// file system over a "disc" of staged files, the loading transitions (which still run the real
// stage load as their second step), the camera, fades, pools, objects, HUD, loader, frame and
// turn, the results' builders and the mode switch. Each logs what the tests follow; the frame
// and the turn are steered by cells the host sets, so a battle runs the way a test asks.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/battle_mode.h"
#include "battle/objects/objects.h"
#include "battle/results/results.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "battle_mode_ids.h"
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/system.h"
#include "system/task.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_mode_test;

namespace {

// Upper bound on frames for any test: battle_wait_frame asks for the battle's exit from this frame
// on, even when the host sets no limit, so a battle that never ends by itself doesn't wait
// forever.
constexpr u32 kMostFrames = 4000;

// Passes eight words whatever the tag, with unused ones zero, so a reader can't tell an argument
// left out from one that was zero.
void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0, u32 g = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e, f, g});
}

u8 frame_mode() { return at<u8>(battle::kFrameMode); }

// The staged file of the selected directory, or none.
u32 disc_entry(s32 file) {
  // Packs group, sub and file into one key: group 2, sub 3, file 5 gives 0x020305. Only the file
  // number's low byte counts, so file 0x105 finds the same entry as file 5.
  const u32 key =
      at<u32>(kSelectedGroup) << 16 | at<u32>(kSelectedSub) << 8 | (static_cast<u32>(file) & 0xFF);
  for (u32 k = 0; k < kDiscEntries; ++k) {
    const u32 entry = kDiscTable + 12 * k;
    // An entry is three words: key, data address, size. Size zero marks an empty slot; without
    // that test a cleared slot would match group 0, sub 0, file 0. The first match wins if a key
    // is staged twice.
    if (at<u32>(entry + 8) != 0 && at<u32>(entry) == key) return entry;
  }
  return 0;
}

// The phases here only log; the stage load between phases 0 and 1 is the step that does real work.
// The start mode and variant bytes are logged first, so they show what the caller had set before
// the load ran.
void transition(u32 kind) {
  log(kTagTransition, kind, at<u8>(battle::setup::kStartMode), at<u8>(battle::setup::kBurstVariant),
      at<u8>(battle::setup::kShatterInPlace));
  battle_setup_run_phase(0);
  mode_load_current_battle_stage();
  battle_setup_run_phase(1);
  battle_setup_run_phase(2);
  battle_setup_run_phase(3);
}

void end_battle_if_due() {
  // Runs after the turn counter has been raised, so a cell holding N acts at the end of the Nth
  // turn, and zero matches no turn. The tests are for equality, so each acts on one turn only, and
  // several may share that turn.
  const u32 turns = at<u32>(kTurns);
  if (turns == at<u32>(kEndAfterTurns))
    battle::area().outcome = static_cast<u8>(at<u32>(kEndOutcome));
  if (turns == at<u32>(kJointAtTurn))
    at<u16>(battle::setup::kJointActionSlots) = static_cast<u16>(at<u32>(kJointMask));
  if (turns == at<u32>(kForcedAtTurn))
    at<u8>(battle::setup::kForcedNextTurn) = static_cast<u8>(at<u32>(kForcedSlot));
}

}  // namespace

extern "C" {

void SetDispMask(s32 on) { log(kTagDisplay, static_cast<u32>(on), frame_mode()); }

// ---- The disc.
void cd_select_directory(u32 group, u32 sub) {
  at<u32>(kSelectedGroup) = group;
  at<u32>(kSelectedSub) = sub;
}
void cd_get_selected_directory(u32 group_out, u32 sub_out) {
  // Outputs are passed as addresses in the program's own memory, not host pointers, hence the
  // writes through folded.
  folded<u32>(group_out) = at<u32>(kSelectedGroup);
  folded<u32>(sub_out) = at<u32>(kSelectedSub);
}
s32 cd_get_file_size(s32 file) {
  const u32 entry = disc_entry(file);
  return entry == 0 ? 0 : at<s32>(entry + 8);
}
void cd_read_file(s32 file, u32 destination, s32, s32) {
  const u32 entry = disc_entry(file);
  // A file that isn't staged leaves the destination untouched, and cd_get_file_size gives 0 for
  // it. Otherwise the whole file is copied before returning.
  if (entry == 0) return;
  libc_memcpy(destination, at<u32>(entry + 4), at<s32>(entry + 8));
}
// Reads finish inside cd_read_file, so there is never anything to wait for or left pending.
s32 cd_sync_reads(s32) { return 0; }
s32 cd_get_pending_read_count() { return 0; }

// ---- The set-up.
void battle_setup_run_phase(s32 phase) { log(kTagPhase, static_cast<u32>(phase)); }
void battle_setup_run_shatter_load_mode() { transition(1); }
void battle_setup_run_burst_load_mode() { transition(2); }
void battle_setup_run_screen_shatter_load_mode() { transition(3); }
u32 battle_setup_create_loader() {
  log(kTagLoader, frame_mode());
  return 0;
}
u32 battle_heap_alloc(u32 size, s32 placement) {
  // The owner tag is selected before the allocation. Text images and objects below allocate
  // through this function too.
  heap_select_owner_tag(battle::kHeapOwnerTag, 0);
  return heap_alloc(size, placement);
}
u32 battle_heap_alloc_text_image(s32 width) {
  // Takes 64 bytes for each unit of width, so width 10 asks for 640 bytes. The address is logged
  // so it can be matched with the pixels battle_message_init_quads logs.
  const u32 pixels = battle_heap_alloc(static_cast<u32>(width) * 64, heap::kFirstFit);
  log(kTagTextImage, static_cast<u32>(width), pixels);
  return pixels;
}

// ---- The camera, the fades, the pools and objects, the HUD.
void battle_clear_camera_channels() { log(kTagClearChannels); }
void battle_camera_set_mode(s32 mode) {
  // The camera globals are read at the moment of the call, so the log shows what the caller stored
  // before switching mode.
  log(kTagCameraMode, static_cast<u32>(mode), at<u32>(game_globals::battle_camera_ease_fraction),
      at<u32>(game_globals::battle_camera_framed_slots),
      at<u8>(game_globals::battle_camera_sprite_count),
      at<u32>(game_globals::battle_camera_ease_mode));
}
void battle_screen_fade_start(s32 duration, u8 blend, u8 r, u8 g, u8 b) {
  log(kTagFade, static_cast<u32>(duration), blend, r, g, b, frame_mode());
}
void battle_create_effect_pool(u32 pool, s32 count) {
  log(kTagEffectPool, pool, static_cast<u32>(count));
}
void battle_free_effect_pool(u32 pool) { log(kTagFreeEffectPool, pool); }
void battle_free_sprite_pool(u32 pool) {
  log(kTagFreeSpritePool, pool);
  SpritePool& p = folded<SpritePool>(pool);
  // Clearing the record address after the free makes a second call on the same pool skip
  // heap_free.
  if (p.records != 0) heap_free(p.records);
  p.records = 0;
  p.count = 0;
}
void battle_create_object(u32 index, u16 flags, u32 script_file, u32 model_file, s16, s16, s16) {
  log(kTagCreateObject, index, flags, script_file, model_file);
  // Stores a real block's address in the object table, four bytes per index, so later code finds a
  // nonzero object when the allocation succeeds.
  const u32 object = battle_heap_alloc(256, heap::kFirstFit);
  at<u32>(battle::kObjects + 4 * index) = object;
}
void battle_reset_object(u32 object, u32 scripts, u32 animations) {
  log(kTagResetObject, object, scripts, animations);
}
void battle_free_object(u32 index) { log(kTagFreeObject, index); }
// A cell's texture query: its values made from the cell's number.
void sprite_sheet_get_texture(u32, u32 cell, u32 parts, u32 mode, u32 clut_x, u32 clut_y, u32 x,
                              u32 y) {
  // Each output differs in its formula, so swapped values show up. Cell 10 gives parts 4, clut 160
  // and 410, and position 650 and 10. Parts stays within 1 to 7, never zero.
  folded<s32>(parts) = static_cast<s32>(cell % 7 + 1);
  folded<s32>(mode) = 0;
  folded<s32>(clut_x) = static_cast<s32>(16 * cell);
  folded<s32>(clut_y) = static_cast<s32>(400 + cell);
  folded<s32>(x) = static_cast<s32>(640 + cell);
  folded<s32>(y) = static_cast<s32>(cell);
}
void battle_message_init_quads(u32 message, s32 number) {
  const BattleMessage& m = folded<BattleMessage>(message);
  // Two coordinates share a word, the first in the low half. The cast to u16 keeps a negative x
  // from spilling its sign into y: x -1 and y 2 give 0x0002FFFF.
  log(kTagMessageQuads, message, static_cast<u32>(number), m.pixels,
      static_cast<u16>(m.rect.x) | static_cast<u32>(static_cast<u16>(m.rect.y)) << 16,
      static_cast<u16>(m.rect.w) | static_cast<u32>(static_cast<u16>(m.rect.h)) << 16);
}

// ---- The frame and the turn.
void battle_update_alive_mask() { log(kTagAliveMask, frame_mode()); }
void battle_read_input() { log(kTagReadInput); }
void battle_wait_frame() {
  const u32 frame = at<u32>(kFrames) + 1;
  at<u32>(kFrames) = frame;
  // Logged before the cell is changed below, so the entry shows the value the battle's own code
  // left. The frame number starts at 1 if the host cleared the counter.
  log(kTagWaitFrame, frame, frame_mode(), at<u8>(battle::kTurnsActive));
  // Set again on every frame from the chosen one on, so turns become active again even if the
  // battle cleared the cell in between.
  if (frame >= at<u32>(kTurnsFromFrame)) at<u8>(battle::kTurnsActive) = 1;
  const u32 limit = at<u32>(kFrameLimit);
  // A limit of zero means none from the host, leaving kMostFrames as the only bound. With limit 5,
  // the exit is requested on frame 5 and each later frame.
  if ((limit != 0 && frame >= limit) || frame >= kMostFrames) {
    at<u8>(game_globals::battle_exit_requested) = 1;
  }
}
void battle_run_actor_turn(u32 kind) {
  TurnState& t = battle::turn_state();
  TurnQueue& q = battle::turn_queue();
  const u8 actor = t.actorSlot;
  // Slots count from 1 and the queue's arrays from 0, so slot 3 reads index 2. Slot 0 is held at
  // index 0 rather than wrapping below it.
  const u32 a = actor == 0 ? 0 : actor - 1u;
  // Must come before the ready cell is reset and the steering cells are applied, so the entry
  // shows the queue as the turn found it.
  log(kTagTurn, actor, kind, q.ready[a], static_cast<u16>(q.timers[1][a]),
      at<u8>(battle::setup::kForcedNextTurn), at<u16>(battle::setup::kJointActionSlots), q.cursor);
  if (kind == 1) {
    const BattleArea& area = battle::area();
    // Folded with AND, so it stays 0xFF only if every event's type has all eight low bits set; one
    // differing event shows.
    u32 types = 0xFF;
    for (const BattleEvent& e : area.events) types &= e.type;
    const u32 list = game_globals::battle_action_list;
    u32 rest = 0;
    // Folded with OR over bytes 8 to 255, so zero means all of them are clear. Bytes 0 and 4 are
    // logged separately.
    for (u32 k = 8; k < 32 * 8; ++k) rest |= at<u8>(list + k);
    const CharacterRecord& p = area.work.records[a].pilot;
    u32 statuses = 0;
    const u32 groups[5] = {1, 3, 5, 7, 9};
    // Zero only if all five odd-numbered status words are zero.
    for (const u32 g : groups) statuses |= p.statusWords[g];
    log(kTagJointState, types, at<u8>(list), at<u8>(list + 4), rest, p.hp, p.maxHp, statuses);
  }
  // A value of 255 is kept as it is; any other is set to 0, which uses up the actor's readiness.
  if (q.ready[a] != 255) q.ready[a] = 0;
  // Raised before the check below, which compares against the number of turns finished.
  at<u32>(kTurns) += 1;
  end_battle_if_due();
}

// ---- The results.
void battle_results_build_card_levels(u32 use_game_data) {
  log(kTagCardLevels, use_game_data, folded<u8>(at<u32>(battle::kUi) + 160));
}
void battle_results_build_card_exp_totals() { log(kTagCardTotals); }
void battle_results_build_card_exp_to_count() { log(kTagCardToCount); }
void battle_results_wait_for_cross_with_fanfare() {
  const u32 ui = at<u32>(battle::kUi);
  const u32 first_card = at<u32>(battle::kMemberCards);
  // Returns at once instead of waiting, after recording the screen's state at the point where the
  // wait would begin.
  log(kTagFanfareWait, folded<u8>(ui + 160), folded<u8>(ui + 161), folded<u8>(ui + 143),
      folded<u8>(ui + 172), folded<u8>(first_card + battle::kCardCounting));
}
void sprite_alloc_queues(s32 size) { log(kTagSpriteQueues, static_cast<u32>(size)); }
void sprite_free_queues() { log(kTagFreeSpriteQueues); }
void battle_results_add_to_inventory_list(u32 id, u32 count, u32 ids, u32 counts, u32 capacity) {
  log(kTagInventory, id, count, ids, counts, capacity);
}
void battle_results_play_sound_effect(u32 effect) { log(kTagSound, effect); }
// The driver lists one bank, the one the host names.
u32 sound_find_effect_bank(u32 header) { return header == at<u32>(kListedBank) ? header : 0; }
void sound_stop_bank_effects(u32 bank) { log(kTagStopBankEffects, bank, frame_mode()); }
void sound_remove_effect_bank(u32 bank) {
  // The word just before the bank is its heap block's header, from which the owner tag is taken,
  // so the bank must still be a heap block when this is called.
  log(kTagRemoveBank, bank, (folded<u32>(bank - 4) >> heap::kTagShift) & heap::kTagMask,
      at<u32>(sprite::kScriptSoundBank));
  at<u32>(kListedBank) = 0;
}
void battle_write_party_to_game_data() { log(kTagWriteBack); }

// ---- The mode switch.
void mode_reload_party_files(s32 extras) {
  log(kTagReloadParty, static_cast<u32>(extras), at<u8>(sprite::kInBattle), at<u32>(kSelectedGroup),
      at<u32>(kSelectedSub));
}
u32 mode_load_overlay_block(s32 mode) {
  log(kTagOverlay, static_cast<u32>(mode));
  return 0;
}
void mode_select_next_mode(s32 mode) { log(kTagSelectMode, static_cast<u32>(mode)); }
// Returns to the caller after logging, so the code after the dispatch still runs.
void mode_dispatch(s32 code) { log(kTagDispatch, static_cast<u32>(code)); }

// ---- The dispatchers the task lists call through: the lists' own routines, nothing else.
void qel_icall_void_i32_6a4c9609(u32 routine, u32 task) {
  // Routine numbers are matched to the real task functions here; a number not listed does nothing.
  switch (routine) {
    case task::kDestroyMainTask:
      task_destroy_main_task(task);
      return;
    case task::kDestroyDrawTask:
      task_destroy_draw_task(task);
      return;
    case task::kUnlinkMainNode:
      task_unlink_main_node(task);
      return;
    case task::kUnlinkDrawNode:
      task_unlink_draw_node(task);
      return;
    case task::kObjectFollowerDestroy:  // a two-node task's own: both nodes and the block
      // Both nodes live in the one block, the draw node at a fixed offset, so both must be
      // unlinked before the block is freed; otherwise the lists would still point into freed
      // memory.
      task_unlink_main_node(task);
      task_unlink_draw_node(task + task::kDrawNodeOffset);
      heap_free(task);
      return;
  }
}
void qel_icall_void_i32_67cb7ab2(u32, u32) {}
void qel_icall_void__aa9e61f5(u32) {}

}  // extern "C"

extern "C" {
// Drawing finishes at once; the heap's report block is no console's.
s32 _sync() { return 0; }
void console_set_external_block(u32) {}
}
