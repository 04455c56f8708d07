/*
 * Tests reading PNG files back, counting differing pixels and matching a picture against a golden
 * file. The pictures come from gradient(), so expected counts follow from its dimensions and the
 * bytes a test flips.
 */
#include "qel_testkit/golden_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "qel_formats/png.h"

namespace qel_testkit::golden {
namespace {

namespace fs = std::filesystem;

// The casts wrap at 256: pixel 100 is (100, 44, 12, 255), as 300 - 256 = 44 and 100 >> 3 = 12.
Picture gradient(std::uint32_t w, std::uint32_t h) {
  Picture p{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i) {
    p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(3 * i),
                                 static_cast<std::uint8_t>(i >> 3), 255});
  }
  return p;
}

TEST(GoldenPicture, ReadsBackWhatThePngWriterWrote) {
  const Picture p = gradient(17, 9);
  const fs::path path = fs::path(::testing::TempDir()) / "golden_read.png";
  ASSERT_TRUE(qel_formats::write_png(path, p.width, p.height, p.rgba));
  auto read = read_png(path);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->width, 17u);
  EXPECT_EQ(read->height, 9u);
  EXPECT_EQ(read->rgba, p.rgba);
}

TEST(GoldenPicture, CountsPixelsThatDifferInColourAndEveryPixelOfAnotherSize) {
  const Picture a = gradient(8, 8);
  Picture b = a;
  // Byte 22 is the blue of pixel 5, changed by the smallest possible step.
  b.rgba[4 * 5 + 2] ^= 1;
  b.rgba[4 * 9 + 3] = 0;  // alpha alone is not compared
  EXPECT_EQ(differing_pixels(a, a), 0u);
  EXPECT_EQ(differing_pixels(a, b), 1u);
  // The sizes differ, so all 8 * 9 = 72 pixels count, even those whose colours agree.
  EXPECT_EQ(differing_pixels(a, gradient(8, 9)), 72u);
}

TEST(GoldenPicture, AMismatchNamesItsCountAndLeavesThePictureBeside) {
  const fs::path dir = fs::path(::testing::TempDir()) / "golden_match";
  fs::create_directories(dir);
  const fs::path golden = dir / "scene.png";
  Picture p = gradient(6, 4);
  ASSERT_TRUE(qel_formats::write_png(golden, p.width, p.height, p.rgba));
  EXPECT_TRUE(match(p, golden, dir));
  p.rgba[0] ^= 0x80;
  // Byte 40 is the red of pixel 10 and byte 0 that of pixel 0, so two separate pixels differ.
  p.rgba[40] ^= 0x80;
  auto failed = match(p, golden, dir);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("2 pixels differ"), std::string::npos) << failed.error();
  // The rejected picture takes the golden file's stem: scene.png gives scene.actual.png.
  auto actual = read_png(dir / "scene.actual.png");
  ASSERT_TRUE(actual);
  EXPECT_EQ(actual->rgba, p.rgba);
  EXPECT_FALSE(match(p, dir / "missing.png", dir)) << "no golden, no match";
}

TEST(GoldenPicture, RefusesFilesThatAreNoPng) {
  const fs::path path = fs::path(::testing::TempDir()) / "golden_not.png";
  std::ofstream(path) << "not a picture";
  EXPECT_FALSE(read_png(path));
  EXPECT_FALSE(read_png(path.string() + ".absent"));
}

}  // namespace
}  // namespace qel_testkit::golden
