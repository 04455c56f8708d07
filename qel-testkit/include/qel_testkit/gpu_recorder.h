#pragma once

// A GPU device that records the words and transfers reaching its ports.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_testkit/scripted_imports.h"

namespace qel_testkit {

// A GPU device for tests of the game's graphics library: it records every word and transfer
// that reaches its ports, one line each ("gp0 A0000000", "gp1 04000000", "projections",
// "dma <address> <blocks> <control>" followed, for transfers to the GPU, by the words sent as
// they stand in game memory at the time of the call), and answers from a small model.
struct GpuRecorder {
  std::uint32_t status = 0x1C000000;  // ready for commands, ready to send, ready for transfers
  bool busy = false;                  // bit 24 of the transfer channel's control word
  bool transfers_make_busy = false;   // every started transfer sets busy
  std::deque<std::uint32_t> reads;    // answers of gpu_read, then 0
  std::vector<std::string> trace;

  // Answers the gpu_ imports of `imports` from this recorder; it must outlive them.
  void install(ScriptedImports& imports);

  // The trace line of one gpu_dma call.
  static std::string describe_dma(std::uint32_t address, std::uint32_t blocks,
                                  std::uint32_t control, qel_core::memory::GameMemory& memory);
};

// Eight upper-case hexadecimal digits, as the trace writes words.
std::string hex_word(std::uint32_t value);

}  // namespace qel_testkit
