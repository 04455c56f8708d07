// A controller port's answer written into the game's receive buffer: the buttons of a connected
// digital pad, or nothing connected.
#include "qel_core/runtime/pad.h"

#include <algorithm>
#include <vector>

namespace qel_core::pad {

namespace {

constexpr std::size_t kAnswerBytes = 4;

}  // namespace

std::expected<void, memory::OutOfBounds> Pads::write_receive_buffer(
    std::uint32_t port, std::uint32_t address, std::uint32_t length,
    memory::GameMemory& memory) const {
  if (length == 0) {
    return {};
  }
  // The length comes from the game: check it against memory before making a buffer of it.
  auto target = memory.bytes(address, length);
  if (!target) {
    return std::unexpected(memory::OutOfBounds{address, length});
  }
  std::array<std::uint8_t, kAnswerBytes> head{0xFF, 0, 0, 0};
  if (port < 2 && length >= kAnswerBytes && ports[port].connected) {
    const std::uint16_t inverted = static_cast<std::uint16_t>(~ports[port].buttons);
    head = {0x00, 0x41, static_cast<std::uint8_t>(inverted),
            static_cast<std::uint8_t>(inverted >> 8)};
  }
  std::fill(target->begin(), target->end(), std::uint8_t{0});
  std::copy_n(head.begin(), std::min<std::size_t>(length, kAnswerBytes), target->begin());
  return {};
}

}  // namespace qel_core::pad
