/*
 * Runs a module that gets no import handler: its stack pointer is still set and a call returns.
 */
#include <gtest/gtest.h>

#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace qel_testkit {
namespace {

TEST(ModuleWithoutImports, IsHostedLikeAnyOther) {
  auto module = qel_game::native::NativeModule::create();
  EXPECT_EQ(module.stack_pointer(), 0x101C1340u);
  EXPECT_EQ(call_test(module, 1, 6, 7).value(), 42u);
}

}  // namespace
}  // namespace qel_testkit
