// The runtime's `full_sprite` answer side by side: a genuine full-size sheet read and unpacked
// into its slot, and a directory entry that claims 300 MB of a disc of 150,000 sectors.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "qel_core/devices/cd.h"
#include "qel_core/runtime/presentation.h"
#include "qel_core/runtime/services.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/window_memory.h"

namespace {

using qel_disc::source::kSectorSize;
using qel_testkit::disc::Bytes;

constexpr std::uint32_t kSlotSize = 81'920;
constexpr std::uint32_t kDiscSectors = 150'000;
constexpr std::uint32_t kGenuine = 0;
constexpr std::uint32_t kCorrupt = 1;

// The built image's sectors, then zeros up to a whole disc's length, none of them held.
class PaddedDisc final : public qel_disc::source::SectorSource {
 public:
  explicit PaddedDisc(Bytes image) : image_(std::move(image)) {}
  std::uint32_t sector_count() const override { return kDiscSectors; }
  qel_disc::source::Result read_sector(std::uint32_t lba,
                                       std::span<std::uint8_t, kSectorSize> out) override {
    const std::uint64_t at = std::uint64_t{lba} * kSectorSize;
    if (at + kSectorSize <= image_.size()) {
      std::memcpy(out.data(), image_.data() + at, kSectorSize);
    } else {
      std::fill(out.begin(), out.end(), 0);
    }
    return {};
  }

 private:
  Bytes image_;
};

// Sheet 0 is a full slot of varied runs; sheet 1's entry points at it and claims 300 MB.
struct Drive {
  Drive() {
    Bytes sheet(kSlotSize);
    for (std::size_t i = 0; i < sheet.size(); ++i) sheet[i] = static_cast<std::uint8_t>(i / 6 * 7);
    qel_testkit::disc::TessaluneDisc disc = qel_testkit::disc::TessaluneDisc::standard();
    for (std::uint32_t file = 1; file <= 4; ++file) disc.file(4, Bytes(100, 1));
    disc.file(4, qel_testkit::lzss::pack(sheet));
    disc.entry(4, disc.sector_of(4, 5), 300'000'000);
    services.devices.cd = std::make_unique<qel_core::devices::cd::Cd>();
    services.insert_disc(1, std::make_unique<PaddedDisc>(disc.build()));
    services.readers.unpack_lzss = qel_core::presentation::unpack_lzss;
  }
  std::uint32_t full_sprite(std::uint32_t sheet) {
    const std::uint32_t slot = qel_core::memory::kFullSpriteSheets + sheet * kSlotSize;
    if (!memory.write_u32(slot, 0)) std::abort();
    services.full_sprites_unavailable = false;
    const std::vector<std::uint32_t> args = {sheet};
    return services.import({"full_sprite", args}, memory).value;
  }

  qel_testkit::WindowMemory memory{qel_core::memory::kFullSpriteSheets,
                                   qel_core::memory::kFullSpriteSheetCount* kSlotSize};
  qel_core::runtime::Services services;
};

void FullSprite(benchmark::State& state) {
  const auto sheet = static_cast<std::uint32_t>(state.range(0));
  Drive drive;
  if ((drive.full_sprite(sheet) != 0) != (sheet == kGenuine)) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(drive.full_sprite(sheet));
}
BENCHMARK(FullSprite)
    ->ArgName("corrupt")
    ->Arg(kGenuine)
    ->Arg(kCorrupt)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
