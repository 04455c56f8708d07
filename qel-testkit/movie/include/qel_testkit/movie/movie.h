#pragma once

// Synthetic movies for the movie player's tests: an encoder from pictures to the console's
// movie frames (macroblocks, DCT, quantisation, version 2 and 3 bitstreams in the public MPEG-1
// coefficient code with the format's escape and end codes), the run-level codes the player's
// bitstream decoder must write for each frame, and the player's image: the movie overlay's
// code bytes at the callback addresses, the decoder's tables in their layout and the movie
// decoder's default tables. Every value is the kit's own making.

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/disc/overlay_code.h"

namespace qel_testkit::movie {

using Bytes = std::vector<std::uint8_t>;

// A picture of 8-bit red, green, blue triples, rows top to bottom; width and height are
// multiples of 16.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes rgb;
};

// A smooth test picture that changes with `seed` (gradients and soft discs), with a fine
// texture of up to `detail` levels either way over it, which makes for more and longer codes.
Picture test_picture(std::uint32_t width, std::uint32_t height, std::uint32_t seed,
                     std::uint32_t detail = 0);

struct Frame {
  // The frame's bytes as the disc holds them: command word, scale, version, code bits.
  Bytes bitstream;
  // What the bitstream decoder writes: the command word's two halves, then per block its DC,
  // AC run-level codes and 0xFE00, then 65 halfwords 0xFE00.
  std::vector<std::uint16_t> codes;
};

// One picture as a frame of version 2 (direct DC) or 3 (predicted DC) at quantiser scale
// `scale` (1 to 62), macroblocks column by column, each Cr, Cb, then the four luma blocks.
Frame encode(const Picture& picture, std::uint32_t version, std::uint32_t scale);

// A frame of hand-written run-level codes: `blocks` of one DC level and AC (run, level) pairs.
struct Block {
  std::int32_t dc = 0;
  std::vector<std::pair<std::uint32_t, std::int32_t>> ac;
};
Frame encode_blocks(std::span<const Block> blocks, std::uint32_t version, std::uint32_t scale);

// The movie decoder's output for a frame's codes with the kit's tables, in 15-bit or 24-bit
// output, placed as the player places its slices: rows of the picture's width in halfword units
// (a 24-bit pixel is 1.5 of them).
std::vector<std::uint16_t> decoded_picture(const Frame& frame, std::uint32_t width,
                                           std::uint32_t height, bool depth24);

// The decoder's tables as the movie overlay holds them.
inline constexpr std::uint32_t kDcTableLuma = game_globals::movie_dc_table_luma;
inline constexpr std::uint32_t kDcTableChroma = game_globals::movie_dc_table_chroma;
inline constexpr std::uint32_t kAcTableA = game_globals::movie_ac_table_a;
inline constexpr std::uint32_t kAcTableB = game_globals::movie_ac_table_b;
inline constexpr std::uint32_t kDecoderTables =
    game_globals::system_table_block0;  // two 33-word blocks
Bytes dc_table_luma();
Bytes dc_table_chroma();
Bytes ac_table_a();
Bytes ac_table_b();
// The quantisation tables' and the IDCT scale table's commands with their 32 words each.
Bytes decoder_tables();

// The movie overlay from kImageBase to its zero-initialised globals: filler, each row's
// group code at its address, the tables at theirs.
inline constexpr std::uint32_t kImageBase = 0x801D3000;
inline constexpr std::uint32_t kImageEnd = 0x801E8910;
Bytes player_image(std::span<const disc::CodeRow> rows);

// The quantisation table both the encoder and the decoder's tables use, in zigzag order.
const std::array<std::uint8_t, 64>& quantisation();

}  // namespace qel_testkit::movie
