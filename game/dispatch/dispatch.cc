// Until the dispatch maps are built every address is unmapped: each dispatcher reports the
// address with its number and stops the game.
#include "dispatch/dispatch.h"

#include "runtime/imports.h"

namespace {
[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}
}  // namespace

extern "C" {
void qel_icall_i32_6bba4b70(u32 address) { unmapped(address, dispatch::kI32); }
void qel_icall_i32_i32i32_e9f5178f(u32 address, u32, u32) {
  unmapped(address, dispatch::kI32I32I32);
}
void qel_icall_void_aa9e61f5(u32 address) { unmapped(address, dispatch::kVoid); }
void qel_icall_void_i32_67cb7ab2(u32 address, u32) { unmapped(address, dispatch::kVoidI32); }
}
