#pragma once

#include <cstdint>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_testkit::game_memory {

// Game memory over another that refuses every access touching one of its fences, as a range the
// game is rebuilding would be, and that may withhold views of itself so that readers copy.
class FencedMemory final : public qel_core::memory::GameMemory {
 public:
  using OutOfBounds = qel_core::memory::OutOfBounds;

  explicit FencedMemory(qel_core::memory::GameMemory& inner) : inner_(inner) {}

  void fence(std::uint32_t address, std::uint64_t length) { fences_.push_back({address, length}); }
  void lift_fences() { fences_.clear(); }
  // With views withheld, `bytes` answers none and readers fall back on `read`.
  bool lend_views = true;
  // Reads and views asked for, refused or not.
  int reads = 0;

  std::expected<void, OutOfBounds> read(std::uint32_t address,
                                        std::span<std::uint8_t> out) override {
    reads += 1;
    if (fenced(address, out.size())) return std::unexpected(OutOfBounds{address, out.size()});
    return inner_.read(address, out);
  }
  std::expected<void, OutOfBounds> write(std::uint32_t address,
                                         std::span<const std::uint8_t> in) override {
    if (fenced(address, in.size())) return std::unexpected(OutOfBounds{address, in.size()});
    return inner_.write(address, in);
  }
  std::expected<void, OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                              qel_core::FunctionRef<void(Bytes)> fn) override {
    if (fenced(address, len)) return std::unexpected(OutOfBounds{address, len});
    return inner_.with_bytes(address, len, fn);
  }
  std::optional<Bytes> bytes(std::uint32_t address, std::uint64_t len) override {
    reads += 1;
    if (!lend_views || fenced(address, len)) return std::nullopt;
    return inner_.bytes(address, len);
  }
  std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t address) override {
    reads += 1;
    if (fenced(address, 4)) return std::unexpected(OutOfBounds{address, 4});
    return inner_.read_u32(address);
  }
  std::expected<void, OutOfBounds> write_u32(std::uint32_t address, std::uint32_t v) override {
    if (fenced(address, 4)) return std::unexpected(OutOfBounds{address, 4});
    return inner_.write_u32(address, v);
  }

 private:
  struct Fence {
    std::uint32_t address;
    std::uint64_t length;
  };

  bool fenced(std::uint32_t address, std::uint64_t length) const {
    const std::uint64_t end = std::uint64_t{address} + length;
    for (const Fence& f : fences_) {
      if (address < f.address + f.length && f.address < end) return true;
    }
    return false;
  }

  qel_core::memory::GameMemory& inner_;
  std::vector<Fence> fences_;
};

}  // namespace qel_testkit::game_memory
