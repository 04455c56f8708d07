// The host's view of the console's memory in a test module: words and half-words at a console
// address, little-endian as the console keeps them. One place for the byte order every suite's
// accessors rely on.
#pragma once

#include <cstdint>
#include <cstring>

namespace console_memory {

inline std::uint32_t word(const std::uint8_t* memory, std::uint32_t address) {
  std::uint32_t v;
  std::memcpy(&v, memory + address, 4);
  return v;
}

inline std::uint16_t half(const std::uint8_t* memory, std::uint32_t address) {
  return static_cast<std::uint16_t>(memory[address] | memory[address + 1] << 8);
}

inline void set_word(std::uint8_t* memory, std::uint32_t address, std::uint32_t v) {
  std::memcpy(memory + address, &v, 4);
}

inline void set_half(std::uint8_t* memory, std::uint32_t address, std::uint16_t v) {
  std::memcpy(memory + address, &v, 2);
}

}  // namespace console_memory
