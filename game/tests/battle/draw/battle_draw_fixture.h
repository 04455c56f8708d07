// The host side of the battle drawing suite: the world set up before every test, entries run
// with their traps reported, the ordering table's chains read.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "battle_draw_world.h"

namespace battle_draw_test {

class BattleDrawTest : public ::testing::Test, public DrawWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(start()) << trap; }

  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    const auto result = run(entry, args);
    EXPECT_TRUE(result.has_value()) << trap;
    return result.value_or(0xDEADDEAD);
  }

  // The primitives linked at each entry, newest first; a chain longer than 4096 fails.
  std::map<u32, std::vector<u32>> linked() const {
    std::map<u32, std::vector<u32>> out;
    for (u32 k = 0; k < kOtEntries; ++k) {
      u32 p = word(kOt + 4 * k) & kTerminator;
      for (u32 n = 0; p != kTerminator; ++n) {
        EXPECT_LT(n, 4096u) << "entry " << k << " chains without end";
        if (n >= 4096) break;
        out[k].push_back(p | 0x80000000);
        p = word(p | 0x80000000) & kTerminator;
      }
    }
    return out;
  }
};

}  // namespace battle_draw_test
