// The error signal of the modules that test the driver without its effect banks: it keeps every
// code it is given, so a test sees each failure and its order.
#include "runtime/memory.h"
#include "sound/sound.h"
#include "sound_entries.h"

extern "C" void sound_report_error(s32 code) {
  using namespace sound_test;
  const u32 count = at<u32>(kErrors);
  if (count >= kErrorLimit) return;
  at<u32>(kErrors + 4 + 4 * count) = static_cast<u32>(code);
  at<u32>(kErrors) = count + 1;
}
