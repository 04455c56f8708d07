#pragma once

// The world-map overlay's data that follows from a world, written where the overlay keeps it:
// the area file sets (`WorldmapArea` {file, blocks x, blocks z, default result} per area), the
// colour the terrain fades toward, and the two texture-animation slot tables with their frame
// lists (area_files.h).

#include <cstdint>
#include <expected>
#include <string>

#include "qel_core/memory/memory.h"
#include "qel_testkit/worldmap/world.h"

namespace qel_testkit::worldmap {

std::expected<void, std::string> install_world_data(qel_core::memory::GameMemory& memory,
                                                    const World& world);

}  // namespace qel_testkit::worldmap
