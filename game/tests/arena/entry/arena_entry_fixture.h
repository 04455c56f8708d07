// The host side of the arena entry test module: its memory, its log of the doubles' calls, and
// the module run by the real runtime through the scripted field and arena visits.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "arena/arena.h"
#include "arena_entry_ids.h"
#include "qel_core/runtime/runtime.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/state.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace arena_entry_test {

using u32 = std::uint32_t;
using qel_game::native::NativeModule;
using Game = qel_core::runtime::Runtime<NativeModule>;

// One call of a double in the log: its id and the words it wrote.
struct Logged {
  Call call;
  std::vector<u32> words;
  bool operator==(const Logged&) const = default;
};

inline void PrintTo(const Logged& l, std::ostream* os) {
  *os << "call " << l.call << " {";
  for (u32 w : l.words) *os << " 0x" << std::hex << w << std::dec;
  *os << " }";
}

template <class Memory>
std::vector<Logged> parse_log(Memory& memory) {
  std::vector<Logged> out;
  const u32 count = memory.read_u32(kLogCount).value();
  EXPECT_LE(count, kLogCapacity) << "the log overflowed";
  for (u32 i = 0; i < count && i < kLogCapacity; i++) {
    const u32 word = memory.read_u32(kLog + 4 * i).value();
    if ((word & kTagMask) == kTag) {
      out.push_back({static_cast<Call>(word & ~kTagMask), {}});
    } else if (!out.empty()) {
      out.back().words.push_back(word);
    }
  }
  return out;
}

inline std::vector<Logged> only(const std::vector<Logged>& log, Call call) {
  std::vector<Logged> out;
  for (const Logged& l : log) {
    if (l.call == call) out.push_back(l);
  }
  return out;
}

// The module entered through its entries, one routine at a time.
class ArenaEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    imports.on("rcnt_read", [this](const auto&, auto&) {
      return qel_core::module::ImportResult::done(root_counter);
    });
    run(kHeapInit);
  }
  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    EXPECT_NE(module.async_state(), qel_core::module::AsyncState::Unwinding) << entry;
    return result.value_or(0xDEADDEAD);
  }
  u32 word(u32 address) { return console_memory::word(module.memory(), address); }
  std::uint16_t half(u32 address) { return static_cast<std::uint16_t>(word(address)); }
  std::uint8_t byte(u32 address) { return module.memory().base()[address]; }
  void set(u32 address, u32 value) { ASSERT_TRUE(module.memory().write_u32(address, value)); }
  void set_half(u32 address, std::uint16_t value) {
    set_byte(address, static_cast<std::uint8_t>(value));
    set_byte(address + 1, static_cast<std::uint8_t>(value >> 8));
  }
  void set_byte(u32 address, std::uint8_t value) { module.memory().base()[address] = value; }
  std::vector<Logged> log() {
    auto view = module.memory();
    return parse_log(view);
  }
  void clear_log() { set(kLogCount, 0); }

  u32 root_counter = 0;  // what root counter 1 reads
  NativeModule module = NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

}  // namespace arena_entry_test
