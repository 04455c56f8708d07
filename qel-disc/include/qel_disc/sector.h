#pragma once

// A raw 2352-byte CD sector and the places of its header, subheader and user data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qel_disc::sector {

inline constexpr std::size_t kSectorSize = 2352;
inline constexpr std::size_t kUserDataOffset = 24;
inline constexpr std::size_t kUserDataSize = 2048;

// A borrowed view of one raw sector: bytes 0-11 sync, 12-15 header, 16-23 the Mode 2
// subheader, 24-2071 the user data of a Form 1 sector, the rest error-correction data.
class Sector {
 public:
  static std::optional<Sector> view(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kSectorSize) {
      return std::nullopt;
    }
    return Sector(bytes.first<kSectorSize>());
  }
  std::span<const std::uint8_t, kSectorSize> bytes() const { return bytes_; }
  std::span<const std::uint8_t, 4> header() const { return bytes_.subspan<12, 4>(); }
  std::span<const std::uint8_t, 8> subheader() const { return bytes_.subspan<16, 8>(); }
  std::span<const std::uint8_t, kUserDataSize> user_data() const {
    return bytes_.subspan<kUserDataOffset, kUserDataSize>();
  }

 private:
  explicit Sector(std::span<const std::uint8_t, kSectorSize> bytes) : bytes_(bytes) {}
  std::span<const std::uint8_t, kSectorSize> bytes_;
};

}  // namespace qel_disc::sector
