/*
 * Maps the module memory as one anonymous region and writes test data into it. The 16- and 32-bit
 * writers split their values into bytes, and each writer ends in put, which aborts the process
 * when the view refuses the range.
 */
#include "qel_testkit/game_memory/module_memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qel_testkit::game_memory {

namespace {

using qel_core::memory::kModuleMemorySize;

std::uint8_t* map_module_memory() {
  // Without MAP_NORESERVE the kernel may count the full size, over 2 GiB, against its commit limit
  // and refuse the mapping.
  void* p = mmap(nullptr, kModuleMemorySize, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    std::perror("mapping the module memory");
    std::abort();
  }
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

// base_ must stay declared before view_: members initialise in declaration order, and the view
// takes the mapped pointer.
ModuleMemory::ModuleMemory() : base_(map_module_memory()), view_(base_, kModuleMemorySize) {}

ModuleMemory::~ModuleMemory() { munmap(base_, kModuleMemorySize); }

void ModuleMemory::put_u8(std::uint32_t address, std::uint8_t value) {
  put(address, std::span(&value, 1));
}

void ModuleMemory::put_u16(std::uint32_t address, std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value),
                             static_cast<std::uint8_t>(value >> 8)};
  put(address, b);
}

void ModuleMemory::put_u32(std::uint32_t address, std::uint32_t value) {
  // Shifting fixes the byte order whatever the host's: 0x80100000 is stored as 00 00 10 80.
  const std::uint8_t b[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  put(address, b);
}

void ModuleMemory::put(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  // A test that writes past the memory is wrong itself.
  if (!view_.write(address, bytes)) {
    std::fprintf(stderr, "test write of %zu bytes at 0x%08x leaves the module memory\n",
                 bytes.size(), address);
    std::abort();
  }
}

}  // namespace qel_testkit::game_memory
