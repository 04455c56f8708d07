// The enemy AI's rules: a rule's conditions (AND within a rule, OR within a group that 0x99
// opens), the skip to the next rule, the reaction inputs a targeted enemy is told, the loop
// that runs a script to its end byte, the enemy's own turn with its name, and the reaction
// pass after a party member's action. One run of a script has kMostSteps instructions for its
// rule loop, its conditions and its skips together: one that never reaches an end byte stops
// there, as if it had.
#include "battle/ai/script.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/resolve/resolve.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using namespace battle::ai;

constexpr u32 kMostSteps = 0x10000;
constexpr u8 kConditionBit = 0x80;
constexpr u8 kEndA = 0xFD, kEndB = 0xFF;
constexpr u8 kOrGroup = 0x99;
constexpr u8 kEndsAttack = 98;  // an action that ends the party's attack when met in a reaction
constexpr u8 kLastTest = 0x9B;
constexpr u8 kBodyFrom = 0xF0;  // with the actions, instructions from here on belong to a body
constexpr u8 kHiddenBit = 0x80;
constexpr u16 kKnockedOut = 0x8000;
constexpr u16 kAliveFew = 31;
constexpr u16 kNoName = 0x0400, kReactsWhenDown = 0x0800;
constexpr u32 kReactionInput = 7, kFirstCommandInput = 9, kCommandInputs = 5, kTargetDown = 14;
constexpr u32 kGroupEntries = 32;
constexpr u32 kNameWindow = 5;  // the window slot whose flag says the message is a name
constexpr s16 kNameColumns = 57;
constexpr u8 kFreeEvent = 255;
static_assert(kWork + __builtin_offsetof(BattleWork, commandAttributes) == 0x800D2CA4);

// The instructions left to one run; a condition or a skip called on its own has a run's worth.
struct Budget {
  u32 left = kMostSteps;
  bool take() {
    if (left == 0) return false;
    left -= 1;
    return true;
  }
};

u8 opcode_at(u32 pc_cell) { return folded<u8>(folded<u32>(pc_cell)); }
u8 operand_at(u32 pc_cell, u32 k) { return folded<u8>(folded<u32>(pc_cell) + k); }

bool all_enemies_hidden() {
  for (u32 s = kPartySlotCount; s < kSlotCount; ++s) {
    if ((slot_record(s).hidden & kHiddenBit) == 0) return false;
  }
  return true;
}

// The test of one condition opcode 0x80 to 0x9B other than 0x99.
bool holds(u8 op, u32 enemy, u8 b1, u8 b2, u8 b3) {
  const Registers r = registers(enemy);
  const u16 imm16 = static_cast<u16>(b2 | b3 << 8);
  const u16 alive = at<u16>(kAliveMask);
  switch (op) {
    case 0x81:
      return r.byte(b1) == b2;
    case 0x82:
      return r.half(b1) == imm16;
    case 0x83:
      return r.byte(b1) <= b2;
    case 0x84:
      return r.half(b1) <= imm16;
    case 0x85:
      return r.byte(b1) >= b2;
    case 0x86:
      return r.half(b1) >= imm16;
    case 0x87:
      return r.byte(b1) == r.byte(b2);
    case 0x88:
      return r.half(b1) == r.half(b2);
    case 0x89:
      return r.byte(b1) <= r.byte(b2);
    case 0x8A:
      return r.half(b1) <= r.half(b2);
    case 0x8B:
      return (r.byte(b1) & b2) != 0;
    case 0x8C:
      return (r.half(b1) & imm16) != 0;
    case 0x8D:
      return (r.byte(b1) & r.byte(b2)) != 0;
    case 0x8E:
      return (r.half(b1) & r.half(b2)) != 0;
    case 0x8F:
      return r.byte(b1) != b2;
    case 0x90:
      return r.half(b1) != imm16;
    case 0x91:
      return r.byte(b1) != r.byte(b2);
    case 0x92:
      return r.half(b1) != r.half(b2);
    case 0x93:
      return r.word(b1) == r.word(b2);
    case 0x94:
      return r.word(b1) <= r.word(b2);
    case 0x95:
      return b1 < kSlotCount && (combatant(b1).pilot.statusWords[1] & kKnockedOut) != 0;
    case 0x96:
      return b1 >= kGroupEntries || group_entry(b1).count == 0;
    case 0x97:
      return (alive & 3) == 0;
    case 0x98:
      return alive <= kAliveFew || all_enemies_hidden();
    case 0x9B:
      return (slot_record(own_slot(enemy)).hidden & kHiddenBit) != 0;
    default:
      return true;  // 0x80 and 0x9A
  }
}

void clear_list() {
  for (u32 k = 0; k < kListBytes; ++k) at<u8>(kActionList + k) = 0;
}
void free_events() {
  for (u32 n = kEventCount; n-- > 0;) event(n).type = kFreeEvent;
}

Combatant& pilot_of(u32 enemy) { return combatant(own_slot(enemy)); }

void show_name(u32 enemy) {
  hud::ui().window_shown[kNameWindow] = 1;
  BattleMessage& m = at<BattleMessage>(hud::kMessageEntries);
  const u32 text = text_get_resource_entry(at<u32>(setup::kEnemyNameTable),
                                           at<u8>(setup::kEnemyNameIndices + enemy));
  m.width = static_cast<u8>(window_render_text_line(text, m.pixels, kNameColumns, 0));
  battle_upload_image_and_wait(address_of(&m.rect), m.pixels);
  m.shown = 1;
}

u8 evaluate_condition(u32 pc_cell, u8 enemy, Budget& budget) {
  bool single = true;
  u8 result = 0, any = 0;
  while (budget.take()) {
    const u8 op = opcode_at(pc_cell);
    if (op != kOrGroup) {
      if (op >= kConditionBit && op <= kLastTest) {
        result = enemy < kEnemyBlocks && holds(op, enemy, operand_at(pc_cell, 1),
                                               operand_at(pc_cell, 2), operand_at(pc_cell, 3));
      }
      battle_ai_step_instruction(pc_cell);
      if (single) return result;
    } else {
      battle_ai_step_instruction(pc_cell);
    }
    any = any | result;
    if ((opcode_at(pc_cell) & kConditionBit) == 0) return any;
    single = false;
    qel_loop_poll();
  }
  return any;
}

void skip_rule(u32 pc_cell, Budget& budget) {
  while ((opcode_at(pc_cell) & kConditionBit) != 0 && budget.take()) {
    battle_ai_step_instruction(pc_cell);
    qel_loop_poll();
  }
  battle_ai_step_instruction(pc_cell);
  for (u8 op = opcode_at(pc_cell); (op < kConditionBit || op >= kBodyFrom) && budget.take();
       op = opcode_at(pc_cell)) {
    battle_ai_step_instruction(pc_cell);
    qel_loop_poll();
  }
}

}  // namespace

namespace battle::ai {

u8 run_rules(u32 pc_cell, u8 enemy, u8 index, bool& ends_attack) {
  Budget budget;
  while (budget.take()) {
    const u8 op = opcode_at(pc_cell);
    if (op == kEndA || op == kEndB) break;
    if ((op & kConditionBit) != 0) {
      if (evaluate_condition(pc_cell, enemy, budget) == 0) skip_rule(pc_cell, budget);
    } else {
      if (op == kEndsAttack) ends_attack = true;
      index = battle_ai_run_action(pc_cell, enemy, index);
    }
    qel_loop_poll();
  }
  return index;
}

}  // namespace battle::ai

extern "C" {

u8 battle_ai_evaluate_condition(u32 pc_cell, u8 enemy) {
  Budget budget;
  return evaluate_condition(pc_cell, enemy, budget);
}

void battle_ai_skip_rule(u32 pc_cell) {
  Budget budget;
  skip_rule(pc_cell, budget);
}

void battle_ai_tell_target_about_actor(u8 actor, u8 target) {
  if (target < kPartySlotCount) return;
  const u32 enemy = static_cast<u8>(target - kPartySlotCount);
  if (enemy >= kEnemyBlocks) return;
  Registers r = registers(enemy);
  r.set_half(kReactionInput, battle_get_slot_bit(actor));
  for (u32 k = 0; k < kCommandInputs; ++k) {
    r.set_byte(kFirstCommandInput + k,
               at<u8>(kWork + __builtin_offsetof(BattleWork, commandAttributes) + k));
  }
  const u8 aimed = actor < kSlotCount ? turn_state().slots[actor].targetSlot : kNoSlot;
  r.set_byte(kTargetDown, battle_is_slot_in_mask(area().knockedOut, aimed) != 0 ? 1 : 0);
}

u8 battle_ai_run_rules(u32 pc_cell, u8 enemy, u8 index) {
  bool ends_attack = false;
  return ai::run_rules(pc_cell, enemy, index, ends_attack);
}

void battle_enemy_ai_turn(u8 slot) {
  if (slot < kPartySlotCount || slot >= kSlotCount) return;
  const u32 enemy = slot - kPartySlotCount;
  u32 frame[4] = {};  // the position cell is the frame's last word
  frame[3] = setup::enemy_ai(enemy).script;
  clear_list();
  free_events();
  battle_ai_run_rules(address_of(&frame[3]), static_cast<u8>(enemy), 0);
  const bool hidden = (slot_record(slot).hidden & kHiddenBit) != 0;
  if (!hidden && (pilot_of(enemy).pilot.protectionFlags & kNoName) == 0) show_name(enemy);
}

void battle_enemy_reaction_pass() {
  TurnState& turn = turn_state();
  const u8 actor = turn.actorSlot;
  u8 index = 0;
  for (u32 enemy = 0; enemy < kEnemyBlocks; ++enemy) {
    const EnemyReaction& reaction = setup::enemy_reaction(enemy);
    if (reaction.unk1[1] == 0 || reaction.unk1[0] == 0) continue;
    turn.actorSlot = static_cast<u8>(own_slot(enemy));
    u32 frame[4] = {};
    frame[3] = setup::enemy_ai(enemy).turnScript;
    const CharacterRecord& pilot = pilot_of(enemy).pilot;
    const bool down = static_cast<s16>(pilot.statusWords[1]) < 0;
    if (down && (pilot.protectionFlags & kReactsWhenDown) == 0) continue;
    free_events();
    clear_list();
    index = battle_ai_run_rules(address_of(&frame[3]), static_cast<u8>(enemy), index);
    turn.actionFinished = 0;
    battle_action_list_play(static_cast<u8>(own_slot(enemy)));
    battle_run_event_script();
  }
  turn.actorSlot = actor;
}

}  // extern "C"
