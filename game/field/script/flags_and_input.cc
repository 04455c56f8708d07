// Field script game flags, input and small instructions: setting and clearing the game flags,
// forgetting the buttons seen, the field input mask, an actor's channel words, and two
// instructions that only store values nothing reads.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "mode/mode.h"
#include "system/pad.h"

using namespace field_script;

namespace {

constexpr u32 kGameFlagLength = 2;
constexpr u32 kInputMaskLength = 3;
constexpr u32 kChannelWordLength = 5;
constexpr u32 kUnreadHalfwordsLength = 13;
constexpr s32 kChannelWordLimit = 4095;

u16& game_flags() { return folded<GameData>(at<u32>(mode::kGameCurrentData)).joined; }

// Flag numbers 16 to 31 fall outside the 16 stored bits.
u16 flag_bit() { return static_cast<u16>(1u << (operand_byte(1) & 31)); }

void store_unread_halfword(u32 element, u32 operand) {
  at<u16>(field::kWorkUnreadHalfwords + 2 * element) = field_event_read_u16(operand);
}

}  // namespace

extern "C" {

void field_event_set_game_flag() {
  game_flags() |= flag_bit();
  advance(kGameFlagLength);
}

void field_event_clear_game_flag() {
  game_flags() &= static_cast<u16>(~flag_bit());
  advance(kGameFlagLength);
}

void field_event_forget_buttons_seen() {
  at<u16>(field::kPlayRecordButtons) = 0;
  advance(1);
}

void field_event_set_input_mask() {
  at<u16>(field::kWorkInputMask) = field_event_read_u16(1);
  advance(kInputMaskLength);
}

// Entry N of the actor's list = V, at most 4,095. The list is 32 words long: an N past it (or
// below it, from a signed variable) would write into a neighbouring heap block, so it writes
// nothing.
void field_event_set_channel_word() {
  const u32 n = static_cast<u32>(field_event_read_imm_or_var(1));
  const s32 v = field_event_read_imm_or_var(3);
  const FieldDescriptor& d = folded<FieldDescriptor>(at<u32>(field::kCurrentEventDescriptor));
  if ((d.flags & FieldDescriptor::kHasList) != 0 && n < FieldActor::kListEntries) {
    folded<s32>(current().list + 4 * n) = v < kChannelWordLimit ? v : kChannelWordLimit;
  }
  advance(kChannelWordLength);
}

// The byte looked at is the next instruction's opcode: the instruction is one byte long.
void field_event_clear_pad_byte() {
  if (operand_byte(1) == 0) at<u8>(pad::kUnreadByte) = 0;
  advance(1);
}

void field_event_set_unread_work_halfwords() {
  store_unread_halfword(0, 1);
  store_unread_halfword(2, 3);
  store_unread_halfword(1, 5);
  store_unread_halfword(3, 7);
  store_unread_halfword(5, 9);
  store_unread_halfword(4, 11);
  advance(kUnreadHalfwordsLength);
}

}  // extern "C"
