#include <gtest/gtest.h>

#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace qel_testkit {
namespace {

using qel_core::module::AsyncState;

TEST(TestEntry, PassesArgumentsAndReturnsTheResult) {
  auto module = qel_game::native::NativeModule::create();
  ScriptedImports imports;
  module.set_handler(&imports);
  EXPECT_EQ(call_test(module, 1, 2, 3, 4).value(), 14u);
  ASSERT_TRUE(module.memory().write_u32(0x80001000, 0xFEEDu));
  EXPECT_EQ(call_test(module, 2, 0x80001000).value(), 0xFEEDu);
}

TEST(TestEntry, TrapsComeBackAsTraps) {
  auto module = qel_game::native::NativeModule::create();
  ScriptedImports imports;
  module.set_handler(&imports);
  EXPECT_EQ(call_test(module, 3, 1, 0).error().text, "Integer divide by zero");
  EXPECT_EQ(call_test(module, 1, 1, 1, 1).value(), 2u);  // usable after the trap
}

TEST(TestEntry, ASuspendedEntryResumesWhereItStood) {
  auto module = qel_game::native::NativeModule::create();
  ScriptedImports imports;
  module.set_handler(&imports);
  ASSERT_TRUE(call_test(module, 4, 9));
  ASSERT_EQ(module.async_state(), AsyncState::Unwinding);
  module.stop_unwind();
  module.start_rewind(module.bridge().unwind_area);
  EXPECT_EQ(call_test(module, 4, 0).value(), 7u);
  EXPECT_EQ(imports.count("yield"), 1u);
  EXPECT_EQ(imports.calls()[0].args, std::vector<std::uint32_t>{9});
}

}  // namespace
}  // namespace qel_testkit
