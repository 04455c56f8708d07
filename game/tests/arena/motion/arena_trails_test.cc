// A fighter's weapon trails: a recording shifts the points to the previous pair and writes only
// its own fields; the ageing turns recorded trails live and frees the rest.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "arena/global_addresses.h"
#include "arena_motion_ids.h"
#include "qel_testkit/module_test.h"

namespace arena_motion_test {
namespace arena_trails_test {
namespace {

using u32 = std::uint32_t;
namespace g = game_globals;

constexpr u32 kActor = g::arena_first_actor;
constexpr u32 kTrails = kActor + 0x104, kTrailBytes = 84, kUnk644 = kActor + 0x644,
              kUnk84 = kActor + 0x84;
// Trail fields.
constexpr u32 kA = 0x00, kAPrev = 0x10, kB = 0x20, kBPrev = 0x30, kTag = 0x43, kBits = 0x44,
              kState = 0x45, kHitKind = 0x46, kDamage = 0x47, kSlot = 0x50;
constexpr u32 kPointA = 0x80030000, kPointB = 0x80030010, kEvent = 0x80030020;

class Trails : public qel_testkit::ModuleTest {
 protected:
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  u32 trail(u32 i) const { return kTrails + kTrailBytes * i; }
  void points(u32 base) {
    for (u32 k = 0; k < 4; ++k) {
      set(kPointA + 4 * k, base + k);
      set(kPointB + 4 * k, base + 0x100 + k);
    }
  }
  void record(u32 t, u32 flip, u32 tag = 0x5A) {
    call(kRecordTrail, {kPointA, kPointB, flip, kEvent, trail(t), tag, kActor});
  }
};

TEST_F(Trails, ARecordingShiftsThePointsAndWritesOnlyItsFields) {
  const u32 t = trail(3);
  for (u32 k = 0; k < kTrailBytes; ++k) set_byte(t + k, 0xA0 + k);
  set(kUnk644, 0x1234);
  set(kUnk84, 0x80045678);
  set_byte(kEvent + 1, 9);
  set(g::arena_actor_unread_added_trail_count, 5);
  const std::vector<std::uint8_t> before = bytes(t, kTrailBytes);
  points(1000);
  record(3, 3);
  points(2000);
  record(3, 2, 0x77);
  const std::vector<std::uint8_t> after = bytes(t, kTrailBytes);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(word(t + kAPrev + 4 * k), 1000 + k);
    EXPECT_EQ(word(t + kA + 4 * k), 2000 + k);
    EXPECT_EQ(word(t + kBPrev + 4 * k), 1000 + 0x100 + k);
    EXPECT_EQ(word(t + kB + 4 * k), 2000 + 0x100 + k);
  }
  EXPECT_EQ(byte(t + kTag), 0x77u);
  EXPECT_EQ(byte(t + kBits), before[kBits] & ~2u);  // 2 clears the flip bit, the rest kept
  EXPECT_EQ(byte(t + kState), 2u);
  EXPECT_EQ(byte(t + kHitKind), 9u);
  EXPECT_EQ(byte(t + kDamage), 0x34u);
  EXPECT_EQ(word(t + kSlot), 0x80045678u);
  EXPECT_EQ(word(g::arena_actor_unread_added_trail_count), 7u);
  // Untouched: the effect, unk42, the frame, style and what follows the slot.
  for (u32 k = 0x40; k < kTrailBytes; ++k) {
    if (k == kTag || k == kBits || k == kState || k == kHitKind || k == kDamage ||
        (k >= kSlot && k < kSlot + 4)) {
      continue;
    }
    EXPECT_EQ(after[k], before[k]) << "byte " << k;
  }
  // 3 sets the flip bit.
  record(3, 3);
  EXPECT_EQ(byte(t + kBits), before[kBits] | 2u);
  // Nothing else of the fighter's trails was written.
  EXPECT_EQ(bytes(trail(2), kTrailBytes), std::vector<std::uint8_t>(kTrailBytes, 0));
  EXPECT_EQ(bytes(trail(4), kTrailBytes), std::vector<std::uint8_t>(kTrailBytes, 0));
}

TEST_F(Trails, AgeingTurnsRecordedTrailsLiveAndFreesTheRest) {
  const std::array<u32, 16> states = {2, 1, 0, 3, 2, 255, 1, 2, 0, 0, 2, 4, 1, 1, 2, 2};
  for (u32 i = 0; i < 16; ++i) {
    set_byte(trail(i) + kState, states[i]);
    set_byte(trail(i) + kTag, 0x40 + i);
  }
  call(kAgeTrails, {kActor});
  for (u32 i = 0; i < 16; ++i) {
    EXPECT_EQ(byte(trail(i) + kState), states[i] == 2 ? 1u : 0u) << i;
    EXPECT_EQ(byte(trail(i) + kTag), 0x40 + i);
  }
  call(kAgeTrails, {kActor});
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(byte(trail(i) + kState), 0u) << i;
  // A trail recorded between the ageings stays live through the next one.
  points(10);
  record(5, 0);
  EXPECT_EQ(byte(trail(5) + kState), 2u);
  call(kAgeTrails, {kActor});
  EXPECT_EQ(byte(trail(5) + kState), 1u);
}

}  // namespace
}  // namespace arena_trails_test
}  // namespace arena_motion_test
