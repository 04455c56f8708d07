// Game memory's checked accesses over a block of bytes, and the messages of an access outside it.
#include "qel_core/memory/memory.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace qel_core::memory {

std::string OutOfBounds::message() const {
  // The longest text is 65 characters, with eight address digits and sixteen length digits, so it
  // fits with its terminator.
  char text[80];
  std::snprintf(text, sizeof text, "game memory access 0x%08x+0x%llx is out of bounds", address,
                static_cast<unsigned long long>(len));
  return text;
}

std::string hex_word(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// The narrow accesses go through the virtual read and write, so the bounds rule is the
// implementation's own, and its error is passed on with the address and a length of 1 or 2.
std::expected<std::uint8_t, OutOfBounds> GameMemory::read_u8(std::uint32_t address) {
  std::array<std::uint8_t, 1> b{};
  if (auto r = read(address, b); !r) return std::unexpected(r.error());
  return b[0];
}

std::expected<std::uint16_t, OutOfBounds> GameMemory::read_u16(std::uint32_t address) {
  std::array<std::uint8_t, 2> b{};
  if (auto r = read(address, b); !r) return std::unexpected(r.error());
  // The low byte comes first: bytes C3 B2 give 0xB2C3.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::expected<void, OutOfBounds> GameMemory::write_u8(std::uint32_t address, std::uint8_t value) {
  const std::array<std::uint8_t, 1> b{value};
  return write(address, b);
}

std::expected<void, OutOfBounds> GameMemory::write_u16(std::uint32_t address, std::uint16_t value) {
  // Both bytes go out in one write, so RawMemory's single bounds check covers the pair.
  const std::array<std::uint8_t, 2> b{static_cast<std::uint8_t>(value),
                                      static_cast<std::uint8_t>(value >> 8)};
  return write(address, b);
}

std::expected<void, OutOfBounds> RawMemory::read(std::uint32_t address,
                                                 std::span<std::uint8_t> destination) {
  if (!fits(address, destination.size())) {
    return std::unexpected(OutOfBounds{address, destination.size()});
  }
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!destination.empty()) {
    std::memcpy(destination.data(), base_ + address, destination.size());
  }
  return {};
}

std::expected<void, OutOfBounds> RawMemory::write(std::uint32_t address,
                                                  std::span<const std::uint8_t> source) {
  if (!fits(address, source.size())) {
    return std::unexpected(OutOfBounds{address, source.size()});
  }
  if (!source.empty()) {
    std::memcpy(base_ + address, source.data(), source.size());
  }
  return {};
}

std::expected<void, OutOfBounds> RawMemory::with_bytes(std::uint32_t address, std::uint64_t len,
                                                       FunctionRef<void(Bytes)> fn) {
  // The callback gets a view straight into the block, so what it stores changes game memory; it
  // does not run when the range is refused.
  auto slice = bytes(address, len);
  if (!slice) {
    return std::unexpected(OutOfBounds{address, len});
  }
  fn(*slice);
  return {};
}

std::optional<RawMemory::Bytes> RawMemory::bytes(std::uint32_t address, std::uint64_t len) {
  // With a size of 0x80200000 and a length of 2, the last address allowed is 0x801FFFFE. The
  // length is compared with the size first, since the subtraction would otherwise wrap.
  if (!fits(address, len)) {
    return std::nullopt;
  }
  return Bytes(base_ + address, len);
}

std::expected<std::uint32_t, OutOfBounds> RawMemory::read_u32(std::uint32_t address) {
  if (!fits(address, 4)) {
    return std::unexpected(OutOfBounds{address, 4});
  }
  const std::uint8_t* p = base_ + address;
  // Going byte by byte allows any alignment and any host byte order. Each byte is widened to
  // unsigned before its shift, because a promoted int would take the top byte into its sign bit.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

std::expected<void, OutOfBounds> RawMemory::write_u32(std::uint32_t address, std::uint32_t value) {
  if (!fits(address, 4)) {
    return std::unexpected(OutOfBounds{address, 4});
  }
  // All four bytes are known to fit by now, so a refused word is never half written.
  std::uint8_t* p = base_ + address;
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
  return {};
}

}  // namespace qel_core::memory
