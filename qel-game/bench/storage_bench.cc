// What one game save costs the host: every card write stores the whole 128 KiB image through
// a replace (temporary file, flush to the device, rename).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "qel_game/storage.h"
#include "qel_testkit/temp_dir.h"

namespace {
namespace fs = std::filesystem;
namespace card = qel_core::devices::card;

// Enough game memory for one save's bytes.
class SmallMemory final : public qel_core::memory::GameMemory {
 public:
  using OutOfBounds = qel_core::memory::OutOfBounds;
  std::expected<void, OutOfBounds> read(std::uint32_t address,
                                        std::span<std::uint8_t> out) override {
    if (!fits(address, out.size())) return std::unexpected(OutOfBounds{address, out.size()});
    std::memcpy(out.data(), &bytes_[address - kBase], out.size());
    return {};
  }
  // The whole range is checked before any byte is copied, so a refused write changes nothing.
  std::expected<void, OutOfBounds> write(std::uint32_t address,
                                         std::span<const std::uint8_t> in) override {
    if (!fits(address, in.size())) return std::unexpected(OutOfBounds{address, in.size()});
    std::memcpy(&bytes_[address - kBase], in.data(), in.size());
    return {};
  }
  std::expected<void, OutOfBounds> with_bytes(std::uint32_t, std::uint64_t,
                                              qel_core::FunctionRef<void(Bytes)>) override {
    return {};
  }
  std::optional<Bytes> bytes(std::uint32_t, std::uint64_t) override { return std::nullopt; }
  std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t) override { return 0; }
  std::expected<void, OutOfBounds> write_u32(std::uint32_t, std::uint32_t) override { return {}; }

  static constexpr std::uint32_t kBase = 0x80000000;

 private:
  // The first test keeps the unsigned subtraction from wrapping, and the 64-bit len keeps the sum
  // from wrapping at 32 bits. For 8192 bytes at kBase + 0x100 the sum is 0x2100, within 0x4000; at
  // kBase + 0x3000 it would be 0x5000 and is refused.
  static bool fits(std::uint32_t address, std::uint64_t len) {
    return address >= kBase && address - kBase + len <= sizeof(bytes_);
  }
  std::uint8_t bytes_[0x4000]{};
};

void BM_StoreCardImage(benchmark::State& state) {
  qel_testkit::TempDir folder;
  qel_game::storage::FileStorage storage(folder.path());
  const card::Image image = card::formatted();
  for (auto _ : state) {
    // Number and image stay the same, so each pass after the first stores over what the previous
    // one left.
    if (!storage.store(0, image)) state.SkipWithError("store failed");
  }
}
BENCHMARK(BM_StoreCardImage)->Unit(benchmark::kMillisecond);

// The game's save of one block: open for write, write its 8 KiB in `writes` calls, close.
void BM_GameSave(benchmark::State& state) {
  qel_testkit::TempDir folder;
  card::Card device;
  device.attach_storage(std::make_unique<qel_game::storage::FileStorage>(folder.path()));
  SmallMemory memory;
  std::vector<qel_core::devices::Interrupt> pending;
  std::optional<std::string> error;
  qel_core::devices::DeviceContext context{memory, pending, error, 0};
  const std::string name = "bu00:BASLUS-273010";
  (void)memory.write(
      SmallMemory::kBase,
      std::span(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1));
  // The name takes 19 bytes with its terminating zero, so it ends well below the data at 0x100.
  const std::uint32_t kName = SmallMemory::kBase, kData = SmallMemory::kBase + 0x100;
  const std::vector<std::uint32_t> create = {kName,
                                             card::kModeCreate | card::kModeWrite | (1u << 16)};
  // Creating the file is done once, outside the timing; the loop then opens it with the write mode
  // alone.
  const auto fd = device.import("open", create, context);
  (void)device.import("close", std::vector<std::uint32_t>{*fd}, context);

  const auto writes = static_cast<std::uint32_t>(state.range(0));
  // The argument has to divide 8192 exactly for the total to stay 8 KiB: 1, 8 and 64 give lengths
  // of 8192, 1024 and 128.
  const std::uint32_t length = 8192 / writes;
  for (auto _ : state) {
    const std::vector<std::uint32_t> open = {kName, card::kModeWrite};
    const auto handle = device.import("open", open, context);
    for (std::uint32_t i = 0; i < writes; ++i) {
      // Each call passes the same source address, so the memory needs room for one length only,
      // however many calls are made.
      const std::vector<std::uint32_t> write = {*handle, kData, length};
      // A result that holds no value also compares unequal to length, so a refused write and a
      // short one are both reported.
      if (device.import("write", write, context) != length) state.SkipWithError("write failed");
    }
    (void)device.import("close", std::vector<std::uint32_t>{*handle}, context);
  }
}
// The bytes saved are equal for all three arguments, so the differences between them come from the
// number of write calls.
BENCHMARK(BM_GameSave)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
