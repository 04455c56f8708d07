// Settling: the frames run until every slot sprite rests, by the rules for gear slots and for
// the others; following sprites placed on an object's point, of the object or of a part.
#include <array>

#include "battle_slot_sprites_fixture.h"

namespace battle_slot_sprites_test {
namespace {

class Settling : public SlotSpritesTest {
 protected:
  void SetUp() override {
    SlotSpritesTest::SetUp();
    set(kFrameWork, kFrameRunsTasks);
    for (u32 k = 0; k < 9; ++k) set_half(kIdleAnimations + 2 * k, 99);
  }
  // A sprite in slot `s` playing `a`; a running script ends after `ticks` ticks, starting
  // animation `next`.
  u32 sprite_in(u32 s, u8 a, u32 ticks = 0, u8 next = 0x80) {
    const u32 sp = make_slot_sprite(s);
    set_animation(sp, a);
    set(sp + sprite::kScript, ticks != 0 ? 0x80030000 : 0);
    set_half(sp + sprite::kCountdown, static_cast<u16>(ticks));
    set_byte(sp + sprite::kB0, next);
    return sp;
  }
  u32 frames_to_settle() {
    set(kFramesRun, 0);
    call(kSettle);
    return word(kFramesRun);
  }
};

TEST_F(Settling, EachRuleOfRestAndBusinessForOneSlot) {
  const struct {
    const char* name;
    u8 gear, hidden, animation, condition;
    u32 ticks;         // of a running script, which then starts animation 1 (at rest)
    u8 next;           // the low byte of b0
    u16 idle0, idle2;  // the idle animations of conditions 0 and 2
    u32 frames;
  } cases[] = {
      {"hidden, in no resting animation", 0, 1, 25, 0, 4, 1, 99, 99, 0},
      {"hidden gear slot whose script runs", 1, 1, 0, 0, 3, 1, 99, 99, 3},
      {"gear slot whose script ended, animation not resting", 1, 0, 25, 0, 0, 0x80, 99, 99, 0},
      {"animation 3 matching byte b0", 0, 0, 3, 0, 4, 3, 99, 99, 0},
      {"animation 25 in condition 8", 0, 0, 25, 8, 4, 1, 99, 99, 0},
      {"animation 25 in condition 0, no match", 0, 0, 25, 0, 3, 1, 99, 99, 3},
      {"animation 25 the idle one of condition 2", 0, 0, 25, 2, 4, 1, 99, 25, 0},
      {"animation 25 the idle one of another condition", 0, 0, 25, 2, 2, 1, 25, 99, 2},
  };
  for (const auto& c : cases) {
    SetUp();
    set_byte(slot_at(4) + 4, c.gear);
    set_byte(slot_at(4) + 3, c.hidden);
    set_byte(kConditions + 4, c.condition);
    set_half(kIdleAnimations + 2 * 0, c.idle0);
    set_half(kIdleAnimations + 2 * 2, c.idle2);
    sprite_in(4, c.animation, c.ticks, c.next);
    EXPECT_EQ(frames_to_settle(), c.frames) << c.name;
  }
}

TEST_F(Settling, TheRestingAnimationsAreTheSetOfTen) {
  const std::array<bool, 26> resting = {
      true,  true, false, false, false, true,  false, true, false, false, false, false, false,
      false, true, true,  false, false, false, false, true, true,  true,  false, true,  false};
  for (u8 a = 0; a < resting.size(); ++a) {
    SetUp();
    sprite_in(2, a, 1, 0);  // a busy one rests a frame later, in animation 0
    EXPECT_EQ(frames_to_settle(), resting[a] ? 0u : 1u) << static_cast<int>(a);
  }
}

TEST_F(Settling, NoSpritesOrAllAtRestRunNoFrame) {
  EXPECT_EQ(frames_to_settle(), 0u);
  for (u32 s = 0; s < 11; ++s) {
    set_byte(slot_at(s) + 3, s % 2);
    set_byte(slot_at(s) + 4, s % 3 == 0 ? 1 : 0);
    set_byte(kConditions + s, 0);
    sprite_in(s, 25);
  }
  // Every non-gear slot hidden: make the rest gear slots with their scripts ended.
  for (u32 s = 0; s < 11; ++s)
    if (s % 2 == 0) set_byte(slot_at(s) + 4, 1);
  EXPECT_EQ(frames_to_settle(), 0u);
}

TEST_F(Settling, TheFramesCountUntilTheSlowestSlotRests) {
  sprite_in(0, 25, 2, 1);
  set_byte(slot_at(3) + 4, 1);
  sprite_in(3, 0, 5);  // a gear whose script runs five ticks
  sprite_in(7, 25, 4, 20);
  sprite_in(9, 21);
  sprite_in(10, 2, 6, 24);  // the last slot, and the slowest
  EXPECT_EQ(frames_to_settle(), 6u);
  EXPECT_EQ(animation(word(kSprites + 4 * 7)), 20);
  EXPECT_EQ(animation(word(kSprites + 4 * 10)), 24);
}

// ---- Following sprites ----

constexpr u32 kRecordOffset = 388;  // inside the sprite task's block
constexpr u32 kFollowRoutine = 0x800AFC68, kSetupFollowRoutine = 0x801E6F64;

class Following : public SlotSpritesTest {
 protected:
  void SetUp() override {
    SlotSpritesTest::SetUp();
    object = make_object(12, 0, 0, 0, 3);
    const u32 h = word(object + kObjectHierarchy);
    // The object turned a quarter about y and moved.
    write_matrix(h + kPartLocal, kQuarterY, {1000, -50, 2000});
    // Part 1 left as it is; part 2 turned a quarter too and moved along its x.
    write_matrix(h + kPartBytes * 2 + kPartWorld, kQuarterY, {100, 0, 0});
    sp = make_slot_sprite(6);
    task = sp - kSpriteInTask;
    set_half(sp + sprite::kSize, kRecordOffset);
    const u32 f = task + kRecordOffset;
    set(f + 4, kUpdateRoutine);
    set(f + 8, object);
    set_half(f + 16, 10);
    set_half(f + 18, 20);
    set_half(f + 20, 30);
    set(sp + sprite::kSpeedX, 2 << 16);  // the own update moves it two units along x
  }
  using Rows = std::array<std::array<s16, 3>, 3>;
  static constexpr Rows kQuarterY = {{{0, 0, 4096}, {0, 4096, 0}, {-4096, 0, 0}}};
  void write_matrix(u32 m, const Rows& r, std::array<s32, 3> t) {
    for (u32 i = 0; i < 3; ++i)
      for (u32 j = 0; j < 3; ++j) set_half(m + 6 * i + 2 * j, static_cast<u16>(r[i][j]));
    for (u32 i = 0; i < 3; ++i) set(m + 20 + 4 * i, w(t[i]));
  }
  void follow(s16 part, s16 on_ground) {
    set_half(task + kRecordOffset + 12, static_cast<u16>(part));
    set_half(task + kRecordOffset + 14, static_cast<u16>(on_ground));
  }
  u32 object = 0, sp = 0, task = 0;
};

TEST_F(Following, ThePointOfTheObjectOrOfAPartThenTheOwnUpdate) {
  const struct {
    s16 part, on_ground, ground;
    s32 x, y, z;
  } cases[] = {
      // (10, 20, 30) turned a quarter: (30, 20, -10), then moved.
      {0, 0, 0, 1030, -30, 1990},
      // Twice turned: (-10, 20, -30); moved by the part's (100, 0, 0) turned, (0, 0, -100).
      {2, 0, 0, 990, -30, 1870},
      // On the ground: the height is the object's, whatever the offset and turn.
      {0, 1, -77, 1030, -77, 1990},
      {2, 5, 12, 990, 12, 1870},
  };
  for (const auto& c : cases) {
    follow(c.part, c.on_ground);
    set_half(object + kObjectGround, static_cast<u16>(c.ground));
    clear_log();
    call(kFollowing, {task});
    EXPECT_EQ(whole_x(sp), c.x + 2) << c.part << " " << c.on_ground;
    EXPECT_EQ(sword(sp + sprite::kY) >> 16, c.y) << c.part << " " << c.on_ground;
    EXPECT_EQ(whole_z(sp), c.z) << c.part << " " << c.on_ground;
    EXPECT_EQ(logged(kTick), (std::vector<Call>{{kTick, sp, 0, 0}}));
  }
}

TEST_F(Following, TheMainListReachesTheFollowerThroughBothItsAddresses) {
  follow(0, 0);
  // The battle overlay's, and the set-up overlay's copy of the same routine.
  for (const u32 routine : {kFollowRoutine, kSetupFollowRoutine}) {
    set(task + 8, routine);
    set(sp + sprite::kX, 0);
    call(kRunMainList);
    EXPECT_EQ(whole_x(sp), 1032) << std::hex << routine;
    EXPECT_EQ(whole_z(sp), 1990) << std::hex << routine;
  }
}

}  // namespace
}  // namespace battle_slot_sprites_test
