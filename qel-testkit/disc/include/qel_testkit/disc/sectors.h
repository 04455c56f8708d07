#pragma once

// Raw CD sectors as a PlayStation disc holds them: sync, header, Mode 2 subheaders, EDC and ECC.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qel_testkit::disc {

using Bytes = std::vector<std::uint8_t>;
using RawSector = std::array<std::uint8_t, 2352>;

inline constexpr std::size_t kSectorSize = 2352;
inline constexpr std::size_t kForm1Data = 2048;
inline constexpr std::size_t kForm2Data = 2324;

// Submode bits of a Mode 2 subheader.
namespace submode {
inline constexpr std::uint8_t kEndOfRecord = 0x01;
inline constexpr std::uint8_t kVideo = 0x02;
inline constexpr std::uint8_t kAudio = 0x04;
inline constexpr std::uint8_t kData = 0x08;
inline constexpr std::uint8_t kTrigger = 0x10;
inline constexpr std::uint8_t kForm2 = 0x20;
inline constexpr std::uint8_t kRealTime = 0x40;
inline constexpr std::uint8_t kEndOfFile = 0x80;
}  // namespace submode

struct Subheader {
  std::uint8_t file = 0;
  std::uint8_t channel = 0;
  std::uint8_t submode = submode::kData;
  std::uint8_t coding = 0;
};

// Mode 2 Form 1: 2048 bytes of user data (shorter data is zero-padded), EDC and ECC.
RawSector form1_sector(std::uint32_t lba, Subheader subheader, std::span<const std::uint8_t> data);
// Mode 2 Form 2: 2324 bytes of user data and EDC; the Form 2 bit is set in the submode.
RawSector form2_sector(std::uint32_t lba, Subheader subheader, std::span<const std::uint8_t> data);
// Mode 1: 2048 bytes of user data, EDC and ECC over the real header.
RawSector mode1_sector(std::uint32_t lba, std::span<const std::uint8_t> data);

// The CD's EDC (CRC-32 with polynomial 0x8001801B, reflected).
std::uint32_t edc(std::span<const std::uint8_t> bytes);
// P and Q parity over bytes 12 to 2075 into bytes 2076 to 2351.
void write_ecc(RawSector& sector, bool zero_header);

// Audio sectors of a deterministic pattern (16-bit stereo samples).
Bytes audio_sectors(std::uint32_t count, std::uint32_t seed);
// Deterministic bytes for file contents.
Bytes pattern(std::size_t size, std::uint32_t seed);

}  // namespace qel_testkit::disc
