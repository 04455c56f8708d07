/*
 * Copies textures back from the GPU, saves them as PNG files, and decodes those files to compare
 * every pixel with the bytes first uploaded. The fixture's filled makes a texture from
 * layer_bytes, capture records, submits and saves, and read_png gives the result. Failures are
 * checked by their exact text.
 */
#include "qel_host/readback.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "qel_render/gpu.h"
#include "qel_testkit/temp_dir.h"

namespace qel_host::readback {
namespace {

using qel_gfx::TextureFormat;

struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// A file that cannot be read gives an empty result of size 0 by 0, so the comparison in the test
// fails instead of the helper.
Decoded read_png(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set between the two reading steps: libpng then converts to four bytes a pixel, and the buffer
  // size below is worked out from this format.
  image.format = PNG_FORMAT_RGBA;
  Decoded decoded{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) return {};
  return decoded;
}

class Readbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    auto instance = qel_gfx::Instance::create({});
    ASSERT_TRUE(instance) << instance.error();
    auto gpu = qel_render::gpu::Gpu::open(*instance, {});
    ASSERT_TRUE(gpu) << gpu.error().text();
    gpu_.emplace(std::move(*gpu));
  }

  // Each layer's bytes count from the layer's own first value.
  qel_gfx::Texture filled(std::uint32_t width, std::uint32_t height, std::uint32_t layers,
                          TextureFormat format) {
    qel_gfx::Texture texture = gpu_->device.create_texture(
        {"eye", {width, height, layers}, format, qel_gfx::usage::kCopySrc});
    for (std::uint32_t layer = 0; layer < layers; layer++)
      gpu_->queue.write_texture(texture, layer, layer_bytes(width, height, layer), width * 4,
                                {width, height, 1});
    return texture;
  }

  // Values wrap at 256: byte 30 of layer 1 is 210 + 50 = 260, stored as 4. Neighbouring bytes and
  // the two layers differ, so a swapped channel, a shifted row or a mixed-up layer shows.
  static std::vector<std::uint8_t> layer_bytes(std::uint32_t width, std::uint32_t height,
                                               std::uint32_t layer) {
    std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < bytes.size(); i++)
      bytes[i] = static_cast<std::uint8_t>(i * 7 + layer * 50);
    return bytes;
  }

  std::expected<void, std::string> capture(const qel_gfx::Texture& texture,
                                           std::vector<std::filesystem::path> paths,
                                           std::uint32_t* row_bytes = nullptr) {
    // The order matters: the copy is recorded into the encoder, then submitted, and only then can
    // save map the buffer and find the pixels there.
    qel_gfx::CommandEncoder encoder = gpu_->device.create_command_encoder();
    Readback readback = Readback::record(gpu_->device, encoder, texture);
    if (row_bytes) *row_bytes = readback.bytes_per_row();
    gpu_->queue.submit(encoder.finish());
    return readback.save(gpu_->device, paths);
  }

  std::optional<qel_render::gpu::Gpu> gpu_;
  qel_testkit::TempDir dir_;
};

TEST_F(Readbacks, AHundredPixelRowIsPaddedInTheBufferAndTightInThePng) {
  std::uint32_t row_bytes = 0;
  const auto saved =
      capture(filled(100, 3, 1, TextureFormat::Rgba8Unorm), {dir_ / "one.png"}, &row_bytes);
  ASSERT_TRUE(saved) << saved.error();
  // A row holds 100 * 4 = 400 bytes, and buffer copies need rows in multiples of 256, so it takes
  // 512. The 112 bytes of padding must not reach the file.
  EXPECT_EQ(row_bytes, 512u);
  const Decoded png = read_png(dir_ / "one.png");
  EXPECT_EQ(png.width, 100u);
  EXPECT_EQ(png.height, 3u);
  EXPECT_EQ(png.rgba, layer_bytes(100, 3, 0));
}

TEST_F(Readbacks, LayersGoToTheirPathsInOrderBlueFirstSwapped) {
  // The folder "eyes" does not exist yet, so saving has to create it.
  const auto saved = capture(filled(5, 2, 2, TextureFormat::Bgra8UnormSrgb),
                             {dir_ / "eyes" / "left.png", dir_ / "eyes" / "right.png"});
  ASSERT_TRUE(saved) << saved.error();
  for (std::uint32_t layer = 0; layer < 2; layer++) {
    std::vector<std::uint8_t> expected = layer_bytes(5, 2, layer);
    // Blue and red change places: the first pixel, 0 7 14 21, is expected as 14 7 0 21. No other
    // change is allowed, so the sRGB values are written as stored.
    for (std::size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);
    EXPECT_EQ(read_png(dir_ / "eyes" / (layer == 0 ? "left.png" : "right.png")).rgba, expected);
  }
}

TEST_F(Readbacks, FailuresNameTheirCause) {
  // A file that cannot be created: its path and the system's text.
  std::filesystem::create_directories(dir_ / "taken.png");
  auto saved = capture(filled(4, 4, 1, TextureFormat::Rgba8Unorm), {dir_ / "taken.png"});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), (dir_ / "taken.png").string() + ": Is a directory");
  // A buffer the device refuses to map fails the save with the refusal's text.
  saved = capture(filled(0, 4, 1, TextureFormat::Rgba8Unorm), {dir_ / "none.png"});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "the buffer cannot be mapped for reading");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.png"));
  // Each layer needs its own path, and a mismatch is refused with both counts.
  saved = capture(filled(4, 4, 2, TextureFormat::Rgba8Unorm), {dir_ / "only.png"});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "the read-back has 2 layers but 1 paths were given");
}

}  // namespace
}  // namespace qel_host::readback
