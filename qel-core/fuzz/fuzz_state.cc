// Save-state contents of any bytes: the loader checks each whole before it changes anything,
// and a state it accepts runs a few frames, which must neither fail the host nor hold it.
#include <cstddef>
#include <cstdint>

#include "session/tests/blob_devices.h"

namespace testing = qel_core::session_testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::Game game = testing::blob_game();
  if (!qel_core::snapshot::restore_content(game, testing::blob_kinds(), {data, size})) return 0;
  for (int frame = 0; frame < 3; ++frame) {
    if (!game.run_frame()) break;
  }
  return 0;
}
