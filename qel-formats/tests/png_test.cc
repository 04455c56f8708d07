// PNG writing: only the header, image data and end chunks, 8-bit RGBA, the pixels as given.
#include "qel_formats/png.h"

#include "fixture.h"

namespace qel_formats::testing {
namespace png_test {
namespace {

std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  return pixels;
}

TEST(WritePng, HeaderDataAndEndOnlyAndThePixelsDecodeBack) {
  TempDir dir;
  struct Case {
    std::uint32_t width, height;
  };
  for (const Case c : {Case{640, 480}, Case{3, 2}, Case{1, 1}, Case{1024, 512}}) {
    const auto pixels = gradient(c.width, c.height);
    const fs::path path = dir / "picture.png";
    ASSERT_TRUE(write_png(path, c.width, c.height, pixels).has_value());
    const auto file = read_file(path);
    EXPECT_TRUE(header_data_end(png_chunks(file))) << c.width << "x" << c.height;
    // IHDR: width, height, bit depth 8, colour type 6, no interlacing.
    ASSERT_GE(file.size(), 33u);
    EXPECT_EQ(file[16] << 24 | file[17] << 16 | file[18] << 8 | file[19],
              static_cast<int>(c.width));
    EXPECT_EQ(file[20] << 24 | file[21] << 16 | file[22] << 8 | file[23],
              static_cast<int>(c.height));
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], 6);
    EXPECT_EQ(file[28], 0);
    if (tool_available("pngcheck")) {
      const Ran checked = shell("pngcheck " + quoted(path.string()), dir.path());
      EXPECT_EQ(checked.code, 0) << checked.out;
    }
    if (tool_available("ffmpeg")) {
      EXPECT_EQ(ffmpeg_rgba(path, dir.path()), pixels) << c.width << "x" << c.height;
    }
  }
}

TEST(WritePng, AnEmptyPictureIsOneOpaqueBlackPixel) {
  TempDir dir;
  for (auto [width, height] : {std::pair{0u, 240u}, std::pair{256u, 0u}, std::pair{0u, 0u}}) {
    ASSERT_TRUE(write_png(dir / "empty.png", width, height, {}).has_value());
    const auto file = read_file(dir / "empty.png");
    EXPECT_EQ(png_chunks(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(file[19], 1);
    EXPECT_EQ(file[23], 1);
    if (tool_available("ffmpeg")) {
      EXPECT_EQ(ffmpeg_rgba(dir / "empty.png", dir.path()),
                (std::vector<std::uint8_t>{0, 0, 0, 255}));
    }
  }
}

TEST(WritePng, RefusalsCarryTheirCause) {
  TempDir dir;
  const auto pixels = gradient(4, 4);
  const auto missing = write_png(dir / "no-folder" / "p.png", 4, 4, pixels);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            (dir / "no-folder" / "p.png").string() + ": No such file or directory");
  const auto short_pixels = write_png(dir / "p.png", 4, 5, pixels);
  ASSERT_FALSE(short_pixels.has_value());
  EXPECT_EQ(short_pixels.error(), "picture of 4x5 needs 80 bytes, not 64");
  EXPECT_FALSE(fs::exists(dir / "p.png"));
  // An existing file is replaced.
  write_file(dir / "p.png", std::vector<std::uint8_t>(100'000, 'x'));
  ASSERT_TRUE(write_png(dir / "p.png", 4, 4, pixels).has_value());
  EXPECT_LT(fs::file_size(dir / "p.png"), 1000u);
}

}  // namespace
}  // namespace png_test
}  // namespace qel_formats::testing
