#pragma once

// Pictures read back from the GPU, compared, and kept as PNG files when a comparison fails.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_render/gpu.h"

namespace qel_render_testkit {

// Tight RGBA8 rows, top row first.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  std::array<std::uint8_t, 4> at(std::uint32_t x, std::uint32_t y) const;
  void set(std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> pixel);
  bool operator==(const Picture&) const = default;
};

Picture read_picture(qel_render::gpu::Gpu& gpu, const qel_gfx::Texture& texture);
// Of the picture's 2 x 2 blocks (a native pixel each at scale 2), those holding more than one
// colour: none in a native picture blown up, many along the edges of one drawn at the scale.
std::size_t mixed_blocks(const Picture& picture);
// The 32-bit depths of a Depth32Float texture made with the copy-source usage, row by row.
std::vector<float> read_depths(qel_render::gpu::Gpu& gpu, const qel_gfx::Texture& texture);
// The 16-bit texels of an R16Uint texture made with the copy-source usage, row by row.
std::vector<std::uint16_t> read_words(qel_render::gpu::Gpu& gpu, const qel_gfx::Texture& texture);

// The folder failed pictures go to: QEL_TEST_PICTURES, else "failed-pictures" in the working
// folder (the test's build folder under ctest).
std::filesystem::path picture_folder();
std::expected<void, std::string> write_png(const std::filesystem::path& path,
                                           const Picture& picture);
std::expected<Picture, std::string> read_png(const std::filesystem::path& path);

using Pixel = std::array<std::uint8_t, 4>;

// Equal when every pixel matches its expected one by the rule (by default, exactly).
// Otherwise keeps NAME.actual.png and NAME.expected.png in the picture folder and names the
// first pixel that differs.
::testing::AssertionResult same_picture(
    std::string_view name, const Picture& actual, const Picture& expected,
    const std::function<bool(const Pixel& actual, const Pixel& expected)>& matches = {});

// Colour channels within one 5-bit step of each other (each read as its top five bits), alpha
// equal: how a GPU blend, which rounds, meets the console's, which cuts to 5 bits.
bool within_a_step(const Pixel& actual, const Pixel& expected);

// A 15-bit VRAM word as a colour target holds it: each channel c widened to c x 8 + c / 4,
// alpha 255 for the mask bit.
Pixel shown(std::uint16_t word);

// Alpha, where the colour targets keep the mask bit, is 255 where `set` holds and 0 elsewhere.
::testing::AssertionResult mask_bits(
    const Picture& picture, const std::function<bool(std::uint32_t x, std::uint32_t y)>& set);
// Every alpha made 255: a golden that a viewer shows (check the mask bits apart first).
Picture opaque(Picture picture);

// Compares with the golden PNG beside the test; QEL_UPDATE_GOLDEN in the environment writes it.
::testing::AssertionResult matches_golden(const Picture& actual,
                                          const std::filesystem::path& golden);

}  // namespace qel_render_testkit
