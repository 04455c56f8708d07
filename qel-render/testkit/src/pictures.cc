/*
 * Moves pixels between GPU textures, memory and PNG files, and judges them for the tests. Colour
 * pictures come through the renderer's own readback, while depths and words share a path that
 * copies to a padded buffer, maps it and strips the padding. Golden checks load a PNG and hand
 * over to the general picture comparison, which stops at the first difference and saves both
 * pictures. The reported pixel is therefore the first in row order, not the worst.
 */
#include "qel_render_testkit/pictures.h"

#include <cstdlib>
#include <cstring>

#include "qel_formats/png.h"

namespace qel_render_testkit {
namespace {

// No picture of the suites comes near it: a larger golden is a damaged one.
constexpr std::uint32_t kLargestSide = 8192;

}  // namespace

std::array<std::uint8_t, 4> Picture::at(std::uint32_t x, std::uint32_t y) const {
  // Four bytes a pixel: in a picture 10 wide, pixel (3, 2) starts at (2 x 10 + 3) x 4 = 92.
  // Neither accessor checks bounds, so x and y must lie inside the picture.
  const std::size_t i = (std::size_t{y} * width + x) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

void Picture::set(std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> pixel) {
  std::memcpy(&rgba[(std::size_t{y} * width + x) * 4], pixel.data(), 4);
}

std::size_t mixed_blocks(const Picture& p) {
  std::size_t mixed = 0;
  // Blocks do not overlap, and an odd last row or column is left out: a width of 5 looks at x = 0
  // and 2. Comparing three pixels with the top-left one settles all four, and a block adds at most
  // one. Alpha counts as part of the colour.
  for (std::uint32_t y = 0; y + 2 <= p.height; y += 2)
    for (std::uint32_t x = 0; x + 2 <= p.width; x += 2)
      mixed += p.at(x, y) != p.at(x + 1, y) || p.at(x, y) != p.at(x, y + 1) ||
               p.at(x, y) != p.at(x + 1, y + 1);
  return mixed;
}

Picture read_picture(qel_render::gpu::Gpu& gpu, const qel_gfx::Texture& texture) {
  auto pixels = qel_render::gpu::read_rgba8(gpu.device, gpu.queue, texture);
  // A failed read is recorded without ending the test.
  EXPECT_TRUE(pixels) << pixels.error();
  return {texture.size().width, texture.size().height,
          pixels.value_or(std::vector<std::uint8_t>{})};
}

namespace {

// The texture's texels, `texel` bytes each, row after row without padding.
std::vector<std::uint8_t> read_texels(qel_render::gpu::Gpu& gpu, const qel_gfx::Texture& texture,
                                      std::uint32_t texel, const char* label) {
  const qel_gfx::Extent size = texture.size();
  // A texture-to-buffer copy needs rows that are a multiple of 256 bytes, so the row is rounded
  // up. 100 texels of 4 bytes take 400 bytes and are padded to 512; a row already at a multiple
  // stays as it is.
  const std::uint32_t padded = (size.width * texel + 255) / 256 * 256;
  qel_gfx::Buffer buffer =
      gpu.device.create_buffer({label, std::uint64_t{padded} * size.height,
                                qel_gfx::usage::kMapRead | qel_gfx::usage::kCopyDst});
  qel_gfx::CommandEncoder encoder = gpu.device.create_command_encoder();
  encoder.copy_texture_to_buffer(texture, buffer, 0, padded, std::nullopt, size);
  gpu.queue.submit(encoder.finish());
  // Mapping is asynchronous: the request follows the submitted copy, and the wait below lets both
  // finish before the range is read.
  buffer.map_read([](std::expected<void, qel_gfx::Error> done) { EXPECT_TRUE(done); });
  EXPECT_TRUE(gpu.device.poll_wait());
  const auto range = buffer.mapped_range();
  // Without a mapped range the callers still get zeros of the full size.
  if (!range) return std::vector<std::uint8_t>(std::size_t{size.width} * size.height * texel);
  return qel_render::gpu::unpad_rows(*range, padded, size.width * texel, size.height, false);
}

}  // namespace

std::vector<float> read_depths(qel_render::gpu::Gpu& gpu, const qel_gfx::Texture& texture) {
  const std::vector<std::uint8_t> rows = read_texels(gpu, texture, 4, "depth readback");
  std::vector<float> depths(rows.size() / 4);
  // Copies the bits unchanged; the bytes are already 32-bit floats, not numbers to convert.
  std::memcpy(depths.data(), rows.data(), rows.size());
  return depths;
}

std::vector<std::uint16_t> read_words(qel_render::gpu::Gpu& gpu, const qel_gfx::Texture& texture) {
  const std::vector<std::uint8_t> rows = read_texels(gpu, texture, 2, "word readback");
  std::vector<std::uint16_t> words(rows.size() / 2);
  std::memcpy(words.data(), rows.data(), rows.size());
  return words;
}

std::filesystem::path picture_folder() {
  const char* chosen = std::getenv("QEL_TEST_PICTURES");
  return chosen != nullptr ? std::filesystem::path(chosen)
                           : std::filesystem::current_path() / "failed-pictures";
}

std::expected<void, std::string> write_png(const std::filesystem::path& path,
                                           const Picture& picture) {
  // Width 0 is refused apart, because an empty pixel list would match its size.
  if (picture.rgba.size() != std::size_t{picture.width} * picture.height * 4 || picture.width == 0)
    return std::unexpected("the picture's pixels do not match its size");
  // A folder that cannot be made is not reported here; the write that follows fails and gives the
  // error.
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  if (auto written = qel_formats::write_png(path, picture.width, picture.height, picture.rgba);
      !written)
    return std::unexpected("could not write " + written.error());
  return {};
}

std::expected<Picture, std::string> read_png(const std::filesystem::path& path) {
  auto read = qel_formats::read_png(path, kLargestSide);
  if (!read) return std::unexpected("could not read " + read.error());
  return Picture{read->width, read->height, std::move(read->rgba)};
}

Pixel shown(std::uint16_t word) {
  // Repeating the top bits at the bottom makes the range reach both ends: 0 stays 0, 16 becomes
  // 132 and 31 becomes 255. Red is in the lowest five bits, so 0x8010 gives (132, 0, 0, 255).
  const auto widen = [](std::uint32_t c) { return static_cast<std::uint8_t>(c * 8 + c / 4); };
  return {widen(word & 31), widen((word >> 5) & 31), widen((word >> 10) & 31),
          static_cast<std::uint8_t>(word & 0x8000 ? 255 : 0)};
}

::testing::AssertionResult mask_bits(
    const Picture& picture, const std::function<bool(std::uint32_t x, std::uint32_t y)>& set) {
  for (std::uint32_t y = 0; y < picture.height; y++)
    for (std::uint32_t x = 0; x < picture.width; x++) {
      const std::uint8_t want = set(x, y) ? 255 : 0, alpha = picture.at(x, y)[3];
      if (alpha != want)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") has alpha "
                                             << int(alpha) << ", not " << int(want);
    }
  return ::testing::AssertionSuccess();
}

Picture opaque(Picture picture) {
  // Starts at the first pixel's alpha and steps a pixel at a time. The picture was taken by value,
  // so the caller's mask bits survive.
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
  return picture;
}

bool within_a_step(const Pixel& actual, const Pixel& expected) {
  // 135 and 136 read as 16 and 17 and pass; 132 and 148 read as 16 and 18 and fail.
  for (int c = 0; c < 3; c++)
    if (std::abs((actual[c] >> 3) - (expected[c] >> 3)) > 1) return false;
  return actual[3] == expected[3];
}

namespace {

std::string text(const Pixel& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
         ", " + std::to_string(p[3]) + ")";
}

}  // namespace

::testing::AssertionResult same_picture(
    std::string_view name, const Picture& actual, const Picture& expected,
    const std::function<bool(const Pixel& actual, const Pixel& expected)>& matches) {
  std::string difference;
  // Sizes come first, since the loops below use the actual picture's bounds to index both.
  if (actual.width != expected.width || actual.height != expected.height) {
    difference = "sizes " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                 " and " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
  } else {
    for (std::uint32_t y = 0; y < actual.height && difference.empty(); y++)
      for (std::uint32_t x = 0; x < actual.width && difference.empty(); x++) {
        const Pixel a = actual.at(x, y), e = expected.at(x, y);
        // An empty function tests false, which selects the exact comparison.
        if (matches ? matches(a, e) : a == e) continue;
        difference = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + text(a) +
                     ", not " + text(e);
      }
  }
  if (difference.empty()) return ::testing::AssertionSuccess();
  // Failures to save are ignored, so the difference found is still what the test reports.
  const std::filesystem::path folder = picture_folder();
  const std::string stem(name);
  (void)write_png(folder / (stem + ".actual.png"), actual);
  (void)write_png(folder / (stem + ".expected.png"), expected);
  return ::testing::AssertionFailure() << stem << ": " << difference << "; kept in "
                                       << (folder / (stem + ".actual.png")).string();
}

::testing::AssertionResult matches_golden(const Picture& actual,
                                          const std::filesystem::path& golden) {
  // The variable only has to exist, whatever its value. The golden is then overwritten and nothing
  // is compared.
  if (std::getenv("QEL_UPDATE_GOLDEN") != nullptr) {
    if (auto written = write_png(golden, actual); !written)
      return ::testing::AssertionFailure() << written.error();
    return ::testing::AssertionSuccess();
  }
  auto expected = read_png(golden);
  if (!expected) return ::testing::AssertionFailure() << expected.error();
  // The golden's file name without its extension names the kept pictures: menu.png leads to
  // menu.actual.png.
  return same_picture(golden.stem().string(), actual, *expected);
}

}  // namespace qel_render_testkit
