// A test module that imports nothing: the glue must host it all the same.
#include "runtime/types.h"

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32) {
  return entry == 1 ? a * b : 0;
}
