// The vertical-blank wait that ends every frame loop, and the point at which the game hands
// control back to the host once a frame.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace gpu;

s32 blanks() { return static_cast<s32>(vblank_count()); }
s32& base_count() { return at<s32>(kVsyncBaseCount); }
u32& base_hcount() { return at<u32>(kVsyncBaseHcount); }
s32& last_count() { return at<s32>(kVsyncLastCount); }
u32& seen_waits() { return at<u32>(cells::kVsyncSeenWaits); }

// A loop polling the count must let time pass: yield once per poll that found nothing new and
// saw no other wait in between.
s32 poll_count() {
  if (blanks() != last_count()) {
    seen_waits() = qel_wait_count();
  } else if (qel_wait_count() != seen_waits() || qel_in_interrupt() != 0) {
    seen_waits() = qel_wait_count();
  } else if (qel_critical() == 0) {
    qel_wait_count() += 1;
    qel_poll_count() = 0;
    qel_yield(kYieldPoll);
    seen_waits() = qel_wait_count();
  }
  last_count() = blanks();
  return last_count();
}

void wait_until(s32 target) {
  while (blanks() < target) qel_wait_step(kYieldVsync);
}

}  // namespace

extern "C" {

s32 VSync(s32 mode) {
  const u32 h = qel_rcnt_read(1);
  if (mode < 0) return poll_count();
  const s32 result = static_cast<s32>((h - base_hcount()) & 0xFFFF);
  if (mode == 1) return result;
  wait_until(mode == 0 ? base_count() : base_count() + mode - 1);
  if (blanks() != 0x7FFFFFFF) wait_until(blanks() + 1);
  base_count() = blanks();
  base_hcount() = qel_rcnt_read(1);
  return result;
}

void VSyncCallback(u32 callback) { qel_vsync_callback() = callback; }

}  // extern "C"
