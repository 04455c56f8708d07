// PNG reading: any PNG as 8-bit RGBA, each side bounded before anything is decoded, and every
// refusal naming its cause.
#include <png.h>

#include "fixture.h"
#include "qel_formats/png.h"

namespace qel_formats::testing {
namespace png_read_test {
namespace {

// Values wrap at 256 and the i / 7 term breaks up the regular steps: byte 6 is 30, byte 7 is 36.
// Alpha varies as well, so a lost or premultiplied alpha channel would show in the comparison.
std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 5 + i / 7);
  return pixels;
}

// A PNG of three-channel rows made by libpng's own simple writer, not by the one under test.
std::vector<std::uint8_t> rgb_png(std::uint32_t width, std::uint32_t height,
                                  const std::vector<std::uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // This first call only measures; the second writes and sets size to the bytes used, to which the
  // vector is then cut.
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr));
  bytes.resize(size);
  return bytes;
}

TEST(ReadPng, ReadsBackWhatTheWriterWrote) {
  TempDir dir;
  // The smallest picture, one with odd sides and one with long rows. All go to the same path, so
  // each write also has to replace the file before it.
  for (auto [width, height] : {std::pair{1u, 1u}, std::pair{17u, 9u}, std::pair{640u, 3u}}) {
    const auto pixels = gradient(width, height);
    ASSERT_TRUE(write_png(dir / "p.png", width, height, pixels));
    const auto read = read_png(dir / "p.png", 1024);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->width, width);
    EXPECT_EQ(read->height, height);
    EXPECT_EQ(read->rgba, pixels) << width << "x" << height;
  }
}

TEST(ReadPng, ThreeChannelRowsReadOpaque) {
  const std::vector<std::uint8_t> rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 210, 220};
  // The bound equals the picture's sides, which shows that it is inclusive.
  const auto picture = decode_png(rgb_png(2, 2, rgb), 2);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->rgba, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90,
                                                      255, 200, 210, 220, 255}));
}

TEST(ReadPng, RefusalsNameTheirCause) {
  TempDir dir;
  ASSERT_TRUE(write_png(dir / "p.png", 3, 2, gradient(3, 2)));
  const std::vector<std::uint8_t> good = read_file(dir / "p.png");
  // Changes one byte of a copy. Checksums are not redone, which does not matter for these cases:
  // they are refused before libpng sees the bytes.
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint32_t largest_side;
    std::string error;
  };
  // Byte 1 is in the signature, 12 is the first letter of IHDR, 16 the top byte of the width and
  // 23 the low byte of the height. Setting byte 16 to 0x7F turns a width of 3 into 0x7F000003, or
  // 2130706435. The header chunk ends at byte 33, so a cut at 40 leaves a valid size and no
  // complete image data.
  const Case cases[] = {
      {"no bytes", {}, 8, "not a PNG image"},
      {"another signature", changed(1, 'Q'), 8, "not a PNG image"},
      {"no header first", changed(12, 'X'), 8, "not a PNG image"},
      {"wider than the bound", good, 2, "PNG image of 3 x 2 pixels is outside 1 to 2 a side"},
      {"a claim of two billion", changed(16, 0x7F), 4096,
       "PNG image of 2130706435 x 2 pixels is outside 1 to 4096 a side"},
      {"no height", changed(23, 0), 8, "PNG image of 3 x 0 pixels is outside 1 to 8 a side"},
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), 8,
       "PNG image could not be"},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_png(c.bytes, c.largest_side);
    ASSERT_FALSE(decoded) << c.what;
    // Compares only the beginning, because libpng's own wording follows in the last case and may
    // be reached through either of decode_png's two libpng messages.
    EXPECT_EQ(decoded.error().substr(0, c.error.size()), c.error) << c.what;
  }
}

TEST(ReadPng, FileRefusalsCarryThePath) {
  TempDir dir;
  const auto missing = read_png(dir / "absent.png", 8);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (dir / "absent.png").string() + ": No such file or directory");
  // Two bytes are fewer than the 24 the header check needs, so this also covers a file too short
  // to hold a size.
  write_file(dir / "text.png", {'n', 'o'});
  const auto text = read_png(dir / "text.png", 8);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), (dir / "text.png").string() + ": not a PNG image");
  // Sparse: the size alone is refused, nothing of it is read.
  write_file(dir / "large.png", {});
  // One byte over is the smallest size refused; a file of exactly kLargestFile bytes passes this
  // check.
  fs::resize_file(dir / "large.png", kLargestFile + 1);
  const auto large = read_png(dir / "large.png", 8);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error(), (dir / "large.png").string() + ": larger than any picture read here");
}

}  // namespace
}  // namespace png_read_test
}  // namespace qel_formats::testing
