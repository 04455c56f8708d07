#pragma once

#include <cstdint>
#include <expected>

#include "qel_core/module.h"
#include "qel_game/native.h"

extern "C" std::uint32_t qel_testkit_entry(void* instance, std::uint32_t entry, std::uint32_t a,
                                           std::uint32_t b, std::uint32_t c,
                                           std::uint32_t* result);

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

}  // namespace qel_testkit
