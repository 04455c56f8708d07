#pragma once

// The CHD codecs of CD hunks: their four-character codes, names and the decompression of a hunk.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace qel_disc::chd {

constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

inline constexpr std::uint32_t kCdZlib = fourcc("cdzl");
inline constexpr std::uint32_t kCdLzma = fourcc("cdlz");
inline constexpr std::uint32_t kCdFlac = fourcc("cdfl");
inline constexpr std::uint32_t kCdZstd = fourcc("cdzs");
// The plain codecs, over the hunk's frames as they are stored.
inline constexpr std::uint32_t kZlib = fourcc("zlib");
inline constexpr std::uint32_t kLzma = fourcc("lzma");
inline constexpr std::uint32_t kFlac = fourcc("flac");

bool supported_codec(std::uint32_t codec);
std::string codec_name(std::uint32_t codec);

// Decompresses one hunk of CD frames (each the sector data, then the subchannel data) into dest.
std::expected<void, std::string> decompress_cd_hunk(std::uint32_t codec,
                                                    std::span<const std::uint8_t> src,
                                                    std::span<std::uint8_t> dest);

}  // namespace qel_disc::chd
