#pragma once

// Displayed pictures against golden PNGs kept beside the tests: read a PNG as 8-bit red, green,
// blue and alpha, and match a picture pixel for pixel. A mismatch (or a missing golden) writes
// the picture as NAME.actual.png into the output folder and names the first differing pixel;
// with QEL_UPDATE_GOLDEN set in the environment the golden is written instead.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace qel_testkit::golden {

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom
};

// Larger pictures than the console's video memory are refused.
inline constexpr std::uint32_t kLargestSide = 1024;

std::expected<Picture, std::string> read_png(const std::filesystem::path& path);

// Pixels whose red, green or blue differ (alpha is not compared); a size that differs counts
// every pixel.
std::uint64_t differing_pixels(const Picture& a, const Picture& b);

std::expected<void, std::string> match(const Picture& picture, const std::filesystem::path& golden,
                                       const std::filesystem::path& output);

}  // namespace qel_testkit::golden
