/*
 * Backs the game memory interface with a single byte vector, so suites can run code on module
 * addresses without a whole address space. Reads, writes and word accesses all pass through one
 * bounds check in `bytes`, and a range that fails it comes back as an error with nothing copied.
 * The test helpers at the end index the vector directly and skip that check.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_testkit {

// Game memory of one zero-filled window at a module address; everything else is out of bounds.
class WindowMemory final : public qel_core::memory::GameMemory {
 public:
  using OutOfBounds = qel_core::memory::OutOfBounds;

  WindowMemory(std::uint32_t base, std::size_t size) : base_(base), bytes_(size) {}

  std::expected<void, OutOfBounds> read(std::uint32_t address,
                                        std::span<std::uint8_t> out) override {
    auto slice = bytes(address, out.size());
    if (!slice) return std::unexpected(OutOfBounds{address, out.size()});
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), slice->data(), out.size());
    return {};
  }
  std::expected<void, OutOfBounds> write(std::uint32_t address,
                                         std::span<const std::uint8_t> in) override {
    auto slice = bytes(address, in.size());
    if (!slice) return std::unexpected(OutOfBounds{address, in.size()});
    if (!in.empty()) std::memcpy(slice->data(), in.data(), in.size());
    return {};
  }
  std::expected<void, OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                              qel_core::FunctionRef<void(Bytes)> fn) override {
    auto slice = bytes(address, len);
    if (!slice) return std::unexpected(OutOfBounds{address, len});
    fn(*slice);
    return {};
  }
  std::optional<Bytes> bytes(std::uint32_t address, std::uint64_t len) override {
    // Comparing offsets instead of address + len keeps the check from wrapping. With base 0x1000
    // and size 0x100, address 0x10FC passes with len 4 and fails with 5; an empty range at 0x1100
    // passes.
    if (address < base_ || address - base_ > bytes_.size() ||
        len > bytes_.size() - (address - base_)) {
      return std::nullopt;
    }
    return Bytes(bytes_.data() + (address - base_), len);
  }
  std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t address) override {
    std::uint8_t b[4];
    if (auto r = read(address, b); !r) return std::unexpected(r.error());
    // Little-endian on any host: 78 56 34 12 gives 0x12345678. The top byte is widened first,
    // since shifting it as an int could reach the sign bit.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  std::expected<void, OutOfBounds> write_u32(std::uint32_t address, std::uint32_t v) override {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    return write(address, b);
  }

  // Test conveniences inside the window.
  std::vector<std::uint8_t> at(std::uint32_t address, std::size_t length) const {
    // The caller must keep the range inside the window: an address below the base wraps to a huge
    // offset.
    const auto from = bytes_.begin() + (address - base_);
    return {from, from + static_cast<std::ptrdiff_t>(length)};
  }
  void put(std::uint32_t address, std::span<const std::uint8_t> data) {
    std::memcpy(bytes_.data() + (address - base_), data.data(), data.size());
  }
  // Resizing this vector moves the window's end and can invalidate spans handed out by `bytes`.
  std::vector<std::uint8_t>& window() { return bytes_; }

 private:
  std::uint32_t base_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace qel_testkit
