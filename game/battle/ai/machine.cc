// The enemy AI script machine: one action instruction a call, its registers, the AI variables
// that outlive the battle, the writes into the action list, and the queries and effects on the
// battle. Numbers past a register bank, an entry's eight fields, the sixteen AI variables or
// the attribute table read 0 and write nothing; an index past the list writes no entry.
#include "battle/ai/script.h"
#include "battle/turn/turn.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using namespace battle::ai;

constexpr u32 kAttributes = 24;
constexpr u8 kPartyWriteRefused = 0x20;  // the list's executor refuses the entry
constexpr u8 kDefaultEntry = 0x80;
constexpr u8 kMissed = 4;
constexpr u32 kFixedPointOne = 4096, kFixedPointFraction = 16;
constexpr u8 kHiddenBit = 0x80;
// Compared with status word 1, so a slot counts as alive here when bits 14 and 15 are both clear.
constexpr u16 kAliveBelow = 0x4000;
constexpr u32 kEventVariables = 916;
constexpr u32 kHighestFlag = 8, kFlagBase = 7;
constexpr u32 kTimerScratchBytes = 16;
constexpr u32 kGearSelector = 1, kFootSelector = 2;
constexpr u32 kReachRows = 8;
constexpr u32 kItemEntries = 48;

// The order is the opcode order within each block of eight: run_arithmetic takes opcode % 8 as the
// operation, so moving a name changes what scripts compute.
enum Operation : u32 { kAdd, kSub, kMul, kDiv, kRem, kAnd, kOr, kXor };
constexpr u32 kGroupSize = 8;
// The first opcode of each block of eight: 8 to 15 work on a byte register and an immediate, 16 to
// 23 on a halfword and an immediate, 24 to 31 on three byte registers, 32 to 39 on three
// halfwords.
constexpr u8 kByteImmediate = 8, kHalfImmediate = 16, kByteThree = 24, kHalfThree = 32;

// Does no range check; callers compare the number with kAiVariables first.
u16& ai_variable(u32 n) { return at<u16>(mode::kBattleAiVariables + 2 * n); }

// One operation on unsigned values; `top` is the register's largest value.
u32 arithmetic(u32 operation, u32 a, u32 b, u32 top) {
  // Operands are at most 0xFFFF, so neither the sum nor the product (at most 0xFFFE0001) wraps 32
  // bits before it is compared with `top`. In a byte register 200 + 100 gives 255, and 3 - 5 gives
  // 0.
  switch (operation) {
    case kAdd:
      return a + b < top ? a + b : top;
    case kSub:
      return a > b ? a - b : 0;
    case kMul:
      return a * b < top ? a * b : top;
    case kDiv:
      // A zero divisor gives the largest value for a quotient, while the remainder below keeps
      // `a`. The signed helpers suit these unsigned values because 16-bit operands are never
      // negative as s32.
      return b == 0 ? top
                    : static_cast<u32>(qel_mips_div(static_cast<s32>(a), static_cast<s32>(b)));
    case kRem:
      return b == 0 ? a : static_cast<u32>(qel_mips_rem(static_cast<s32>(a), static_cast<s32>(b)));
    case kAnd:
      return a & b;
    case kOr:
      return a | b;
    default:
      return a ^ b;
  }
}

// Also rejects what first_slot returns for a mask without a slot, which is why the attribute
// helpers can take its result unchecked.
bool is_combatant(u32 slot) { return slot < kSlotCount; }
// The accessor both reads and writes: a last argument of 1 reads and ignores the value, 0 stores
// it.
u16 attribute16(u32 slot, u32 n) {
  return is_combatant(slot) && n < kAttributes
             ? battle_access_combatant_attr16(static_cast<u8>(slot), static_cast<u8>(n), 0, 1)
             : 0;
}
u8 attribute8(u32 slot, u32 n) {
  return is_combatant(slot) && n < kAttributes
             ? battle_access_combatant_attr8(static_cast<u8>(slot), static_cast<u8>(n), 0, 1)
             : 0;
}
void set_attribute16(u32 slot, u32 n, u16 v) {
  if (is_combatant(slot) && n < kAttributes) {
    battle_access_combatant_attr16(static_cast<u8>(slot), static_cast<u8>(n), v, 0);
  }
}
void set_attribute8(u32 slot, u32 n, u8 v) {
  if (is_combatant(slot) && n < kAttributes) {
    battle_access_combatant_attr8(static_cast<u8>(slot), static_cast<u8>(n), v, 0);
  }
}

// The writing forms of 43, 45 and 47 write only to enemies: a party slot refuses entry 0.
bool refuse_party_write(u32 slot) {
  // A mask without a slot is not refused either; the caller's write then drops it through the
  // combatant check and the index stays.
  if (slot >= kPartySlotCount) return false;
  // Offset 0 is the type byte of the list's first entry, whatever index the script has reached.
  // The caller returns the next index after a refusal.
  put_list_byte(0, kPartyWriteRefused);
  return true;
}

u32 count_targetable(u32 first, u32 end, u32 group) {
  u32 n = 0;
  for (u32 s = first; s < end; ++s) {
    if (targetable(s, 0) && group_of(s) == group) ++n;
  }
  return n;
}
// The group of the lowest-level pick by first_slot. `found` must be looked at, since the 0
// returned without a slot could also be a real group number.
u32 group_of_first(u16 mask, bool& found) {
  const u32 s = first_slot(mask);
  found = s < kSlotCount;
  return found ? group_of(s) : 0;
}

u16 visibility_mask(u32 first, u32 end, u32 selector) {
  u16 mask = 0;
  // Runs from end - 1 down to first. The test compares before it decrements, so the unsigned
  // counter ends correctly when first is 0.
  for (u32 s = end; s-- > first;) {
    // Selector 1 keeps slots in a gear, 2 those on foot, and other values keep both. If slots 0
    // and 2 pass, the mask is 5.
    const bool passes = selector == kGearSelector   ? in_gear(s)
                        : selector == kFootSelector ? !in_gear(s)
                                                    : true;
    if (visible_and_alive(s) && passes) mask |= static_cast<u16>(1u << s);
  }
  return mask;
}
// Slots of `of` beyond its first have no say in the group, and an `of` without a slot gives an
// empty mask.
u16 group_mask(u32 first, u32 end, u16 of) {
  bool found = false;
  const u32 group = group_of_first(of, found);
  if (!found) return 0;
  u16 mask = 0;
  for (u32 s = end; s-- > first;) {
    if (visible_and_alive(s) && group_of(s) == group) mask |= static_cast<u16>(1u << s);
  }
  return mask;
}

// Gives the address of a table cell, or 0 when there is no formation or a group number is 8 or
// more, so callers must test for 0. Rows are 64 bytes and cells 8: row 2, column 3 lies 152 bytes
// into the table.
u32 reach_entry(u32 row, u32 column) {
  const u32 formation = at<u32>(kFormation);
  if (formation == 0 || row >= kReachRows || column >= kReachRows) return 0;
  return formation + kFormationReach + 64 * row + 8 * column;
}

// The first entry with the id decides; an id that is not held counts 0.
u8 item_count(u8 id) {
  for (u32 i = 0; i < kItemEntries; ++i) {
    if (at<u8>(setup::kItemIds + i) == id) return at<u8>(setup::kItemCounts + i);
  }
  return 0;
}

u32 gold() { return at<GameData>(mode::kGameData).gold; }

void reset_turn_timers() {
  u8 scratch[kTimerScratchBytes];
  for (u8& b : scratch) b = 0;
  battle_reset_turn_timers(address_of(scratch));
}

// Opcodes 8 to 39.
void run_arithmetic(Registers r, u8 op, u8 b1, u8 b2, u8 b3) {
  // Every block starts at a multiple of eight, so the remainder is the operation: opcode 18 gives
  // 2, a multiplication on a halfword register.
  const u32 operation = op % kGroupSize;
  const u32 imm16 = static_cast<u32>(b2 | b3 << 8);
  if (op < kHalfImmediate) {
    // The immediate forms use b1 as both source and destination; the register forms further down
    // read b1 and b2 and store in b3.
    r.set_byte(b1, arithmetic(operation, r.byte(b1), b2, 0xFF));
  } else if (op < kByteThree) {
    r.set_half(b1, arithmetic(operation, r.half(b1), imm16, 0xFFFF));
  } else if (op < kHalfThree) {
    r.set_byte(b3, arithmetic(operation, r.byte(b1), r.byte(b2), 0xFF));
  } else {
    r.set_half(b3, arithmetic(operation, r.half(b1), r.half(b2), 0xFFFF));
  }
}

u32 run_query_row(u32 enemy, u32 index, u8 op, u8 b1, u8 b2, u8 b3);

// Rows 1 to 63 apart from the arithmetic; the result is the next index.
u32 run_row(u32 enemy, u32 index, u8 op, u8 b1, u8 b2, u8 b3) {
  Registers r = registers(enemy);
  Combatant& own = combatant(own_slot(enemy));
  const u16 imm16 = static_cast<u16>(b2 | b3 << 8);
  const auto field = [&](u32 f) { return field_offset(index, f); };
  switch (op) {
    case 1:
      // Field 0 is the entry's type, and writing it here completes the entry by moving to the next
      // index. A script therefore sets the other fields first; opcode 2 writes field 0 without
      // moving on.
      if (b1 < kEntryFields) put_list_byte(field(b1), b2);
      return b1 == 0 ? index + 1 : index;
    case 2:
      if (b1 < kEntryFields) put_list_byte(field(b1), r.byte(b2));
      return index;
    case 3:
      for (u32 k = 0; k < sizeof(BattleAction); ++k) {
        if (b1 < kActionCount && b2 < kActionCount) {
          put_list_byte(field_offset(b2, k), list_byte(field_offset(b1, k)));
        }
      }
      return index;
    case 4:
      r.set_byte(b1, b2);
      return index;
    case 5:
      r.set_half(b1, imm16);
      return index;
    case 6:
      // Builds a fixed-point number with 4096 as one: b3 is the whole part and b2 counts 256ths.
      // b3 = 2 and b2 = 128 give 8192 + 2048 = 10240, or 2.5.
      r.set_word(b1, b3 * kFixedPointOne + b2 * kFixedPointFraction);
      return index;
    case 7:
      if (b1 < kAiVariables) ai_variable(b1) = b2;
      return index;
    case 40:
      set_attribute8(own_slot(enemy), b1, b2);
      return index;
    case 41:
      set_attribute16(own_slot(enemy), b1, imm16);
      return index;
    case 42:
      r.set_byte(b1, attribute8(first_slot(r.half(b3)), b2));
      return index;
    case 43: {
      const u32 s = first_slot(r.half(b3));
      if (refuse_party_write(s)) return index + 1;
      set_attribute8(s, b2, r.byte(b1));
      return index;
    }
    case 44:
      r.set_half(b1, attribute16(first_slot(r.half(b3)), b2));
      return index;
    case 45: {
      const u32 s = first_slot(r.half(b3));
      if (refuse_party_write(s)) return index + 1;
      set_attribute16(s, b2, r.half(b1));
      return index;
    }
    case 46: {
      const u32 s = first_slot(r.half(b3));
      // b2 selects the source: 1 reads the gear's hit points, 0 without a slot; 2 reads the gold
      // whatever the mask holds. Other values leave the register as it was.
      if (b2 == 1) r.set_word(b1, is_combatant(s) ? combatant(s).gear.hp : 0);
      if (b2 == 2) r.set_word(b1, gold());
      return index;
    }
    case 47: {
      const u32 s = first_slot(r.half(b3));
      if (refuse_party_write(s)) return index + 1;
      // The slot needs this check because a mask without a slot passes the refusal above. Here a
      // nonzero b2 writes the current value and 0 the maximum.
      if (is_combatant(s)) (b2 != 0 ? combatant(s).gear.hp : combatant(s).gear.maxHp) = r.word(b1);
      return index;
    }
    case 48:
      r.set_half(b1, b2 < kAiVariables ? ai_variable(b2) : 0);
      return index;
    case 49:
      if (b2 < kAiVariables) ai_variable(b2) = r.half(b1);
      return index;
    case 50:
      r.set_byte(b2, r.byte(b1));
      return index;
    case 51:
      r.set_half(b2, r.half(b1));
      return index;
    case 52:
      r.set_word(b2, r.word(b1));
      return index;
    case 53:
      r.set_half(b2, r.byte(b1));
      return index;
    case 54:
      r.set_word(b2, r.half(b1));
      return index;
    case 55:
      for (u8& b : r.ai.bytes) b = 0;
      return index;
    case 56:
      for (u16& v : r.ai.vars) v = 0;
      return index;
    case 57:
      own.expReward = static_cast<s32>(b1 | b2 << 8);
      return index;
    case 58:
      own.moneyReward = static_cast<u16>(b1 | b2 << 8);
      return index;
    case 59:
      // Opcodes 59 and 60 fill the odd and the even bytes of the same six, so setting all of them
      // takes both instructions.
      own.field150[5] = b1, own.field150[3] = b2, own.field150[1] = b3;
      return index;
    case 60:
      own.field150[4] = b1, own.field150[2] = b2, own.field150[0] = b3;
      return index;
    case 61:
      if (b1 < kEntryFields) {
        // Two neighbouring fields take a 16-bit value, low byte first: b1 = 4 fills the parameter
        // and b1 = 6 the targets.
        put_list_byte(field(b1), b2);
        put_list_byte(field(b1 + 1), b3);
      }
      return index;
    case 62:
      r.set_byte(b1, mode_get_random_byte_in_range(0, b2));
      return index;
    case 63:
      r.set_half(b1, battle_random_range(imm16));
      return index;
    default:
      return run_query_row(enemy, index, op, b1, b2, b3);
  }
}

// Rows 76 to 116 apart from the pickers, and the default for opcodes without a row.
u32 run_query_row(u32 enemy, u32 index, u8 op, u8 b1, u8 b2, u8 b3) {
  Registers r = registers(enemy);
  const auto field = [&](u32 f) { return field_offset(index, f); };
  switch (op) {
    case 76:
      r.set_byte(b1, count_targetable(0, kPartySlotCount, b2));
      return index;
    case 77:
      r.set_byte(b1, count_targetable(kPartySlotCount, kSlotCount, b2));
      return index;
    case 78: {
      bool found = false;
      const u32 group = group_of_first(r.half(b2), found);
      // The row is this enemy's own group and the column the group of the register's first slot.
      const u32 entry = found ? reach_entry(group_of(own_slot(enemy)), group) : 0;
      r.set_byte(b1, entry != 0 ? folded<u8>(entry) : 0);
      return index;
    }
    case 79:
    case 80: {
      bool found = false;
      const u32 group = group_of_first(r.half(b2), found);
      // 79 counts in the party and 80 among the enemies. Unlike 76 and 77, which take a group
      // number from the instruction, the group comes from a slot in a register.
      const u32 first = op == 79 ? 0 : kPartySlotCount;
      const u32 end = op == 79 ? kPartySlotCount : kSlotCount;
      r.set_byte(b1, found ? count_targetable(first, end, group) : 0);
      return index;
    }
    case 81:
      r.set_byte(b1, item_count(b2));
      return index;
    case 82:
      if (b1 < kEntryFields) {
        // Carries a mask from a register into the list, for instance a picker's result into the
        // targets with b1 = 6: slot 4's bit 0x0010 is stored as 0x10, then 0x00.
        put_list_byte(field(b1), static_cast<u8>(r.half(b2)));
        put_list_byte(field(b1 + 1), static_cast<u8>(r.half(b2) >> 8));
      }
      return index;
    case 83:
      r.set_word(b1, gold());
      return index;
    case 85:
      r.set_word(b1, work().resultCode[own_slot(enemy)]);
      return index;
    case 88: {
      u32 n = 0;
      for (u32 s = 0; s < kPartySlotCount; ++s)
        n += combatant(s).pilot.statusWords[1] < kAliveBelow;
      r.set_byte(b1, n);
      return index;
    }
    case 89: {
      u32 n = 0;
      for (u32 s = kPartySlotCount; s < kSlotCount; ++s) n += visible_and_alive(s);
      r.set_byte(b1, n);
      return index;
    }
    case 98:
      // Has no effect here because run_rules looks at this opcode before the call. The row must
      // stay, or the default would write a list entry for it.
      return index;
    case 99: {
      const u8 slot = static_cast<u8>(own_slot(enemy));
      // The whole byte is stored before the group changes, but only its top bit chooses between
      // leaving and joining.
      slot_record(slot).hidden = b1;
      if ((b1 & kHiddenBit) == 0) {
        battle_leave_formation_group(slot);
      } else {
        battle_join_target_group(slot, slot);
      }
      return index;
    }
    case 100:
      r.set_half(b1, bit_of(own_slot(enemy)));
      return index;
    case 101:
      r.set_half(b1, visibility_mask(0, kPartySlotCount, b2));
      return index;
    case 102:
      r.set_half(b1, visibility_mask(kPartySlotCount, kSlotCount, b2));
      return index;
    case 103:
      r.set_half(b1, group_mask(0, kPartySlotCount, r.half(b2)));
      return index;
    case 104:
      r.set_half(b1, group_mask(kPartySlotCount, kSlotCount, r.half(b2)));
      return index;
    case 105:
      work().damage[own_slot(enemy)] = 0;
      work().resultCode[own_slot(enemy)] = kMissed;
      return index;
    case 106:
      // The word operations 106 to 108 do not clamp as arithmetic() does: 5 - 8 in opcode 107
      // leaves 0xFFFFFFFD.
      r.set_word(b3, r.word(b1) + r.word(b2));
      return index;
    case 107:
      r.set_word(b3, r.word(b1) - r.word(b2));
      return index;
    case 108:
      r.set_word(b1, r.word(b1) * b2);
      return index;
    case 109:
      r.set_word(b1, qel_mips_divu(r.word(b1), b2));
      return index;
    case 112: {
      const u32 state = at<u32>(kStateOfEventScript);
      // The operand byte is widened to the 16-bit variable; without an event script state the
      // write is dropped.
      if (state != 0) folded<u16>(state + kEventVariables + 2 * b1) = b2;
      return index;
    }
    case 113:
      if (b1 <= kHighestFlag) {
        // b1 from 0 to 8 selects flag 7 to 15. It is set or cleared for every party slot, and the
        // other bits of the word stay.
        const u16 flag = battle_get_flag_bit(static_cast<u8>(b1 + kFlagBase));
        for (u32 s = 0; s < kPartySlotCount; ++s) {
          u16& word = combatant(s).pilot.statusWords[0];
          word = b2 != 0 ? static_cast<u16>(word | flag) : static_cast<u16>(word & ~flag);
        }
      }
      return index;
    case 114: {
      const u32 entry = reach_entry(b1, b2);
      // Changes the loaded formation in place, so a later opcode 78 reads the new value.
      if (entry != 0) folded<u8>(entry) = b3;
      return index;
    }
    case 115: {
      const u32 s = first_slot(r.half(b1));
      // Stored as the slot number plus one, slot 3 as 4. A mask without a slot leaves the earlier
      // choice standing.
      if (s < kSlotCount) at<u8>(setup::kForcedNextTurn) = static_cast<u8>(s + 1);
      return index;
    }
    case 116:
      reset_turn_timers();
      return index;
    default: {
      // The instruction itself becomes the entry; its spare byte and targets stay.
      const u8 bytes[] = {kDefaultEntry, op, b1, b2, b3};
      // The five bytes land in type, operand, animation, named and param. Opcode 110, which has no
      // row, becomes 0x80, 110, b1, b2, b3.
      for (u32 k = 0; k < sizeof(bytes); ++k) put_list_byte(field(k), bytes[k]);
      return index + 1;
    }
  }
}

}  // namespace

extern "C" {

void battle_ai_step_instruction(u32 pc_cell) { folded<u32>(pc_cell) += kInstructionBytes; }

u8 battle_ai_run_action(u32 pc_cell, u8 enemy, u8 index) {
  // The cell is read once, before the action, and is advanced only after it, so the operands
  // belong to the same instruction.
  const u32 pc = folded<u32>(pc_cell);
  const u8 op = folded<u8>(pc), b1 = folded<u8>(pc + 1), b2 = folded<u8>(pc + 2),
           b3 = folded<u8>(pc + 3);
  u32 next = index;
  if (enemy >= kEnemyBlocks) {
    // No block: the instruction is passed over.
  } else if (op >= kByteImmediate && op < kHalfThree + kGroupSize) {
    run_arithmetic(registers(enemy), op, b1, b2, b3);
  } else if (!run_picker(op, enemy, b1, b2, b3)) {
    // Reached only when run_picker does not know the opcode. Arithmetic and pickers write
    // registers alone and leave the index as it came in.
    next = run_row(enemy, index, op, b1, b2, b3);
  }
  // Runs on every path, even for an enemy without a block. The rule loop relies on it: otherwise
  // it would repeat the same instruction until its budget ran out.
  battle_ai_step_instruction(pc_cell);
  return static_cast<u8>(next);
}

}  // extern "C"
