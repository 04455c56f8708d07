// Field script operands and the 1,024 script variables: the readers every instruction handler
// uses, relative to the current actor's pc, and the variables with their per-variable signedness.
#include "dispatch/routines.h"
#include "field/script/script.h"

using namespace field_script;

namespace {

constexpr u32 kImmediate = 0x8000;
constexpr u32 kImmediateMask = 0x7FFF;
constexpr u32 kActorCurrent = 251;
constexpr u32 kActorPartySlot2 = 253;  // 254 slot 1, 255 slot 0

u32 operand_address(u32 offset) { return bytecode() + current().pc + offset; }

// Halfwords of script code are little-endian and need not be aligned.
u16 code_half_at(u32 address) {
  return static_cast<u16>(folded<u8>(address) | folded<u8>(address + 1) << 8);
}

// An offset past the 2,048 bytes reads on in memory, its signedness bit from the word as far
// past `unsigned_bits`: what the console does, all inside its RAM.
u32 variable_address(u32 offset) { return field::kEventVariables + (offset & ~1u); }

u32 selected(u32 offset, u32 flags, u32 bit) {
  if (flags & bit) return static_cast<u32>(static_cast<s32>(field_event_read_s16(offset)));
  return static_cast<u32>(field_event_read_variable(field_event_read_u16(offset)));
}

}  // namespace

extern "C" {

u16 field_event_read_u16(u32 offset) { return code_half_at(operand_address(offset)); }

s16 field_event_read_s16(u32 offset) { return static_cast<s16>(field_event_read_u16(offset)); }

s32 field_event_read_imm_or_var(u32 offset) {
  const u32 v = field_event_read_u16(offset);
  if (v >= kImmediate) return static_cast<s32>(v & kImmediateMask);
  return field_event_read_variable(v);
}

s32 field_event_is_variable_unsigned(u32 offset) {
  const u32 bits = at<u32>(field::kEventPackage) + 4 * (offset >> 6);
  return (folded<u32>(bits) >> ((offset >> 1) & 31)) & 1 ? -1 : 0;
}

s32 field_event_read_variable(u32 offset) {
  const u16 raw = folded<u16>(variable_address(offset));
  if (field_event_is_variable_unsigned(offset)) return raw;
  return static_cast<s16>(raw);
}

void field_event_write_variable(u32 offset, s32 value) {
  folded<u16>(variable_address(offset)) = static_cast<u16>(value);
}

u32 field_event_read_selected_operand_01(u32 offset, u32 flags) {
  return selected(offset, flags, 0x01);
}
u32 field_event_read_selected_operand_02(u32 offset, u32 flags) {
  return selected(offset, flags, 0x02);
}
u32 field_event_read_selected_operand_04(u32 offset, u32 flags) {
  return selected(offset, flags, 0x04);
}
u32 field_event_read_selected_operand_08(u32 offset, u32 flags) {
  return selected(offset, flags, 0x08);
}
u32 field_event_read_selected_operand_10(u32 offset, u32 flags) {
  return selected(offset, flags, 0x10);
}
u32 field_event_read_selected_operand_20(u32 offset, u32 flags) {
  return selected(offset, flags, 0x20);
}
u32 field_event_read_selected_operand_40(u32 offset, u32 flags) {
  return selected(offset, flags, 0x40);
}
u32 field_event_read_selected_operand_80(u32 offset, u32 flags) {
  return selected(offset, flags, 0x80);
}

s32 field_event_read_actor_index(u32 offset) {
  const u32 b = folded<u8>(operand_address(offset));
  if (b == kActorCurrent) return current_index();
  if (b >= kActorPartySlot2) {
    return at<s32>(field::kModePartyActors + 4 * (field::kNoActor - static_cast<s32>(b)));
  }
  return static_cast<s32>(b);
}

s32 field_event_read_actor_index_or_leader() {
  const s32 index = field_event_read_actor_index(1);
  return index == field::kNoActor ? at<s32>(field::kModePartyActors) : index;
}

u16 field_event_read_code_half(u32 address) { return code_half_at(bytecode() + address); }

}  // extern "C"
