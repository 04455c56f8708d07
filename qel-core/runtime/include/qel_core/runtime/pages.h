#pragma once

// A saved memory image put back page by page, writing only the runs that differ.

#include <cstdint>
#include <expected>
#include <span>

#include "qel_core/memory/memory.h"

namespace qel_core::runtime {

inline constexpr std::size_t kPageSize = 4'096;

// Puts a saved memory image back at its base address, writing only the runs of consecutive
// pages that differ from what memory holds; returns the number of writes.
std::expected<std::size_t, memory::OutOfBounds> write_changed_pages(
    memory::GameMemory& memory, std::uint32_t base, std::span<const std::uint8_t> saved);

}  // namespace qel_core::runtime
