#pragma once

// The game options the runtime keeps for the game program: the controls that set again every
// option away from its default, their reset to the defaults before a replay, and the Japanese
// voice swap over the game's CD file table.

#include <cstdint>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"
#include "qel_core/runtime/services.h"

namespace qel_core::control {

// The controls that bring default options to the current ones, in the order a new log records
// them (the music clock and the auto-advance dwell come from the session itself).
std::vector<json::Value> option_controls(const runtime::Services& services, bool live_music,
                                         std::uint32_t dwell);

// Every option of the runtime and its devices back to its default, the translation package
// switched back to the first language.
void reset_options(runtime::Services& services, memory::GameMemory& memory);

// The game's file table after the voices option. When its entries of the Japanese media's files
// all hold one language and the drive is idle, entries that differ from the wanted one are
// rewritten; the drive's substitutions are active exactly while the table is Japanese. A table
// out of reach, mixed or without media changes nothing but that flag.
void swap_voice_files(memory::GameMemory& memory, runtime::CdPort* cd, bool japanese);

}  // namespace qel_core::control
