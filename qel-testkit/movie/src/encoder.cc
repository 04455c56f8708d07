/*
 * Turns pictures, or hand-written blocks, into movie frames, and makes the test pictures and the
 * quantisation table. A picture is split into luma and half-size chroma planes, cut into 8x8
 * blocks, transformed, quantised and handed to an Encoder in the order the format expects. The
 * Encoder writes each block twice in step: as bits for the disc and as the run-level codes a
 * bitstream decoder should get from them. Both must carry the same clamped values, or tests
 * comparing the two would fail.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "codes.h"
#include "qel_testkit/movie/movie.h"

namespace qel_testkit::movie {
namespace {

constexpr std::uint16_t kEndCode = 0xFE00;
constexpr std::uint32_t kEndCodes = 65;
// The low 16 bits are clear because finish() puts the count of parameter words there.
constexpr std::uint32_t kCommand = 0x38000000;

// Maps a scan position to its row * 8 + column index: position 2 is index 8, row 1 column 0.
constexpr std::array<std::uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Bits most significant first, packed into little-endian halfwords.
class BitWriter {
 public:
  void put(std::string_view bits) {
    for (char c : bits) put_bit(c == '1');
  }
  void put(std::uint32_t value, std::uint32_t count) {
    for (std::uint32_t i = count; i-- > 0;) put_bit((value >> i) & 1);
  }
  // Pads to a whole halfword, then adds `extra` zero halfwords. The padding goes into the writer
  // itself, so a second call would add more.
  Bytes halfwords(std::size_t extra) {
    while (count_ % 16 != 0) put_bit(false);
    for (std::size_t i = 0; i < 16 * extra; i++) put_bit(false);
    return bytes_;
  }

 private:
  // The first bit of a halfword is its bit 15, which little-endian order puts in the second byte:
  // a lone 1 gives the bytes 0x00 0x80.
  void put_bit(bool bit) {
    const std::size_t half = count_ / 16;
    if (2 * half + 2 > bytes_.size()) bytes_.resize(2 * half + 2, 0);
    const std::uint32_t shift = 15 - count_ % 16;
    std::uint16_t word = static_cast<std::uint16_t>(bytes_[2 * half] | bytes_[2 * half + 1] << 8);
    if (bit) word = static_cast<std::uint16_t>(word | 1u << shift);
    bytes_[2 * half] = static_cast<std::uint8_t>(word);
    bytes_[2 * half + 1] = static_cast<std::uint8_t>(word >> 8);
    ++count_;
  }
  Bytes bytes_;
  std::size_t count_ = 0;
};

// Run in the top 6 bits, level as 10-bit two's complement: run 2, level -1 is 0x0BFF. A run must
// stay below 64 to fit.
std::uint16_t run_level(std::uint32_t run, std::int32_t level) {
  return static_cast<std::uint16_t>(run << 10 | (static_cast<std::uint32_t>(level) & 0x3FF));
}

// The number of bits in the magnitude: 0 gives 0, and 5 and -5 both give 3.
std::uint32_t size_of(std::int32_t v) {
  std::uint32_t n = 0;
  for (std::uint32_t a = static_cast<std::uint32_t>(std::abs(v)); a != 0; a >>= 1) ++n;
  return n;
}

// Blocks must come in stream order, since version 3 codes each DC against the one before it, and
// finish() comes once, after the last block.
class Encoder {
 public:
  Encoder(std::uint32_t version, std::uint32_t scale) : version_(version), scale_(scale) {
    // A scale of 63 would fill the top six bits, so that a DC of -512 became 0xFE00, the end code.
    if (scale == 0 || scale > 62) throw std::invalid_argument("scale is 1 to 62");
  }

  // One block; `component` 0 Cr, 1 Cb, 2 luma. v3 DC levels count in steps of 4.
  void block(std::uint32_t component, const Block& b) {
    if (version_ > 2) {
      // The clamp keeps differences within -255 to 255, so their size never exceeds 8, the largest
      // the DC size codes have.
      const std::int32_t target = std::clamp(b.dc, -128, 127);
      std::int32_t& predictor = predictors_[component];
      const std::int32_t v = target - predictor;
      // Keeps the clamped value, the one a decoder arrives at, so that errors do not build up.
      predictor = target;
      const std::uint32_t n = size_of(v);
      bits_.put(component == 2 ? codes::dc_luma(n) : codes::dc_chroma(n));
      // A negative difference is sent with 2^n - 1 added, which leaves its top bit 0, while a
      // positive one has it 1. Going from 5 to 2 gives -3: size 2, bits 00. Size 0 needs no bits.
      if (n != 0) bits_.put(static_cast<std::uint32_t>(v >= 0 ? v : v + (1 << n) - 1), n);
      codes_.push_back(static_cast<std::uint16_t>(
          scale_ << 10 | (static_cast<std::uint32_t>(target) & 0xFF) << 2));
    } else {
      // 0x1FF is the frame's end.
      const std::int32_t dc = std::clamp(b.dc, -512, 510);
      bits_.put(static_cast<std::uint32_t>(dc) & 0x3FF, 10);
      codes_.push_back(static_cast<std::uint16_t>(scale_ << 10 | (dc & 0x3FF)));
    }
    for (const auto& [run, level] : b.ac) {
      // Stopping at -511 keeps run 63 from forming 0xFE00, the end code, with level -512.
      const std::int32_t l = std::clamp(level, -511, 511);
      const auto code = codes::coefficient(run, static_cast<std::uint32_t>(std::abs(l)));
      // Pairs without a code of their own, and level 0 from hand-written blocks, go out as an
      // escape: run 3, level 0 is sent as 0x0C00.
      if (code && l != 0) {
        bits_.put(*code);
        bits_.put(l < 0 ? 1u : 0u, 1);
      } else {
        bits_.put(codes::kEscape);
        bits_.put(run_level(run, l), 16);
      }
      codes_.push_back(run_level(run, l));
    }
    bits_.put(codes::kEndOfBlock);
    codes_.push_back(kEndCode);
  }

  Frame finish() {
    bits_.put(version_ > 2 ? 0x3FFu : 0x1FFu, 10);
    const Bytes code_bits = bits_.halfwords(2);
    // Rounds the codes up to blocks of 64 halfwords, or 32 words: 100 codes count as 64 words. The
    // gap is at most 63 halfwords, which the 65 end codes appended below fill.
    const std::uint32_t words = 32 * static_cast<std::uint32_t>((codes_.size() + 63) / 64);
    const std::uint32_t command = kCommand | words;
    Frame frame;
    frame.bitstream.assign(8 + code_bits.size(), 0);
    for (std::size_t i = 0; i < 4; i++)
      frame.bitstream[i] = static_cast<std::uint8_t>(command >> (8 * i));
    for (std::size_t i = 0; i < 2; i++) {
      frame.bitstream[4 + i] = static_cast<std::uint8_t>(scale_ >> (8 * i));
      frame.bitstream[6 + i] = static_cast<std::uint8_t>(version_ >> (8 * i));
    }
    std::copy(code_bits.begin(), code_bits.end(), frame.bitstream.begin() + 8);
    frame.codes = {static_cast<std::uint16_t>(command), static_cast<std::uint16_t>(command >> 16)};
    frame.codes.insert(frame.codes.end(), codes_.begin(), codes_.end());
    frame.codes.insert(frame.codes.end(), kEndCodes, kEndCode);
    return frame;
  }

  std::uint32_t scale() const { return scale_; }
  std::uint32_t version() const { return version_; }

 private:
  std::uint32_t version_;
  std::uint32_t scale_;
  // The last DC of Cr, Cb and luma, from 0 at the frame's start. The four luma blocks share one.
  std::array<std::int32_t, 3> predictors_{};
  BitWriter bits_;
  std::vector<std::uint16_t> codes_;
};

using Samples = std::array<double, 64>;

// The orthonormal 8x8 DCT, the inverse of the movie decoder's transform.
Samples forward_dct(const Samples& in) {
  // Transforms the rows, then the columns, with one basis table built on first use. A flat block
  // of value v gives 8 * v at index 0 and, but for rounding, 0 elsewhere.
  static const auto basis = [] {
    std::array<double, 64> c{};
    for (int u = 0; u < 8; u++) {
      for (int x = 0; x < 8; x++) {
        const double k = u == 0 ? std::sqrt(0.125) : 0.5;
        c[u * 8 + x] = k * std::cos((2 * x + 1) * u * std::numbers::pi / 16);
      }
    }
    return c;
  }();
  Samples rows{};
  for (int y = 0; y < 8; y++) {
    for (int u = 0; u < 8; u++) {
      double s = 0;
      for (int x = 0; x < 8; x++) s += basis[u * 8 + x] * in[y * 8 + x];
      rows[y * 8 + u] = s;
    }
  }
  Samples out{};
  for (int v = 0; v < 8; v++) {
    for (int u = 0; u < 8; u++) {
      double s = 0;
      for (int y = 0; y < 8; y++) s += basis[v * 8 + y] * rows[y * 8 + u];
      out[v * 8 + u] = s;
    }
  }
  return out;
}

Block quantise(const Samples& samples, const Encoder& encoder) {
  const Samples f = forward_dct(samples);
  const auto& q = quantisation();
  Block b;
  const double dc = f[0] / q[0];
  // A flat block of 100 has f[0] = 800, so its DC is 400 in version 2 and 100 in version 3, whose
  // steps are four times as large.
  b.dc = static_cast<std::int32_t>(std::lround(encoder.version() > 2 ? dc / 4 : dc));
  std::uint32_t run = 0;
  for (std::uint32_t k = 1; k < 64; k++) {
    // The coefficient is looked up through the zigzag, but q is already in that order. At scale 3
    // and k = 1 the step is 3 * 16 / 8 = 6, so a coefficient of 30 becomes level 5.
    const double level = 8 * f[kZigzag[k]] / (encoder.scale() * q[k]);
    const auto l = static_cast<std::int32_t>(std::lround(level));
    if (l == 0) {
      ++run;
      continue;
    }
    // Zeros after the last stored level are never written; the end of block stands for them.
    b.ac.emplace_back(run, l);
    run = 0;
  }
  return b;
}

struct Planes {
  std::vector<double> y, cb, cr;  // y full size, chroma at half size
  std::uint32_t width, height;
};

Planes planes(const Picture& p) {
  Planes out{std::vector<double>(p.width * p.height), std::vector<double>(p.width * p.height / 4),
             std::vector<double>(p.width * p.height / 4), p.width, p.height};
  std::vector<double> cb(p.width * p.height), cr(p.width * p.height);
  for (std::uint32_t i = 0; i < p.width * p.height; i++) {
    const double r = p.rgb[3 * i], g = p.rgb[3 * i + 1], b = p.rgb[3 * i + 2];
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    // Luma is centred on 0 to match the signed DC; the colour differences already are.
    out.y[i] = y - 128;
    cb[i] = (b - y) / 1.772;
    cr[i] = (r - y) / 1.402;
  }
  const std::uint32_t w = p.width / 2;
  for (std::uint32_t y = 0; y < p.height / 2; y++) {
    for (std::uint32_t x = 0; x < w; x++) {
      // The top left of the 2 x 2 pixels averaged into one chroma sample, so width and height must
      // be even.
      const std::uint32_t at = 2 * y * p.width + 2 * x;
      auto mean = [&](const std::vector<double>& v) {
        return (v[at] + v[at + 1] + v[at + p.width] + v[at + p.width + 1]) / 4;
      };
      out.cb[y * w + x] = mean(cb);
      out.cr[y * w + x] = mean(cr);
    }
  }
  return out;
}

Samples cut(const std::vector<double>& plane, std::uint32_t width, std::uint32_t x0,
            std::uint32_t y0) {
  Samples s{};
  for (std::uint32_t y = 0; y < 8; y++) {
    for (std::uint32_t x = 0; x < 8; x++) s[y * 8 + x] = plane[(y0 + y) * width + x0 + x];
  }
  return s;
}

}  // namespace

const std::array<std::uint8_t, 64>& quantisation() {
  static const std::array<std::uint8_t, 64> table = [] {
    std::array<std::uint8_t, 64> t{};
    t[0] = 2;
    // Steps grow from 16 at k = 1 to 47 at k = 63, so higher frequencies are kept more coarsely.
    for (std::uint32_t k = 1; k < 64; k++) t[k] = static_cast<std::uint8_t>(16 + k / 2);
    return t;
  }();
  return table;
}

Picture test_picture(std::uint32_t width, std::uint32_t height, std::uint32_t seed,
                     std::uint32_t detail) {
  Picture p{width, height, Bytes(3 * width * height)};
  const double s = seed;
  for (std::uint32_t y = 0; y < height; y++) {
    for (std::uint32_t x = 0; x < width; x++) {
      const double dx = x - (width / 2.0 + 40 * std::sin(s)), dy = y - height / 2.0;
      const double disc = std::exp(-(dx * dx + dy * dy) / 2000.0);
      const double r = 128 + 90 * std::sin(x / 37.0 + s) + 30 * disc;
      const double g = 128 + 80 * std::cos(y / 29.0 + 0.7 * s) - 20 * disc;
      const double b = 128 + 70 * std::sin((x + y) / 53.0 + 1.3 * s) + 25 * disc;
      const std::uint32_t at = 3 * (y * width + x);
      const double channels[3] = {r, g, b};
      for (std::uint32_t c = 0; c < 3; c++) {
        // A hash of the sample's index, spread over -detail..detail.
        const std::uint32_t hash = (at + c) * 2654435761u >> 13;
        // With `detail` 4 the remainder is 0 to 8 and the texture -4 to 4. The conversion to
        // double comes before the subtraction, so that it can go negative.
        const double texture = detail == 0 ? 0.0 : double(hash % (2 * detail + 1)) - detail;
        p.rgb[at + c] = static_cast<std::uint8_t>(std::clamp(channels[c] + texture, 0.0, 255.0));
      }
    }
  }
  return p;
}

Frame encode(const Picture& picture, std::uint32_t version, std::uint32_t scale) {
  if (picture.width % 16 || picture.height % 16 ||
      picture.rgb.size() != 3 * picture.width * picture.height)
    throw std::invalid_argument("a picture is a whole number of macroblocks");
  Encoder encoder(version, scale);
  const Planes p = planes(picture);
  // Columns are the outer loop, the order in which decoded_picture() places macroblocks.
  for (std::uint32_t mx = 0; mx < picture.width / 16; mx++) {
    for (std::uint32_t my = 0; my < picture.height / 16; my++) {
      encoder.block(0, quantise(cut(p.cr, p.width / 2, 8 * mx, 8 * my), encoder));
      encoder.block(1, quantise(cut(p.cb, p.width / 2, 8 * mx, 8 * my), encoder));
      // Luma blocks go top left, top right, bottom left, bottom right.
      for (std::uint32_t k = 0; k < 4; k++) {
        const Samples luma = cut(p.y, p.width, 16 * mx + 8 * (k % 2), 16 * my + 8 * (k / 2));
        encoder.block(2, quantise(luma, encoder));
      }
    }
  }
  return encoder.finish();
}

Frame encode_blocks(std::span<const Block> blocks, std::uint32_t version, std::uint32_t scale) {
  Encoder encoder(version, scale);
  for (std::size_t i = 0; i < blocks.size(); i++) {
    // Every six blocks make a macroblock, so block 6 is Cr again.
    const std::size_t k = i % 6;
    encoder.block(k < 2 ? static_cast<std::uint32_t>(k) : 2, blocks[i]);
  }
  return encoder.finish();
}

}  // namespace qel_testkit::movie
