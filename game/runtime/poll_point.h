// The poll point's common path, for hot loops: a pass that can only count counts here, without
// a call; only the pass that may yield goes to qel_loop_poll, which counts it as its own.
#pragma once

#include "runtime/cells.h"
#include "runtime/runtime.h"

// The count at which the next pass yields: the 65,536th poll yields.
constexpr u32 kPollBudget = 0xFFFF;

// A pass of the poll point that only counts: false, counting nothing, when the pass may yield
// (the caller then polls, or stops where it can poll).
inline bool poll_point_counts() {
  if (qel_alternative_active() != 0 || qel_saved_ranges_held() != 0) return true;
  const u32 count = qel_poll_count();
  if (count >= kPollBudget) return false;
  qel_poll_count() = count + 1;
  return true;
}

inline void loop_poll_point() {
  if (!poll_point_counts()) qel_loop_poll();
}
