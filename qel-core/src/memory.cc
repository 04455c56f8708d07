/*
 * Builds the 8-bit and 16-bit accessors on the span read and write of GameMemory, so bounds are
 * judged there and a failure is passed on unchanged. Values are put together byte by byte, low
 * byte first, whatever the host's own order.
 */
#include "qel_core/memory.h"

#include <array>
#include <cstdio>

namespace qel_core::memory {

std::string OutOfBounds::message() const {
  // The longest text, with a 16-digit length, takes 65 characters and the terminator, so it is not
  // cut.
  char text[80];
  std::snprintf(text, sizeof text, "game memory access 0x%08x+0x%llx is out of bounds", address,
                static_cast<unsigned long long>(len));
  return text;
}

std::expected<std::uint8_t, OutOfBounds> GameMemory::read_u8(std::uint32_t address) {
  std::array<std::uint8_t, 1> b{};
  if (auto r = read(address, b); !r) return std::unexpected(r.error());
  return b[0];
}

std::expected<std::uint16_t, OutOfBounds> GameMemory::read_u16(std::uint32_t address) {
  std::array<std::uint8_t, 2> b{};
  if (auto r = read(address, b); !r) return std::unexpected(r.error());
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::expected<void, OutOfBounds> GameMemory::write_u8(std::uint32_t address, std::uint8_t value) {
  const std::array<std::uint8_t, 1> b{value};
  return write(address, b);
}

std::expected<void, OutOfBounds> GameMemory::write_u16(std::uint32_t address,
                                                       std::uint16_t value) {
  const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(value),
                                      static_cast<std::uint8_t>(value >> 8)};
  return write(address, b);
}

}  // namespace qel_core::memory
