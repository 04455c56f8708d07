// The boot test module's entry: the heap report and the soft reset, called one by one.
#include "boot_ids.h"
#include "runtime/types.h"
#include "system/boot.h"
#include "system/system.h"

using namespace boot_test;

// Turns an entry number into one direct call of a system routine, so the host can run it without a
// whole boot. The report's fourth argument does not fit in a, b and c and comes from the
// kReportColumns cell; an unknown entry returns 0xFFFFFFFF.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(a, static_cast<s32>(b));
    case kHeapFree:
      heap_free(a);
      return 0;
    case kPrintReport:
      heap_print_report(static_cast<s32>(a), b, static_cast<s32>(c),
                        static_cast<s32>(at<u32>(kReportColumns)));
      return 0;
    case kCheckSoftReset:
      boot_check_soft_reset();
      return 0;
    case kRestart:
      boot_restart();
      return 0;
    case kStartLibrary:
      sound_start_library();
      return 0;
  }
  return 0xFFFFFFFF;
}
