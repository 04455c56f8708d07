// The game benchmarks' calls into a test module. Each starts from a poll count of zero, so that
// no call reaches the poll budget's yield however many ran before it; a call left suspended
// would make every later one return at once, and the benchmark would time nothing, so such a
// call stops the program, saying which entry it was.
// Included from the game's suites: the runtime's cells come from the game's own header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>

#include "qel_core/runtime/module.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"

namespace qel_testkit {

// How a benchmark's call ends: it returns, or it stops at a suspension of its own (a task's
// first yield), which is then let go.
enum class BenchEnd { Returned, Suspended };

// Calls qel_test(entry, a, b, c) from a poll count of zero. The result, or what went wrong: a
// trap, or an end other than `end`. A module left suspended is let go either way.
inline std::expected<std::uint32_t, std::string> fresh_call(
    qel_game::native::NativeModule& module, std::uint32_t entry, std::uint32_t a = 0,
    std::uint32_t b = 0, std::uint32_t c = 0, BenchEnd end = BenchEnd::Returned) {
  console_memory::set_word(module.memory().base(), cells::kPollCount, 0);
  const auto result = call_test(module, entry, a, b, c);
  const bool suspended = module.async_state() != qel_core::module::AsyncState::Normal;
  if (suspended) module.stop_unwind();
  // Named only when it went wrong: the benchmarks time this path.
  const auto wrong = [entry](const std::string& what) {
    return std::unexpected("the call of entry " + std::to_string(entry) + " " + what);
  };
  if (!result) return wrong("trapped: " + result.error().text);
  if (suspended && end == BenchEnd::Returned) {
    return wrong("left the module suspended: every later call would return at once");
  }
  if (!suspended && end == BenchEnd::Suspended) {
    return wrong("returned where it should have stopped at its yield");
  }
  return *result;
}

// A call that went wrong stops the benchmark program: its figures would time something else.
[[noreturn]] inline void stop_benchmark(const std::string& why) {
  std::fprintf(stderr, "benchmark stopped: %s\n", why.c_str());
  std::fflush(stderr);
  std::abort();
}

// The benchmarks' call: fresh_call, stopping the program when it goes wrong.
inline std::uint32_t bench_call(qel_game::native::NativeModule& module, std::uint32_t entry,
                                std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0,
                                BenchEnd end = BenchEnd::Returned) {
  const auto result = fresh_call(module, entry, a, b, c, end);
  if (!result) stop_benchmark(result.error());
  return *result;
}

// The same for an entry that waits on the host, resumed after each suspension as
// call_test_resumed does (`between` first each time): the poll count from zero at the start,
// the program stopped when it traps or is still suspended after `limit` resumptions.
template <class Between>
std::uint32_t bench_call_resumed(qel_game::native::NativeModule& module, std::uint32_t entry,
                                 std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                 std::uint32_t limit, Between&& between) {
  console_memory::set_word(module.memory().base(), cells::kPollCount, 0);
  const auto result = call_test_resumed(module, entry, a, b, c, limit, between);
  const auto name = [entry] { return "the call of entry " + std::to_string(entry); };
  if (!result) stop_benchmark(name() + " trapped: " + result.error().text);
  if (module.async_state() != qel_core::module::AsyncState::Normal) {
    stop_benchmark(name() + " left the module suspended");
  }
  return *result;
}

}  // namespace qel_testkit
