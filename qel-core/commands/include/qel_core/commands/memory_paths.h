#pragma once

// The session's path operations on game memory, the guard that keeps first-person inspection
// from moving the character, and the digest of the console's memory. The session holds the
// schema and its flags and calls these.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"
#include "qel_core/schema/schema.h"

namespace qel_core::control {

// The value at a path, `depth` levels of arrays and records expanded.
std::expected<json::Value, std::string> inspect_path(const inspect::Schema& schema,
                                                     memory::GameMemory& memory,
                                                     std::string_view path, std::uint32_t depth);
// A decoded integer as a signed value; none for anything else and above the signed range.
std::optional<std::int64_t> signed_integer(const json::Value& value);
// Writes an integer (or an enumerator's name) at a path: the low bytes of its 64-bit two's
// complement, as many as the type holds up to 8, without a range check.
std::optional<std::string> write_at_path(const inspect::Schema& schema, memory::GameMemory& memory,
                                         std::string_view path, const json::Value& value);
// Why buttons on port 0 may not go through while the player walks in first-person inspection:
// the directions and the buttons that jump or turn the camera under the game's assignment.
std::optional<std::string> first_person_refusal(memory::GameMemory& memory, std::uint16_t buttons);
// The refusal's text, which the walk and interact assists give too.
std::string first_person_text();
// FNV-1a 64 over console RAM, then on over the scratchpad.
std::expected<std::uint64_t, std::string> memory_digest(memory::GameMemory& memory);

}  // namespace qel_core::control
