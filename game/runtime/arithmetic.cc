// Division with the console processor's results where C's is undefined or traps.
#include "runtime/arithmetic.h"

#include "runtime/memory.h"
#include "runtime/runtime.h"

extern "C" {

s32 qel_mips_div(s32 dividend, s32 divisor) { return mips_quotient(dividend, divisor); }

u32 qel_mips_divu(u32 dividend, u32 divisor) {
  if (divisor == 0) return 0xFFFFFFFF;
  return dividend / divisor;
}

s32 qel_mips_rem(s32 dividend, s32 divisor) { return mips_remainder(dividend, divisor); }

u32 qel_mips_remu(u32 dividend, u32 divisor) {
  if (divisor == 0) return dividend;
  return dividend % divisor;
}

// Callers record their caller's address from this word; this system keeps none.
void qel_asm_get_return_address(u32 result_address) { folded<u32>(result_address) = 0; }

}  // extern "C"
