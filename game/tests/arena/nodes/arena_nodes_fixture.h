// The host side of the arena nodes test module: its memory on the kit's harness, the doubles'
// log, and the node record's byte offsets from the game's own header (the fighter files and the
// inspection schema see the same ones).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "arena/arena.h"
#include "arena/scene.h"
#include "arena_nodes_ids.h"
#include "models/models.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/test_entry.h"

namespace arena_nodes_test {

using u32 = std::uint32_t;
using s16 = std::int16_t;

namespace node {
using arena::Node;
constexpr u32 kType = offsetof(Node, type), kData = offsetof(Node, data),
              kCallback = offsetof(Node, callback), kView = offsetof(Node, view),
              kOffset = offsetof(Node, offset), kPosition = offsetof(Node, position),
              kAngles = offsetof(Node, angles), kWorld = offsetof(Node, world),
              kLightRotation = offsetof(Node, light_rotation), kParent = offsetof(Node, parent),
              kNext = offsetof(Node, next), kChild = offsetof(Node, child), kSize = sizeof(Node);
}  // namespace node
constexpr u32 kIdentityMatrix = arena::kIdentityMatrix;
constexpr u32 kPlayersShareKeys = arena::kPlayersShareKeys;
constexpr u32 kOverrides = arena::kOverrideTpageX;  // tpage x, tpage y, clut x, clut y: s16 every 4
constexpr u32 kTpageOverride = models::kTpageOverride;  // the model system's
constexpr u32 kTpageOverrideMode = models::kTpageOverrideMode;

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

class ArenaNodes : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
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
  // The suite reads its halves signed.
  s16 half(u32 address) const { return shalf(address); }
  void set_bytes(u32 address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t k = 0; k < bytes.size(); k++) memory[address + k] = bytes[k];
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
};

}  // namespace arena_nodes_test
