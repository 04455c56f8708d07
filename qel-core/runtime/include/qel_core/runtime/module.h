#pragma once

// The game program as the runtime drives it: its import calls and answers, its suspend-and-resume
// state and the trap that stops it.

#include <concepts>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_imports/import_table.h"

namespace qel_core::module {

// The module's suspend-and-resume state; raw values other than 1 and 2 read as Normal.
enum class AsyncState : std::uint32_t { Normal = 0, Unwinding = 1, Rewinding = 2 };

constexpr AsyncState async_state_from_raw(std::uint32_t raw) {
  return raw == 1 ? AsyncState::Unwinding : raw == 2 ? AsyncState::Rewinding : AsyncState::Normal;
}

// A stopped game: the module trapped, or the host stopped it with a message.
struct Trap {
  enum class Kind : std::uint32_t { Module = 0, Host = 1 };

  Kind kind = Kind::Module;
  std::string text;

  static Trap module(std::string text) { return {Kind::Module, std::move(text)}; }
  static Trap host(std::string text) { return {Kind::Host, std::move(text)}; }

  std::string message() const;
  bool operator==(const Trap&) const = default;
};

// One import call as the host sees it; arguments the module did not pass read as 0. The host
// answers by the number; a call made by name (in tests) finds its number in the table, and a
// name the table does not hold has none.
struct ImportCall {
  std::string_view name;
  std::span<const std::uint32_t> args;
  qel_imports::Import number = qel_imports::number_of(name);

  std::uint32_t arg(std::size_t i) const { return i < args.size() ? args[i] : 0; }
};

enum class ImportStatus : std::uint32_t { Done = 0, Suspend = 1, Trap = 2 };

struct ImportResult {
  ImportStatus status = ImportStatus::Done;
  std::uint32_t value = 0;

  static constexpr ImportResult done(std::uint32_t value = 0) {
    return {ImportStatus::Done, value};
  }
  static constexpr ImportResult suspend() { return {ImportStatus::Suspend, 0}; }
  static constexpr ImportResult trap() { return {ImportStatus::Trap, 0}; }
  bool operator==(const ImportResult&) const = default;
};

// Answers the game program's imports.
class ImportHandler {
 public:
  virtual ~ImportHandler() = default;
  virtual ImportResult import(const ImportCall& call, memory::GameMemory& memory) = 0;
};

using RunResult = std::expected<void, Trap>;

// The game program as the runtime drives it (checked at compile time; no virtual table).
template <class M>
concept GameModule = requires(M& m, const M& cm, std::uint32_t v) {
  { cm.content_id() } -> std::convertible_to<std::string>;
  { cm.async_state() } -> std::same_as<AsyncState>;
  m.stop_unwind();
  m.start_rewind(v);
  { cm.stack_pointer() } -> std::same_as<std::uint32_t>;
  m.set_stack_pointer(v);
  { m.run(v, v) } -> std::same_as<RunResult>;
  { cm.globals() } -> std::same_as<std::vector<std::uint32_t>>;
  { m.run_task() } -> std::same_as<RunResult>;
  { m.interrupt(v, v) } -> std::same_as<RunResult>;
  // What the host needs to drive it: its import handler, its memory, and the bridge's
  // unwind area and resume result across a suspension.
  m.set_handler(static_cast<ImportHandler*>(nullptr));
  { m.memory() } -> std::derived_from<memory::GameMemory>;
  { cm.unwind_area() } -> std::same_as<std::uint32_t>;
  m.set_resume_result(v);
};

}  // namespace qel_core::module
