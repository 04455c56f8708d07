// A translated geometry test module with register, memory and routine helpers for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "gte/gte.h"
#include "gte_entries.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace gte_test {

constexpr std::uint32_t kDataBlock = gte::kData, kControlBlock = gte::kControl;

// Register numbers by name, as the game's coprocessor numbers them.
using enum gte::DataRegister;
using enum gte::ControlRegister;

namespace tables = qel_testkit::geometry_tables;

class GteModule : public ::testing::Test {
 public:
  void SetUp() override { module.set_handler(&imports); }

  std::uint32_t word(std::uint32_t address) {
    return console_memory::word(module.memory(), address);
  }
  std::int32_t sword(std::uint32_t address) { return std::int32_t(word(address)); }
  void set_word(std::uint32_t address, std::uint32_t value) {
    ASSERT_TRUE(module.memory().write_u32(address, value));
  }
  std::int16_t half(std::uint32_t address) {
    return std::int16_t(module.memory().read_u16(address).value());
  }
  void set_half(std::uint32_t address, std::uint16_t value) {
    ASSERT_TRUE(module.memory().write_u16(address, value));
  }
  std::uint8_t byte(std::uint32_t address) { return module.memory().read_u8(address).value(); }
  void set_byte(std::uint32_t address, std::uint8_t value) {
    ASSERT_TRUE(module.memory().write_u8(address, value));
  }

  std::uint32_t d(unsigned n) { return word(kDataBlock + 4 * n); }
  std::uint32_t c(unsigned n) { return word(kControlBlock + 4 * n); }
  void set_d(unsigned n, std::uint32_t v) { set_word(kDataBlock + 4 * n, v); }
  void set_c(unsigned n, std::uint32_t v) { set_word(kControlBlock + 4 * n, v); }

  // Calls a routine of the module by number; its result (0 for routines without one).
  std::uint32_t call(Routine routine, std::initializer_list<std::uint32_t> args = {}) {
    std::uint32_t i = 0;
    for (const std::uint32_t a : args) {
      set_word(kArguments + 4 * i++, a);
    }
    const auto result = qel_testkit::call_test(module, kEntryCall, routine, kArguments);
    EXPECT_TRUE(result) << result.error().text;
    return result.value_or(0xDEADBEEF);
  }
  void execute(std::uint32_t command) { call(k_qel_gte_execute, {command}); }

  // The tables the game's executable brings into RAM: sine and cosine, roots, inverse roots,
  // arctangent, with the contents the geometry routines need.
  static constexpr std::uint32_t kSinCos = tables::kSinCos, kRoots = tables::kRoots;
  static constexpr std::uint32_t kInverseRoots = tables::kInverseRoots;
  static constexpr std::uint32_t kArctangent = tables::kArctangent;
  static std::int16_t sine(unsigned i) { return tables::sine(i); }
  static std::int16_t cosine(unsigned i) { return tables::cosine(i); }
  static std::int16_t root(unsigned m) { return tables::root(m); }
  static std::int16_t inverse_root(unsigned m) { return tables::inverse_root(m); }
  static std::int16_t arctangent(unsigned i) { return tables::arctangent(i); }
  void install_game_tables() {
    auto memory = module.memory();
    ASSERT_TRUE(tables::install(memory));
  }

  // Identity rotation, no translation: the vector's z reaches the depth unchanged.
  void set_identity_rotation() {
    set_c(R11R12, 0x1000);
    set_c(R13R21, 0);
    set_c(R22R23, 0x1000);
    set_c(R31R32, 0);
    set_c(R33, 0x1000);
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

}  // namespace gte_test
