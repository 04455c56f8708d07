#pragma once

// The two controller ports as the session keeps them.

#include <array>
#include <cstdint>
#include <expected>

#include "qel_core/memory/memory.h"

namespace qel_core::pad {

struct Pad {
  std::uint16_t buttons = 0;  // bit set = pressed, in the digital pad's bit order
  bool connected = false;
  bool operator==(const Pad&) const = default;
};

// The two controller ports as the session keeps them.
struct Pads {
  std::array<Pad, 2> ports{Pad{0, true}, Pad{0, false}};

  // Writes the controller receive buffer the console's controller library leaves.
  std::expected<void, memory::OutOfBounds> write_receive_buffer(std::uint32_t port,
                                                                std::uint32_t address,
                                                                std::uint32_t length,
                                                                memory::GameMemory& memory) const;
  bool operator==(const Pads&) const = default;
};

}  // namespace qel_core::pad
