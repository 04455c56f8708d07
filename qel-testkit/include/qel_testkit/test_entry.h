#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>

#include "qel_core/runtime/module.h"
#include "qel_game/native.h"

extern "C" std::uint32_t qel_testkit_entry(void* instance, std::uint32_t entry, std::uint32_t a,
                                           std::uint32_t b, std::uint32_t c, std::uint32_t* result);

namespace qel_testkit {

// Calls a test module's qel_test(entry, a, b, c). A routine that suspends leaves the module
// unwinding (check `async_state`); resume it by rewinding and calling the same entry again.
inline std::expected<std::uint32_t, qel_core::module::Trap> call_test(
    qel_game::native::NativeModule& module, std::uint32_t entry, std::uint32_t a = 0,
    std::uint32_t b = 0, std::uint32_t c = 0) {
  std::uint32_t result = 0;
  if (const auto code = qel_testkit_entry(module.instance(), entry, a, b, c, &result)) {
    return std::unexpected(qel_game::native::NativeModule::trap(code));
  }
  return result;
}

// Calls qel_test(entry, a, b, c) and resumes it after each suspension, as the frame loop
// would: `between` runs first each time (the host's work while the game waits). An entry
// still suspended after `limit` resumptions is stopped with an error; so is one whose `between`
// returns an error (a `std::expected<void, std::string>`), with its text.
template <class Between>
std::expected<std::uint32_t, qel_core::module::Trap> call_test_resumed(
    qel_game::native::NativeModule& module, std::uint32_t entry, std::uint32_t a, std::uint32_t b,
    std::uint32_t c, std::uint32_t limit, Between&& between) {
  auto result = call_test(module, entry, a, b, c);
  for (std::uint32_t steps = 0;
       result && module.async_state() == qel_core::module::AsyncState::Unwinding; steps++) {
    module.stop_unwind();
    if (steps == limit) {
      return std::unexpected(
          qel_core::module::Trap::host("entry " + std::to_string(entry) + " never ends"));
    }
    const std::uint32_t stack = module.stack_pointer();
    const std::uint32_t area = module.bridge().unwind_area;
    if constexpr (std::is_void_v<std::invoke_result_t<Between&>>) {
      between();
    } else if (auto done = between(); !done) {
      return std::unexpected(qel_core::module::Trap::host(done.error()));
    }
    module.set_stack_pointer(stack);
    module.bridge().resume_result = 0;
    module.start_rewind(area);
    result = call_test(module, entry, a, b, c);
  }
  return result;
}

}  // namespace qel_testkit
