#pragma once

// A colour macroblock's six IDCT blocks turned into its output pixel words, 24-bit or 15-bit, on
// the fastest of its equal paths.

#include <array>
#include <cstddef>
#include <cstdint>

#include "qel_media/idct.h"

namespace qel_media::mdec {

// Words a converted macroblock may touch: 192 for 24-bit output and one spare, which the
// vector path may overwrite past the last pixel.
inline constexpr std::size_t kConvertedWords = 193;

// The six IDCT blocks of a colour macroblock (decode order Cr, Cb, Y1..Y4) as its output words:
// 192 of 24-bit pixels or 128 of 15-bit ones, with `bit15` as bit 15 of every 15-bit pixel and
// 128 added to each colour unless `is_signed`. `out` holds kConvertedWords.
void convert_macroblock(const std::array<Block, 6>& blocks, bool is_signed, bool truecolor,
                        bool bit15, std::uint32_t* out);
// The same without vector instructions: what `convert_macroblock` runs where SSE2 is missing.
void convert_macroblock_portable(const std::array<Block, 6>& blocks, bool is_signed, bool truecolor,
                                 bool bit15, std::uint32_t* out);

// The ways `convert_macroblock` can run: it takes the fastest one this build and processor
// have. Each gives the same words for every input.
enum class ColourPath { kPlain, kSse2, kAvx2 };
bool colour_path_available(ColourPath path);
// `convert_macroblock` by the given path; one this machine lacks gives way to the plain one.
void convert_macroblock_with(ColourPath path, const std::array<Block, 6>& blocks, bool is_signed,
                             bool truecolor, bool bit15, std::uint32_t* out);

}  // namespace qel_media::mdec
