#pragma once

// Shared pieces of the GPU device suites: console RAM as game memory, lent whole or reached
// word by word, and a device driven through its imports.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "qel_core/devices/gpu.h"

namespace qel_core::devices::gpu::testing {

inline constexpr std::uint32_t kRam = memory::kRamBase;
inline constexpr std::uint32_t kRamSize = memory::kRamSize;

// The 2 MiB of RAM, and with `rings` the host-shared area from 0x70000000 too; every other
// address is out of bounds. With `lend` false the memory lends no slices, so the device takes
// its checked word-by-word path.
class RamMemory final : public memory::GameMemory {
 public:
  static constexpr std::uint32_t kShared = memory::kProjectionRecords;
  static constexpr std::uint32_t kSharedSize = 0xA00000;

  explicit RamMemory(bool lend = true, bool rings = false) : lend_(lend) {
    regions_.push_back({kRam, std::vector<std::uint8_t>(kRamSize)});
    if (rings) regions_.push_back({kShared, std::vector<std::uint8_t>(kSharedSize)});
  }

  std::expected<void, memory::OutOfBounds> read(std::uint32_t address,
                                                std::span<std::uint8_t> out) override {
    std::uint8_t* at = find(address, out.size());
    if (!at) return std::unexpected(memory::OutOfBounds{address, out.size()});
    if (!out.empty()) std::memcpy(out.data(), at, out.size());
    bytes_read += out.size();
    return {};
  }
  std::expected<void, memory::OutOfBounds> write(std::uint32_t address,
                                                 std::span<const std::uint8_t> in) override {
    std::uint8_t* at = find(address, in.size());
    if (!at) return std::unexpected(memory::OutOfBounds{address, in.size()});
    if (!in.empty()) std::memcpy(at, in.data(), in.size());
    return {};
  }
  std::expected<void, memory::OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                                      FunctionRef<void(Bytes)> fn) override {
    std::uint8_t* at = find(address, len);
    if (!at) return std::unexpected(memory::OutOfBounds{address, len});
    fn(Bytes(at, len));
    return {};
  }
  std::optional<Bytes> bytes(std::uint32_t address, std::uint64_t len) override {
    std::uint8_t* at = find(address, len);
    if (!lend_ || !at) return std::nullopt;
    return Bytes(at, len);
  }
  std::expected<std::uint32_t, memory::OutOfBounds> read_u32(std::uint32_t address) override {
    std::uint8_t* at = find(address, 4);
    if (!at) return std::unexpected(memory::OutOfBounds{address, 4});
    std::uint32_t v = 0;
    std::memcpy(&v, at, 4);
    return v;
  }
  std::expected<void, memory::OutOfBounds> write_u32(std::uint32_t address,
                                                     std::uint32_t value) override {
    std::uint8_t* at = find(address, 4);
    if (!at) return std::unexpected(memory::OutOfBounds{address, 4});
    std::memcpy(at, &value, 4);
    return {};
  }

  // Words from a RAM offset on.
  void put(std::uint32_t offset, std::initializer_list<std::uint32_t> words) {
    for (std::uint32_t w : words) {
      (void)write_u32(kRam + offset, w);
      offset += 4;
    }
  }
  std::uint32_t word(std::uint32_t offset) { return read_u32(kRam + offset).value_or(0); }

  std::uint64_t bytes_read = 0;  // through `read`

 private:
  struct Region {
    std::uint32_t base;
    std::vector<std::uint8_t> bytes;
  };
  std::uint8_t* find(std::uint32_t address, std::uint64_t len) {
    for (Region& r : regions_) {
      if (address >= r.base && len <= r.bytes.size() && address - r.base <= r.bytes.size() - len) {
        return r.bytes.data() + (address - r.base);
      }
    }
    return nullptr;
  }
  std::vector<Region> regions_;
  bool lend_;
};

// A device with the context the runtime would lend it.
struct Harness {
  explicit Harness(bool lend = true, bool rings = false) : memory(lend, rings) {}

  std::expected<std::uint32_t, ImportFailed> call(std::string_view name,
                                                  std::initializer_list<std::uint32_t> args = {}) {
    const std::vector<std::uint32_t> words(args);
    DeviceContext context = this->context();
    return device.import(name, words, context);
  }
  // The import's value, failing the test when it fails.
  std::uint32_t value(std::string_view name, std::initializer_list<std::uint32_t> args = {}) {
    auto answer = call(name, args);
    EXPECT_TRUE(answer) << error.value_or("");
    return answer.value_or(0xDEADBEEF);
  }
  // The message of a failing import.
  std::string failure(std::string_view name, std::initializer_list<std::uint32_t> args = {}) {
    error.reset();
    auto answer = call(name, args);
    EXPECT_FALSE(answer);
    return error.value_or("<no message>");
  }
  DeviceContext context() { return {memory, pending, error, cycle}; }
  void run_events() {
    DeviceContext c = context();
    device.run_events(c);
  }
  std::uint16_t pixel(int x, int y) { return device.core().pixels.deref()[y * 1024 + x]; }

  RamMemory memory;
  std::vector<Interrupt> pending;
  std::optional<std::string> error;
  std::uint64_t cycle = 0;
  Gpu device;
};

inline std::uint32_t xy(std::uint32_t x, std::uint32_t y) { return x | y << 16; }

}  // namespace qel_core::devices::gpu::testing
