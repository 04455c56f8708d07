#pragma once

// The blob devices with what the session's tests add to them.

#include <gtest/gtest.h>

#include "blob_devices.h"

namespace qel_core::session_testing {

inline void run_frames(Game& g, int n) {
  for (int k = 0; k < n; k++) ASSERT_TRUE(g.run_frame());
}

}  // namespace qel_core::session_testing
