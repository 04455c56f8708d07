#pragma once

// The built-in list of platforming maps: the field maps on which random battles are off when the
// player chose no random battles while platforming.

#include <cstdint>
#include <span>

namespace qel_core::encounters {

// The map numbers in ascending order, built once on first use; every call gives the same list.
std::span<const std::uint16_t> platforming_maps();

}  // namespace qel_core::encounters
