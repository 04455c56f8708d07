// A fighter's pose ring and animation: the frame's opening, the rate's whole frames, the blend
// counting down to 1 through the real animation player, the rules (once, loop, hold) at the
// animation's end, and playback of a recorded pose.
#include <gtest/gtest.h>

#include <vector>

#include "arena/global_addresses.h"
#include "arena_motion_ids.h"
#include "qel_testkit/module_test.h"

namespace arena_motion_test {
namespace arena_pose_test {
namespace {

using s32 = std::int32_t;
using u32 = std::uint32_t;
namespace g = game_globals;

constexpr u32 kActor = g::arena_first_actor;
// The fighter record's fields the pose routines use.
namespace actor {
constexpr u32 pos = 0x000, unk40 = 0x040, anim = 0x04C, unk4E = 0x04E, unk4F = 0x04F,
              event_frame = 0x050, unk52 = 0x052, angle = 0x054, node = 0x05C, unk7C = 0x07C,
              flags = 0x0D0, unk100 = 0x100, hold_anim = 0x90E, unk998 = 0x998, anim_speed = 0x99C,
              unk9C3 = 0x9C3, ring = 0x9CC, pose = 0x15CC, move = 0x15D0, unk15F2 = 0x15F2,
              unk15F4 = 0x15F4, moves = 0x1600;
}  // namespace actor
#define FIELD(f) (kActor + actor::f)

constexpr u32 kAtEnd = 1u << 11, kPlaying = 1u << 12, kRestart = 1u << 28, kQuickBlend = 1u << 25;
constexpr u32 kRelease = 1u << 10;

// The fighter's model as far as the pose routines reach: a node whose skeleton has no parts and
// one animation player per animation, each with one constant key written to a half-word.
constexpr u32 kNode = 0x80020000, kSkeleton = 0x80020100, kPlayers = 0x80020200;
constexpr u32 kAnimations = 0x80020400, kConstants = 0x80020500, kTarget = 0x80020600;
constexpr u32 kPairs = 0x80020700, kMoves = 0x80020800;
constexpr u32 kNodeData = 4;  // Node.data
constexpr u32 kAnims = 6;
constexpr s32 kKey = 300;

enum Kind : u32 { kOnce, kLoop, kHold, kStay, kNone = 4 };

class Poses : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    set(FIELD(node), kNode);
    set(kNode + kNodeData, kSkeleton);
    set_half(kSkeleton, 0);  // no parts
    set_half(kSkeleton + 2, kAnims);
    set(kSkeleton + 8, kPlayers);
    set(FIELD(unk7C), kPairs);
    set(FIELD(pose), FIELD(ring));
    set_half(FIELD(unk15F2), 256);
    set_byte(FIELD(unk4E), 0xEE);
    for (u32 k = 0; k < kAnims; ++k) animation(k, 10, kOnce, -1, 1, 16);
  }
  // Animation k: its length, rule, blend and rate bytes.
  void animation(u32 k, s32 length, Kind kind, s32 next, u32 blend, u32 rate) {
    const u32 player = kPlayers + 20 * k, a = kAnimations + 8 * k, c = kConstants + 8 * k;
    set(player, a);
    set(player + 4, c);
    set(player + 8, 0);
    set_half(a, static_cast<u32>(length));
    set_half(a + 4, 1);  // one constant key
    set_half(a + 6, 0);
    set(c, kTarget + 2 * k);
    set_half(c + 4, kKey);
    set_half(c + 6, 0);
    set_byte(g::arena_actor_anim_rules + 2 * k, kind);
    set_byte(g::arena_actor_anim_rules + 2 * k + 1, static_cast<u32>(next) & 0xFF);
    set_byte(kPairs + 2 * k, blend);
    set_byte(kPairs + 2 * k + 1, rate);
  }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  struct Recorded {
    u32 anim, frames, blend;
    bool started;
  };
  // One frame recorded into ring entry `i`.
  Recorded record(u32 i = 0) {
    const u32 entry = FIELD(ring) + 12 * i;
    set(FIELD(pose), entry);
    call(kRecordPose, {kActor});
    return {byte(entry + 8), byte(entry + 9), byte(entry + 10), (half(entry + 6) & 0x1000) != 0};
  }
  s32 key(u32 k) const { return shalf(kTarget + 2 * k); }
  u32 flags() const { return word(FIELD(flags)); }
  std::vector<u32> logged() const {
    std::vector<u32> out;
    for (u32 i = 0; i < std::min(word(kLog), kLogLimit); ++i) out.push_back(word(kLog + 4 + 4 * i));
    return out;
  }
};

TEST_F(Poses, TheFrameOpensWithTheSpeedTheCursorAndTheComboLine) {
  struct Case {
    s32 state;
    bool second;
    u32 combo;
  };
  for (const Case c : {Case{3, false, 0}, Case{7, true, 3}, Case{0, true, 0}}) {
    set(kLog, 0);
    set(g::arena_mode_state, static_cast<u32>(c.state));
    set(g::arena_mode_anim_speed, 384);
    set_half(FIELD(unk15F4), 200);
    set(FIELD(unk40), 5);
    set(FIELD(unk100), 6);
    set(FIELD(flags), 0xFFFFFFFFu & ~(c.second ? 0 : 1u << 27));
    set_byte(FIELD(unk9C3), c.combo);
    set(FIELD(moves), kMoves);
    set_half(kMoves, 250);
    set_byte(kMoves + 9 + 3, 37);
    set(g::arena_actor_combo_names + 4 * 3, 0xABCD);
    const u32 info = g::arena_actor_side_move_info + (c.second ? 20 : 0);
    set(info, 0);
    set_byte(info + 4, 0);
    call(kStartFrame, {kActor});
    EXPECT_EQ(word(FIELD(unk40)), 0u);
    EXPECT_EQ(word(FIELD(unk100)), 0u);
    const u32 cleared = (c.state == 7 ? 0 : (1u << 1 | 1u << 15)) | 1u << 19;
    EXPECT_EQ(flags(), 0xFFFFFFFFu & ~(c.second ? 0 : 1u << 27) & ~cleared) << c.state;
    EXPECT_EQ(shalf(FIELD(unk15F2)), 200 * 384 >> 8);
    EXPECT_EQ(logged(), (std::vector<u32>{kTextCursor, c.second ? 240u : 40u, 40}));
    EXPECT_EQ(word(info), c.combo ? 0xABCDu : 0u);
    EXPECT_EQ(byte(info + 4), c.combo ? 250u * 37 / 100 : 0u);
  }
}

TEST_F(Poses, TheRateStepsWholeFramesAndAFrameWithNoneClearsTheEnd) {
  struct Case {
    u32 rate;
    std::vector<u32> frames;
  };
  for (const Case& c : {Case{16, {1, 1, 1, 1}}, Case{8, {0, 1, 0, 1}}, Case{24, {1, 2, 1, 2}}}) {
    animation(2, 100, kLoop, -1, 1, c.rate);  // a loop steps even after an end
    set_byte(FIELD(anim), 2);
    set_byte(FIELD(unk4E), 0xEE);
    std::vector<u32> frames;
    for (u32 f = 0; f < 4; ++f) {
      set(FIELD(flags), flags() | kAtEnd);  // a frame that steps clears it unless at the end
      frames.push_back(record(f).frames);
      EXPECT_EQ(flags() & kAtEnd, 0u);
    }
    EXPECT_EQ(frames, c.frames) << c.rate;
  }
}

TEST_F(Poses, ANewAnimationBlendsDownToOneThenSetsItsKeys) {
  animation(1, 10, kOnce, -1, 5, 16);
  set_byte(FIELD(anim), 1);
  std::vector<u32> blends;
  std::vector<s32> keys;
  for (u32 f = 0; f < 5; ++f) {
    const Recorded r = record(f);
    EXPECT_EQ(r.started, f == 0);
    blends.push_back(r.blend);
    keys.push_back(key(1));
  }
  EXPECT_EQ(blends, (std::vector<u32>{4, 3, 2, 1, 1}));
  EXPECT_EQ(keys, (std::vector<s32>{kKey / 3, kKey / 3 + (kKey - kKey / 3) / 2, kKey, kKey, kKey}));
  EXPECT_EQ(sword(FIELD(event_frame)) & 0xFFFF, 0xFFFFu);
  EXPECT_NE(flags() & kPlaying, 0u);

  // With bit 25 the first step already has blend 1 and sets the key; the bit is used up.
  set_half(kTarget + 2 * 3, 0);
  animation(3, 10, kOnce, -1, 5, 16);
  set_byte(FIELD(anim), 3);
  set(FIELD(flags), kQuickBlend);
  EXPECT_EQ(record(7).blend, 1u);
  EXPECT_EQ(key(3), kKey);
  EXPECT_EQ(flags() & kQuickBlend, 0u);
}

TEST_F(Poses, ALoopRestartsWithoutReloadingItsBlend) {
  animation(1, 2, kLoop, -1, 9, 16);
  set_byte(FIELD(anim), 1);
  std::vector<u32> blends;
  u32 f = 0;
  for (; f < 20 && (flags() & kRestart) == 0; ++f) blends.push_back(record(f).blend);
  ASSERT_NE(flags() & kRestart, 0u);
  EXPECT_EQ(blends.back(), 1u);  // a loop ends only once its blend is used up
  EXPECT_EQ(flags() & kPlaying, 0u);
  const Recorded again = record(f);
  EXPECT_TRUE(again.started);
  EXPECT_EQ(again.blend, 1u);  // 8 had the blend byte been read again
  EXPECT_EQ(flags() & kRestart, 0u);
  EXPECT_EQ(half(FIELD(unk998)), 0u);  // rewound
}

TEST_F(Poses, OnceChainsOrStopsAtItsEnd) {
  for (const s32 next : {-1, 4}) {
    animation(1, 1, kOnce, next, 1, 16);
    set_byte(FIELD(anim), 1);
    set_byte(FIELD(unk4E), 0xEE);
    set(FIELD(flags), 0);
    const Recorded r = record(0);
    EXPECT_EQ(r.anim, 1u);
    EXPECT_NE(flags() & kAtEnd, 0u);
    EXPECT_EQ(byte(FIELD(anim)), next == -1 ? 1u : 4u);
    EXPECT_EQ(flags() & kPlaying, next == -1 ? 0u : kPlaying);
  }
}

TEST_F(Poses, AHoldWaitsOnItsLastFrameUntilReleased) {
  for (const s32 next : {-1, 5}) {
    SCOPED_TRACE(next);
    animation(2, 1, kHold, next, 1, 16);
    set_byte(FIELD(anim), 2);
    set_byte(FIELD(unk4E), 0xEE);
    set(FIELD(flags), 0);
    EXPECT_EQ(record(0).frames, 1u);
    EXPECT_EQ(byte(FIELD(hold_anim)), 2u);
    EXPECT_NE(flags() & kAtEnd, 0u);
    for (u32 f = 1; f < 4; ++f) {
      const Recorded r = record(f);
      EXPECT_EQ(r.frames, 0u);
      EXPECT_EQ(r.blend, 0u);
    }
    EXPECT_EQ(byte(FIELD(anim)), 2u);
    set(FIELD(flags), flags() | kRelease);
    record(4);
    EXPECT_EQ(flags() & kRelease, 0u);
    EXPECT_EQ(byte(FIELD(anim)), next == -1 ? 2u : 5u);
    EXPECT_EQ(flags() & kPlaying, 0u);
  }
  // Any other kind leaves the hold number 0; kinds past 3 never step.
  animation(3, 10, kNone, -1, 1, 16);
  set_byte(FIELD(anim), 3);
  const Recorded r = record(9);
  EXPECT_EQ(byte(FIELD(hold_anim)), 0u);
  EXPECT_EQ(r.frames, 0u);
  EXPECT_EQ(key(3), 0);
}

TEST_F(Poses, PlaybackPutsTheFighterAtTheRecordAndReplaysItsStep) {
  const u32 p = FIELD(ring) + 12 * 10, m = FIELD(ring) + 12 * 11;
  set(FIELD(pose), p);
  set(FIELD(move), m);
  set_half(p, static_cast<u32>(-5) & 0xFFFF);
  set_half(p + 2, 40);
  set_half(p + 4, 0x8001);
  set_half(p + 6, 0xFC00);  // angle 0xC00 and bits 12-15 set
  animation(4, 10, kOnce, -1, 1, 16);
  set(kPlayers + 20 * 4 + 16, 7u << 16);  // the player stands at frame 7
  struct Case {
    u32 frames, blend;
    bool started;
    s32 key;  // the key's value after: half way with two blend frames left, else set
  };
  for (const Case c : {Case{2, 0, false, 0}, Case{1, 1, true, kKey}, Case{3, 2, false, kKey},
                       Case{1, 3, false, kKey / 2}}) {
    set(kLog, 0);
    set_half(kTarget + 8, 0);
    set_half(m + 6, c.started ? 0x1000 : 0);
    set_half(m + 8, 4 | c.frames << 8);
    set_half(m + 10, c.blend);
    const u32 before = half(kPlayers + 20 * 4 + 18);
    call(kApplyPose, {kActor});
    EXPECT_EQ(sword(FIELD(pos)), -5);
    EXPECT_EQ(sword(FIELD(pos) + 4), 40);
    EXPECT_EQ(sword(FIELD(pos) + 8), -32767);
    EXPECT_EQ(sword(FIELD(angle)), -1024);
    EXPECT_EQ(byte(FIELD(anim)), 4u);
    const u32 at = c.started ? 0 : before;
    EXPECT_EQ(logged(), (std::vector<u32>{kFrameEvents, kActor, at, c.frames}));
    EXPECT_EQ(half(kPlayers + 20 * 4 + 18), c.blend == 0 ? at : at + c.frames);
    EXPECT_EQ(key(4), c.key);
  }
}

#undef FIELD

}  // namespace
}  // namespace arena_pose_test
}  // namespace arena_motion_test
