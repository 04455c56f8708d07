#pragma once

// A session over the blob devices whose game context and shop amounts the test sets.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "scripted_field.h"
#include "session_fakes.h"

namespace qel_core::session_testing {

// The session with the landed walk mesh, picking and reach, and a context the test chooses,
// the game in its field mode.
struct Assisted : Commands {
  Assisted() {
    in_mode(context::kFieldMode);
    session.assistance = control::standard_assistance();
    session.assistance.read_context = [this](memory::GameMemory&, context::Mode) {
      return context;
    };
    session.assistance.shop_amounts = [this](memory::GameMemory&) {
      const std::size_t k = std::min(amount_reads, amounts.size() - 1);
      amount_reads += 1;
      return control::ShopAmounts{true, amounts[k]};
    };
  }
  std::uint16_t port0() { return port(0).buttons; }
  void in_mode(std::uint32_t mode) {
    game().services().mode_announced = 1;
    game().services().mode = mode;
  }
  void quantities_shown(bool shown) { context = context::Menu{.quantities = shown}; }

  context::Context context = context::Walk{};
  // The amount the shop shows at each read; the last one stays.
  std::vector<std::uint32_t> amounts{0};
  std::size_t amount_reads = 0;
};

}  // namespace qel_core::session_testing
