// The GPU command queue's workers behind their dispatcher, for the test modules that carry the
// graphics library without the generated dispatch.
#include "dispatch/dispatchers.h"
#include "runtime/imports.h"
#include "system/gpu.h"

extern "C" void qel_icall_i32_i32i32_e9f5178f(u32 address, u32 a, u32 b) {
  switch (address) {
    case gpu::kClr:
      _clr(a, b);
      return;
    case gpu::kDws:
      _dws(a, b);
      return;
    case gpu::kDrs:
      _drs(a, b);
      return;
    case gpu::kCwc:
      _cwc(a);
      return;
  }
  qel_bad_call(address, 3u);
  __builtin_trap();
}
