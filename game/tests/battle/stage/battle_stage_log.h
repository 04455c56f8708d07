// The doubles' log in the battle stage test modules: one record of the tag and up to eleven
// arguments per call, in the host area the world reads.
#pragma once

#include "battle_stage_ids.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace battle_stage_test {

template <u32 N>
void stage_log_call(u32 tag, const u32 (&args)[N]) {
  static_assert(N < kCallWords);
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    u32* record = &at<u32>(kCalls + 4 + 4 * kCallWords * n);
    record[0] = tag;
    for (u32 i = 1; i < kCallWords; i++) record[i] = i - 1 < N ? args[i - 1] : 0;
  }
  at<u32>(kCalls) = n + 1;
}

}  // namespace battle_stage_test
