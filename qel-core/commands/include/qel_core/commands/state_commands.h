#pragma once

// The memory, state and scenario commands: inspect, write, globals, raw memory in hexadecimal,
// the memory hash, named states, rewind, scenario, enter_field and boot_mode. Each reader checks
// its arguments in the order the command reads them; the first missing or malformed one decides
// the message. The handlers reach the session through its door.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "qel_core/commands/commands.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"
#include "qel_core/schema/schema.h"

namespace qel_core::control {

// The globals scenario, enter_field and the debug requests' mode check go through, by their
// names in the schema.
namespace game_globals {
inline constexpr std::string_view kNextMode = "mode_next_mode";
inline constexpr std::string_view kKernelMenuRunning = "mode_kernel_menu_running";
inline constexpr std::string_view kFieldMenuRequest = "field_menu_request";
inline constexpr std::string_view kEncounterInhibition = "field_work.encounter_inhibition";
inline constexpr std::string_view kFieldExitMode = "field_exit_game_mode";
inline constexpr std::string_view kFieldExitNotRequested = "field_mode_exit_not_requested";
inline constexpr std::string_view kMovieRequestKind = "cd_movie_request_kind";
inline constexpr std::string_view kMap = "game_data.map";
inline constexpr std::string_view kEntry = "game_data.entry[2]";
inline constexpr std::string_view kFieldEnteredOnce = "mode_field_entered_once";
inline constexpr std::string_view kFieldMapId = "mode_field_map_id";
// A mode's main routine: "mode_table[mode].entry", 0 where the disc's program has none.
inline constexpr std::string_view kModeTable = "mode_table";
}  // namespace game_globals

// The field's menu is closed while its request reads this.
inline constexpr std::int64_t kFieldMenuClosed = 255;
inline constexpr std::uint64_t kMostMemoryRead = 65'536;

// A path and the value to write there; both inside the command.
struct PathWrite {
  std::string_view path;
  const json::Value* value = nullptr;
};

struct InspectArguments {
  std::string_view path;
  std::uint32_t depth = 2;
};
// "path" (required) and "depth" (default 2; a deeper one than any type nests reads the same).
std::expected<InspectArguments, std::string> inspect_arguments(const json::Value& command);
// "path" and "value" of write.
std::expected<PathWrite, std::string> write_arguments(const json::Value& command);
// One element of scenario's "writes": "writes need path", then "writes need value".
std::expected<PathWrite, std::string> scenario_write(const json::Value& element);

// The schema's global names that begin with the prefix, in ascending byte order.
json::Value global_names(const inspect::Schema& schema, std::string_view prefix);

// read_memory: "length" bytes (default 16, at most 65536) at the low 32 bits of "address", as
// hexadecimal text; outside game memory the bounds text, with nothing read.
std::expected<json::Value, std::string> read_memory(memory::GameMemory& memory,
                                                    const json::Value& command);
// write_memory: the bytes of "hex" at the low 32 bits of "address"; {"written": count}.
std::expected<json::Value, std::string> write_memory(memory::GameMemory& memory,
                                                     const json::Value& command);

// The memory hash as 16 lower-case hexadecimal digits.
json::Value memory_hash_reply(std::uint64_t hash);

// "name" of snapshot and restore, "default" when absent.
std::string state_name(const json::Value& command);
// {"bytes", "name"}.
json::Value snapshot_reply(std::uint64_t bytes, std::string name);
std::string no_snapshot(std::string_view name);

// "steps" of rewind (default 1); a "frames" member of any value is refused first.
std::expected<std::uint64_t, std::string> rewind_steps(const json::Value& command);
// "steps" of rewind_step, default 1.
std::uint64_t rewind_step_count(const json::Value& command);
// {"status", "steps"}.
json::Value rewind_step_reply(json::Value status, std::uint64_t steps);
std::string outside_rewind_history();

struct RewindLimits {
  std::uint64_t max_bytes = 0;
  std::uint32_t interval_seconds = 1;
  std::uint32_t history_seconds = 30;
};
// "interval_frames" refused, "max_bytes" required, then the two times within 32 bits.
std::expected<RewindLimits, std::string> rewind_limits(const json::Value& command);

struct EnterField {
  std::uint64_t map = 0;
  const json::Value* entry = nullptr;  // inside the command, when given
  std::uint64_t max_frames = 6000;
};
std::expected<EnterField, std::string> enter_field_arguments(const json::Value& command);
std::string field_menu_open();
// {"map", "status"}.
json::Value enter_field_reply(json::Value map, json::Value status);

// "mode" of boot_mode, as the 32 bits the dispatch writes.
std::expected<std::uint32_t, std::string> boot_mode_argument(const json::Value& command);
std::string boot_mode_too_late();

// The handlers of the memory, state and scenario commands.
Reply inspect_command(SessionDoor& session, const json::Value& command);
Reply write_command(SessionDoor& session, const json::Value& command);
Reply globals_command(SessionDoor& session, const json::Value& command);
Reply memory_hash_command(SessionDoor& session, const json::Value& command);
Reply read_memory_command(SessionDoor& session, const json::Value& command);
Reply write_memory_command(SessionDoor& session, const json::Value& command);
Reply snapshot_command(SessionDoor& session, const json::Value& command);
Reply restore_command(SessionDoor& session, const json::Value& command);
Reply rewind_command(SessionDoor& session, const json::Value& command);
Reply rewind_step_command(SessionDoor& session, const json::Value& command);
Reply rewind_configure_command(SessionDoor& session, const json::Value& command);
Reply scenario_command(SessionDoor& session, const json::Value& command);
Reply enter_field_command(SessionDoor& session, const json::Value& command);
Reply boot_mode_command(SessionDoor& session, const json::Value& command);

}  // namespace qel_core::control
