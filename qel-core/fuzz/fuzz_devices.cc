// Save-state contents of any bytes over the real devices, packed (real_game.h): the loader checks
// every device's blob whole before it changes anything, so a refused state leaves the game's own
// state as it was, and a state it accepts runs a few frames through the devices (the sound
// through its presenter), which must neither fail the host nor hold it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "real_game.h"

namespace fuzz = qel_core::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto content = fuzz::unpack({data, size});
  if (!content) return 0;
  fuzz::Game game = fuzz::real_game();
  const auto state_of = [&game] {
    std::vector<std::uint8_t> state;
    qel_core::snapshot::Boundaries boundaries;
    if (!qel_core::snapshot::snapshot_content_into(game, state, boundaries)) __builtin_trap();
    return state;
  };
  const std::vector<std::uint8_t> before = state_of();
  if (!qel_core::snapshot::restore_content(game, qel_core::snapshot::standard_kinds(), *content)) {
    if (state_of() != before) __builtin_trap();
    return 0;
  }
  for (int frame = 0; frame < 3; ++frame) {
    if (!game.run_frame()) break;
    fuzz::drain_sound(game);
  }
  return 0;
}
