// Slot and flag masks: the bit of slot or flag n comes from its 16-entry table of the overlay's
// data; and bounded random numbers from the shared generator, one draw a call.
#include "battle/battle.h"
#include "runtime/arithmetic.h"
#include "runtime/memory.h"
#include "system/clib.h"

namespace {

using namespace battle;

constexpr s32 kRawDrawFrom = 65535;  // from here on the draw is not reduced

u16 table_bit(u32 table, u32 n) { return at<u16>(table + 2 * n); }

}  // namespace

extern "C" {

// Callers pass 0 to 15; the byte keeps any other read near the table.
u32 battle_get_slot_bit(u8 slot) { return table_bit(kSlotBits, slot); }

u16 battle_get_other_slot_bits(u8 slot) { return static_cast<u16>(~table_bit(kSlotBits, slot)); }

u16 battle_is_slot_in_mask(u16 mask, u32 slot) {
  return slot < kMaskBits ? mask & table_bit(kSlotBits, slot) : 0;
}

u16 battle_get_flag_bit(u8 flag) { return table_bit(kFlagBits, flag); }

u16 battle_is_flag_in_mask(u16 word, u32 flag) {
  return flag < kMaskBits ? word & table_bit(kFlagBits, flag) : 0;
}

// 0 to n inclusive; n = 0 draws nothing.
u16 battle_random_range(s32 n) {
  if (n == 0) return 0;
  const s32 r = libc_rand();
  return static_cast<u16>(n < kRawDrawFrom ? mips_remainder(r, n + 1) : r);
}

}  // extern "C"
