// The GPU device's DMA word rate (linked lists of command packets, block uploads, over lent
// and checked memory), the host time of a crafted block transfer, and the cost of its state blob.

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "qel_core/devices/gpu.h"

namespace {

using qel_core::devices::DeviceContext;
using qel_core::devices::Interrupt;
using qel_core::devices::gpu::Gpu;
namespace memory = qel_core::memory;

constexpr std::uint32_t kRam = memory::kRamBase;

// Console RAM only, lent whole or not at all.
class Ram final : public memory::GameMemory {
 public:
  explicit Ram(bool lend) : lend_(lend) {}
  std::expected<void, memory::OutOfBounds> read(std::uint32_t a,
                                                std::span<std::uint8_t> out) override {
    std::uint8_t* p = at(a, out.size());
    if (!p) return std::unexpected(memory::OutOfBounds{a, out.size()});
    std::memcpy(out.data(), p, out.size());
    return {};
  }
  std::expected<void, memory::OutOfBounds> write(std::uint32_t a,
                                                 std::span<const std::uint8_t> in) override {
    std::uint8_t* p = at(a, in.size());
    if (!p) return std::unexpected(memory::OutOfBounds{a, in.size()});
    std::memcpy(p, in.data(), in.size());
    return {};
  }
  std::expected<void, memory::OutOfBounds> with_bytes(
      std::uint32_t a, std::uint64_t len, qel_core::FunctionRef<void(Bytes)> fn) override {
    std::uint8_t* p = at(a, len);
    if (!p) return std::unexpected(memory::OutOfBounds{a, len});
    fn(Bytes(p, len));
    return {};
  }
  std::optional<Bytes> bytes(std::uint32_t a, std::uint64_t len) override {
    std::uint8_t* p = at(a, len);
    if (!lend_ || !p) return std::nullopt;
    return Bytes(p, len);
  }
  std::expected<std::uint32_t, memory::OutOfBounds> read_u32(std::uint32_t a) override {
    std::uint8_t* p = at(a, 4);
    if (!p) return std::unexpected(memory::OutOfBounds{a, 4});
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  std::expected<void, memory::OutOfBounds> write_u32(std::uint32_t a, std::uint32_t v) override {
    std::uint8_t* p = at(a, 4);
    if (!p) return std::unexpected(memory::OutOfBounds{a, 4});
    std::memcpy(p, &v, 4);
    return {};
  }
  void put(std::uint32_t offset, std::uint32_t v) { std::memcpy(bytes_.data() + offset, &v, 4); }
  std::uint32_t get(std::uint32_t offset) const {
    std::uint32_t v;
    std::memcpy(&v, bytes_.data() + offset, 4);
    return v;
  }

 private:
  std::uint8_t* at(std::uint32_t a, std::uint64_t len) {
    if (a < kRam || len > memory::kRamSize || a - kRam > memory::kRamSize - len) return nullptr;
    return bytes_.data() + (a - kRam);
  }
  std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(memory::kRamSize);
  bool lend_;
};

struct Rig {
  explicit Rig(bool lend) : ram(lend) {
    for (std::uint32_t w : {0xE3000000u, 0xE4000000u | 319 | 239 << 10}) call("gp0", w);
  }
  void call(std::string_view name, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
    const std::uint32_t args[] = {a, b, c};
    DeviceContext context{ram, pending, error, 0};
    (void)gpu.import(name, args, context);
    pending.clear();
  }
  Ram ram;
  std::vector<Interrupt> pending;
  std::optional<std::string> error;
  Gpu gpu;
};

std::uint32_t xy(int x, int y) {
  return (static_cast<std::uint32_t>(x) & 0x7FF) | (static_cast<std::uint32_t>(y) & 0x7FF) << 16;
}

// An ordering table of 4,096 slots, about half of them empty, with 2,000 packets of four words
// hung from it: small flat triangles, or register settings that draw nothing (the engine's own
// cost). Returns the command words of the list.
std::uint32_t build_list(Ram& ram, bool draw) {
  constexpr std::uint32_t kTable = 0x10000, kPackets = 0x40000, kSlots = 4096;
  std::uint32_t words = 0;
  for (std::uint32_t s = 0; s < kSlots; ++s) {
    ram.put(kTable + 4 * s, s + 1 == kSlots ? 0x00FFFFFF : kTable + 4 * (s + 1));
  }
  for (std::uint32_t p = 0; p < 2000; ++p) {
    const std::uint32_t slot = kTable + 4 * (p * 2 % kSlots);
    const std::uint32_t at = kPackets + 20 * p;
    // Hung after the slot: the slot's link moves to the packet.
    const int x = static_cast<int>(p * 7 % 300), y = static_cast<int>(p * 13 % 220);
    const std::uint32_t triangle[5] = {0, 0x20000000u | (p * 0x010203u & 0xFFFFFF), xy(x, y),
                                       xy(x + 6, y + 1), xy(x + 2, y + 6)};
    const std::uint32_t settings[5] = {0, 0xE1000000u | p, 0xE2000000u | p, 0xE5000000u | p,
                                       0xE6000000u};
    const std::uint32_t* packet = draw ? triangle : settings;
    for (int i = 1; i < 5; ++i) ram.put(at + 4 * i, packet[i]);
    const std::uint32_t link = ram.get(slot);
    ram.put(at, 0x04000000 | (link & 0xFFFFFF));
    ram.put(slot, (link & 0xFF000000) | at);
    words += 4;
  }
  return words;
}

void BM_DmaLinkedList(benchmark::State& state) {
  Rig rig(state.range(0) != 0);
  const std::uint32_t words = build_list(rig.ram, state.range(1) != 0);
  for (auto _ : state) {
    rig.call("dma", kRam + 0x10000, 0, 0x01000401);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * words);
  state.SetLabel(std::string(state.range(0) ? "lent RAM" : "checked memory") +
                 (state.range(1) ? ", triangles" : ", settings") + ", words/s");
}
BENCHMARK(BM_DmaLinkedList)->Args({1, 1})->Args({0, 1})->Args({1, 0})->Args({0, 0});

// 64 Ki words of a 16-bit image into VRAM, the usual size of an upload of a background.
void BM_DmaBlockWrite(benchmark::State& state) {
  Rig rig(state.range(0) != 0);
  for (std::uint32_t i = 0; i < 0x10000; ++i) rig.ram.put(0x20000 + 4 * i, i * 0x00010001u);
  for (auto _ : state) {
    for (std::uint32_t w : {0xA0000000u, xy(0, 256), xy(512, 256)}) rig.call("gp0", w);
    rig.call("dma", kRam + 0x20000, 0x01000100, 0x01000201);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 0x10000);
  state.SetLabel(state.range(0) ? "lent RAM, words/s" : "checked memory, words/s");
}
BENCHMARK(BM_DmaBlockWrite)->Arg(1)->Arg(0);

// The host time of one block transfer: a legitimate full video-memory upload (262,144 words),
// and one crafted block-control word (65,535 blocks of 65,536 words) stopped at the budget.
void BM_DmaBlockHostTime(benchmark::State& state) {
  Rig rig(true);
  const bool crafted = state.range(0) != 0;
  for (auto _ : state) {
    for (std::uint32_t w : {0xA0000000u, xy(0, 0), xy(1024, 512)}) rig.call("gp0", w);
    rig.call("dma", kRam, crafted ? 0xFFFF0000 : 0x40000010, 0x01000201);
  }
  state.SetLabel(crafted ? "crafted block control, stopped at the word budget"
                         : "full video-memory upload");
}
BENCHMARK(BM_DmaBlockHostTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveInto(benchmark::State& state) {
  Rig rig(true);
  std::vector<std::uint8_t> blob;
  blob.reserve(0x110000);
  for (auto _ : state) {
    blob.clear();
    rig.gpu.save_into(blob);
    benchmark::DoNotOptimize(blob.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blob.size()));
}
BENCHMARK(BM_SaveInto);

}  // namespace

BENCHMARK_MAIN();
