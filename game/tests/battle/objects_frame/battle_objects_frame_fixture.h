// The host side of the battle objects' frame suite: the world set up before every test and
// entries run with their traps reported.
#pragma once

#include <gtest/gtest.h>

#include "battle_objects_frame_world.h"

namespace battle_objects_frame_test {

class ObjectsFrameTest : public ::testing::Test, public ObjectsFrameWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(start()) << trap; }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    const auto result = run(entry, args);
    EXPECT_TRUE(result.has_value()) << trap;
    return result.value_or(0xDEADDEAD);
  }
};

}  // namespace battle_objects_frame_test
