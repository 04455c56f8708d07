// The gtest fixture over a disc runner: entries that fail or never end fail the test.
#pragma once

#include <gtest/gtest.h>

#include "cd_ids.h"
#include "tests/shared/host/disc_host.h"

namespace cd_test {

class DiscTest : public ::testing::Test {
 protected:
  std::uint32_t run(std::uint32_t entry, std::uint32_t a = 0, std::uint32_t b = 0,
                    std::uint32_t c = 0) {
    const auto result = disc.run(entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << result.error();
    return result.value_or(0xDEADDEAD);
  }

  DiscRunner disc;
};

}  // namespace cd_test
