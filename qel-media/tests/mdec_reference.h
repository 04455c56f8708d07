#pragma once

// The decode path as first written, half-word by half-word and pixel by pixel, each macroblock's
// offsets, clamps and packing done one channel at a time: the reference the decoder's runs are
// checked against, and the benchmark's baseline.

#include <cstdint>
#include <span>
#include <vector>

#include "qel_media/mdec.h"

namespace qel_media::mdec::reference {

struct Decoded {
  std::vector<std::uint32_t> words;
  std::vector<Macroblock> kept;  // every colour macroblock, as a keeping decoder holds them
};

// The output of one decode command (bits 25-28 of `command`) given `words`, with the tables
// of `tables`, from an idle decoder.
Decoded decode(const Mdec& tables, std::uint32_t command, std::span<const std::uint32_t> words);

}  // namespace qel_media::mdec::reference
