// The battle action list: its play for a turn, the execution of its entries into battle events,
// and the commit of one action to the resolution. Every event goes through the turn's bounded
// event writer, so a list that queues more than the queue holds loses its last events and
// never writes past the queue; the end event always has its place.
#include "battle/actions/actions.h"
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/resolve/resolve.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/console.h"

namespace {

using namespace battle;
using namespace battle::ai;

constexpr s32 kFromDisc = -1;
constexpr u32 kNameWaitFrames = 30;
constexpr s16 kNameColumns = 57;
constexpr u8 kLastCommandCounted = 6;
constexpr u16 kMostDoubledCount = 64999;
constexpr u32 kDoubledReward = 2;
constexpr u16 kKeptWhenLeaving = 0x8000;  // of the pilot's status group 1
constexpr u8 kOutOfBattle = 255;
constexpr u32 kErrorLines = 20;
constexpr u32 kFramesPerErrorLine = 3;

enum EventType : u8 {
  kEventSetIdle = 252,
  kEventApproach = 253,
  kEventTransform = 251,
  kEventShowName = 250,
  kEventLeave = 249,
  kEventCloseMessage = 248,
  kEventWait = 247,
  kEvent246 = 246,
  kEvent244 = 244,
  kEventInGear = 27,
};

u8& pending_message() { return at<u8>(kPendingMessage); }
BattleMessage& message(u32 m) {
  return at<BattleMessage>(hud::kMessageEntries + sizeof(BattleMessage) * m);
}

// The event the writer placed, or null when the queue had no room.
BattleEvent* queue(u8 type, u8 actor, u16 mask) {
  const u8 index = battle_queue_event_at_cursor(type, actor, mask);
  return index == kNoSlot ? nullptr : &event(index);
}
void queue_with_parameter(u8 type, u8 actor, u16 mask, u16 parameter) {
  if (BattleEvent* e = queue(type, actor, mask)) e->parameter = parameter;
}
// The event at the cursor, which entries fill before they queue it; none past the queue.
BattleEvent* current_event() {
  const u32 cursor = turn_state().eventCursor;
  return cursor < kEventCount ? &event(cursor) : nullptr;
}

u8 first_slot_in(u16 mask) {
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (battle_is_slot_in_mask(mask, s) != 0) return static_cast<u8>(s);
    qel_loop_poll();
  }
  return 0;
}

void queue_entry(u8 type, u8 slot, u8 index, u16 mask) {
  queue_with_parameter(type, slot, mask, param16(action(index)));
}

// The resolution may change the targets: the approach events already queued follow it.
void attack(u8 slot, u8 index) {
  const BattleAction& a = action(index);
  battle_action_list_queue_name(index, slot);
  turn_state().stepCommand = static_cast<u8>(a.operand + 1);
  battle_commit_action(slot, a.targets, a.animation);
  const u32 cursor = turn_state().eventCursor;
  battle_accumulate_and_apply_results(cursor);
  const u16 committed = work().targetMask;
  queue_entry(a.animation, slot, index, committed);
  if (a.targets == committed) return;
  const u32 queued = turn_state().eventCursor;
  for (u32 k = 0; k < queued && k < kEventCount; ++k) {
    if (event(k).type == kEventApproach) event(k).targetMask = committed;
  }
}

void approach(u8 slot, u8 index, u8 first) {
  const BattleAction& a = action(index);
  battle_plan_approach_route(slot, first);
  if (a.param != 1) {
    if (slot_flags(slot).unk1 == 0) {
      battle_join_target_group(slot, first);
    } else {
      battle_join_empty_target_group(slot, first);
    }
  }
  battle_camera_start_move(static_cast<u16>(battle_get_slot_bit(slot) | a.targets));
  queue_entry(kEventApproach, slot, index, a.targets);
}

void leave_battle(u8 slot, u8 index) {
  queue_entry(kEventLeave, slot, index, 0);
  turn_queue().ready[slot] = kOutOfBattle;
  if (slot >= kPartySlotCount) setup::enemy_reaction(slot - kPartySlotCount).unk3 = 1;
  combatant(slot).pilot.statusWords[1] &= kKeptWhenLeaving;
}

// The slot becomes the copied slot: its name, its AI's scripts, its reaction and its record (an
// enemy's own parts only between enemies, which alone have them).
void transform_into(u8 slot, u8 first) {
  if (slot >= kPartySlotCount && first >= kPartySlotCount) {
    const u32 to = slot - kPartySlotCount, from = first - kPartySlotCount;
    at<u8>(setup::kEnemyNameIndices + to) = at<u8>(setup::kEnemyNameIndices + from);
    EnemyAi& mine = setup::enemy_ai(to);
    const EnemyAi& theirs = setup::enemy_ai(from);
    mine.script = theirs.script;
    mine.unk4 = theirs.unk4;
    mine.reaction = theirs.reaction;
    mine.turnScript = theirs.turnScript;
    EnemyReaction& r = setup::enemy_reaction(to);
    r.armed = setup::enemy_reaction(from).armed;
    r.unk1[0] = setup::enemy_reaction(from).unk1[0];
  }
  libc_memmove(address_of(&combatant(slot)), address_of(&combatant(first)), sizeof(Combatant));
  queue_with_parameter(kEventTransform, slot, 0, first);
}

void add_to_attribute8(u8 slot, u8 attribute, u8 amount) {
  const u8 old = battle_access_combatant_attr8(slot, attribute, 0, 1);
  battle_access_combatant_attr8(slot, attribute, static_cast<u8>(old + amount), 0);
}
void add_to_attribute16(u8 slot, u8 attribute, u16 amount) {
  const u16 old = battle_access_combatant_attr16(slot, attribute, 0, 1);
  battle_access_combatant_attr16(slot, attribute, static_cast<u16>(old + amount), 0);
}

// Outside normal play a bad entry stops the battle for good, its line shown every frame; the
// console starts each frame at its top, so the line's place is the line feeds before it.
[[noreturn]] void show_data_error(u8 slot, u32 index) {
  static const char kLineFeeds[kErrorLines] = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
  for (u32 frame = 0;; ++frame) {
    const u32 line = frame / kFramesPerErrorLine % kErrorLines;
    console_printf(address_of(kLineFeeds + (kErrorLines - 1 - line)), 0);
    const s32 arguments[2] = {slot, static_cast<s32>(index)};
    console_printf(address_of("Battle action list of slot %d: bad entry %d\n"),
                   address_of(arguments));
    battle_wait_frame();
  }
}

void data_error(u8 slot, u32 index) {
  for (u32 k = 0; k < kEventCount; ++k) event(k).type = kNoEvent;
  if (folded<s32>(at<u32>(mode::kDiscModePointer)) != kFromDisc) show_data_error(slot, index);
}

void execute_entry(u8 slot, u8 index) {
  const BattleAction& a = action(index);
  const u8 first = first_slot_in(a.targets);
  battle_clear_event_results();
  switch (a.type) {
    case 0:  // the list's end mark; the entries after it still run
      break;
    case 1:
      attack(slot, index);
      break;
    case 2:
      approach(slot, index, first);
      break;
    case 3:
      queue_entry(kEventSetIdle, slot, index, 0);
      break;
    case 4:
      queue_entry(a.param, slot, index, 0);
      break;
    case 5:
      at<u16>(setup::kJointActionSlots) = a.targets;
      break;
    case 6:
      leave_battle(slot, index);
      break;
    case 7:
      transform_into(slot, first);
      break;
    case 8:
      battle_access_combatant_attr8(slot, a.operand, a.param, 0);
      break;
    case 9:
      add_to_attribute8(slot, a.operand, a.param);
      break;
    case 10:
      battle_access_combatant_attr16(slot, a.operand, param16(a), 0);
      break;
    case 11:
      add_to_attribute16(slot, a.operand, param16(a));
      break;
    case 12:
      battle_action_list_name(index, slot);
      break;
    case 13:
      battle_action_list_queue_name(index, slot);
      queue_entry(kEvent244, slot, index, 0);
      break;
    case 14:
      battle_action_list_event_f7(a.param, slot);
      break;
    case 15:
      queue_entry(kEvent246, slot, index, a.targets);
      break;
    case 16:
      battle_action_list_message_f8(slot);
      break;
    default:
      data_error(slot, index);
      break;
  }
}

}  // namespace

extern "C" {

void battle_action_list_queue_event(u8 slot, u8 index) {
  BattleEvent* e = current_event();
  if (e == nullptr) return;
  queue_with_parameter(e->type, slot, e->targetMask, param16(action(index)));
}

void battle_action_list_event_f7(u16 frames, u8 slot) {
  queue_with_parameter(kEventWait, slot, 0, frames);
}

void battle_action_list_message_f8(u8 slot) {
  const u8 m = pending_message();
  if (m == 0) return;
  queue_with_parameter(kEventCloseMessage, slot, 0, static_cast<u16>(m - 1));
}

void battle_action_list_name(u8 index, u8 slot) {
  const u8 m = pending_message();
  if (m >= kMessageCount) return;
  BattleMessage& shown = message(m);
  const u32 text = text_get_resource_entry(at<u32>(setup::kEnemyNameTable), action(index).named);
  shown.width = static_cast<u8>(window_render_text_line(text, shown.pixels, kNameColumns, m & 1));
  battle_upload_image_and_wait(address_of(&shown.rect), shown.pixels);
  queue_with_parameter(kEventShowName, slot, 0, m);
  pending_message() = static_cast<u8>(m + 1);
}

void battle_action_list_queue_name(u8 index, u8 slot) {
  if (action(index).named == 0) return;
  battle_action_list_name(index, slot);
  battle_action_list_event_f7(kNameWaitFrames, slot);
  battle_action_list_message_f8(slot);
}

// Every entry runs, those after a type-0 entry too; a list without one still ends after its
// last entry, reading nothing past the list.
void battle_action_list_execute(u8 slot) {
  if (slot >= kSlotCount) return;
  for (u32 i = 0; i < kActionCount; ++i) {
    execute_entry(slot, static_cast<u8>(i));
    qel_loop_poll();
  }
}

void battle_action_list_play(u8 slot) {
  if (slot >= kSlotCount) return;
  TurnState& t = turn_state();
  t.eventCursor = 0;
  battle_reset_running_results();
  battle_clear_event_results();
  event(0).actor = slot;
  battle_wait_frame();
  const u8 next = battle_find_next_turn_slot(slot);
  battle_menu_open_turn(1, slot, 0, next);
  battle_action_list_execute(slot);
  if (slot_flags(slot).unk1 != 0) queue(kEventInGear, slot, 0);
  if (BattleEvent* end = current_event()) {
    end->actor = slot;
    end->type = kEndEvent;
  } else {
    queue(kEndEvent, slot, 0);
  }
  at<u8>(kCommandMenuSoundsEnabled) = 0;
  while (turn_state().actionFinished == 0) battle_wait_frame();
}

void battle_commit_action(u8 slot, u16 targets, u16 animation) {
  BattleArea& a = area();
  BattleWork& w = a.work;
  a.knockedOut = 0;
  w.attackerIndex = slot;
  w.targetMask = targets;
  w.shownCommand = animation;
  w.targetMask2 = at<u16>(kAliveMask);
  w.commandIndex = static_cast<u8>(turn_state().stepCommand - 1);
  const u8 command = w.commandIndex;
  if (command > kLastCommandCounted || qel_reward_scale() != kDoubledReward) {
    qel_original_battle_resolve_action();
    return;
  }
  u16 old[kPartySlotCount];
  for (u32 s = 0; s < kPartySlotCount; ++s) old[s] = w.records[s].pilot.useCounts[command];
  qel_original_battle_resolve_action();
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    u16& count = w.records[s].pilot.useCounts[command];
    if (count <= kMostDoubledCount && count > old[s]) {
      count = static_cast<u16>(2 * count - old[s]);
    }
  }
}

}  // extern "C"
