#pragma once

// Pictures as PNG files: 8-bit red, green, blue and alpha, rows top to bottom, holding only
// the header, the image data and the end chunks.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace qel_headless {

// Replaces the file. A width or height of 0 writes one opaque black pixel instead; pixel bytes
// that are not width x height x 4 are refused.
std::expected<void, std::string> write_png(const std::filesystem::path& path, std::uint32_t width,
                                           std::uint32_t height,
                                           std::span<const std::uint8_t> pixels);

}  // namespace qel_headless
