// Busy-wait polls and pause points: every wait of the game program hands control back to the
// host now and then, or the devices that would end it never advance.
#include "battle/shared_state.h"
#include "field/field.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"
#include "system/cd.h"

namespace {

constexpr u32 kStuckLimit = 0xFFFFF;
constexpr u32 kGpuReady = 0x04000000;
constexpr u32 kStart = 0x800;

// A state keeps nothing from 0x70000000 up: one taken while a saved range is held would later
// restore stale bytes, so the poll points neither count nor yield then.
bool polls_held() { return qel_alternative_active() != 0 || qel_saved_ranges_held() != 0; }

// Where a poll past the budget only counts on, and the next poll outside yields.
bool yield_held() { return qel_critical() || qel_in_interrupt() || qel_capture_pending() != 0; }

// The passes of the poll point from a count up to the one that yields: the 65,536th from 0,
// the next one from the budget up, and from the top only after the count has wrapped to 0.
u32 passes_to_yield(u32 count) {
  if (count < kPollBudget) return kPollBudget + 1 - count;
  return count == 0xFFFFFFFF ? kPollBudget + 2 : 1;
}

bool gpu_ready() { return (qel_gpu_status() & kGpuReady) != 0; }

// Asks the host only where the mode may pause now; otherwise only the pad counts.
u32 ask_host(u32 pad) {
  if (qel_pause_requested()) return kStart;
  return pad & kStart;
}

}  // namespace

extern "C" {

void qel_loop_poll() {
  if (polls_held()) return;
  const u32 count = qel_poll_count() + 1;
  qel_poll_count() = count;
  if (count <= kPollBudget) return;
  // Inside a critical section or an interrupt the count stays high, so the next poll outside
  // yields; so it does during a model replay, whose capture area no state keeps.
  if (yield_held()) return;
  qel_poll_count() = 0;
  qel_yield(kYieldPoll);
}

// As many passes of the poll point. Between yields the passes only count, so they count at
// once, and each yield comes at the pass that would make it one by one; what the host changes
// while the game yields is looked at again before the passes after.
void qel_loop_polls(u32 count) {
  while (count != 0) {
    if (polls_held()) return;
    if (yield_held()) {
      qel_poll_count() += count;
      return;
    }
    const u32 passes = passes_to_yield(qel_poll_count());
    if (count < passes) {
      qel_poll_count() += count;
      return;
    }
    count -= passes;
    qel_poll_count() = 0;
    qel_yield(kYieldPoll);
  }
}

void qel_loop_spin() {
  if (!polls_held() && qel_poll_count() < kPollBudget && at<u32>(cd::kPendingReadCount) != 0) {
    qel_poll_count() = kPollBudget;
  }
  qel_loop_poll();
}

// Every pass of such a loop up to the next poll-yield finds the same and writes the same, for
// only the host's devices and interrupts change what it reads: those passes are counted at once
// and the yield comes now, the count after it as after the last of them.
void qel_loop_spin_settled() {
  if (!polls_held() && !yield_held() && qel_poll_count() < kPollBudget) {
    qel_poll_count() = kPollBudget;
  }
  qel_loop_spin();
}

void qel_wait_step(u32 reason) {
  qel_wait_count() += 1;
  if (!qel_in_interrupt()) {
    qel_yield(reason);
    return;
  }
  // An interrupt cannot yield: run due device events instead, and report a wait that never
  // sees one.
  if (qel_poll_now()) {
    qel_stuck_polls() = 0;
    return;
  }
  qel_stuck_polls() += 1;
  if (qel_stuck_polls() > kStuckLimit) qel_bad_call(0xFFFFFFFF, reason);
}

void qel_gpu_wait_ready() {
  if (gpu_ready()) return;
  do {
    qel_wait_step(kYieldDrawSync);
  } while (!gpu_ready());
}

u32 qel_pause_start(u32 pad) { return ask_host(pad); }

u32 qel_battle_pause_start(u32 pad) {
  if (at<u8>(battle::kTurnsActive) == 0) return pad & kStart;
  return ask_host(pad);
}

u32 qel_field_pause_start(u32 pad) {
  const bool may_pause = at<u32>(globals::kFieldCameraCutTimer) == 0 &&
                         (at<u16>(field::kWorkInputMask) & kStart) &&
                         (at<u16>(globals::kFieldPadPort0AllowedMask) & kStart);
  if (!may_pause) return pad & kStart;
  return ask_host(pad);
}

u32 qel_arena_pause_start(u32 pad) {
  if (at<u8>(globals::kArenaPauseBlocked) != 0) return pad & kStart;
  return ask_host(pad);
}

}  // extern "C"
