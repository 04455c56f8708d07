// The shadows' blur: three box passes each way, checked against a model that averages every
// pixel's window directly (zeros outside, rounded half up).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "paint.h"

namespace qel_toolkit {
namespace {

std::vector<std::uint8_t> model_blur(std::vector<std::uint8_t> mask, int width, int height,
                                     int radius) {
  const int radii[3] = {radius / 3 + (radius % 3 > 0), radius / 3 + (radius % 3 > 1), radius / 3};
  for (int r : radii) {
    if (r == 0) continue;
    const std::uint32_t window = 2 * r + 1;
    for (bool horizontal : {true, false}) {
      std::vector<std::uint8_t> out(mask.size());
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          std::uint32_t sum = 0;
          for (int d = -r; d <= r; ++d) {
            const int px = horizontal ? x + d : x, py = horizontal ? y : y + d;
            if (px >= 0 && px < width && py >= 0 && py < height) sum += mask[py * width + px];
          }
          out[y * width + x] = static_cast<std::uint8_t>((sum + window / 2) / window);
        }
      }
      mask = out;
    }
  }
  return mask;
}

TEST(BoxBlur, EqualsTheDirectAverageOfEveryWindow) {
  // Widths across the column strips' edge (256), radii of each remainder and the largest.
  struct Case {
    int width, height, radius;
  };
  const Case cases[] = {{1, 1, 3},    {7, 5, 1},   {40, 30, 2}, {300, 9, 8},
                        {513, 4, 30}, {3, 260, 5}, {9, 7, 3000}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> mask(std::size_t(c.width) * c.height);
    for (auto& v : mask) v = random() % 4 == 0 ? 255 : static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> blurred = mask;
    box_blur(blurred, c.width, c.height, c.radius);
    EXPECT_EQ(blurred, model_blur(mask, c.width, c.height, c.radius))
        << c.width << " x " << c.height << ", radius " << c.radius;
  }
}

}  // namespace
}  // namespace qel_toolkit
