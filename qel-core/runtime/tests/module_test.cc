/*
 * Checks small value types of the module runtime: trap text is prefixed by its origin, and unknown
 * async states or absent arguments fall back to a default instead of failing.
 */
#include "qel_core/runtime/module.h"

#include <gtest/gtest.h>

namespace qel_core::module {
namespace {

TEST(Trap, MessageNamesItsKind) {
  EXPECT_EQ(Trap::module("Call stack exhausted").message(),
            "game module trap: Call stack exhausted");
  EXPECT_EQ(Trap::host("missing routine").message(), "host stopped the game: missing routine");
}

TEST(AsyncState, UnknownRawValuesReadAsNormal) {
  EXPECT_EQ(async_state_from_raw(0), AsyncState::Normal);
  EXPECT_EQ(async_state_from_raw(1), AsyncState::Unwinding);
  EXPECT_EQ(async_state_from_raw(2), AsyncState::Rewinding);
  // 3 is the first value past Rewinding; 0xFFFFFFFF covers the top of the range.
  EXPECT_EQ(async_state_from_raw(3), AsyncState::Normal);
  EXPECT_EQ(async_state_from_raw(0xFFFFFFFF), AsyncState::Normal);
}

TEST(ImportCall, MissingArgumentsReadAsZero) {
  const std::uint32_t args[] = {7, 9};
  const ImportCall call{"pad_read", args};
  EXPECT_EQ(call.arg(0), 7u);
  EXPECT_EQ(call.arg(1), 9u);
  // Two arguments give valid indexes 0 and 1, so 2 is the first past the end.
  EXPECT_EQ(call.arg(2), 0u);
}

}  // namespace
}  // namespace qel_core::module
