// Field script conditional branches: the general compare-and-branch with its four operand kinds
// and sixteen tests, and the specialised branches on actor flag words, pad buttons, variable 0,
// single variable bits and the game flags. Each falls through when its condition holds and
// jumps to its target when it does not; none yields or changes the budget.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "mode/mode.h"

using namespace field_script;

namespace {

constexpr u32 kCompareLength = 8;
constexpr u32 kCompareMode = 5;
constexpr u32 kCompareTarget = 6;
constexpr u32 kMaskLength = 5;  // mask or value at 1, target at 3
constexpr u32 kMaskTarget = 3;
constexpr u32 kActorMaskLength = 6;  // mask at 1, actor byte at 3, target at 4
constexpr u32 kActorMaskTarget = 4;
constexpr u32 kGameFlagLength = 4;  // flag number at 1, target at 2
constexpr u32 kGameFlagTarget = 2;
constexpr u32 kVariable0 = 0;

void branch_unless(bool condition, u32 length, u32 target_at) {
  if (condition) {
    advance(length);
  } else {
    current().pc = field_event_read_u16(target_at);
  }
}

// Operand kinds by the mode byte's high nibble.
enum Kind : u32 {
  kVariables = 0x0,
  kVariableImmediate = 0x4,
  kImmediateVariable = 0x8,
  kImmediates = 0xC
};

struct Pair {
  s32 a;
  s32 b;
};

// A 16-bit pattern extended as the variable at `offset` is.
s32 extended_like(u32 offset, u32 raw) {
  if (field_event_is_variable_unsigned(offset)) return static_cast<u16>(raw);
  return static_cast<s16>(raw);
}

// Where one side is a variable, the other is extended with that variable's signedness.
Pair compared_pair(u32 kind) {
  const u32 a = field_event_read_u16(1);
  const u32 b = field_event_read_u16(3);
  switch (kind) {
    case kVariables:
      return {field_event_read_variable(a),
              extended_like(a, static_cast<u32>(field_event_read_variable(b)))};
    case kVariableImmediate:
      return {field_event_read_variable(a), extended_like(a, b)};
    case kImmediateVariable:
      return {extended_like(b, a), field_event_read_variable(b)};
    case kImmediates:
      return {static_cast<s16>(a), static_cast<s16>(b)};
  }
  return {0, 0};
}

bool test_holds(u32 test, s32 a, s32 b) {
  switch (test) {
    case 0:
      return a == b;
    case 1:
    case 7:
      return a != b;
    case 2:
      return a > b;
    case 3:
      return a < b;
    case 4:
      return a >= b;
    case 5:
      return a <= b;
    case 6:
    case 9:
      return (a & b) != 0;
    case 8:
      return (a | b) != 0;
    case 10:
      return (~a & b) != 0;  // some bit of B is clear in A
  }
  return false;  // 11 to 15: always jumps
}

// Flag halfword k of a FieldActor: flags bits 0-15, 16-31, layer_flags bits 0-15, 16-31.
u16 flag_half(u32 actor, u32 k) { return folded<u16>(actor + 2 * k); }

void current_flags(u32 k) {
  field_event_branch_unless_flags(flag_half(at<u32>(field::kCurrentEventActor), k));
}

void actor_flags(u32 k) {
  const s32 index = field_event_read_actor_index(3);
  field_event_branch_unless_actor_flags(flag_half(actor_address(index), k));
}

u16 held_buttons() { return at<u16>(field::kPadPort0Held); }
u16 seen_buttons() { return at<u16>(field::kPlayRecordButtons); }

enum class Order { kAbove, kBelow, kEqual };

// Variable 0, with its signedness, against the immediate-or-variable at 1.
void var0_unless(Order order) {
  const s32 v = field_event_read_variable(kVariable0);
  const s32 x = field_event_read_imm_or_var(1);
  const bool holds = order == Order::kAbove ? v > x : order == Order::kBelow ? v < x : v == x;
  branch_unless(holds, kMaskLength, kMaskTarget);
}

}  // namespace

extern "C" {

void field_event_branch_unless_flags(u16 value) {
  branch_unless((value & field_event_read_u16(1)) != 0, kMaskLength, kMaskTarget);
}

void field_event_branch_unless_operand_equals(u16 value) {
  branch_unless(value == field_event_read_u16(1), kMaskLength, kMaskTarget);
}

void field_event_branch_unless_actor_flags(u16 value) {
  branch_unless((value & field_event_read_u16(1)) != 0, kActorMaskLength, kActorMaskTarget);
}

void field_event_branch_if_false() {
  const u32 mode = operand_byte(kCompareMode);
  const Pair p = compared_pair(mode >> 4);
  branch_unless(test_holds(mode & 0xF, p.a, p.b), kCompareLength, kCompareTarget);
}

void field_event_branch_unless_flags0() { current_flags(0); }
void field_event_branch_unless_flags1() { current_flags(1); }
void field_event_branch_unless_flags2() { current_flags(2); }
void field_event_branch_unless_flags3() { current_flags(3); }

void field_event_branch_unless_actor_flags0() { actor_flags(0); }
void field_event_branch_unless_actor_flags1() { actor_flags(1); }
void field_event_branch_unless_actor_flags2() { actor_flags(2); }
void field_event_branch_unless_actor_flags3() { actor_flags(3); }

void field_event_branch_unless_buttons() { field_event_branch_unless_flags(held_buttons()); }
void field_event_branch_unless_buttons_equal() {
  field_event_branch_unless_operand_equals(held_buttons());
}
void field_event_branch_unless_buttons_seen() { field_event_branch_unless_flags(seen_buttons()); }
void field_event_branch_unless_buttons_seen_equal() {
  field_event_branch_unless_operand_equals(seen_buttons());
}

void field_event_branch_unless_var0_above() { var0_unless(Order::kAbove); }
void field_event_branch_unless_var0_below() { var0_unless(Order::kBelow); }
void field_event_branch_unless_var0_equal() { var0_unless(Order::kEqual); }

void field_event_branch_unless_bit() {
  const BitReference r = bit_reference(field_event_read_u16(1));
  branch_unless((field_event_read_variable(r.offset) & r.mask) != 0, kMaskLength, kMaskTarget);
}

// Flag numbers 16 to 31 name bits past the 16 stored, so they are never set.
void field_event_branch_unless_game_flag() {
  const u32 joined = folded<GameData>(at<u32>(mode::kGameCurrentData)).joined;
  const bool set = ((joined >> (operand_byte(1) & 31)) & 1) != 0;
  branch_unless(set, kGameFlagLength, kGameFlagTarget);
}

}  // extern "C"
