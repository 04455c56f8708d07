// The host's view of the console's memory in a test module: words and half-words at a console
// address, little-endian as the console keeps them. One place for the byte order every suite's
// accessors rely on, and for the word a host test reads through game memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "qel_core/memory/memory.h"

namespace console_memory {

inline std::uint32_t word(const std::uint8_t* memory, std::uint32_t address) {
  std::uint32_t v;
  std::memcpy(&v, memory + address, 4);
  return v;
}

// The word at an address of game memory (the module's, a runtime's, a window's). A read outside
// it throws, which fails the test with the address, rather than reading as a word of its own.
inline std::uint32_t word(qel_core::memory::GameMemory& memory, std::uint32_t address) {
  const auto v = memory.read_u32(address);
  if (!v) throw std::out_of_range(v.error().message());
  return *v;
}
// The module's memory is lent as a view made for the call.
inline std::uint32_t word(qel_core::memory::GameMemory&& memory, std::uint32_t address) {
  return word(memory, address);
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
