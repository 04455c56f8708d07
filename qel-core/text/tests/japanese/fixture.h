#pragma once

// Disc images of either release made by the test kit, served from memory.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "qel_core/text/japanese/disc.h"
#include "qel_disc/source.h"
#include "qel_testkit/disc/japanese_release.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/lzss.h"

namespace qel_core::japanese::testing {

namespace kit = qel_testkit::disc;
namespace release = qel_testkit::disc::release;

// The raw sectors of an image; it may claim more sectors than it holds (those past the bytes
// read as failures), and chosen sectors fail.
class MemorySource final : public qel_disc::source::SectorSource {
 public:
  explicit MemorySource(kit::Bytes image, std::optional<std::uint32_t> claimed = std::nullopt)
      : image_(std::move(image)),
        count_(claimed.value_or(static_cast<std::uint32_t>(image_.size() / kit::kSectorSize))) {}

  std::uint32_t sector_count() const override { return count_; }
  qel_disc::source::Result read_sector(
      std::uint32_t lba, std::span<std::uint8_t, qel_disc::source::kSectorSize> buffer) override {
    const std::uint64_t at = std::uint64_t{lba} * kit::kSectorSize;
    if (failing.contains(lba) || at + kit::kSectorSize > image_.size()) {
      return std::unexpected(qel_disc::source::Error::out_of_range(lba, 1, count_));
    }
    std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(at), kit::kSectorSize, buffer.begin());
    return {};
  }

  std::set<std::uint32_t> failing;

 private:
  kit::Bytes image_;
  std::uint32_t count_;
};

inline std::unique_ptr<MemorySource> image_of(const kit::TessaluneDisc& disc,
                                              std::optional<std::uint32_t> claimed = std::nullopt) {
  return std::make_unique<MemorySource>(disc.build(), claimed);
}

inline kit::Bytes bytes(std::initializer_list<std::uint8_t> values) { return kit::Bytes(values); }

// A text in the game's codes: the characters given, then the terminator.
inline kit::Bytes text(std::initializer_list<std::uint8_t> values) {
  kit::Bytes out(values);
  out.push_back(0);
  return out;
}

}  // namespace qel_core::japanese::testing
