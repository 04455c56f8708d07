// A party member's settled command carried out: one strike of an attack, with the struck
// enemy's reaction rules run at once; an art; an item, whose effects are worked out here from
// its effect record. Each queues its events through the bounded writer for the battle menu task
// to play; the art and the item wait until the action has been played.
#include "battle/ai/ai.h"
#include "battle/combat/combat.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace battle {
namespace {

// An item's effect record.
struct ItemEffect {
  u8 unused0[4];
  // Any of the low three bits set makes the item take the whole candidate mask; otherwise it goes
  // to the slot under the target cursor.
  u16 targetFlags;
  u8 unused6[2];
  // Its meaning depends on the flags: units of 50 HP or 10 EP, tenths of maximum HP on a revival,
  // the status word to clear for kCureByAmount, or the number of the special effect.
  u8 amount;
  // Timer for special effects 11 and 12. For kOutOfAction it is only a switch: zero puts the
  // member out of action, any other value brings it back.
  u8 duration;
  u16 flags;
  u16 status;
  u16 animation;
};
// Records are read in place from the item table with this size as the stride, so a changed layout
// would misread each record after the first.
static_assert(sizeof(ItemEffect) == 16);
static_assert(__builtin_offsetof(ItemEffect, amount) == 8);
static_assert(__builtin_offsetof(ItemEffect, flags) == 10);
static_assert(__builtin_offsetof(ItemEffect, animation) == 14);

constexpr u32 kItemCount = 48;
constexpr u32 kItemCells = 48;
constexpr u8 kTargetedEvent = 243;
constexpr u8 kItemEvent = 245;
constexpr u16 kHighlightModeBits = 0x0007;
constexpr u16 kProtectedWhenStruck = 0x0800;  // protectionFlags: reacts even when knocked out
constexpr u8 kStaysInPlace = 4;
constexpr u8 kLastComboStep = 7;
constexpr u8 kFinishingStep = 8;
constexpr u32 kPaidWays = 3;
constexpr u32 kFirstArt = 22, kFirstGearArt = 21;
constexpr u32 kPartyCommandCount = 38, kGearCommandCount = 42;
// Shares its word with the revived slots, which are marked one bit a slot from bit 0.
constexpr u16 kRefused = 0x8000;  // BattleWork.revived
constexpr u16 kRefusedAnimation = 194;
constexpr u8 kHpHeal = 2, kEpHeal = 3, kHpDamage = 0;
constexpr u8 kSealsOff = 0;
constexpr u8 kItemStatusTurns = 5;
constexpr u32 kUiPanelRedraw = 124;  // a byte for each party panel

// Effect flags.
constexpr u16 kHealHp = 0x8000, kHealEp = 0x4000, kCureGroup1 = 0x2000, kCureGroup3 = 0x1000;
constexpr u16 kRevive = 0x0100, kAddGroup5 = 0x0800, kAddGroup7 = 0x0400, kAddGroup9 = 0x0200;
constexpr u16 kAddGroup2Some = 0x0020, kAddGroup2All = 0x0010, kCureByAmount = 0x0008;
constexpr u16 kOutOfAction = 0x0080, kSpecial = 0x0001;

u16 bit_of(u32 slot) {
  return slot < kMaskBits ? static_cast<u16>(battle_get_slot_bit(static_cast<u8>(slot))) : 0;
}
bool fights_in_gear(u32 slot) { return slot_flags(slot).unk1 != 0; }

// The event at the cursor with a parameter, when the queue has room.
void queue_with_parameter(u8 type, u8 actor, u16 mask, u16 parameter) {
  const u8 e = battle_queue_event_at_cursor(type, actor, mask);
  if (e != kNoSlot) event(e).parameter = parameter;
}

void free_all_events() {
  // Clearing the type is what frees an event; the other fields keep their old contents until the
  // event is queued again.
  for (u32 k = 0; k < kEventCount; ++k) {
    event(k).type = kNoEvent;
    qel_loop_poll();
  }
}

// Returns only when something else sets actionFinished, so the event queue has to be closed before
// the call.
void wait_until_played() {
  TurnState& t = turn_state();
  while (t.actionFinished == 0) {
    battle_wait_frame();
    qel_loop_poll();
  }
}

// The art's and the item's ending: the enemies among the targets learn who acted, the event
// list is closed and the action played.
void tell_close_and_wait(u8 slot) {
  const u16 targets = work().targetMask;
  for (u32 k = kPartySlotCount; k < kSlotCount; ++k) {
    if ((targets & bit_of(k)) != 0) battle_ai_tell_target_about_actor(slot, static_cast<u8>(k));
  }
  battle_close_actor_event_queue(slot);
  wait_until_played();
}

u16 chosen_targets(u16 target_flags) {
  return (target_flags & kHighlightModeBits) != 0 ? at<u16>(kTargetCandidateMask)
                                                  : bit_of(at<u8>(kTargetCursorSlot));
}

// The next step command of a strike on foot; sets `ends` when a learnt finishing step is made.
u8 next_step(u8 slot, u8 k, u8 paid, bool& ends) {
  if (k <= kLastComboStep) {
    // The column is the payment less one, held to 0 to 2: payments 0 and 1 both use column 0, and
    // anything above 3 uses column 2. Step 2 with payment 3 reads byte 3 * 2 + 2 = 8 of the table.
    const u32 column = paid == 0 ? 0 : (paid > kPaidWays ? kPaidWays : paid) - 1;
    return at<u8>(kComboNextStepTable + kPaidWays * k + column);
  }
  const u8 id = at<u8>(kPartyCharacterIds + slot);
  const u16 learnt = id < 11 ? mode::character_skills(id).counterSkills : 0;
  // Step 8 stands for finishing move 0, so step 10 tests bit 2. A learnt move returns its own step
  // and ends the attack; an unlearnt one falls back to step 7 and the attack can go on.
  if (battle_is_flag_in_mask(learnt, static_cast<u32>(k - kFinishingStep)) != 0) {
    ends = true;
    return k;
  }
  return kLastComboStep;
}

// What the strike's commit left in the work area and the turn: an attacking reaction commits
// its own action over it, and the strike's event still takes the strike's results.
struct Strike {
  u32 damage[kSlotCount];
  u8 codes[kSlotCount];
  u16 targets, alive, shown;
  u8 attacker, command, step;
};

// Copies by value both arrays and the scalars of the strike, including the step command, which
// lives in the turn state and not in the work area. A field added to Strike has to be handled here
// and in restore_strike.
Strike keep_strike() {
  const BattleWork& wk = work();
  Strike k{};
  for (u32 s = 0; s < kSlotCount; ++s) {
    k.damage[s] = wk.damage[s];
    k.codes[s] = wk.resultCode[s];
  }
  k.targets = wk.targetMask, k.alive = wk.targetMask2, k.shown = wk.shownCommand;
  k.attacker = wk.attackerIndex, k.command = wk.commandIndex, k.step = turn_state().stepCommand;
  return k;
}

void restore_strike(const Strike& k) {
  BattleWork& wk = work();
  for (u32 s = 0; s < kSlotCount; ++s) {
    wk.damage[s] = k.damage[s];
    wk.resultCode[s] = k.codes[s];
  }
  wk.targetMask = k.targets, wk.targetMask2 = k.alive, wk.shownCommand = k.shown;
  wk.attackerIndex = k.attacker, wk.commandIndex = k.command, turn_state().stepCommand = k.step;
}

// The struck enemy's reaction rules; true when one of its actions was opcode 98.
bool react(u8 target) {
  // The caller passes enemy slots only; a party slot would make this subtraction wrap.
  const u32 enemy = target - kPartySlotCount;
  const CharacterRecord& p = combatant(target).pilot;
  // A knocked-out enemy still reacts when its protection flag says so.
  if ((p.statusWords[1] & kStatusKnockedOut) != 0 &&
      (p.protectionFlags & kProtectedWhenStruck) == 0) {
    return false;
  }
  // A nonzero first byte is later taken as a list of actions to run, so it is cleared before the
  // rules get a chance to write one.
  at<u8>(ai::kActionList) = 0;
  if (setup::enemy_reaction(enemy).armed == 0) return false;
  for (u32 b = 0; b < ai::kActionCount * sizeof(BattleAction); ++b) {
    at<u8>(ai::kActionList + b) = 0;
    qel_loop_poll();
  }
  // The rule runner takes the address of a cell holding the rule pointer, so a local copy is
  // passed and the enemy's own record is not handed over.
  u32 cell[1] = {setup::enemy_ai(enemy).reaction};
  bool ends = false;
  ai::run_rules(address_of(&cell[0]), static_cast<u8>(enemy), 0, ends);
  if (at<u8>(ai::kActionList) != 0) {
    // Saved and restored only around the list's execution. Without it the strike's event would be
    // given the results of the enemy's own action.
    const Strike strike = keep_strike();
    battle_action_list_execute(target);
    restore_strike(strike);
  }
  return ends;
}

// A status added with its timer (of the status kind) and its message.
void add_status(u8 r, u32 group, u8 kind, u16 bits, u8 duration) {
  // The group indexes the status words while the kind goes to the timer and the message, and the
  // two can differ: special effect 11 uses group 1 with kind 0, effect 12 group 3 with kind 2.
  combatant(r).pilot.statusWords[group] |= bits;
  battle_status_set_duration(r, kind, bits, duration);
  battle_status_show_message(kind, bits);
}

// Element statuses replace the element already held in their half, unless it is permanent.
void add_elements(u8 r, u16 bits) {
  u16* w = combatant(r).pilot.statusWords;
  w[9] |= bits;
  constexpr u16 kHalves[] = {0xF000, 0x0F00};
  for (const u16 half : kHalves) {
    if ((bits & half) == 0 || (w[10] & half) != 0) continue;
    // Example with nothing permanent: 0x4000 held and 0x8000 added first give 0xC000; clearing the
    // upper half and adding the bits again leaves 0x8000 alone.
    w[9] = static_cast<u16>((w[9] & ~half) | bits);
    battle_status_set_duration(r, 9, bits, kItemStatusTurns);
    battle_status_show_message(9, bits);
  }
}

void special_effect(u8 r, const ItemEffect& item) {
  Combatant& c = combatant(r);
  u16* w = c.pilot.statusWords;
  const u16 s = item.status;
  // The amount picks the effect here, and numbers outside 10 to 15 do nothing.
  switch (item.amount) {
    case 10:
      c.pilot.weakness = s;
      break;
    case 11:
      // Word 2 holds the bits that block group 1, as word 4 does for group 3. A blocked status
      // gets neither timer nor message.
      if ((s & w[2]) == 0) add_status(r, 1, 0, s, item.duration);
      break;
    case 12:
      if ((s & w[4]) == 0) add_status(r, 3, 2, s, item.duration);
      break;
    case 13:
      c.gear.defense = static_cast<u8>(c.gear.defense + (s & 0xFF));
      work().message = 40;
      break;
    case 14:
      if (c.pilot.characterId < 11) {
        // Written to the character's lasting record and not to the combatant, hence the check on
        // the id.
        CharacterRecord& own = mode::character_record(c.pilot.characterId);
        own.expNextA = 1;
        own.expNextB = 1;
      }
      break;
    case 15:
      for (u16& count : c.pilot.useCounts) count = static_cast<u16>(count + 10);
      break;
  }
}

void out_of_action(u8 r, const ItemEffect& item, bool& done) {
  if ((item.status & kStatusOutOfAction) == 0) return;
  BattleWork& wk = work();
  if (!is_party_slot(r)) {
    wk.message = 51;
    done = true;
    return;
  }
  u16* w = combatant(r).pilot.statusWords;
  // The return to action: the status bits are cleared and the member's command seals come back
  // from the saved words, two bytes a slot.
  if (item.duration != 0) {
    w[1] = static_cast<u16>(w[1] & ~item.status);
    w[0] = at<u16>(kSavedCommandSeals + 2 * r);
  } else if (battle_can_put_member_out_of_action() != 0) {
    w[1] |= item.status;
    wk.message = 49;
    // Seals each command bit except 0x0010.
    w[0] = 0xFFEF;
  } else {
    wk.message = 50;
  }
}

// Works out one target's share of the item. HP and EP go into the work area as results to be
// applied later, while statuses, revival HP and special effects are written to the combatant at
// once.
void apply_item(u8 r, const ItemEffect& item) {
  BattleWork& wk = work();
  Combatant& c = combatant(r);
  u16* w = c.pilot.statusWords;
  const u16 f = item.flags, s = item.status;
  const u32 a = item.amount;
  if ((f & kHealHp) != 0) {
    wk.resultCode[r] = kHpHeal;
    // An amount of 4 heals 200, or 400 when bit 0x0080 of word 6 is set.
    wk.damage[r] = a * 50;
    if ((w[6] & 0x0080) != 0) wk.damage[r] *= 2;
    // The figure stays the same but is reported as HP damage for a target with this flag.
    if ((c.pilot.flags36 & 0x8000) != 0) wk.resultCode[r] = kHpDamage;
    if ((f & kHealEp) == 0) return;
  }
  if ((f & kHealEp) != 0) {
    wk.damage[r] = a * 10;
    wk.resultCode[r] = kEpHeal;
    return;
  }
  // Healing has returned by now, so it still reaches a member in its gear. Of the other items only
  // those whose flags are exactly kSpecial work there.
  if ((c.battleFlags & kInGearFlag) != 0 && f != kSpecial) {
    wk.message = 48;
    // The mark belongs to the whole item: one refusing target changes the animation and keeps the
    // item in stock.
    wk.revived |= kRefused;
    return;
  }
  // Clears the group but keeps the knocked-out bit, which is lifted by kRevive below.
  if ((f & kCureGroup1) != 0) w[1] &= kStatusKnockedOut;
  if ((f & kCureGroup3) != 0) {
    w[3] = 0;
    w[0] = static_cast<u16>(w[0] & ~0x0020);
  }
  if ((f & kRevive) != 0) {
    if (c.pilot.characterId == 2) battle_seal_deathblow_commands(r, kSealsOff);
    constexpr u32 kCleared[] = {9, 7, 5, 3, 1};
    for (const u32 g : kCleared) w[g] = 0;
    // Tenths of the maximum, rounded down: amount 5 with a maximum of 305 gives 152.
    c.pilot.hp = static_cast<u16>(a * c.pilot.maxHp / 10);
    wk.revived = static_cast<u16>(wk.revived | 1u << r);
  }
  if ((f & kAddGroup5) != 0) add_status(r, 5, 5, s, kItemStatusTurns);
  if ((f & kAddGroup7) != 0) add_status(r, 7, 7, s, kItemStatusTurns);
  if ((f & kAddGroup9) != 0) add_elements(r, s);
  // These bits go into the word that blocks group 1, so they protect against later statuses and do
  // not cure those already held.
  if ((f & kAddGroup2Some) != 0) w[2] |= 0x3F7C;
  if ((f & kAddGroup2All) != 0) w[2] |= 0xFFFE;
  // The limit keeps the index within words 5 to 10. Only amounts 0, 2 and 4 have a message.
  if ((f & kCureByAmount) != 0 && a <= 5) {
    w[5 + a] = 0;
    if (a == 0) wk.message = 53;
    if (a == 2) wk.message = 54;
    if (a == 4) wk.message = 55;
  }
  bool done = false;
  if ((f & kOutOfAction) != 0) out_of_action(r, item, done);
  if (!done && f == kSpecial) special_effect(r, item);
}

void use_up_item() {
  // The menu has two columns, so row 3, column 1 is cell 7.
  const u32 cell = at<u8>(kItemMenuChosenRow) * 2u + at<u8>(kItemMenuChosenColumn);
  if (cell >= kItemCells) return;
  u8& count = at<u8>(setup::kItemCounts + cell);
  if (count == 0) return;  // never wraps to a full stock
  // The last one used also clears the id, which frees the cell.
  if (count == 1) at<u8>(setup::kItemIds + cell) = 0;
  count = static_cast<u8>(count - 1);
}

void start_command() {
  at<u8>(kCommandMenuSoundsEnabled) = 0;
  battle_highlight_slots(0);
  free_all_events();
}

}  // namespace
}  // namespace battle

using namespace battle;

extern "C" {

// Makes one strike of an attack and returns 1 when the attack ends with it, through a learnt
// finishing step or an enemy's reaction. Nothing is changed when the slot or its target is out of
// range.
u32 battle_execute_attack_step(u8 s, u8 paid) {
  if (!is_party_slot(s)) return 0;
  TurnState& ts = turn_state();
  const u8 t = ts.slots[s].targetSlot;
  if (t >= kSlotCount) return 0;
  bool ends = false;
  // The approach is queued with the first strike only; later strikes of the same attack find the
  // flag set.
  if (at<u8>(kAttackApproachDone) == 0) {
    if (fights_in_gear(s)) {
      battle_join_empty_target_group(s, t);
    } else if (at<u8>(kPartyCharacterIds + s) != kStaysInPlace) {
      battle_join_target_group(s, t);
    }
    at<u8>(kAttackApproachDone) = 1;
  }
  battle_clear_event_results();
  const u8 k = ts.stepCommand;
  // In a gear the step simply goes up by one, without the combo table or the payment.
  ts.stepCommand = fights_in_gear(s) ? static_cast<u8>(k + 1) : next_step(s, k, paid, ends);
  if ((combatant(t).pilot.protectionFlags & kProtectedWhenStruck) != 0) {
    const u32 cursor = ts.eventCursor < kEventCount ? ts.eventCursor : kLastEvent;
    queue_with_parameter(kTargetedEvent, s, event(cursor).targetMask, bit_of(t));
  }
  // Command indexes start at 0 and step commands at 1, hence the subtraction.
  battle_commit_action(s, bit_of(t), static_cast<u16>(ts.stepCommand - 1));
  const BattleWork& wk = work();
  // The event's index is kept because a reaction may queue events of its own before the strike's
  // results are applied to it.
  const u8 e = battle_queue_event_at_cursor(static_cast<u8>(wk.shownCommand), s, wk.targetMask);
  battle_ai_tell_target_about_actor(s, t);
  if (!is_party_slot(t) && react(t)) ends = true;
  battle_accumulate_and_apply_results(e);
  return ends ? 1 : 0;
}

void battle_execute_chosen_art(u8 s) {
  if (!is_party_slot(s)) return;
  TurnState& ts = turn_state();
  const u8 art = ts.chosenArt;
  const bool gear = fights_in_gear(s);
  // On foot art 3 is command 25 and step command 26, and the commit subtracts one again. The
  // limits allow arts 0 to 15 on foot and 0 to 20 in a gear.
  const u32 index = (gear ? kFirstGearArt : kFirstArt) + art;
  if (index >= (gear ? kGearCommandCount : kPartyCommandCount)) return;  // no such art
  // Comes after the range test, since it frees the whole event list and a bad art number must
  // leave the turn as it was.
  start_command();
  const CommandDescriptor& command =
      gear ? work().gearCommands[s][index] : work().partyCommands[s][index];
  ts.stepCommand = static_cast<u8>(art + (gear ? 22 : 23));
  const u16 targets = chosen_targets(command.state);
  battle_queue_reacting_enemies_event(targets, s);
  battle_clear_event_results();
  battle_commit_action(s, targets, static_cast<u16>(ts.stepCommand - 1));
  battle_accumulate_and_apply_results(ts.eventCursor);
  BattleWork& wk = work();
  battle_camera_start_move(bit_of(s) | wk.targetMask);
  battle_menu_open_turn(1, s, ts.slots[s].targetSlot, battle_find_next_turn_slot(s));
  battle_queue_event_at_cursor(static_cast<u8>(wk.shownCommand), s, wk.targetMask);
  tell_close_and_wait(s);
}

void battle_execute_chosen_item(u8 s) {
  TurnState& ts = turn_state();
  if (!is_party_slot(s) || ts.chosenArt >= kItemCount) return;  // no such item
  start_command();
  battle_menu_open_turn(1, s, ts.slots[s].targetSlot, battle_find_next_turn_slot(s));
  const ItemEffect& item = at<ItemEffect>(setup::kItemEffects + sizeof(ItemEffect) * ts.chosenArt);
  const u16 targets = chosen_targets(item.targetFlags);
  battle_queue_reacting_enemies_event(targets, s);
  battle_clear_event_results();
  // An item does not go through battle_commit_action, so the target masks are set and old damage
  // and results cleared here, before the loop writes new ones.
  BattleWork& wk = work();
  area().knockedOut = 0;
  wk.targetMask = targets;
  wk.targetMask2 = at<u16>(kAliveMask);
  battle_clear_damage_and_results();
  for (u32 r = 0; r < kSlotCount; ++r) {
    if ((targets & bit_of(r)) != 0) apply_item(static_cast<u8>(r), item);
    qel_loop_poll();
  }
  wk.shownCommand = item.animation;
  // Decided after the loop, because any one of the targets may have refused. A refused item shows
  // its own animation and is not taken from the stock.
  if ((wk.revived & kRefused) != 0) {
    wk.shownCommand = kRefusedAnimation;
  } else {
    use_up_item();
  }
  // Raised only around the applying of results and lowered at once, so that later strikes are not
  // taken for items.
  at<u8>(kResultsFromItem) = 1;
  battle_accumulate_and_apply_results(ts.eventCursor);
  at<u8>(kResultsFromItem) = 0;
  queue_with_parameter(kItemEvent, s, wk.targetMask, wk.shownCommand);
  tell_close_and_wait(s);
  const u32 ui = at<u32>(kUi);
  for (u32 p = 0; p < kPartySlotCount; ++p) {
    // Panels are redrawn for the party members among the original targets, and only after the item
    // has been played.
    if (ui != 0 && (targets & bit_of(p)) != 0) folded<u8>(ui + kUiPanelRedraw + p) = 1;
  }
}

}  // extern "C"
