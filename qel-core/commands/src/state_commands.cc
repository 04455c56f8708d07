#include "qel_core/commands/state_commands.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "qel_core/commands/vocabulary.h"

namespace qel_core::control {

namespace {

constexpr std::uint64_t kMostSeconds = std::numeric_limits<std::uint32_t>::max();

// A console address is the low 32 bits of the argument.
std::uint32_t console_address(std::uint64_t argument) { return static_cast<std::uint32_t>(argument); }

}  // namespace

std::expected<InspectArguments, std::string> inspect_arguments(const json::Value& command) {
  const auto path = json::string_argument(command, "path");
  if (!path) return std::unexpected(std::string("inspect needs path"));
  const std::uint64_t depth = json::integer_argument(command, "depth").value_or(2);
  return InspectArguments{
      *path, static_cast<std::uint32_t>(
                 std::min<std::uint64_t>(depth, std::numeric_limits<std::uint32_t>::max()))};
}

std::expected<PathWrite, std::string> write_arguments(const json::Value& command) {
  const auto path = json::string_argument(command, "path");
  if (!path) return std::unexpected(std::string("write needs path"));
  const json::Value* value = json::member(command, "value");
  if (!value) return std::unexpected(std::string("write needs value"));
  return PathWrite{*path, value};
}

std::expected<PathWrite, std::string> scenario_write(const json::Value& element) {
  const auto path = json::string_argument(element, "path");
  if (!path) return std::unexpected(std::string("writes need path"));
  const json::Value* value = json::member(element, "value");
  if (!value) return std::unexpected(std::string("writes need value"));
  return PathWrite{*path, value};
}

json::Value global_names(const inspect::Schema& schema, std::string_view prefix) {
  std::vector<std::string_view> names;
  for (const auto& [name, global] : schema.globals) {
    if (std::string_view(name).starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  json::Value list = json::Value::array();
  for (const std::string_view name : names) list.push_back(name);
  return list;
}

std::expected<json::Value, std::string> read_memory(memory::GameMemory& memory,
                                                    const json::Value& command) {
  const auto address = json::integer_argument(command, "address");
  if (!address) return std::unexpected(std::string("read_memory needs address"));
  const std::uint64_t length =
      std::min(json::integer_argument(command, "length").value_or(16), kMostMemoryRead);
  std::string text;
  const auto read = memory.with_bytes(console_address(*address), length,
                                      [&](memory::GameMemory::Bytes bytes) { text = hex(bytes); });
  if (!read) return std::unexpected(read.error().message());
  return json::Value(std::move(text));
}

std::expected<json::Value, std::string> write_memory(memory::GameMemory& memory,
                                                     const json::Value& command) {
  const auto address = json::integer_argument(command, "address");
  if (!address) return std::unexpected(std::string("write_memory needs address"));
  const auto text = json::string_argument(command, "hex");
  if (!text) return std::unexpected(std::string("write_memory needs hex"));
  const auto bytes = unhex(*text);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto written = memory.write(console_address(*address), *bytes); !written) {
    return std::unexpected(written.error().message());
  }
  return json::Value{{"written", bytes->size()}};
}

json::Value memory_hash_reply(std::uint64_t hash) { return digest_text(hash); }

std::string state_name(const json::Value& command) {
  return std::string(json::string_argument(command, "name").value_or("default"));
}

json::Value snapshot_reply(std::uint64_t bytes, std::string name) {
  return {{"bytes", bytes}, {"name", std::move(name)}};
}

std::string no_snapshot(std::string_view name) { return "no snapshot " + std::string(name); }

std::expected<std::uint64_t, std::string> rewind_steps(const json::Value& command) {
  if (json::member(command, "frames")) {
    return std::unexpected(std::string("rewind steps through saved states; use steps"));
  }
  return json::integer_argument(command, "steps").value_or(1);
}

std::uint64_t rewind_step_count(const json::Value& command) {
  return json::integer_argument(command, "steps").value_or(1);
}

json::Value rewind_step_reply(json::Value status, std::uint64_t steps) {
  return {{"status", std::move(status)}, {"steps", steps}};
}

std::string outside_rewind_history() {
  return "requested state is outside retained rewind history";
}

std::expected<RewindLimits, std::string> rewind_limits(const json::Value& command) {
  if (json::member(command, "interval_frames")) {
    return std::unexpected(std::string("rewind intervals use interval_seconds"));
  }
  const auto max_bytes = json::integer_argument(command, "max_bytes");
  if (!max_bytes) {
    return std::unexpected(std::string("rewind_configure needs max_bytes (0 disables)"));
  }
  const std::uint64_t interval = json::integer_argument(command, "interval_seconds").value_or(1);
  if (interval > kMostSeconds) return std::unexpected(std::string("rewind interval too large"));
  const std::uint64_t history = json::integer_argument(command, "history_seconds").value_or(30);
  if (history > kMostSeconds) return std::unexpected(std::string("rewind history too large"));
  return RewindLimits{*max_bytes, static_cast<std::uint32_t>(interval),
                      static_cast<std::uint32_t>(history)};
}

std::expected<EnterField, std::string> enter_field_arguments(const json::Value& command) {
  const auto map = json::integer_argument(command, "map");
  if (!map) return std::unexpected(std::string("enter_field needs map"));
  return EnterField{*map, json::member(command, "entry"),
                    json::integer_argument(command, "max_frames").value_or(6000)};
}

std::string field_menu_open() {
  return "enter_field: the field's menu is open; close it first (the field leaves only from its "
         "own loop)";
}

json::Value enter_field_reply(json::Value map, json::Value status) {
  return {{"map", std::move(map)}, {"status", std::move(status)}};
}

std::expected<std::uint32_t, std::string> boot_mode_argument(const json::Value& command) {
  const auto mode = json::integer_argument(command, "mode");
  if (!mode) return std::unexpected(std::string("boot_mode needs mode"));
  return static_cast<std::uint32_t>(*mode);
}

std::string boot_mode_too_late() { return "boot_mode is only valid before the first dispatch"; }

}  // namespace qel_core::control
