#include "qel_testkit/test_entry.h"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qel_testkit/bench_call.h"
#include "qel_testkit/scripted_imports.h"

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

// A resumed call ends, or stops saying why: past its limit of resumptions, or where the host's
// work between two of them fails; either way the module is left ready for the next call.
TEST(TestEntry, AResumedCallEndsOrStopsSayingWhy) {
  struct Case {
    std::uint32_t limit;
    std::optional<std::string> host_failure;
    std::string ends;  // the result, or the error's text
    std::uint32_t host_steps;
  };
  const Case cases[] = {
      {1, std::nullopt, "7", 1},
      {0, std::nullopt, "entry 4 never ends", 0},
      {1, "the drive did not answer", "the drive did not answer", 1},
  };
  for (const Case& c : cases) {
    auto module = qel_game::native::NativeModule::create();
    ScriptedImports imports;
    module.set_handler(&imports);
    std::uint32_t steps = 0;
    const auto host = [&]() -> std::expected<void, std::string> {
      ++steps;
      if (c.host_failure) return std::unexpected(*c.host_failure);
      return {};
    };
    const auto result = call_test_resumed(module, 4, 9, 0, 0, c.limit, host);
    EXPECT_EQ(result ? std::to_string(*result) : result.error().text, c.ends) << c.limit;
    EXPECT_EQ(steps, c.host_steps) << c.limit;
    EXPECT_EQ(module.async_state(), AsyncState::Normal) << c.limit;
    EXPECT_EQ(call_test(module, 1, 1, 2, 3).value(), 7u) << c.limit;
  }
}

// Every handler's stop: a missing or bad routine traps and hands over what stopped the game;
// any other import is left to the handler.
TEST(TestEntry, AMissingOrBadRoutineTrapsAndSaysWhichItWas) {
  struct Case {
    std::string_view name;
    std::uint32_t routine;
    std::optional<std::string> kept;
  };
  const Case cases[] = {
      {"missing", 7, "missing 7"},
      {"bad_call", 0x80012345, "bad_call 2147558213"},
      {"yield", 7, std::nullopt},
      {"debug_break", 7, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::uint32_t args[] = {c.routine, 99};
    const qel_core::module::ImportCall call{c.name, args};
    std::optional<std::string> kept;
    const auto trap = trap_on_missing(call, [&](std::string stop) { kept = std::move(stop); });
    EXPECT_EQ(trap, c.kept ? std::optional(qel_core::module::ImportResult::trap()) : std::nullopt)
        << c.name;
    EXPECT_EQ(kept, c.kept) << c.name;
  }
  ScriptedImports imports;
  auto module = qel_game::native::NativeModule::create();
  auto memory = module.memory();
  const std::uint32_t args[] = {12};
  EXPECT_EQ(imports.import({"missing", args}, memory), qel_core::module::ImportResult::trap());
  EXPECT_EQ(imports.message, "test stop at missing 12");
}

class BenchCall : public ::testing::Test {
 protected:
  void SetUp() override { module.set_handler(&imports); }
  void set_polls(std::uint32_t count) {
    console_memory::set_word(module.memory().base(), cells::kPollCount, count);
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  ScriptedImports imports;
};

constexpr std::uint32_t kReturnsPollCount = 5, kYields = 4, kDivides = 3, kSums = 1;

// However many polls the calls before it counted, a call starts from none.
TEST_F(BenchCall, EachCallStartsFromAPollCountOfZero) {
  for (const std::uint32_t before : {0u, 1u, 0xFFFEu, 0xFFFFu, 0xFFFFFFFFu}) {
    set_polls(before);
    EXPECT_EQ(bench_call(module, kReturnsPollCount), 0u) << before;
    set_polls(before);
    EXPECT_EQ(fresh_call(module, kReturnsPollCount), 0u) << before;
  }
  set_polls(0xFFFF);
  EXPECT_EQ(bench_call_resumed(module, kReturnsPollCount, 0, 0, 0, 4, [] {}), 0u);
}

TEST_F(BenchCall, ACallThatGoesWrongStopsTheProgramSayingHow) {
  EXPECT_DEATH(bench_call(module, kYields, 9),
               "benchmark stopped: the call of entry 4 left the module suspended: every later "
               "call would return at once");
  EXPECT_DEATH(bench_call(module, kDivides, 1, 0),
               "benchmark stopped: the call of entry 3 trapped: Integer divide by zero");
  EXPECT_DEATH(bench_call(module, kSums, 1, 2, 3, BenchEnd::Suspended),
               "benchmark stopped: the call of entry 1 returned where it should have stopped at "
               "its yield");
}

// A call left suspended is let go, so the next call runs; one meant to stop at its yield does.
TEST_F(BenchCall, ASuspendedCallIsLetGo) {
  const auto suspended = fresh_call(module, kYields, 9);
  ASSERT_FALSE(suspended);
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
  EXPECT_EQ(bench_call(module, kSums, 1, 2, 3), 7u);
  bench_call(module, kYields, 9, 0, 0, BenchEnd::Suspended);
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
  EXPECT_EQ(bench_call(module, kSums, 2, 2, 3), 8u);
  EXPECT_EQ(imports.count("yield"), 2u);
}

// An entry that waits on the host is resumed to its end.
TEST_F(BenchCall, AWaitingEntryIsResumedToItsEnd) {
  std::uint32_t between = 0;
  EXPECT_EQ(bench_call_resumed(module, kYields, 9, 0, 0, 4, [&] { ++between; }), 7u);
  EXPECT_EQ(between, 1u);
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
}

}  // namespace
}  // namespace qel_testkit
