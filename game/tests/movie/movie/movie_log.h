// The movie test modules' call log in console RAM: five words a call.
#pragma once

#include "movie_ids.h"
#include "runtime/types.h"

namespace movie_test {

inline void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  const u32 n = at<u32>(kLog);
  if (n < kLogCapacity) {
    const u32 entry = kLog + 4 + 4 * kLogWords * n;
    const u32 words[kLogWords] = {tag, a, b, c, d};
    for (u32 i = 0; i < kLogWords; i++) at<u32>(entry + 4 * i) = words[i];
  }
  at<u32>(kLog) = n + 1;
}

}  // namespace movie_test
