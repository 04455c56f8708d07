/*
 * Checks that read_rgba8 brings a texture back as tightly packed RGBA bytes, whatever row padding
 * the copy needs. The round-trip tests upload known bytes through the queue, read the texture back
 * and compare, so a fault on either leg fails them. SetUp has to open the Gpu before a fixture
 * test can run; the GpuError test builds its values directly and needs no device.
 */
#include "qel_render/gpu.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace qel_render::gpu {
namespace {

using qel_gfx::TextureFormat;

class ReadRgba8 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto instance = qel_gfx::Instance::create({});
    ASSERT_TRUE(instance) << instance.error();
    auto gpu = Gpu::open(*instance, {qel_gfx::PowerPreference::HighPerformance, false});
    ASSERT_TRUE(gpu) << gpu.error().text();
    gpu_.emplace(std::move(*gpu));
  }

  // A texture holding bytes 0, 1, 2, … row after row.
  qel_gfx::Texture counted(std::uint32_t width, std::uint32_t height, TextureFormat format) {
    qel_gfx::Texture texture = gpu_->device.create_texture(
        {"counted", {width, height, 1}, format, qel_gfx::usage::kCopySrc});
    std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
    // The byte counter wraps after 255. At width 65 the second row starts with 260 mod 256 = 4, so
    // padding left in or a shifted row shows up.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    gpu_->queue.write_texture(texture, 0, bytes, width * 4, {width, height, 1});
    return texture;
  }

  std::vector<std::uint8_t> read(const qel_gfx::Texture& texture) {
    // A failed read yields an empty vector, so the caller's comparison fails as well instead of
    // touching a missing value.
    auto pixels = read_rgba8(gpu_->device, gpu_->queue, texture);
    EXPECT_TRUE(pixels) << pixels.error();
    return pixels.value_or(std::vector<std::uint8_t>{});
  }

  // Empty until SetUp succeeds; gtest skips the test body after a fatal failure there, so the
  // tests use it unchecked.
  std::optional<Gpu> gpu_;
};

TEST_F(ReadRgba8, RowsComeBackTightAtAndPastTheAlignment) {
  // 64 pixels fill 256 bytes exactly; 65 take 260 and are padded to 512, which must be stripped
  // again.
  for (const std::uint32_t width : {64u, 65u}) {
    SCOPED_TRACE(width);
    const std::vector<std::uint8_t> pixels = read(counted(width, 3, TextureFormat::Rgba8Unorm));
    std::vector<std::uint8_t> expected(std::size_t{width} * 3 * 4);
    std::iota(expected.begin(), expected.end(), std::uint8_t{0});
    EXPECT_EQ(pixels, expected);
  }
  EXPECT_EQ(padded_row_bytes(64), 256u);
  EXPECT_EQ(padded_row_bytes(65), 512u);
  EXPECT_EQ(gpu_->device.label(), "qel");
}

TEST_F(ReadRgba8, BlueFirstTexturesAreSwappedAndSrgbBytesStayStored) {
  struct Case {
    TextureFormat format;
    std::array<std::uint8_t, 4> stored;
    std::array<std::uint8_t, 4> read;
  };
  // Only bytes 0 and 2 trade places. Alpha 40 in the middle case would reveal colour multiplied by
  // alpha.
  const Case cases[] = {
      {TextureFormat::Bgra8UnormSrgb, {10, 20, 30, 255}, {30, 20, 10, 255}},
      {TextureFormat::Bgra8Unorm, {10, 20, 30, 40}, {30, 20, 10, 40}},
      {TextureFormat::Rgba8UnormSrgb, {10, 20, 30, 255}, {10, 20, 30, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qel_gfx::format_name(c.format));
    qel_gfx::Texture texture =
        gpu_->device.create_texture({"one", {1, 1, 1}, c.format, qel_gfx::usage::kCopySrc});
    gpu_->queue.write_texture(texture, 0, c.stored, 4, {1, 1, 1});
    const std::vector<std::uint8_t> pixels = read(texture);
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(c.read.begin(), c.read.end()));
  }
}

TEST_F(ReadRgba8, OtherFormatsAreRefusedByName) {
  const qel_gfx::Texture texture = gpu_->device.create_texture(
      {"float", {4, 4, 1}, TextureFormat::Rgba16Float, qel_gfx::usage::kCopySrc});
  const auto pixels = read_rgba8(gpu_->device, gpu_->queue, texture);
  ASSERT_FALSE(pixels);
  EXPECT_EQ(pixels.error(), "read_rgba8 does not read rgba16float");
}

TEST(GpuError, TextsNameTheRequestThatFailed) {
  EXPECT_EQ((GpuError{GpuError::Kind::Adapter, "none"}.text()), "no suitable GPU adapter: none");
  EXPECT_EQ((GpuError{GpuError::Kind::Device, "no"}.text()), "GPU device request failed: no");
}

}  // namespace
}  // namespace qel_render::gpu
