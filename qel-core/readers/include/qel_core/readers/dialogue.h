#pragma once

// Whether a field dialogue page waits for the player's button (for auto-advance and the status
// answer), and whether a field actor's script is parked on its own text loop (the text-speed
// option then leaves the game's pace alone). Field mode only; both only read game memory.

#include <cstdint>
#include <optional>
#include <string>

#include "qel_core/json/json_fwd.h"
#include "qel_core/memory/memory.h"
#include "qel_core/readers/context.h"

namespace qel_core::dialogue {

struct Prompt {
  enum class Kind : std::uint8_t { None, Waiting, Choice };
  Kind kind = Kind::None;
  std::uint8_t wait = 0;  // of a waiting page: the window's wait style, 1 to 3
  bool operator==(const Prompt&) const = default;
};

Prompt prompt(memory::GameMemory& memory, context::Mode mode);
// The opcode at the current position of a field actor's running script.
std::optional<std::uint8_t> next_instruction(memory::GameMemory& memory, std::uint16_t owner);
bool page_counted_out(memory::GameMemory& memory, context::Mode mode);

// {"kind": "none"}, {"kind": "waiting", "wait": w} or {"kind": "choice"}.
json::OrderedValue to_json(const Prompt& prompt);
std::string to_compact(const Prompt& prompt);

}  // namespace qel_core::dialogue
