// The memory, state and scenario commands' readers and handlers.
#include "qel_core/commands/state_commands.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "qel_core/commands/door.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/readers/movie.h"

namespace qel_core::control {

namespace {

// Turns JSON commands into session operations in two layers. Argument readers check a command and
// convert it to a plain struct, or to error text, and the handlers further down call a reader, act
// through SessionDoor and build the reply. A failure at any step ends the handler with
// std::unexpected, so later steps do not run, but writes already made are not rolled back. The raw
// memory pair works on console addresses limited to two regions, while inspect, write and scenario
// go by schema path. enter_field needs the strictest order, since it steers the running game
// through the game's own globals and waits between the steps.
constexpr std::uint64_t kMostSeconds = std::numeric_limits<std::uint32_t>::max();

// A console address is the low 32 bits of the argument.
std::uint32_t console_address(std::uint64_t argument) {
  // Drops the high half, so 0x180000010 and 0x80000010 name the same byte. The range check and the
  // access both use this result and therefore judge and touch the same address.
  return static_cast<std::uint32_t>(argument);
}

// The console's own memory, which the raw memory commands reach: the rest of the module memory
// holds the runtime's and the host's data.
struct ConsoleRegion {
  // The region runs from base up to, but not including, base + size.
  std::uint32_t base;
  std::uint32_t size;
};
constexpr ConsoleRegion kConsoleRegions[] = {
    {memory::kRamBase, memory::kRamSize},
    {memory::kScratchpadBase, memory::kScratchpadSize},
};

// A range that lies whole inside one of the console's regions, else the bounds text.
std::expected<void, std::string> console_range(std::uint32_t address, std::uint64_t length) {
  // Regions are tried one at a time and never joined, so a range has to fit a single one of them.
  for (const ConsoleRegion& region : kConsoleRegions) {
    if (address < region.base) continue;
    // Cannot wrap, because addresses below the base were skipped just before.
    const std::uint32_t offset = address - region.base;
    // Compares the length with the room left instead of adding address and length, which a huge
    // length could overflow. In a region of 0x400 bytes, offset 0x3FE leaves room for 2: a length
    // of 2 passes and 3 is refused. The offset test comes first so that the subtraction cannot
    // wrap, and it also refuses a zero length that starts just past the end.
    if (offset < region.size && length <= region.size - offset) return {};
  }
  // Borrows the memory layer's error type for its wording, although no access has been tried yet.
  return std::unexpected(memory::OutOfBounds{address, length}.message());
}

}  // namespace

std::expected<InspectArguments, std::string> inspect_arguments(const json::Value& command) {
  const auto path = json::string_argument(command, "path");
  if (!path) return std::unexpected(std::string("inspect needs path"));
  // A depth that is given but no integer is refused rather than read as the default.
  const auto depth = json::integer_argument(command, "depth");
  // integer_argument gives no value both for a missing key and for one of the wrong type; looking
  // for the key itself tells the two apart.
  if (!depth && json::member(command, "depth")) {
    return std::unexpected(std::string("inspect depth must be a non-negative integer"));
  }
  // Caps instead of truncating: a depth of 4294967296 becomes 4294967295, where a bare cast would
  // make it 0. Without a depth the result is 2.
  return InspectArguments{*path,
                          static_cast<std::uint32_t>(std::min<std::uint64_t>(
                              depth.value_or(2), std::numeric_limits<std::uint32_t>::max()))};
}

// The result points at the value inside the command, so the command must outlive it. The value's
// type is not judged here; that is left to write_path, which has the schema to compare with.
std::expected<PathWrite, std::string> write_arguments(const json::Value& command) {
  const auto path = json::string_argument(command, "path");
  if (!path) return std::unexpected(std::string("write needs path"));
  const json::Value* value = json::member(command, "value");
  if (!value) return std::unexpected(std::string("write needs value"));
  return PathWrite{*path, value};
}

// Reads one element of a scenario's list under the same lifetime rule as write_arguments. It has
// its own error texts, so a reply tells which of the two commands was malformed.
std::expected<PathWrite, std::string> scenario_write(const json::Value& element) {
  const auto path = json::string_argument(element, "path");
  if (!path) return std::unexpected(std::string("writes need path"));
  const json::Value* value = json::member(element, "value");
  if (!value) return std::unexpected(std::string("writes need value"));
  return PathWrite{*path, value};
}

// Collects views of the schema's own keys and copies the text only when the reply list is filled,
// so the schema must not change in between. An empty prefix matches every name.
json::Value global_names(const inspect::Schema& schema, std::string_view prefix) {
  std::vector<std::string_view> names;
  for (const auto& [name, global] : schema.globals) {
    if (std::string_view(name).starts_with(prefix)) names.push_back(name);
  }
  // Keeps the reply in one order, whatever order the container of globals iterates in.
  std::sort(names.begin(), names.end());
  json::Value list = json::Value::array();
  for (const std::string_view name : names) list.push_back(name);
  return list;
}

std::expected<json::Value, std::string> read_memory(memory::GameMemory& memory,
                                                    const json::Value& command) {
  const auto address = json::integer_argument(command, "address");
  if (!address) return std::unexpected(std::string("read_memory needs address"));
  // A length over the limit is cut, not refused, so a caller that asks for too much gets a shorter
  // text. The cut comes before the range check, which therefore judges only the bytes that will
  // really be read.
  const std::uint64_t length =
      std::min(json::integer_argument(command, "length").value_or(16), kMostMemoryRead);
  if (auto inside = console_range(console_address(*address), length); !inside) {
    return std::unexpected(inside.error());
  }
  std::string text;
  // The digits are made inside the callback, so the view of the bytes is not kept after with_bytes
  // returns.
  const auto read = memory.with_bytes(console_address(*address), length,
                                      [&](memory::GameMemory::Bytes bytes) { text = hex(bytes); });
  if (!read) return std::unexpected(read.error().message());
  return json::Value(std::move(text));
}

// Address, digits and range are all checked before the single write, so a refused command changes
// nothing. The length is that of the decoded bytes: "0a0b0c0d" counts as 4.
std::expected<json::Value, std::string> write_memory(memory::GameMemory& memory,
                                                     const json::Value& command) {
  const auto address = json::integer_argument(command, "address");
  if (!address) return std::unexpected(std::string("write_memory needs address"));
  const auto text = json::string_argument(command, "hex");
  if (!text) return std::unexpected(std::string("write_memory needs hex"));
  const auto bytes = unhex(*text);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto inside = console_range(console_address(*address), bytes->size()); !inside) {
    return std::unexpected(inside.error());
  }
  if (auto written = memory.write(console_address(*address), *bytes); !written) {
    return std::unexpected(written.error().message());
  }
  return json::Value{{"written", bytes->size()}};
}

// Sent as text, since many JSON readers hold numbers as doubles and would lose digits of a 64-bit
// value above 2^53.
json::Value memory_hash_reply(std::uint64_t hash) { return digest_text(hash); }

// Snapshot and restore both take their name from here, so a restore without a name finds the state
// that a snapshot without a name stored.
std::string state_name(const json::Value& command) {
  return std::string(json::string_argument(command, "name").value_or("default"));
}

json::Value snapshot_reply(std::uint64_t bytes, std::string name) {
  return {{"bytes", bytes}, {"name", std::move(name)}};
}

std::string no_snapshot(std::string_view name) { return "no snapshot " + std::string(name); }

std::expected<std::uint64_t, std::string> rewind_steps(const json::Value& command) {
  // Refused even when steps is given too; otherwise a request in frames would quietly become a
  // rewind by one saved state.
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

// max_bytes has no default, because 0 turns the history off and that has to be asked for outright.
// The interval falls back to 1 second and the history to 30.
std::expected<RewindLimits, std::string> rewind_limits(const json::Value& command) {
  if (json::member(command, "interval_frames")) {
    return std::unexpected(std::string("rewind intervals use interval_seconds"));
  }
  const auto max_bytes = json::integer_argument(command, "max_bytes");
  if (!max_bytes) {
    return std::unexpected(std::string("rewind_configure needs max_bytes (0 disables)"));
  }
  const std::uint64_t interval = json::integer_argument(command, "interval_seconds").value_or(1);
  // Checked before the cast to 32 bits: 4294967295 still passes, while 4294967296 is refused
  // instead of turning into 0.
  if (interval > kMostSeconds) return std::unexpected(std::string("rewind interval too large"));
  const std::uint64_t history = json::integer_argument(command, "history_seconds").value_or(30);
  if (history > kMostSeconds) return std::unexpected(std::string("rewind history too large"));
  return RewindLimits{*max_bytes, static_cast<std::uint32_t>(interval),
                      static_cast<std::uint32_t>(history)};
}

// The entry stays a pointer into the command, null when absent, so the command must outlive the
// result. max_frames is handed to each wait separately: three waits when the field's own loop
// cannot be left, two when it can.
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

// --- The handlers ------------------------------------------------------------------------------

namespace {

// enter_field from the field's own loop, which leaves for the kernel menu: false when the field
// cannot leave that way now (another mode, or the kernel menu's flag not 0).
std::expected<bool, std::string> leave_field_loop(SessionDoor& session) {
  // In any other mode the field's globals are not consulted, and false sends the caller down its
  // other route.
  if (session.services().game_mode() != movie::kFieldMode) return false;
  const auto running = session.inspect(game_globals::kKernelMenuRunning, 0);
  if (!running) return std::unexpected(running.error());
  if (!json::equal(*running, 0)) return false;
  const auto menu = session.inspect(game_globals::kFieldMenuRequest, 0);
  if (!menu) return std::unexpected(menu.error());
  // An open menu is an error and not false, because false would make the caller go on to restart
  // the mode loop.
  if (!json::equal(*menu, kFieldMenuClosed)) return std::unexpected(field_menu_open());
  // Reached only after all checks have passed, so a refusal up to here leaves the game unchanged.
  // The -1 is stored as the low bytes of the integer, all ones at any width.
  const std::array<std::pair<std::string_view, std::int64_t>, 3> leave{{
      {game_globals::kEncounterInhibition, -1},
      {game_globals::kFieldExitMode, 0},
      {game_globals::kFieldExitNotRequested, 0},
  }};
  for (const auto& [path, value] : leave) {
    if (auto refused = session.write_path(path, value)) return std::unexpected(*refused);
  }
  // True means that the exit has been requested, not that it has happened; the caller still has to
  // run the game until the kernel menu is up.
  return true;
}

}  // namespace

Reply inspect_command(SessionDoor& session, const json::Value& command) {
  const auto args = inspect_arguments(command);
  if (!args) return std::unexpected(args.error());
  return session.inspect(args->path, args->depth);
}

Reply write_command(SessionDoor& session, const json::Value& command) {
  const auto args = write_arguments(command);
  if (!args) return std::unexpected(args.error());
  // The optional carries the refusal, so an empty one means that the value was stored.
  if (auto refused = session.write_path(args->path, *args->value)) {
    return std::unexpected(*refused);
  }
  // Reads the path back instead of echoing the request, so the reply shows what was kept: 300
  // written to a one-byte element answers 44.
  return session.inspect(args->path, 1);
}

Reply globals_command(SessionDoor& session, const json::Value& command) {
  const auto schema = session.schema();
  if (!schema) return std::unexpected(schema.error());
  return global_names(**schema, json::string_argument(command, "prefix").value_or(""));
}

Reply memory_hash_command(SessionDoor& session, const json::Value&) {
  const auto hash = session.memory_hash();
  if (!hash) return std::unexpected(hash.error());
  return memory_hash_reply(*hash);
}

// Takes a raw address and needs no schema, unlike inspect.
Reply read_memory_command(SessionDoor& session, const json::Value& command) {
  return read_memory(session.memory(), command);
}

Reply write_memory_command(SessionDoor& session, const json::Value& command) {
  return write_memory(session.memory(), command);
}

Reply snapshot_command(SessionDoor& session, const json::Value& command) {
  std::string name = state_name(command);
  auto bytes = session.snapshot_bytes();
  if (!bytes) return std::unexpected(bytes.error());
  // Taken before the move below, which gives the bytes away.
  const std::uint64_t size = bytes->size();
  // Replaces an older state of the same name. The bytes are already in hand here, so a snapshot
  // that fails leaves the older state alone.
  session.named_states()[name] = std::move(*bytes);
  return snapshot_reply(size, std::move(name));
}

Reply restore_command(SessionDoor& session, const json::Value& command) {
  const std::string name = state_name(command);
  const NamedStates& states = session.named_states();
  // Searched with find on a const reference, so an unknown name adds no empty entry.
  const auto kept = states.find(name);
  if (kept == states.end()) return std::unexpected(no_snapshot(name));
  // A copy, so that nothing the restore sets off can change the state it reads.
  const std::vector<std::uint8_t> bytes = kept->second;
  if (auto failed = session.restore_bytes(bytes)) return std::unexpected(*failed);
  return session.status();
}

Reply rewind_command(SessionDoor& session, const json::Value& command) {
  const auto steps = rewind_steps(command);
  if (!steps) return std::unexpected(steps.error());
  if (auto failed = session.rewind_by(*steps)) return std::unexpected(*failed);
  return session.status();
}

// Goes back one state at a time and counts, where rewind_command passes the whole number on in one
// call. Running out of history ends the loop early as a success, and 0 steps changes nothing.
Reply rewind_step_command(SessionDoor& session, const json::Value& command) {
  const std::uint64_t asked = rewind_step_count(command);
  std::uint64_t made = 0;
  // Each step takes a state out of the history, so the history bounds the loop too.
  while (made < asked) {
    const auto stepped = session.rewind_step();
    if (!stepped) return std::unexpected(stepped.error());
    if (!*stepped) break;
    made += 1;
  }
  // Reports the steps made, not those asked for: with 5 asked and only three successful steps
  // before the history runs out, the reply says 3.
  return rewind_step_reply(session.status(), made);
}

Reply rewind_configure_command(SessionDoor& session, const json::Value& command) {
  const auto limits = rewind_limits(command);
  if (!limits) return std::unexpected(limits.error());
  if (auto refused = session.configure_rewind(limits->max_bytes, limits->interval_seconds,
                                              limits->history_seconds)) {
    return std::unexpected(*refused);
  }
  return session.status();
}

// Applies the writes in list order and checks each when its turn comes, so a bad third element is
// reported after the first two are stored. A writes member that is no list is passed over.
Reply scenario_command(SessionDoor& session, const json::Value& command) {
  if (const json::Value* writes = json::member(command, "writes"); writes && writes->is_array()) {
    for (const json::Value& element : *writes) {
      const auto write = scenario_write(element);
      if (!write) return std::unexpected(write.error());
      if (auto refused = session.write_path(write->path, *write->value)) {
        return std::unexpected(*refused);
      }
    }
  }
  if (const auto mode = json::integer_argument(command, "mode")) {
    // Written after the list, so it wins over a list element that sets the same global. A refusal
    // returns before the mode loop is restarted.
    if (auto refused = session.write_path(game_globals::kNextMode, *mode)) {
      return std::unexpected(*refused);
    }
    session.restart_mode_loop(true);
  }
  return session.status();
}

// Two routes lead to the kernel menu: the field's own exit, or a wait for a movie request followed
// by a restart of the mode loop. They meet at the wait for kKernelMenuRunning, after which the map
// is written and the field takes over.
Reply enter_field_command(SessionDoor& session, const json::Value& command) {
  const auto args = enter_field_arguments(command);
  if (!args) return std::unexpected(args.error());
  // The field is entered through the kernel menu: a program without either would stop the game
  // once there, so the command is refused before anything changes.
  constexpr std::uint32_t kThrough[] = {movie::kKernelMenuMode, movie::kFieldMode};
  if (auto lacking = session.missing_mode(kThrough)) return std::unexpected(*lacking);
  const auto left = leave_field_loop(session);
  if (!left) return std::unexpected(left.error());
  if (!*left) {
    if (auto failed = session.run_until_value(game_globals::kMovieRequestKind, args->max_frames)) {
      return std::unexpected(*failed);
    }
    if (auto refused = session.write_path(game_globals::kNextMode, 0)) {
      return std::unexpected(*refused);
    }
    session.restart_mode_loop(false);
  }
  if (auto failed = session.run_until_value(game_globals::kKernelMenuRunning, args->max_frames)) {
    return std::unexpected(*failed);
  }
  // The game is not run between these writes, so it meets map, entry and mode together. Without an
  // entry argument that global keeps its present value.
  std::vector<std::pair<std::string_view, json::Value>> writes{{game_globals::kMap, args->map}};
  if (args->entry) writes.emplace_back(game_globals::kEntry, *args->entry);
  writes.emplace_back(game_globals::kNextMode, movie::kFieldMode);
  writes.emplace_back(game_globals::kKernelMenuRunning, 0);
  // Cleared so that the wait below answers to this entry and not to a mark left by an earlier one.
  writes.emplace_back(game_globals::kFieldEnteredOnce, 0);
  for (const auto& [path, value] : writes) {
    if (auto refused = session.write_path(path, value)) return std::unexpected(*refused);
  }
  if (auto failed = session.run_until_value(game_globals::kFieldEnteredOnce, args->max_frames)) {
    return std::unexpected(*failed);
  }
  // Read after the entry, so the reply names the map the game itself reports, not the number that
  // was asked for.
  auto map = session.inspect(game_globals::kFieldMapId, 0);
  if (!map) return std::unexpected(map.error());
  return enter_field_reply(std::move(*map), session.status());
}

Reply boot_mode_command(SessionDoor& session, const json::Value& command) {
  // Asked before the arguments are read, so a late command gets this refusal even when its mode is
  // missing.
  if (session.services().mode_changes != 0) return std::unexpected(boot_mode_too_late());
  const auto mode = boot_mode_argument(command);
  if (!mode) return std::unexpected(mode.error());
  const auto schema = session.schema();
  // Replaces the schema's own error with the shorter text that path access gives.
  if (!schema) return std::unexpected(std::string("no schema loaded"));
  const auto at = (*schema)->locate(game_globals::kNextMode, session.memory());
  if (!at) return std::unexpected(at.error().message());
  // Hands over an address and not a path, so a failed lookup is reported now and not when the
  // write falls due.
  session.arm_dispatch_write(at->address, *mode);
  return session.status();
}

}  // namespace qel_core::control
