// A party member whose status takes control acts by itself: one of four behaviours drawn at
// random (defend, attack at one of three strengths, an art it knows, boarding its gear), a
// random target for an attack or an art, the action carried out through the same routines as
// the command menu, and a wait until it has been played.
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"

namespace battle {
namespace {

enum Kind : u8 { kDefend = 0, kAttack = 1, kArt = 2, kBoard = 4 };

constexpr u32 kCharacters = 11;
constexpr u8 kArtCounts[kCharacters] = {2, 4, 11, 10, 10, 4, 4, 3, 2, 11, 4};
constexpr u16 kArtMasks[kCharacters] = {0xC000, 0xF000, 0xBFE0, 0xC3C0, 0xDF80, 0x1000,
                                        0xF000, 0xE000, 0xC000, 0xBFE0, 0xF000};
constexpr u8 kAlwaysDefends = 8;
constexpr u8 kStaysInPlace = 4;
constexpr u32 kFirstArt = 22;
constexpr u32 kBoardMaskWord = 7;
constexpr u16 kGearLocked = 0x0100;  // status group 0
constexpr u16 kArtsSealed = 0x0020;  // status group 0
constexpr u8 kApproachEvent = 253;

u32 percent() { return static_cast<u32>(libc_rand()) % 100; }

struct Choice {
  Kind kind = kDefend;
  u8 variant = 0;
};

Choice choose(u8 actor) {
  const Combatant& c = combatant(actor);
  Choice choice;
  if ((c.battleFlags & kInGearFlag) == 0) {
    const u16 seals = c.pilot.statusWords[0];
    if (percent() <= 9 && (seals & kGearLocked) == 0 &&
        turn_state().slots[actor].commandMasks[kBoardMaskWord] == 0) {
      return {kBoard, 0};
    }
    const u8 id = c.pilot.characterId;
    const u32 count = id < kCharacters ? kArtCounts[id] : 0;
    const u16 mask = id < kCharacters ? kArtMasks[id] : 0;
    if (percent() <= 24 && (seals & kArtsSealed) == 0) {
      const s32 r = libc_rand();
      const u32 art = static_cast<u32>(count == 0 ? r : r % static_cast<s32>(count));
      const u16 learnt = mask == 0 ? 0 : mode::character_skills(id).levelSkills;
      if ((mask & learnt & (0x8000u >> (art & 31))) != 0) return {kArt, static_cast<u8>(art)};
    }
    if (id == kAlwaysDefends) return {kDefend, 0};
  }
  choice.kind = kAttack;
  if (percent() > 79) {
    choice.variant = 2;
  } else {
    choice.variant = percent() > 59 ? 1 : 0;
  }
  return choice;
}

// Draws among the slots the actor may attack; with none but itself there is nothing to draw,
// and the member defends instead of drawing for ever.
bool draw_target(u8 actor) {
  u8 candidates[kSlotCount];
  u32 n = 0;
  for (u32 s = 0; s < kSlotCount; ++s) {
    if (battle_can_attack_slot(actor, static_cast<u8>(s)) != 0) {
      candidates[n++] = static_cast<u8>(s);
    }
  }
  bool other = false;
  for (u32 k = 0; k < n; ++k) other = other || candidates[k] != actor;
  if (!other) return false;
  for (u32 k = n; k < kSlotCount; ++k) candidates[k] = kNoSlot;
  u8& cursor = at<u8>(kTargetCursorSlot);
  do {
    const u8 i = mode_get_random_byte_in_range(0, 10);
    cursor = candidates[i < kSlotCount ? i : 0];
    qel_loop_poll();
  } while (cursor == kNoSlot || cursor == actor);
  return true;
}

// No bit for a cursor left at 255.
u16 bit_of(u8 slot) { return slot < kMaskBits ? static_cast<u16>(battle_get_slot_bit(slot)) : 0; }

void defend(u8 actor) {
  TurnState& t = turn_state();
  battle_start_defending(actor);
  t.countsAsTurn = 0;
  t.commandGiven = 1;
}

void attack(u8 actor, u8 variant) {
  TurnState& t = turn_state();
  const u8 target = t.slots[actor].targetSlot;
  at<u8>(kAttackApproachDone) = 0;
  if (combatant(actor).pilot.characterId != kStaysInPlace) {
    const u8 e = battle_queue_event_at_cursor(kApproachEvent, actor, bit_of(target));
    if (e != kNoSlot) event(e).parameter = 0;
  }
  t.stepCommand = slot_flags(actor).unk1 != 0 ? variant : 0;
  const u32 route = battle_plan_approach_route(actor, target);
  battle_menu_open_turn(static_cast<s32>(route), actor, target, battle_find_next_turn_slot(actor));
  battle_execute_attack_step(actor, static_cast<u8>(variant + 1));
  battle_close_actor_event_queue(actor);
}

}  // namespace
}  // namespace battle

using namespace battle;

extern "C" void battle_run_automatic_action(u8 actor) {
  if (actor >= kPartySlotCount) return;
  TurnState& t = turn_state();
  battle_wait_frame();
  t.countsAsTurn = 1;
  t.commandGiven = 0;
  battle_end_defending(actor);

  Choice choice = choose(actor);
  if ((choice.kind == kAttack || choice.kind == kArt) && !draw_target(actor)) {
    choice.kind = kDefend;
  }
  const u8 target = at<u8>(kTargetCursorSlot);
  battle_reset_events_for_target(actor, target);
  t.slots[actor].targetSlot = target;
  battle_camera_start_move(bit_of(actor) | bit_of(target));
  battle_wait_frame();
  at<u8>(kAutoActionRunning) = 1;

  switch (choice.kind) {
    case kAttack:
      attack(actor, choice.variant);
      break;
    case kArt: {
      u16& ep = combatant(actor).pilot.ep;
      const u8 cost = work().partyCommands[actor][kFirstArt + choice.variant].cost;
      if (ep >= cost) {
        ep = static_cast<u16>(ep - cost);
        t.chosenArt = choice.variant;
        battle_execute_chosen_art(actor);
      } else {
        defend(actor);
      }
      break;
    }
    case kBoard:
      battle_board_gear(actor);
      t.commandGiven = 1;
      break;
    default:
      defend(actor);
      break;
  }

  if (t.commandGiven == 0) {
    while (area().outcome == 0 && t.actionFinished == 0) {
      battle_wait_frame();
      if (t.commandGiven != 0) break;
    }
  }
  at<u8>(kAutoActionRunning) = 0;
}
