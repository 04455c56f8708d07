/*
 * Answers import calls from a script and records them. A call goes to its registered handler, else
 * suspends for three fixed names, else is offered to trap_on_missing(), and otherwise yields 0.
 */
#include "qel_testkit/scripted_imports.h"

#include <algorithm>

namespace qel_testkit {

using qel_core::module::ImportResult;

void ScriptedImports::answer(std::string name, std::uint32_t value) {
  on(std::move(name), [value](const auto&, auto&) { return ImportResult::done(value); });
}

ImportResult ScriptedImports::import(const qel_core::module::ImportCall& call,
                                     qel_core::memory::GameMemory& memory) {
  // Recording comes before any answer, so count() also sees calls that suspend or trap.
  calls_.push_back({std::string(call.name), {call.args.begin(), call.args.end()}});
  // Registered answers are looked up first, so a test can override even "yield".
  if (auto it = answers_.find(call.name); it != answers_.end()) {
    return it->second(call, memory);
  }
  if (call.name == "yield" || call.name == "restart" || call.name == "task_switch") {
    return ImportResult::suspend();
  }
  const auto keep = [&](std::string stop) { message = "test stop at " + stop; };
  if (auto trap = trap_on_missing(call, keep)) return *trap;
  return ImportResult::done(0);
}

std::size_t ScriptedImports::count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
}

}  // namespace qel_testkit
