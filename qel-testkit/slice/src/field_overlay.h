#pragma once

// The field overlay's image as its file carries it, from the overlay area on.

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/field/overlay.h"

namespace qel_testkit::slice {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kOverlayArea = game_globals::mode_overlay_area;
inline constexpr std::uint32_t kOverlayImageEnd = 0x800AF000;  // past the tables it carries
inline constexpr std::uint32_t kFieldEntry = 0x80077E88;
inline constexpr std::uint32_t kFieldAreaEnd = 0x800C5000;  // past the field's last global

// The handler tables, the camera's octant tables, the music wave table, the text images'
// places, the direction and d-pad tables and the character sprite ids, then tables of the
// caller's (address, bytes), then the checked code at every row: a row that a table would
// cover is refused.
std::expected<Bytes, std::string> field_overlay_image(
    const field::FieldOverlay& overlay, const std::vector<std::pair<std::uint32_t, Bytes>>& tables);

}  // namespace qel_testkit::slice
