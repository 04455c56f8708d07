// The host side of a translated test module, for the game suites' fixtures to build on: the
// module with scripted imports behind it, its memory as words, half-words and bytes at console
// addresses, and a checked call into its test entry with the arguments in words the module
// reads or as the entry's own parameters: `ModuleHost` for a suite's world that tests and
// benchmarks share, `ModuleTest` for a GoogleTest fixture. A suite's fixture adds only what is
// its own (its world's records, its doubles' log). A call that a wrong bound would make endless
// goes through `ends_within` first.
// Included from the game's suites: the runtime's cells come from the game's own header.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "qel_core/runtime/module.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/time_limit.h"
#include "runtime/cells.h"

namespace qel_testkit {

// Calls test entry `entry` with `a`, `b` and `c` as its own parameters and no yield to the host
// inside the call. A call that fails or is left suspended fails the test, with the doubles' last
// message and what `more` adds.
inline std::uint32_t call_direct(qel_game::native::NativeModule& module,
                                 const ScriptedImports& imports, std::uint32_t entry,
                                 std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0,
                                 const std::function<std::string()>& more = {}) {
  console_memory::set_word(module.memory().base(), cells::kPollCount, 0);
  auto result = call_test(module, entry, a, b, c);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text) << " "
                                  << imports.message.value_or("") << (more ? more() : "");
  EXPECT_EQ(module.async_state(), qel_core::module::AsyncState::Normal);
  return result.value_or(0xDEADDEAD);
}

// The same with `args` in the argument words at `arguments`, for an entry that reads them there.
inline std::uint32_t call_entry(qel_game::native::NativeModule& module,
                                const ScriptedImports& imports, std::uint32_t arguments,
                                std::uint32_t entry, std::initializer_list<std::uint32_t> args,
                                const std::function<std::string()>& more = {}) {
  std::uint8_t* memory = module.memory().base();
  std::uint32_t i = 0;
  for (const std::uint32_t a : args) console_memory::set_word(memory, arguments + 4 * i++, a);
  return call_direct(module, imports, entry, 0, 0, 0, more);
}

// `Imports`: the handler behind the module's imports (a suite's own, or the kit's scripted one).
template <class Imports>
class BasicModuleHost {
 public:
  BasicModuleHost() { module.set_handler(&imports); }
  // The module holds the address of `imports`.
  BasicModuleHost(const BasicModuleHost&) = delete;
  BasicModuleHost& operator=(const BasicModuleHost&) = delete;

  std::uint32_t word(std::uint32_t address) const { return console_memory::word(memory, address); }
  std::int32_t sword(std::uint32_t address) const {
    return static_cast<std::int32_t>(word(address));
  }
  std::uint16_t half(std::uint32_t address) const { return console_memory::half(memory, address); }
  std::int16_t shalf(std::uint32_t address) const {
    return static_cast<std::int16_t>(half(address));
  }
  std::uint8_t byte(std::uint32_t address) const { return memory[address]; }
  std::vector<std::uint8_t> bytes(std::uint32_t address, std::uint32_t n) const {
    return {memory + address, memory + address + n};
  }
  // Bytes copied in at a console address (a file's image, a record laid out byte by byte).
  void set_bytes(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (!data.empty()) std::memcpy(memory + address, data.data(), data.size());
  }
  void set_bytes(std::uint32_t address, std::initializer_list<std::uint8_t> data) {
    set_bytes(address, std::span<const std::uint8_t>(data.begin(), data.size()));
  }
  void set(std::uint32_t address, std::uint32_t v) { console_memory::set_word(memory, address, v); }
  void set_half(std::uint32_t address, std::uint32_t v) {
    console_memory::set_half(memory, address, static_cast<std::uint16_t>(v));
  }
  void set_byte(std::uint32_t address, std::uint32_t v) {
    memory[address] = static_cast<std::uint8_t>(v);
  }

  // A little-endian value of `n` bytes at a RAM address where the console finds it: bytes past
  // RAM's last go on from its first, as its mirrors do (a game-data entry in the last bytes).
  void set_mirrored(std::uint32_t address, std::uint32_t v, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k) {
      // Bytes past the value's four are zero.
      const std::uint32_t b = k < 4 ? v >> 8 * k : 0;
      memory[0x80000000u | ((address + k) & 0x1FFFFFu)] = static_cast<std::uint8_t>(b);
    }
  }

  // A record of the console's layout (integers only), copied whole; or bytes as they are.
  template <class Record>
  requires(std::is_trivially_copyable_v<Record> &&
           !std::is_convertible_v<const Record&,
                                  std::span<const std::uint8_t>>) void put(std::uint32_t address,
                                                                           const Record& r) {
    static_assert(std::is_trivially_copyable_v<Record>, "a container's bytes go in by set_bytes");
    std::memcpy(memory + address, &r, sizeof r);
  }
  void put(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (!data.empty()) std::memcpy(memory + address, data.data(), data.size());
  }
  template <class Record>
  Record get(std::uint32_t address) const {
    Record r;
    std::memcpy(&r, memory + address, sizeof r);
    return r;
  }

  // A fresh module in place of this one, for a test that starts over: the imports behind it and
  // `memory` its memory (the old module's is gone).
  void renew_module() {
    module = qel_game::native::NativeModule::create();
    module.set_handler(&imports);
    memory = module.memory().base();
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  Imports imports;
  std::uint8_t* memory = module.memory().base();
};
using ModuleHost = BasicModuleHost<ScriptedImports>;

// The same, as a GoogleTest fixture.
template <class Imports>
class BasicModuleTest : public ::testing::Test, public BasicModuleHost<Imports> {};
using ModuleTest = BasicModuleTest<ScriptedImports>;

}  // namespace qel_testkit
