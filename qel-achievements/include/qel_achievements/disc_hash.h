#pragma once

// The achievements service's hash of a PlayStation disc, which rcheevos computes from the
// sectors it reads through our callbacks.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "qel_disc/source.h"

namespace qel_achievements {

// The 32 hexadecimal characters, or why there is no hash.
std::expected<std::string, std::string> disc_hash(qel_disc::source::SectorSource& source);

// The sector reader under the hash: up to 2,048 bytes of the sector's user data (from byte 24
// of the raw sector) into buffer; 0 when the sector cannot be read. source is a SectorSource.
std::size_t read_sector(void* source, std::uint32_t lba, void* buffer, std::size_t count);

}  // namespace qel_achievements
