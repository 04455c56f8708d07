// Field script variable arithmetic: assignment and the two-operand operators, shifts, the
// one-operand forms, swap, random numbers, sine, cosine and arctangent, the proportional scaling
// of a pair, reads of tables kept in the script code, a vector through a gear-model node, and
// the extended bit instructions. Inputs are read extended by their signedness, computed in 32
// bits, and the low 16 bits stored.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_script;

namespace {

constexpr u32 kTwoOperandLength = 6;
constexpr u32 kTwoOperandFlags = 5;
constexpr u32 kShiftLength = 5;
constexpr u32 kOneOperandLength = 3;
constexpr u32 kSwapLength = 5;
constexpr u32 kRandomBelowLength = 5;
constexpr u32 kTrigonometryLength = 8;
constexpr u32 kTrigonometryFlags = 7;
constexpr u32 kScalePairLength = 17;
constexpr u32 kCodeByteLength = 7;
constexpr u32 kCodeHalfLength = 8;
constexpr u32 kTransformLength = 18;
constexpr u32 kTransformFlags = 11;
constexpr u32 kExtendedBitLength = 3;
constexpr s32 kVar0BudgetRaise = 32;
constexpr u32 kVariable0 = 0;
constexpr u32 kCodeWrap = 0xFFFF;
constexpr u32 kFractionBits = 16;
constexpr u32 kUnitShift = 12;  // 4,096 = 1.0

enum class Operator {
  kSet,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kAnd,
  kOr,
  kXor,
  kSetBit,
  kClearBit
};

s32 bit(s32 number) { return static_cast<s32>(1u << (static_cast<u32>(number) & 31)); }

s32 apply(Operator op, s32 variable, s32 operand) {
  switch (op) {
    case Operator::kSet:
      return operand;
    case Operator::kAdd:
      return variable + operand;
    case Operator::kSubtract:
      return variable - operand;
    case Operator::kMultiply:
      return variable * operand;
    case Operator::kDivide:
      return qel_mips_div(variable, operand == 0 ? 1 : operand);
    case Operator::kAnd:
      return variable & operand;
    case Operator::kOr:
      return variable | operand;
    case Operator::kXor:
      return variable ^ operand;
    case Operator::kSetBit:
      return variable | bit(operand);
    case Operator::kClearBit:
      return variable & ~bit(operand);
  }
  return variable;
}

s32 selected_40(u32 flags_at) {
  return static_cast<s32>(field_event_read_selected_operand_40(3, operand_byte(flags_at)));
}
s32 selected_20(u32 flags_at) {
  return static_cast<s32>(field_event_read_selected_operand_20(5, operand_byte(flags_at)));
}

// The variable named by the reference at `offset`, extended by its signedness.
s32 variable_at(u32 offset) { return field_event_read_variable(field_event_read_u16(offset)); }
void store_at(u32 offset, s32 value) {
  field_event_write_variable(field_event_read_u16(offset), value);
}

// var:1 op sel:3/0x40.
void two_operand(Operator op) {
  store_at(1, apply(op, variable_at(1), selected_40(kTwoOperandFlags)));
  advance(kTwoOperandLength);
}

void one_operand(s32 value) {
  store_at(1, value);
  advance(kOneOperandLength);
}

u32 shift_count() { return static_cast<u32>(field_event_read_imm_or_var(3)) & 31; }

// The selected short vector (vx, vy, vz at 5, 7, 9) through the node's world matrix; a zero
// matrix (no gear model) gives zeros.
void transform(s16 (&out)[4]) {
  const u32 flags = operand_byte(kTransformFlags);
  const s32 actor = static_cast<s32>(field_event_read_selected_operand_80(1, flags));
  const s32 node = static_cast<s32>(field_event_read_selected_operand_40(3, flags));
  s16 vector[4] = {static_cast<s16>(field_event_read_selected_operand_20(5, flags)),
                   static_cast<s16>(field_event_read_selected_operand_10(7, flags)),
                   static_cast<s16>(field_event_read_selected_operand_08(9, flags)), 0};
  u32 matrix[8] = {};
  s32 flag = 0;
  const u32 m = reinterpret_cast<u32>(matrix);
  gear_model_get_node_matrix(m, actor, node);
  set_rotation(m);
  qel_gte_SetTransMatrix(m);
  RotTransSV(reinterpret_cast<u32>(vector), reinterpret_cast<u32>(out),
             reinterpret_cast<u32>(&flag));
}

// The code table entry at base (u16 at 1) + index (at 5), within the first 64 KiB of code.
u32 code_table_offset() {
  return (field_event_read_u16(1) + static_cast<u32>(field_event_read_imm_or_var(5))) & kCodeWrap;
}

// a × ((m << 16) ÷ d) >> 16, keeping 16 fraction bits in the quotient.
s32 scaled(s32 a, s32 d, s32 m) {
  return (a * qel_mips_div(static_cast<s32>(static_cast<u32>(m) << kFractionBits), d)) >>
         kFractionBits;
}

void change_bit(bool set) {
  const BitReference r = bit_reference(field_event_read_u16(1));
  const s32 v = field_event_read_variable(r.offset);
  field_event_write_variable(r.offset, set ? v | r.mask : v & ~r.mask);
  advance(kExtendedBitLength);
}

}  // namespace

extern "C" {

void field_event_set_variable() { two_operand(Operator::kSet); }
void field_event_add_variable() { two_operand(Operator::kAdd); }
void field_event_subtract_variable() { two_operand(Operator::kSubtract); }
void field_event_multiply_variable() { two_operand(Operator::kMultiply); }
void field_event_divide_variable() { two_operand(Operator::kDivide); }
void field_event_and_variable() { two_operand(Operator::kAnd); }
void field_event_or_variable() { two_operand(Operator::kOr); }
void field_event_xor_variable() { two_operand(Operator::kXor); }
void field_event_set_variable_bit() { two_operand(Operator::kSetBit); }
void field_event_clear_variable_bit() { two_operand(Operator::kClearBit); }

void field_event_shift_left_variable() {
  store_at(1, static_cast<s32>(static_cast<u32>(variable_at(1)) << shift_count()));
  advance(kShiftLength);
}

// On the extended value: a signed variable shifts in copies of its sign, an unsigned one zeros.
void field_event_shift_right_variable() {
  store_at(1, variable_at(1) >> shift_count());
  advance(kShiftLength);
}

void field_event_increment_variable() { one_operand(variable_at(1) + 1); }
void field_event_decrement_variable() { one_operand(variable_at(1) - 1); }
void field_event_set_variable_one() { one_operand(1); }
void field_event_set_variable_zero() { one_operand(0); }
void field_event_store_var0() { one_operand(field_event_read_variable(kVariable0)); }
void field_event_random_variable() { one_operand(libc_rand()); }

void field_event_set_var0() {
  field_event_write_variable(kVariable0, field_event_read_imm_or_var(1));
  batch_limit() += kVar0BudgetRaise;
  advance(kOneOperandLength);
}

void field_event_swap_variables() {
  const s32 first = variable_at(1);
  const s32 second = variable_at(3);
  store_at(1, second);
  store_at(3, first);
  advance(kSwapLength);
}

// The generator's 15 bits mapped proportionally onto 0 to N.
void field_event_random_below() {
  const s32 n = field_event_read_imm_or_var(3);
  store_at(1, (libc_rand() * (n + 1)) >> 15);
  advance(kRandomBelowLength);
}

void field_event_sine_variable() {
  const s32 angle = selected_40(kTrigonometryFlags);
  store_at(1, (selected_20(kTrigonometryFlags) * gpu_get_sin(angle)) >> kUnitShift);
  advance(kTrigonometryLength);
}

void field_event_cosine_variable() {
  const s32 angle = selected_40(kTrigonometryFlags);
  store_at(1, (selected_20(kTrigonometryFlags) * gpu_get_cos(angle)) >> kUnitShift);
  advance(kTrigonometryLength);
}

void field_event_atan_variable() {
  const s32 y = selected_40(kTrigonometryFlags);
  store_at(1, ratan2(y, selected_20(kTrigonometryFlags)));
  advance(kTrigonometryLength);
}

void field_event_scale_pair() {
  s32 v[6];
  for (u32 i = 0; i < 6; i++) v[i] = field_event_read_imm_or_var(1 + 2 * i);
  store_at(13, scaled(v[0], v[2], v[4]));
  store_at(15, scaled(v[1], v[3], v[5]));
  advance(kScalePairLength);
}

void field_event_load_code_byte() {
  store_at(3, code_byte(code_table_offset()));
  advance(kCodeByteLength);
}

void field_event_load_code_half() {
  store_at(3, field_event_read_code_half(code_table_offset()));
  advance(kCodeHalfLength);
}

void field_event_transform_vector() {
  s16 out[4] = {};  // RotTransSV stores its z as a word at 4
  transform(out);
  store_at(12, out[0]);
  store_at(14, out[1]);
  store_at(16, out[2]);
  advance(kTransformLength);
}

void field_event_ext_set_variable_bit() { change_bit(true); }
void field_event_ext_clear_variable_bit() { change_bit(false); }

}  // extern "C"
