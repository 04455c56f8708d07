// The movie kit's own checks: its codes decoded by the movie decoder give back the picture,
// and its decoder tables hold every coefficient code where the bitstream decoder looks.
#include "qel_testkit/movie/movie.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../src/codes.h"

namespace qel_testkit::movie {
namespace {

std::uint32_t le32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The codes through the movie decoder in 24-bit output, as red, green, blue bytes.
Bytes decode(const Frame& frame, std::uint32_t width, std::uint32_t height) {
  const std::vector<std::uint16_t> halves = decoded_picture(frame, width, height, true);
  Bytes rgb(2 * halves.size());
  for (std::size_t i = 0; i < halves.size(); i++) {
    rgb[2 * i] = static_cast<std::uint8_t>(halves[i]);
    rgb[2 * i + 1] = static_cast<std::uint8_t>(halves[i] >> 8);
  }
  return rgb;
}

double psnr(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); i++) sum += (a[i] - b[i]) * double(a[i] - b[i]);
  return 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

TEST(MovieKit, EncodedPicturesComeBackThroughTheMovieDecoder) {
  for (const std::uint32_t version : {2u, 3u}) {
    const Picture p = test_picture(64, 48, 5);
    const Frame frame = encode(p, version, 2);
    EXPECT_GE(psnr(decode(frame, 64, 48), p.rgb), 30.0) << "version " << version;
    EXPECT_EQ(frame.bitstream[6], version);
  }
}

TEST(MovieKit, EveryCoefficientCodeIsFoundWhereTheDecoderLooks) {
  const Bytes a = ac_table_a();
  const Bytes b = ac_table_b();
  for (const codes::Coefficient& c : codes::coefficients()) {
    for (const std::uint32_t sign : {0u, 1u}) {
      std::string bits = std::string(c.bits) + (sign ? "1" : "0");
      const std::uint32_t length = static_cast<std::uint32_t>(bits.size());
      bits.resize(32, '0');
      const std::uint32_t window = static_cast<std::uint32_t>(std::stoul(bits, nullptr, 2));
      std::uint32_t entry = le32(a, 8 * (window >> 19));
      std::uint32_t used = 0;
      if (entry == 0) {
        used = 8;
        entry = le32(b, 4 * ((window << 8) >> 23));
      }
      const std::uint32_t level = sign ? (0x400 - c.level) & 0x3FF : c.level;
      EXPECT_EQ(entry >> 16, c.run << 10 | level) << c.bits;
      EXPECT_EQ(used + (entry & 0x1F) >= length, true) << c.bits;
    }
  }
}

}  // namespace
}  // namespace qel_testkit::movie
