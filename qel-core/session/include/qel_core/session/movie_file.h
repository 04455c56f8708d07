#pragma once

// A movie file's length as the drive reads it from the disc in it.

#include <cstdint>
#include <expected>
#include <string>

#include "qel_core/runtime/device_ports.h"

namespace qel_core::movie {

// The length a movie file is taken to have when no header names its last frame.
inline constexpr std::uint16_t kDefaultLastFrame = 3200;

// The last frame of a movie file in group 0 or 1 for the debug movie test, as the drive reads it
// from the disc: "The disc is still being read; try again." while its bytes are not fetched,
// "The movie's length could not be read: " and the error otherwise.
std::expected<std::uint16_t, std::string> last_frame(runtime::CdPort* cd, std::uint32_t movie,
                                                     std::uint32_t group);

}  // namespace qel_core::movie
