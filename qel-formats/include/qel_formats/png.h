#pragma once

// Pictures as PNG files: 8-bit red, green, blue and alpha, rows top to bottom. Written with only
// the header, the image data and the end chunks; read from any PNG, each side checked against a
// bound before anything is decoded.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace qel_formats {

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, not premultiplied
};

// Replaces the file. A width or height of 0 writes one opaque black pixel instead; pixel bytes
// that are not width x height x 4 are refused. Errors carry the path, ": " and the cause.
std::expected<void, std::string> write_png(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height,
                                           std::span<const std::uint8_t> pixels);

// A PNG file's bytes, of 1 to largest_side pixels a side (the header is read by hand first, so
// no size the file claims is trusted before it is checked).
std::expected<Picture, std::string> decode_png(std::span<const std::uint8_t> bytes,
                                               std::uint32_t largest_side);

// The file read (at most kLargestFile bytes) and decoded; errors carry the path, ": " and the
// cause.
inline constexpr std::uintmax_t kLargestFile = 256u << 20;
std::expected<Picture, std::string> read_png(const std::filesystem::path& path,
                                             std::uint32_t largest_side);

}  // namespace qel_formats
