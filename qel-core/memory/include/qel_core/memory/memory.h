#pragma once

// Game memory as the host sees it: the shared memory map, the fold of console pointers, and the
// byte access every part is lent.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "qel_core/memory/function_ref.h"

namespace qel_core::memory {

// Module addresses of the shared memory map.
inline constexpr std::uint32_t kModuleDataBase = 0x10000000;
inline constexpr std::uint32_t kInitialStackPointer = 0x101C1340;
inline constexpr std::uint32_t kScratchpadBase = 0x1F800000;
inline constexpr std::uint32_t kScratchpadSize = 0x400;
inline constexpr std::uint32_t kSoundRegisterWindow = 0x1F801C00;
inline constexpr std::uint32_t kSoundRegisterWindowSize = 0x400;
inline constexpr std::uint32_t kKanjiFontBase = 0x1FC66000;
inline constexpr std::uint32_t kKanjiFontEnd = 0x1FC7F8DE;
inline constexpr std::uint32_t kTranslationPackageBase = 0x20000000;
inline constexpr std::uint32_t kProjectionRecords = 0x70000000;
inline constexpr std::uint32_t kVertexLinks = 0x70300000;
inline constexpr std::uint32_t kWideViewSettings = 0x70500000;
inline constexpr std::uint32_t kPresentationFlag = 0x70A00000;
inline constexpr std::uint32_t kPresentationScratch = 0x70B00000;
inline constexpr std::uint32_t kFullSpriteSheets = 0x70C00000;
inline constexpr std::uint32_t kFullSpriteSheetSize = 0x14000;
inline constexpr std::uint32_t kFullSpriteSheetCount = 11;
inline constexpr std::uint32_t kRamBase = 0x80000000;
inline constexpr std::uint32_t kRamSize = 0x200000;
// Whether a pointer read from game memory lies in console RAM.
constexpr bool in_ram(std::uint32_t pointer) {
  return pointer >= kRamBase && pointer - kRamBase < kRamSize;
}
inline constexpr std::uint64_t kModuleMemorySize = 0x80200000;

// The error of an access that leaves the module memory.
struct OutOfBounds {
  std::uint32_t address = 0;
  std::uint64_t len = 0;

  std::string message() const;
  bool operator==(const OutOfBounds&) const = default;
};

// A console address or a word as text shows it: 0x and eight lower-case hexadecimal digits.
std::string hex_word(std::uint32_t value);

// Byte access to game memory by module address.
class GameMemory {
 public:
  using Bytes = std::span<std::uint8_t>;

  virtual ~GameMemory() = default;

  virtual std::expected<void, OutOfBounds> read(std::uint32_t address,
                                                std::span<std::uint8_t> destination) = 0;
  virtual std::expected<void, OutOfBounds> write(std::uint32_t address,
                                                 std::span<const std::uint8_t> source) = 0;
  virtual std::expected<void, OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                                      FunctionRef<void(Bytes)> fn) = 0;
  virtual std::optional<Bytes> bytes(std::uint32_t address, std::uint64_t len) = 0;
  virtual std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t address) = 0;
  virtual std::expected<void, OutOfBounds> write_u32(std::uint32_t address,
                                                     std::uint32_t value) = 0;

  // Narrower little-endian accesses, built on read and write.
  std::expected<std::uint8_t, OutOfBounds> read_u8(std::uint32_t address);
  std::expected<std::uint16_t, OutOfBounds> read_u16(std::uint32_t address);
  std::expected<void, OutOfBounds> write_u8(std::uint32_t address, std::uint8_t value);
  std::expected<void, OutOfBounds> write_u16(std::uint32_t address, std::uint16_t value);
};

// Game memory over a block of bytes that starts at module address 0; owns nothing. The module's
// own memory is viewed this way.
class RawMemory final : public GameMemory {
 public:
  RawMemory(std::uint8_t* base, std::uint64_t size) : base_(base), size_(size) {}

  std::expected<void, OutOfBounds> read(std::uint32_t address,
                                        std::span<std::uint8_t> destination) override;
  std::expected<void, OutOfBounds> write(std::uint32_t address,
                                         std::span<const std::uint8_t> source) override;
  std::expected<void, OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                              FunctionRef<void(Bytes)> fn) override;
  std::optional<Bytes> bytes(std::uint32_t address, std::uint64_t len) override;
  std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t address) override;
  std::expected<void, OutOfBounds> write_u32(std::uint32_t address, std::uint32_t value) override;

  std::uint8_t* base() const { return base_; }
  std::uint64_t size() const { return size_; }

 private:
  bool fits(std::uint32_t address, std::uint64_t len) const {
    return len <= size_ && address <= size_ - len;
  }

  std::uint8_t* base_;
  std::uint64_t size_;
};

// The fold the game program applies to every computed pointer: RAM mirrors onto RAM,
// the low 8 MiB of each segment onto RAM, the rest of the segments onto their physical address.
constexpr std::uint32_t fold_pointer(std::uint32_t a) {
  if (a < 0x20000000 || (a >= 0x80000000 && a <= 0xBFFFFFFF)) {
    const std::uint32_t physical = a & 0x1FFFFFFF;
    if (physical & 0x1F800000) {
      return physical;
    }
    return 0x80000000 | (a & 0x1FFFFF);
  }
  return a;
}

}  // namespace qel_core::memory
