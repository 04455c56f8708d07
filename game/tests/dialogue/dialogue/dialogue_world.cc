// The dialogue test module's doubles: the dispatch of the GPU queue's runner, and the calls of
// the console libraries this module does not carry. Nothing else is reached.
#include "dispatch/dispatchers.h"
#include "runtime/imports.h"
#include "system/gpu.h"

extern "C" {

void qel_spu_transfer_done() {}
void console_set_external_block(u32) {}

void qel_icall_void__aa9e61f5(u32 address) {
  if (address == gpu::kExeque) {
    _exeque();
    return;
  }
  qel_bad_call(address, 9u);
  __builtin_trap();
}

void qel_icall_i32__6bba4b70(u32 address) {
  qel_bad_call(address, 0u);
  __builtin_trap();
}

}  // extern "C"
