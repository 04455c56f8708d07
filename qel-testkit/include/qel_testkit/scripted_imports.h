#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/runtime/module.h"

namespace qel_testkit {

// A missing or bad routine stops the game: the call traps, and `keep` is given what stopped it
// ("missing 7", the import and its routine) for the handler's own record. Nothing for any other
// import.
template <class Keep>
std::optional<qel_core::module::ImportResult> trap_on_missing(
    const qel_core::module::ImportCall& call, Keep&& keep) {
  if (call.name != "missing" && call.name != "bad_call") return std::nullopt;
  keep(std::string(call.name) + " " + std::to_string(call.arg(0)));
  return qel_core::module::ImportResult::trap();
}

// An import handler for tests: records every call and answers from a script.
// Unscripted imports: yield, restart and task_switch suspend; missing and bad_call stop the
// game with a message; everything else answers 0.
class ScriptedImports final : public qel_core::module::ImportHandler {
 public:
  using Answer = std::function<qel_core::module::ImportResult(const qel_core::module::ImportCall&,
                                                              qel_core::memory::GameMemory&)>;

  struct Call {
    std::string name;
    std::vector<std::uint32_t> args;
  };

  void on(std::string name, Answer answer) { answers_[std::move(name)] = std::move(answer); }
  // Scripts a constant value for an import.
  void answer(std::string name, std::uint32_t value);

  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory& memory) override;

  const std::vector<Call>& calls() const { return calls_; }
  std::size_t count(std::string_view name) const;
  void clear() { calls_.clear(); }

  // The message recorded before the last stop.
  std::optional<std::string> message;

 private:
  std::map<std::string, Answer, std::less<>> answers_;
  std::vector<Call> calls_;
};

}  // namespace qel_testkit
