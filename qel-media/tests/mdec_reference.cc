/*
 * Decodes a run of packed 32-bit words into pixel words in plain scalar steps, keeping the blocks
 * of each colour macroblock beside its output. decode splits every word into two halves and feeds
 * them to a Decoder, which is a small state machine: a half either opens a block, adds a
 * coefficient or ends the block. An ended block goes through the inverse transform and then
 * straight out as monochrome pixels, or waits until six blocks make a colour macroblock. Only
 * colour macroblocks are added to kept.
 */
#include "mdec_reference.h"

#include <algorithm>
#include <vector>

#include "qel_core/memory/hash.h"

namespace qel_media::mdec::reference {
namespace {

constexpr std::uint16_t kFiller = 0xFE00;

int clamp_level(int v) { return std::clamp(v, -1024, 1023); }

// A signed value clamped to a byte, moved to 0..255 unless the output is signed.
std::uint8_t output_byte(int v, bool is_signed) {
  return static_cast<std::uint8_t>(std::clamp(v, -128, 127) + (is_signed ? 0 : 128));
}

class Decoder {
 public:
  Decoder(const Mdec& tables, std::uint32_t command) : tables_(tables), command_(command) {}

  // The low ten bits are a signed level, so 0x3FF is -1. The high six are the scale in a block's
  // first half and the run of skipped zeros in later ones.
  void feed(std::uint16_t half) {
    const int level = (half & 0x3FF) >= 0x200 ? (half & 0x3FF) - 0x400 : half & 0x3FF;
    const unsigned n = half >> 10;
    if (!in_block_) {
      // Between blocks the filler is skipped, so padding after a block that ended by itself does
      // not open a new one.
      if (half != kFiller) start_block(level, n);
      return;
    }
    const unsigned d = index_ + n;
    // index_ + n + 1 would pass 63. The end code 0xFE00 has a run of 63, so it lands here from any
    // position.
    if (d > 62) {
      finish_block();
      return;
    }
    const unsigned k = d + 1;
    index_ = k;
    if (qscale_ == 0) {
      // Scale 0 bypasses the table, the rounding and the zigzag: k is used directly as the raster
      // index. Doubling a ten-bit level stays within -1024..1022, so no clamp is needed.
      coefficients_[k] = static_cast<std::int16_t>(2 * level);
    } else {
      // The shift rounds down for negatives too: level -1, scale 1 and entry 66 give (-66 + 4) >>
      // 3 = -8.
      const int v = (level * qscale_ * quant_table()[k] + 4) >> 3;
      coefficients_[Mdec::kZigzag[k]] = static_cast<std::int16_t>(clamp_level(v));
    }
    // Position 63 ends the block without an end code.
    if (k == 63) finish_block();
  }

  Decoded done() && { return std::move(out_); }

 private:
  Depth depth() const { return static_cast<Depth>((command_ >> 27) & 3); }
  bool is_signed() const { return (command_ >> 26) & 1; }

  const std::array<std::uint8_t, 64>& quant_table() const {
    const bool colour = depth() == Depth::kTrueColor || depth() == Depth::kFifteenBit;
    return colour && block_index_ < 2 ? tables_.color_table : tables_.luma_table;
  }

  void start_block(int level, unsigned scale) {
    coefficients_.fill(0);
    qscale_ = static_cast<int>(scale);
    index_ = 0;
    in_block_ = true;
    // The DC level is multiplied by table entry 0 alone; the scale only matters here by being zero
    // or not.
    coefficients_[0] =
        static_cast<std::int16_t>(scale == 0 ? 2 * level : clamp_level(level * quant_table()[0]));
  }

  void finish_block() {
    in_block_ = false;
    const IdctMatrix matrix = IdctMatrix::from_scale(tables_.scale_table);
    if (depth() == Depth::kFourBit || depth() == Depth::kEightBit) {
      // Monochrome never advances block_index_, so each block reuses slot 0.
      idct(coefficients_, matrix, blocks_[0]);
      emit_monochrome();
      return;
    }
    idct(coefficients_, matrix, blocks_[block_index_]);
    scales_[block_index_] = static_cast<std::uint8_t>(qscale_);
    if (++block_index_ == 6) {
      block_index_ = 0;
      emit_macroblock();
    }
  }

  void emit_monochrome() {
    std::uint8_t pixels[64];
    for (int i = 0; i < 64; ++i) {
      // Keeps nine bits and sign-extends them before the clamp, so 300 wraps to -212 and comes out
      // as the lowest value, not the highest.
      const int low = blocks_[0][i] & 0x1FF;
      pixels[i] = output_byte(low >= 0x100 ? low - 0x200 : low, is_signed());
    }
    // Four 8-bit or eight 4-bit pixels a word, the first in the low bits.
    const bool eight = depth() == Depth::kEightBit;
    const int per_word = eight ? 4 : 8;
    for (int first = 0; first < 64; first += per_word) {
      std::uint32_t word = 0;
      for (int k = 0; k < per_word; ++k) {
        const std::uint32_t value = eight ? pixels[first + k] : pixels[first + k] >> 4;
        word |= value << (k * (eight ? 8 : 4));
      }
      out_.words.push_back(word);
    }
  }

  void emit_macroblock() {
    const std::size_t first_word = out_.words.size();
    const Block& cr = blocks_[0];
    const Block& cb = blocks_[1];
    int red[64], green[64], blue[64];
    for (int c = 0; c < 64; ++c) {
      red[c] = (cr[c] * 5743 + 2048) >> 12;
      green[c] = (cr[c] * -2926 + cb[c] * -1408 + 2048) >> 12;
      blue[c] = (cb[c] * 7258 + 2048) >> 12;
    }
    std::uint8_t rgb[16 * 16 * 3];
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Slots 2 to 5 hold the four luma quadrants, while one chroma sample serves a 2 x 2
        // square. Pixel x = 9, y = 3 reads slot 3 at index 25 and chroma index 12.
        const Block& luma_block = blocks_[2 + (y < 8 ? 0 : 2) + (x < 8 ? 0 : 1)];
        const int luma = luma_block[(y % 8) * 8 + x % 8];
        const int c = (x / 2) + (y / 2) * 8;
        std::uint8_t* p = rgb + (y * 16 + x) * 3;
        p[0] = output_byte(luma + red[c], is_signed());
        p[1] = output_byte(luma + green[c], is_signed());
        p[2] = output_byte(luma + blue[c], is_signed());
      }
    }
    if (depth() == Depth::kTrueColor) {
      for (int w = 0; w < 192; ++w) {
        const std::uint8_t* p = rgb + 4 * w;
        out_.words.push_back(p[0] | p[1] << 8 | p[2] << 16 |
                             static_cast<std::uint32_t>(p[3]) << 24);
      }
    } else {
      const std::uint32_t bit15 = ((command_ >> 25) & 1) << 15;
      for (int i = 0; i < 256; i += 2) {
        std::uint32_t halves[2];
        for (int h = 0; h < 2; ++h) {
          const std::uint8_t* p = rgb + 3 * (i + h);
          halves[h] = (p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | bit15;
        }
        out_.words.push_back(halves[0] | halves[1] << 16);
      }
    }
    Macroblock& mb = out_.kept.emplace_back();
    // Blocks arrive as Cr, Cb, then four luma, and are kept with luma first, then Cb, Cr. scales_
    // is copied below in arrival order.
    constexpr std::size_t kOrder[6] = {2, 3, 4, 5, 1, 0};
    for (std::size_t i = 0; i < 6; ++i) mb.blocks[i] = blocks_[kOrder[i]];
    mb.scales = scales_;
    mb.truecolor = depth() == Depth::kTrueColor;
    // FNV-1a over the macroblock's output bytes, low byte of each word first.
    std::vector<std::uint8_t> bytes;
    // Starts at first_word because out_.words also holds the earlier macroblocks.
    for (std::size_t i = 4 * first_word; i < 4 * out_.words.size(); ++i)
      bytes.push_back(static_cast<std::uint8_t>(out_.words[i / 4] >> (8 * (i % 4))));
    mb.hash = qel_core::fnv1a64(bytes);
  }

  const Mdec& tables_;
  std::uint32_t command_;
  Block coefficients_{};
  std::array<Block, 6> blocks_{};
  std::array<std::uint8_t, 6> scales_{};
  std::size_t block_index_ = 0;
  // Data position of the last coefficient read, before any zigzag.
  unsigned index_ = 0;
  int qscale_ = 0;
  bool in_block_ = false;
  Decoded out_;
};

}  // namespace

Decoded decode(const Mdec& tables, std::uint32_t command, std::span<const std::uint32_t> words) {
  Decoder decoder(tables, command);
  // The command's low 16 bits cap the word count. A block or macroblock still open when the words
  // run out yields no output.
  for (std::uint32_t word : words.first(std::min<std::size_t>(words.size(), command & 0xFFFF))) {
    decoder.feed(static_cast<std::uint16_t>(word));
    decoder.feed(static_cast<std::uint16_t>(word >> 16));
  }
  return std::move(decoder).done();
}

}  // namespace qel_media::mdec::reference
