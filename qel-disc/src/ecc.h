#pragma once

// The CD sector's sync and parity restored, and the CRC-16 of CHD hunks and maps.

#include <cstdint>
#include <span>

namespace qel_disc::ecc {

// Writes the sync pattern and recomputes the P and Q parity of a sector whose error-correction
// bytes a CHD left out; a Mode 2 sector's header counts as zero in the parity.
void restore_sync_and_parity(std::span<std::uint8_t, 2352> sector);

// CRC-16 (polynomial 0x1021, initial value 0xFFFF) of CHD hunks and maps.
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

}  // namespace qel_disc::ecc
