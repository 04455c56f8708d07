// The host side of the arena nodes test module: its memory, the doubles' log, and the records'
// byte offsets as the fighter files and the inspection schema see them (the game's header
// checks the same offsets at compile time; it cannot be read on the host beside the C library).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_nodes_ids.h"
#include "models/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace arena_nodes_test {

using u32 = std::uint32_t;
using s16 = std::int16_t;

namespace node {
constexpr u32 kType = 0, kData = 4, kCallback = 8, kView = 12, kOffset = 44, kPosition = 52,
              kAngles = 68, kWorld = 76, kLightRotation = 108, kParent = 140, kNext = 144,
              kChild = 148, kSize = 156;
}  // namespace node
constexpr u32 kIdentityMatrix = game_globals::arena_identity_matrix;
constexpr u32 kPlayersShareKeys = game_globals::arena_node_players_share_keys;
constexpr u32 kOverrides =
    game_globals::arena_node_override_tpage_x;  // tpage x, tpage y, clut x, clut y: s16 every 4
constexpr u32 kTpageOverride = game_globals::model_tpage_override;  // the model system's
constexpr u32 kTpageOverrideMode = game_globals::model_tpage_override_mode;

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

class ArenaNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    module.set_handler(&imports);
    // The overlay's identity, and a heap area whose bytes show what nothing wrote.
    for (u32 k = 0; k < 8; k++) set(kIdentityMatrix + 4 * k, 0);
    set(kIdentityMatrix, 4096);
    set(kIdentityMatrix + 8, 4096);
    set(kIdentityMatrix + 16, 4096);
    for (u32 k = 0; k < 0x4000; k += 4) set(kHeapBase + k, 0xABABABAB);
  }
  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  u32 word(u32 address) { return console_memory::word(module.memory(), address); }
  s16 half(u32 address) {
    return static_cast<s16>(module.memory().base()[address] | module.memory().base()[address + 1]
                                                                  << 8);
  }
  void set(u32 address, u32 value) { ASSERT_TRUE(module.memory().write_u32(address, value)); }
  void set_half(u32 address, s16 value) {
    module.memory().base()[address] = static_cast<std::uint8_t>(value);
    module.memory().base()[address + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void set_bytes(u32 address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t k = 0; k < bytes.size(); k++) module.memory().base()[address + k] = bytes[k];
  }
  std::vector<Logged> log() {
    std::vector<Logged> out;
    const u32 count = word(kLogCount);
    for (u32 i = 0; i < count && i < kLogCapacity; i++) {
      const u32 w = word(kLog + 4 * i);
      if ((w & kTagMask) == kTag) {
        out.push_back({static_cast<Call>(w & ~kTagMask), {}});
      } else if (!out.empty()) {
        out.back().words.push_back(w);
      }
    }
    return out;
  }
  std::vector<u32> freed() {
    std::vector<u32> out;
    for (const Logged& l : log()) {
      if (l.call == kFree) out.push_back(l.words[0]);
    }
    return out;
  }
  void clear_log() { set(kLogCount, 0); }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

}  // namespace arena_nodes_test
