#pragma once

// Metadata chains that a CHD reader must refuse, spliced into a CHD image (one that chdman
// made): the header's metadata offset is pointed at new entries appended to the file.

#include <cstdint>

#include "qel_testkit/disc/sectors.h"

namespace qel_testkit::disc {

// One entry of `value_bytes` whose next offset is its own.
Bytes looping_metadata(Bytes chd, std::uint32_t value_bytes);
// `entries` entries one header apart, each value `value_bytes` long, so that the values overlap
// and the file holds far fewer bytes than the chain claims.
Bytes long_metadata(Bytes chd, std::uint32_t value_bytes, std::uint32_t entries = 1024);

}  // namespace qel_testkit::disc
