#pragma once

// The game program's whole module memory for tests, and the little-endian writes that lay out
// what a test needs in it.

#include <cstdint>
#include <span>

#include "qel_core/memory/memory.h"

namespace qel_testkit::game_memory {

// All 0x80200000 bytes of the module memory, zero-filled and mapped lazily, so that only the
// pages a test touches cost anything.
class ModuleMemory {
 public:
  ModuleMemory();
  ~ModuleMemory();
  ModuleMemory(const ModuleMemory&) = delete;
  ModuleMemory& operator=(const ModuleMemory&) = delete;

  std::uint8_t* base() const { return base_; }
  // Game memory over the whole mapping.
  qel_core::memory::RawMemory& memory() { return view_; }

  void put_u8(std::uint32_t address, std::uint8_t value);
  void put_u16(std::uint32_t address, std::uint16_t value);
  void put_u32(std::uint32_t address, std::uint32_t value);
  void put(std::uint32_t address, std::span<const std::uint8_t> bytes);

 private:
  std::uint8_t* base_;
  qel_core::memory::RawMemory view_;
};

}  // namespace qel_testkit::game_memory
