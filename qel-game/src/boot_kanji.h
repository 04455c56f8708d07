#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "qel_core/memory.h"

namespace qel_game::boot {

// The least the save screens need until the text subsystem brings its checked font and drawn
// substitutes: the BIOS image's font area copied whole, or blank glyphs. Whether substitutes
// are in use, or why the image cannot serve.
std::expected<bool, std::string> install_font(qel_core::memory::GameMemory& game,
                                              std::optional<std::span<const std::uint8_t>> bios);

}  // namespace qel_game::boot
