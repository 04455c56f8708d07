#pragma once

// The Japanese reading: the Japanese release's font, texts paired with the English ones, and
// the movie and sound substitutions of each English disc, from the discs of both releases.

#include <array>
#include <expected>
#include <string>

#include "qel_core/text/japanese/package.h"
#include "qel_disc/source.h"

namespace qel_core::japanese {

// Disc 1 and disc 2, each an open image or none.
using Sources = std::array<qel_disc::source::SectorSource*, 2>;

inline constexpr std::string_view kNoFont = "no Japanese disc gives the Japanese release's font";

std::expected<Japanese, std::string> read(Sources english, Sources japanese);

// Whether unpacked font bytes have the Japanese release's font layout.
bool usable_font(std::span<const std::uint8_t> font);

}  // namespace qel_core::japanese
