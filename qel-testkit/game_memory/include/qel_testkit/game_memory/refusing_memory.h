/*
 * Answers each access with a failure and adds one to a public counter, so a test can check that
 * the count is still zero. The calls that return an expected share one helper, while the optional
 * view keeps the count itself.
 */
#pragma once

#include <cstdint>

#include "qel_core/memory/memory.h"

namespace qel_testkit::game_memory {

// Game memory that refuses every access and counts what was asked of it: a reader that must
// not touch memory shows it by the count.
class RefusingMemory final : public qel_core::memory::GameMemory {
 public:
  using OutOfBounds = qel_core::memory::OutOfBounds;

  std::expected<void, OutOfBounds> read(std::uint32_t address,
                                        std::span<std::uint8_t> out) override {
    return refuse(address, out.size());
  }
  std::expected<void, OutOfBounds> write(std::uint32_t address,
                                         std::span<const std::uint8_t> in) override {
    return refuse(address, in.size());
  }
  // The callback is left unnamed and never runs, so a caller sees only the error.
  std::expected<void, OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                              qel_core::FunctionRef<void(Bytes)>) override {
    return refuse(address, len);
  }
  std::optional<Bytes> bytes(std::uint32_t, std::uint64_t) override {
    accesses += 1;
    return std::nullopt;
  }
  std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t address) override {
    return refuse(address, 4);
  }
  std::expected<void, OutOfBounds> write_u32(std::uint32_t address, std::uint32_t) override {
    return refuse(address, 4);
  }

  int accesses = 0;

 private:
  // Counts first, then echoes the request: read_u32 at 0x80100000 fails with that address and
  // length 4. A zero-length access is refused and counted too.
  std::unexpected<OutOfBounds> refuse(std::uint32_t address, std::uint64_t len) {
    accesses += 1;
    return std::unexpected(OutOfBounds{address, len});
  }
};

}  // namespace qel_testkit::game_memory
