#pragma once

// The console's movie decoder as a plain record without timing: command and parameter words in,
// pixel words out, with the kept macroblocks for the enhanced renderer and its blob.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <span>
#include <vector>

#include "qel_media/fifo.h"
#include "qel_media/idct.h"
#include "qel_media/snapshot.h"

namespace qel_media::mdec {

// Output depth, command bits 27-28.
enum class Depth : std::uint8_t { kFourBit = 0, kEightBit = 1, kTrueColor = 2, kFifteenBit = 3 };

// Words of one output unit (a block or a macroblock) at each depth.
std::uint32_t unit_words(Depth depth);

// One decoded colour macroblock, kept for the enhanced renderer's movie enlargement.
struct Macroblock {
  std::array<Block, 6> blocks{};         // Y1, Y2, Y3, Y4, Cb, Cr
  std::uint64_t hash = 0;                // FNV-1a 64 of the output words it produced
  std::array<std::uint8_t, 6> scales{};  // quantiser scales, decode order Cr, Cb, Y1..Y4
  bool truecolor = false;                // 24-bit output rather than 15-bit
  bool operator==(const Macroblock&) const = default;
};

inline constexpr std::size_t kKeptMacroblocks = 4096;

// The movie decoder as a plain record: command and parameter words in, pixel words out.
struct Mdec {
  static const Block kDefaultScale;
  static const std::array<std::uint8_t, 64> kDefaultQuant;
  static const std::array<std::uint8_t, 64> kZigzag;

  std::array<std::uint8_t, 64> luma_table = kDefaultQuant;
  std::array<std::uint8_t, 64> color_table = kDefaultQuant;
  Block scale_table = kDefaultScale;
  Block coefficients{};
  std::array<Block, 6> blocks{};  // decode order Cr, Cb, Y1..Y4
  std::uint32_t command_word = 0;
  std::uint8_t phase = 0;  // 0 idle, 1 decoding, 2 quantisation tables, 3 scale table
  std::uint32_t remaining = 0;
  std::uint32_t index = 0;
  std::uint16_t reply = 0;
  bool last_word = false;
  bool dma_in = false;
  bool dma_out = false;
  std::uint8_t block_index = 0;
  bool in_block = false;
  std::uint8_t coefficient_index = 0;
  std::uint8_t qscale = 0;
  std::array<std::uint8_t, 6> block_scales{};
  Fifo<std::uint32_t> output;
  std::uint32_t output_count = 0;
  bool keep = false;
  std::deque<Macroblock> decoded;

  // A word written to the command port.
  void command(std::uint32_t word);
  // One parameter word for the current phase; ignored while idle.
  void parameter(std::uint32_t word);
  // Parameter words in order while a command wants them; returns how many were taken.
  std::size_t push_input(std::span<const std::uint32_t> words);
  void control(std::uint32_t word);
  std::uint32_t status() const;
  // Moves min(out.size(), queued) output words into out; returns how many.
  std::size_t pop_output(std::span<std::uint32_t> out);
  // The first min(n, queued) output words in place, and their removal, as pop_output does both.
  std::span<const std::uint32_t> peek_output(std::size_t n) const { return output.front(n); }
  void drop_output(std::size_t n);

  void keep_decoded(bool flag);
  std::vector<Macroblock> take_decoded();

  Depth depth() const { return static_cast<Depth>((command_word >> 27) & 3); }

  std::vector<std::uint8_t> save() const;
  static std::expected<Mdec, snapshot::SnapshotError> load(std::span<const std::uint8_t> blob);

 private:
  // Parameter words of a decode, two half-words each, low half first.
  void decode_words(std::span<const std::uint32_t> words);
  void start_block(int level, unsigned scale);
  // How the open block's coefficients are dequantised and placed: (level x scale x quant[k] +
  // 4) >> 3 at raster index place[k].
  struct BlockCoding {
    int scale;
    const std::uint8_t* quant;
    const std::uint8_t* place;
  };
  BlockCoding block_coding() const;
  void finish_block();
  void complete();
  const std::array<std::uint8_t, 64>& quant_table() const;
  void emit_monochrome();
  void emit_macroblock();
  void keep_macroblock(std::size_t first_word);

  // Derived from the scale table and never saved: the pre-shifted matrix of `matrix_scale` (all
  // zero, like its matrix, at first).
  Block matrix_scale{};
  IdctMatrix matrix{};
};

}  // namespace qel_media::mdec
