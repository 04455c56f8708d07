// A minimal test module with a test entry, for the test kit's own checks.
#include "runtime/cells.h"
#include "runtime/imports.h"

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case 1:
      return a + b * c;
    case 2:
      return at<u32>(a);
    case 3:
      return a / b;  // traps on division by zero
    case 4:
      qel_yield(a);
      return 7;
    case 5:
      return qel_poll_count();
  }
  return 0xFFFFFFFF;
}
