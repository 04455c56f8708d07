// The shipped game program as it links today: its exports and the stand-ins they reach.
#include <gtest/gtest.h>

#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/fibers.h"
#include "qel_testkit/scripted_imports.h"
#include "runtime/global_addresses.h"

namespace kernel_program_test {
namespace {

using qel_testkit::Fibers;
using qel_testkit::ScriptedImports;

class Program : public ::testing::Test {
 protected:
  void SetUp() override { module.set_handler(&imports); }
  std::uint32_t word(std::uint32_t address) {
    return console_memory::word(module.memory(), address);
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  ScriptedImports imports;
};

TEST_F(Program, CodeAddressesGoThroughTheDispatch) {
  // Every mapped resident routine is built now (the battle mode's main routine was the last
  // stand-in among them); an address in no map is reported with the dispatcher's number.
  EXPECT_FALSE(module.call(0x80019528));
  EXPECT_EQ(*imports.message, "test stop at bad_call 2147587368");
  EXPECT_EQ(imports.calls().back().args, (std::vector<std::uint32_t>{0x80019528, 9}));
}

TEST_F(Program, ABuiltRoutineReplacesItsStandIn) {
  // The pad's vertical-blank hook is built: the dispatch reaches it, not its stand-in.
  EXPECT_TRUE(module.call(0x8003634C));
  for (const auto& call : imports.calls()) EXPECT_NE(call.name, "missing");
}

TEST_F(Program, MaskedInterruptsWaitInThePendingBits) {
  ASSERT_TRUE(module.memory().write_u32(0x10000FBC, 0));
  ASSERT_TRUE(module.interrupt(3, 2));
  ASSERT_TRUE(module.interrupt(0, 0));
  EXPECT_EQ(word(0x100C122C), 0b1001u);
  EXPECT_EQ(word(0x100C1230), 0b100u);
  EXPECT_TRUE(imports.calls().empty());
}

TEST_F(Program, AVerticalBlankCountsWithNothingInstalled) {
  ASSERT_TRUE(module.memory().write_u32(0x10000FBC, 0xFFFFFFFF));
  ASSERT_TRUE(module.interrupt(0, 0));
  EXPECT_EQ(word(game_globals::runtime_vblank_count), 1u);
}

TEST_F(Program, BootKnowsTheEmptyRoutinesDigest) {
  Fibers fibers(module);
  fibers.step(0, 0, 0);
  // FNV-1a 64 of the empty routine: jr ra (0x03E00008) and a no-op, little-endian.
  std::uint64_t digest = 0xCBF29CE484222325ull;
  for (std::uint8_t byte : {0x08, 0x00, 0xE0, 0x03, 0x00, 0x00, 0x00, 0x00}) {
    digest = (digest ^ byte) * 0x100000001B3ull;
  }
  EXPECT_EQ(word(0x60000000) | std::uint64_t{word(0x60000004)} << 32, digest);
  EXPECT_EQ(word(0x60000008), 1u);
}

TEST_F(Program, ARestartWithAFatalCodeAnnouncesTheModeAndShowsTheErrorScreen) {
  // Running from the disc (the executable's first word 0), the screen is a red picture that
  // stays: the game waits in its poll loop.
  imports.answer("gpu_status", 0x1C000000);
  EXPECT_TRUE(module.run(1, 130));
  EXPECT_EQ(module.async_state(), qel_core::module::AsyncState::Unwinding);
  const auto& calls = imports.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().name, "mode");
  EXPECT_EQ(calls.front().args, std::vector<std::uint32_t>{0});
  EXPECT_EQ(imports.count("gpu_dma"), 1u);  // the clear
  EXPECT_EQ(calls.back().name, "yield");
  EXPECT_EQ(calls.back().args, std::vector<std::uint32_t>{3});
}

}  // namespace
}  // namespace kernel_program_test
