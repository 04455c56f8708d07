#pragma once

// The CD trace report: the data sectors the game read, in runs of consecutive sectors, the
// game files each run read, and whether each file read whole still lies in game RAM.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/runtime/device_ports.h"
#include "qel_disc/index.h"
#include "qel_disc/source.h"

namespace qel_headless::cd_trace {

using qel_core::runtime::DeliveredSector;

struct Run {
  std::uint32_t first = 0;  // LBA
  std::uint32_t count = 0;
  std::uint64_t first_cycle = 0;
  std::uint64_t last_cycle = 0;
  bool operator==(const Run&) const = default;
};

// A record whose sector follows its run's last extends that run; any other opens a new one.
std::vector<Run> runs(std::span<const DeliveredSector> records);

// The lowest offset at which `bytes` occur in `memory`, in time linear in both; none for no
// bytes.
std::optional<std::size_t> find(std::span<const std::uint8_t> memory,
                                std::span<const std::uint8_t> bytes);

// Prints the report on `out`.
void report(std::span<const DeliveredSector> records, const qel_disc::index::Index& index,
            qel_disc::source::SectorSource& disc, qel_core::memory::GameMemory& memory,
            std::FILE* out);

}  // namespace qel_headless::cd_trace
