/*
 * Runs a module's fibers one step at a time, keeping a suspended fiber's stack pointer and unwind
 * area so that the next step can rewind into it; a return or a trap clears the slot, and the next
 * step starts afresh.
 */
#include "qel_testkit/fibers.h"

namespace qel_testkit {

using qel_core::module::AsyncState;

Fibers::Fibers(qel_game::native::NativeModule& module)
    : module_(module), initial_stack_pointer_(module.stack_pointer()) {}

Fibers::Step Fibers::step(std::uint32_t fiber, std::uint32_t start_kind, std::uint32_t argument) {
  Slot& slot = slots_[fiber];
  if (slot.suspended) {
    module_.set_stack_pointer(slot.stack_pointer);
    module_.bridge().resume_result = 0;
    module_.start_rewind(slot.unwind_area);
  } else {
    module_.set_stack_pointer(fiber == 0 ? initial_stack_pointer_ : kFiberOneStackTop);
  }
  const auto result = fiber == 0 ? module_.run(start_kind, argument) : module_.run_task();
  if (!result) {
    slot = {};
    return {Outcome::Trapped, result.error()};
  }
  // A run that suspends also comes back without an error, so only the async state tells it from a
  // return.
  if (module_.async_state() == AsyncState::Unwinding) {
    module_.stop_unwind();
    slot = {true, module_.stack_pointer(), module_.bridge().unwind_area};
    return {Outcome::Suspended, std::nullopt};
  }
  slot = {};
  return {Outcome::Returned, std::nullopt};
}

}  // namespace qel_testkit
