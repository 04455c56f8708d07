#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "qel_core/runtime/module.h"
#include "qel_game/native.h"

namespace qel_testkit {

// Runs a module's two fibers the way the frame loop does, one step at a time: each step enters
// the fiber (fresh or by rewinding where it suspended) and returns when it suspends or ends.
class Fibers {
 public:
  static constexpr std::uint32_t kFiberOneStackTop = 0x100C0FF0;

  enum class Outcome { Returned, Suspended, Trapped };
  struct Step {
    Outcome outcome;
    std::optional<qel_core::module::Trap> trap;
  };

  explicit Fibers(qel_game::native::NativeModule& module);

  // Fiber 0 enters qel_run with these arguments when fresh (ignored when resuming).
  Step step(std::uint32_t fiber, std::uint32_t start_kind = 0, std::uint32_t argument = 0);
  bool suspended(std::uint32_t fiber) const { return slots_[fiber].suspended; }
  void reset(std::uint32_t fiber) { slots_[fiber] = {}; }

 private:
  struct Slot {
    bool suspended = false;
    std::uint32_t stack_pointer = 0;
    std::uint32_t unwind_area = 0;
  };

  qel_game::native::NativeModule& module_;
  std::uint32_t initial_stack_pointer_;
  std::array<Slot, 2> slots_{};
};

}  // namespace qel_testkit
