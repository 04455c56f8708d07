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
#include "qel_testkit/module_test.h"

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
class ArenaEntry : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    imports.on("rcnt_read", [this](const auto&, auto&) {
      return qel_core::module::ImportResult::done(root_counter);
    });
    run(kHeapInit);
  }
  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    return qel_testkit::call_direct(module, imports, entry, a, b, c);
  }
  std::vector<Logged> log() {
    auto view = module.memory();
    return parse_log(view);
  }
  void clear_log() { set(kLogCount, 0); }

  u32 root_counter = 0;  // what root counter 1 reads
};

}  // namespace arena_entry_test
