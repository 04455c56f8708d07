// A call into a test module whose imports the runtime's own services answer, as the benchmarks
// run it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "qel_core/runtime/services.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"

namespace services_call {

// Calls test entry `entry` with `args` in the argument words at `arguments` and no yield to the
// host inside the call, keeping its result in `result` if given. True when the call ran to its
// end and the services left no error; a call left suspended is let go.
inline bool call(qel_game::native::NativeModule& module,
                 const qel_core::runtime::Services& services, std::uint32_t arguments,
                 std::uint32_t entry, std::initializer_list<std::uint32_t> args,
                 std::uint32_t* result) {
  auto memory = module.memory();
  std::uint32_t i = 0;
  for (const std::uint32_t a : args) (void)memory.write_u32(arguments + 4 * i++, a);
  const auto r = qel_testkit::fresh_call(module, entry);
  if (r && result) *result = *r;
  return r && !services.pending_error;
}

}  // namespace services_call
