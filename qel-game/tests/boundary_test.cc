// The module boundary, exercised through a translated test module.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <vector>

#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/fibers.h"
#include "qel_testkit/scripted_imports.h"

namespace qel_game::native {
namespace {

using qel_core::module::AsyncState;
using qel_core::module::ImportResult;
using qel_core::module::Trap;
using qel_testkit::Fibers;
using qel_testkit::ScriptedImports;

// Scenarios of the boundary test module (its qel_run start kinds) and where it reports.
enum : std::uint32_t {
  kReturn = 10,
  kYieldThenContinue = 100,
  kNest = 101,
  kMissing = 102,
  kBadCall = 103,
  kOutOfBounds = 107,
  kFibers = 108,
  kYieldWithWideFrames = 110,
};
// The test module's log is a count word followed directly by the entries, so entry i is the word
// at kLog + 4 * i; entry 2 is at 0x8000010C.
constexpr std::uint32_t kLogCount = 0x80000100;
constexpr std::uint32_t kLog = 0x80000104;
constexpr std::uint32_t kMarker = 0x80000010;
constexpr std::uint32_t kImportValue = 0x80000014;
// An unwind area starts with two header words, the current save position and the end, and its
// saved bytes start 8 bytes in. Fiber 1's area begins 0x40008 bytes after fiber 0's, which is that
// header plus kUnwindData, so the first byte past fiber 0's area is already fiber 1's header.
constexpr std::uint32_t kFiberZeroArea = 0x10000FD4;
constexpr std::uint32_t kFiberOneArea = 0x10040FDC;
constexpr std::uint32_t kUnwindData = 0x40000;
constexpr std::uint32_t kEventsEnd = 0x100C0FF0 + 448;

class Boundary : public ::testing::Test {
 protected:
  // Every fixture test starts with the scripted host installed, because an import called without a
  // handler traps.
  void SetUp() override { module.set_handler(&imports); }

  std::uint32_t word(std::uint32_t address) {
    return console_memory::word(module.memory(), address);
  }
  // Reads the entries the game has logged so far, oldest first. A count of zero gives an empty
  // vector, and the words stay in memory, so a later call returns the earlier entries again.
  std::vector<std::uint32_t> log() {
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < word(kLogCount); ++i) words.push_back(word(kLog + 4 * i));
    return words;
  }

  NativeModule module = NativeModule::create();
  ScriptedImports imports;
};

TEST(FreshInstance, StartsNormalWithOnlyItsDataInMemory) {
  auto module = NativeModule::create();
  EXPECT_EQ(module.stack_pointer(), 0x101C1340u);
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
  // The single global mirrors the bridge's unwind_area, so zero here means that nothing has been
  // suspended yet.
  EXPECT_EQ(module.globals(), std::vector<std::uint32_t>{0});
  const auto memory = module.memory();
  ASSERT_EQ(memory.size(), 0x80200000u);

  const std::uint8_t* bytes = memory.base();
  // Scans the half-open range [from, to), so adjoining ranges can share a boundary. Addresses are
  // 64-bit, and the raw base pointer avoids a checked read for each byte of a memory of more than
  // 2 GiB.
  auto all_zero = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t a = from; a < to; ++a) {
      if (bytes[a] != 0) return false;
    }
    return true;
  };
  // The compiled data (the module's table among it) lies from 0x10200000; the fixed cells
  // below it start zeroed.
  EXPECT_TRUE(all_zero(0, 0x10200000));
  EXPECT_TRUE(all_zero(0x102012C0, memory.size()));
  EXPECT_FALSE(all_zero(0x10200000, 0x102012C0));

  const auto id = module.content_id();
  ASSERT_EQ(id.size(), 64u);
  // isxdigit also accepts A to F, so the isupper test is what holds the id to lower-case digits.
  for (char c : id) EXPECT_TRUE(std::isxdigit(c) && !std::isupper(c)) << id;
}

TEST(FreshInstance, ModulesCanBeDroppedAndMadeAgain) {
  for (int i = 0; i < 3; ++i) {
    auto module = NativeModule::create();
    ScriptedImports imports;
    module.set_handler(&imports);
    ASSERT_TRUE(module.run(kReturn, 1));
    EXPECT_EQ(module.memory().read_u32(kMarker).value(), 0x22222222u);
  }
}

TEST(FreshInstance, AnImportBeforeAHandlerIsInstalledTraps) {
  auto module = NativeModule::create();
  const auto result = module.run(kYieldThenContinue, 1);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), Trap::module("Unreachable instruction executed"));
  // The trap came before any unwinding began, so no stop_unwind is needed afterwards.
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
}

TEST_F(Boundary, YieldSuspendsAndTheResumedFiberContinuesAfterItsCall) {
  imports.answer("gpu_read", 0x5A5A);
  ASSERT_TRUE(module.run(kYieldThenContinue, 1));
  // A suspended run also returns success, so only the async state tells a yield from a finished
  // game.
  EXPECT_EQ(module.async_state(), AsyncState::Unwinding);
  EXPECT_EQ(module.bridge().unwind_area, kFiberZeroArea);
  EXPECT_EQ(module.globals(), std::vector<std::uint32_t>{kFiberZeroArea});
  EXPECT_EQ(log(), (std::vector<std::uint32_t>{1}));
  ASSERT_EQ(imports.calls().size(), 1u);
  EXPECT_EQ(imports.calls()[0].name, "yield");
  EXPECT_EQ(imports.calls()[0].args, std::vector<std::uint32_t>{1});

  // The order matters: the unwind is closed first, then the resume result is set and the rewind
  // started on the same area, and only then is the module entered again.
  module.stop_unwind();
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
  module.bridge().resume_result = 0;
  module.start_rewind(module.bridge().unwind_area);
  EXPECT_EQ(module.async_state(), AsyncState::Rewinding);
  ASSERT_TRUE(module.run(0, 0));  // arguments of a resuming entry are ignored
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
  // Entry 1 is logged before the yield and entry 2 after it. A second 1 would mean that the game
  // had started over instead of continuing.
  EXPECT_EQ(log(), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(imports.count("yield"), 1u);  // the host is not asked again on resumption
  EXPECT_EQ(word(kImportValue), 0x5A5Au);
  EXPECT_EQ(word(kMarker), 0xC0FFEEu);
}

TEST_F(Boundary, TaskSwitchesResumeEachFiberAtItsOwnCall) {
  Fibers fibers(module);
  std::vector<std::uint32_t> areas;
  // ASSERT_EQ leaves only this lambda when it fails, so a step that did not suspend records no
  // area and the comparison of areas below fails as well.
  auto expect_suspended = [&](Fibers::Step step) {
    ASSERT_EQ(step.outcome, Fibers::Outcome::Suspended);
    areas.push_back(module.bridge().unwind_area);
  };
  expect_suspended(fibers.step(0, kFibers));
  expect_suspended(fibers.step(1));
  expect_suspended(fibers.step(0));
  expect_suspended(fibers.step(1));
  EXPECT_EQ(fibers.step(0).outcome, Fibers::Outcome::Returned);
  EXPECT_EQ(fibers.step(1).outcome, Fibers::Outcome::Returned);

  // The A entries come from fiber 0 and the B entries from fiber 1. Each step logs one entry, so
  // the strict alternation shows that neither fiber lost its place or repeated work while the
  // other ran.
  EXPECT_EQ(log(), (std::vector<std::uint32_t>{0xA1, 0xB1, 0xA2, 0xB2, 0xA3, 0xB3}));
  EXPECT_EQ(areas, (std::vector<std::uint32_t>{kFiberZeroArea, kFiberOneArea, kFiberZeroArea,
                                               kFiberOneArea}));
  ASSERT_EQ(imports.count("task_switch"), 4u);
  // The first switch names fiber 1 and the top of its stack; the switch back names fiber 0 and
  // passes 0.
  EXPECT_EQ(imports.calls()[0].args, (std::vector<std::uint32_t>{1, Fibers::kFiberOneStackTop}));
  EXPECT_EQ(imports.calls()[1].args, (std::vector<std::uint32_t>{0, 0}));
}

TEST_F(Boundary, CallDepthIsLimitedToFiveHundredRoutines) {
  // qel_run itself is the first routine of the chain.
  ASSERT_TRUE(module.run(kNest, 499));
  EXPECT_EQ(word(kMarker), 499u);

  // With qel_run counted, 499 levels make exactly 500 routines and pass, while 500 levels make 501
  // and trap.
  const auto deep = module.run(kNest, 500);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), Trap::module("Call stack exhausted"));
  EXPECT_EQ(deep.error().message(), "game module trap: Call stack exhausted");

  // The depth starts from zero again at the next entry.
  ASSERT_TRUE(module.run(kNest, 499));
  EXPECT_EQ(word(kMarker), 499u);
}

TEST_F(Boundary, AYieldWhoseFramesWouldOverflowItsAreaStopsBeforeWritingAny) {
  // Fiber 1's unwind area, its stack and the event table, which lie beyond fiber 0's area.
  std::vector<std::uint8_t> beyond(kEventsEnd - kFiberOneArea);
  // Neighbouring bytes always differ and the pattern takes all 256 values (1, 8, 15 and so on,
  // wrapping from 253 to 4), so a stray run of zeros or a shifted copy would show up in the
  // comparison.
  for (std::size_t i = 0; i < beyond.size(); ++i) beyond[i] = static_cast<std::uint8_t>(i * 7 + 1);
  ASSERT_TRUE(module.memory().write(kFiberOneArea, beyond));
  const auto untouched = [&] {
    std::vector<std::uint8_t> now(beyond.size());
    EXPECT_TRUE(module.memory().read(kFiberOneArea, now));
    return now == beyond;
  };
  // The bytes a yield at that depth saved, once it resumed and finished; none when it stopped.
  const auto saved = [&](std::uint32_t levels) -> std::optional<std::uint32_t> {
    // A refused yield ends here without any cleanup, since the trap leaves the module in its
    // normal state, ready for the next probe.
    if (!module.run(kYieldWithWideFrames, levels)) return std::nullopt;
    EXPECT_EQ(module.async_state(), AsyncState::Unwinding);
    // The header's first word is the save position, which starts at area + 8. A position of
    // 0x10001054 therefore means 0x78 = 120 saved bytes. It is read while the game is still
    // suspended, before the rewind uses the area again.
    const std::uint32_t bytes = word(kFiberZeroArea) - (kFiberZeroArea + 8);
    module.stop_unwind();
    module.bridge().resume_result = 0;
    module.start_rewind(module.bridge().unwind_area);
    if (!module.run(0, 0)) return std::nullopt;
    return bytes;
  };
  std::uint32_t fits = 1, overflows = 498;  // qel_run and 498 levels stay within the depth limit
  // The bisection needs a true bracket, so both ends are checked first: one level must resume and
  // 498 must be refused.
  ASSERT_TRUE(saved(fits));
  ASSERT_FALSE(saved(overflows));
  // Throughout the loop, fits is a depth that resumed and overflows one that was refused. The
  // first probe is (1 + 498) / 2 = 249, and the loop ends when the two are neighbours.
  while (overflows - fits > 1) {
    const std::uint32_t mid = (fits + overflows) / 2;
    (saved(mid) ? fits : overflows) = mid;
  }
  // The refusal comes exactly when one more frame would not fit.
  const std::uint32_t deepest = *saved(fits);
  // Two neighbouring depths differ by one level, so the difference in saved bytes is the size of
  // one level's frame.
  const std::uint32_t frame = deepest - *saved(fits - 1);
  // Filling the area exactly is allowed; only going past its last byte is refused.
  EXPECT_LE(deepest, kUnwindData);
  EXPECT_GT(deepest + frame, kUnwindData);

  // saved() drops the error, so the first refused depth is run once more to look at the trap
  // itself.
  const auto stopped = module.run(kYieldWithWideFrames, overflows);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "game module trap: Unreachable instruction executed");
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
  // This covers the refused probes of the bisection too, as the pattern was written only once,
  // before them.
  EXPECT_TRUE(untouched());
  // The next start runs normally, and a yield that fits still resumes.
  ASSERT_TRUE(module.run(kReturn, 1));
  EXPECT_EQ(saved(fits), deepest);
  EXPECT_TRUE(untouched());
}

TEST_F(Boundary, MissingAndBadCallStopTheGameWithTheHostsMessage) {
  struct Case {
    std::uint32_t scenario;
    const char* message;
    std::vector<std::uint32_t> args;
  };
  const Case cases[] = {{kMissing, "test stop at missing 77", {77}},
                        {kBadCall, "test stop at bad_call 77", {77, 7}}};
  for (const auto& c : cases) {
    // Calls and message are cleared for each case, so the second cannot pass on what the first
    // left behind.
    imports.clear();
    imports.message.reset();
    const auto result = module.run(c.scenario, 77);
    ASSERT_FALSE(result);
    // The trap itself is the same for both cases; the text that tells them apart is found on the
    // host's side, in imports.message.
    EXPECT_EQ(result.error(), Trap::module("Unreachable instruction executed"));
    EXPECT_EQ(imports.message, c.message);
    EXPECT_EQ(imports.calls().back().args, c.args);
    EXPECT_EQ(word(kMarker), 0u);  // the game never continued
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
  }
}

TEST_F(Boundary, SuspendingANonSuspendingImportStopsTheGame) {
  // The first run still suspends properly at its yield. Only the resumed run reaches gpu_read,
  // whose attempt to suspend then becomes a trap.
  imports.on("gpu_read", [](const auto&, auto&) { return ImportResult::suspend(); });
  ASSERT_TRUE(module.run(kYieldThenContinue, 1));
  module.stop_unwind();
  module.start_rewind(module.bridge().unwind_area);
  const auto result = module.run(0, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), Trap::module("Unreachable instruction executed"));
  EXPECT_EQ(module.async_state(), AsyncState::Normal);
}

TEST_F(Boundary, AccessesOutsideMemoryTrap) {
  struct Case {
    std::uint32_t offset;  // the word read starts at 0x801FFFFE + offset
    bool traps;
  };
  // The offset is added in 32 bits, so 0xFFFFFFFE acts as -2: the word starts at 0x801FFFFC and
  // ends exactly at the memory size, 0x80200000. Offsets 0 and 1 straddle the end, and offset 2
  // starts just past it.
  const Case cases[] = {{0xFFFFFFFE, false}, {0, true}, {1, true}, {2, true}};
  for (const auto& c : cases) {
    const auto result = module.run(kOutOfBounds, c.offset);
    EXPECT_EQ(!result, c.traps) << c.offset;
    if (!result) {
      EXPECT_EQ(result.error().text, "Out-of-bounds access in linear memory or a table");
    }
  }
}

TEST_F(Boundary, ATrapWhilePreparingARewindLeavesTheModuleNormal) {
  struct Case {
    std::uint32_t area;
    std::uint32_t code;
  };
  // An area whose current word is past its end, and a header outside memory.
  const Case cases[] = {{0x80000200, 5}, {0xFFFFFFF0, 1}};
  ASSERT_TRUE(module.memory().write_u32(0x80000200, 0x80000300));
  ASSERT_TRUE(module.memory().write_u32(0x80000204, 0x80000208));
  for (const auto& c : cases) {
    // start_rewind returns no error here; a bad area shows up in the result of the next run.
    module.start_rewind(c.area);
    const auto result = module.run(kReturn, 0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), NativeModule::trap(c.code));
    EXPECT_EQ(module.async_state(), AsyncState::Normal);
    ASSERT_TRUE(module.run(kReturn, 2));  // a fresh entry works again
    // The marker depends on the argument: 2 gives 0x33333333, where 1 gives 0x22222222. It proves
    // that this entry used its own arguments, which a resuming entry would ignore.
    EXPECT_EQ(word(kMarker), 0x33333333u);
  }
}

TEST_F(Boundary, InterruptAndCallReachTheirExports) {
  ASSERT_TRUE(module.interrupt(3, 4));
  ASSERT_TRUE(module.call(0x80012345));
  // The interrupt logs two words, 0x1003 for its first argument 3 and then the second argument as
  // it is; the call logs the address it was given.
  EXPECT_EQ(log(), (std::vector<std::uint32_t>{0x1003, 4, 0x80012345}));
}

TEST_F(Boundary, RestoredGlobalsGoBackIntoTheBridge) {
  // The saved list has the same layout that globals() returns, one word holding the unwind area,
  // so a saved state can be handed straight back.
  const std::uint32_t saved[] = {kFiberOneArea};
  module.restore_globals(saved);
  EXPECT_EQ(module.bridge().unwind_area, kFiberOneArea);
  EXPECT_EQ(module.globals(), std::vector<std::uint32_t>{kFiberOneArea});
}

TEST(TrapDescriptions, FollowOurNumbering) {
  // The position in this table is the trap code, so the order of the entries is part of what is
  // tested.
  const char* const expected[] = {"No error",
                                  "Out-of-bounds access in linear memory or a table",
                                  "Integer overflow on divide or truncation",
                                  "Integer divide by zero",
                                  "Conversion from NaN to integer",
                                  "Unreachable instruction executed",
                                  "Invalid call_indirect or return_call_indirect",
                                  "Null reference",
                                  "Uncaught exception",
                                  "Unaligned atomic memory access",
                                  "Call stack exhausted"};
  for (std::uint32_t code = 0; code < 11; ++code) {
    EXPECT_STREQ(qel_game_trap_description(code), expected[code]);
  }
  // 11 is the first code past the table and gets a fixed text instead of a null pointer.
  EXPECT_STREQ(qel_game_trap_description(11), "invalid trap code");
  EXPECT_EQ(NativeModule::trap(10).message(), "game module trap: Call stack exhausted");
}

}  // namespace
}  // namespace qel_game::native
