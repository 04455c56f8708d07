// A fighter's anchors, recomputed from its animated model once a frame: the foot anchor between
// the feet, the top anchor above the core part and the core halfway between. The effects on the
// feet and body ride along: skid sparkles, stamping dust, splash cells and their sound, the line
// sparkle from top to feet and the fighter's looping command sounds.
#include "arena/anchors.h"

#include "arena/actor.h"
#include "arena/arena.h"
#include "arena/effects.h"
#include "arena/pose.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"

using namespace arena;

namespace {

// Two foot points read from the posed model give home, and the core part gives unk92C and, with
// home, the core anchor. The effects compare this frame with the last through start_home,
// foot_a_y, foot_b_y and the before bits, so those are overwritten only after their tests. The
// looping sounds run on a small state in unkD4, its low two bits the present state and the next
// two the previous one, and act only when the two differ.
constexpr u32 kLineSparkle = 1u << 15;
constexpr u32 kLineSparkleBefore = 1u << 16;
constexpr u32 kSplashGround = 1;
constexpr u8 kNoFootSparkles = 1;

constexpr s32 kFootSparkle = 9;
constexpr s32 kDustLift = 32;
constexpr s32 kDustReach = 64;
constexpr s32 kDustStamp = 6;
constexpr s32 kSplashLevel = 128;
constexpr u32 kSplashCellsWalked = kThrownCellsDrawn;
constexpr s32 kSplashSound = 58;
constexpr s32 kTutorialState = 7;
constexpr s32 kTopLift = 56;

constexpr s32 kLoopSound = 7;
constexpr s32 kLineSound = 8;
constexpr s32 kLineLoopSound = 9;
constexpr s32 kFollowVoice = 2;
constexpr u32 kStateMask = 3;
constexpr u8 kSilencedAction = 2;
constexpr u8 kFrozenAction = 4;

u32 ground_kind(const Actor& a) { return (a.flags >> kActorFloorKindShift) & 3; }

// Only x, y and z: the fourth word belongs to whoever wrote it.
void midpoint(VECTOR& to, const VECTOR& p, const VECTOR& q) {
  to.vx = qel_mips_div(p.vx + q.vx, 2);
  to.vy = qel_mips_div(p.vy + q.vy, 2);
  to.vz = qel_mips_div(p.vz + q.vz, 2);
}

// Heights grow downwards. The foot must be less than 96 above the floor and have dropped by more
// than 6: with the floor at 0, going from -100 to -90 stamps, while -96 to -90 does not.
bool stamped(const Actor& a, s32 y, s16 before) {
  return a.floor_y - kDustLift < y + kDustReach && before + kDustStamp < y;
}

s32 abs32(s32 v) { return v < 0 ? -v : v; }

// Floor cells thrown up by the feet moving through splash ground: as many as the frame's foot
// movement is long, flung sideways to it.
void throw_splash_cells(Actor& a) {
  // The movement since start_home with its flat part turned a quarter: x takes the z movement and
  // z the negated x movement. The length stays that of the movement.
  VECTOR d = {a.home.vz - a.start_home.vz, a.home.vy - a.start_home.vy, a.start_home.vx - a.home.vx,
              0};
  const u32 dv = address_of(&d);
  const s32 len3 = arena_vector_get_length(dv);
  // Set after len3 is taken. The large height keeps the normalised flat part in proportion to the
  // movement: (300, 4096, 0) gives nx of about 299, not 4096.
  d.vy = 4096;
  const s32 flat = arena_vector_get_flat_length(dv);
  s32 nx = 0, nz = 0;
  if (d.vx != 0 || d.vz != 0) {
    VectorNormal(dv, dv);
    nx = d.vx;
    nz = d.vz;
  }
  const s32 dy = abs32(a.home.vy - a.start_home.vy);
  const s32 life = dy / 3 + 1 < 120 ? dy / 3 + 1 : 120;
  // A dy below 9 takes the fixed branch further down, so the remainder there never divides by a
  // zero spread. A dy of 30 gives spread 15, vy from 1 down to -13 and life 11.
  const s32 spread = dy >> 1;
  const s32 base = flat / 7;
  const bool small = flat < 16;
  // A length of 11 asks for one cell, 60 for ten. With too few free cells in the pool, fewer are
  // thrown.
  s32 count = len3 < 12 ? 1 : len3 / 6;

  const u32 pool = at<u32>(kThrownCells);
  for (u32 i = 0; i < kSplashCellsWalked && count > 0; i++) {
    SceneCell12& c = folded<SceneCell12>(pool + i * sizeof(SceneCell12));
    if (c.life == 0) {
      s32 dx, dz;
      if (small) {
        dx = (libc_rand() & 15) - 8;
        dz = (libc_rand() & 15) - 8;
      } else {
        const s32 r = libc_rand() % 4096;
        // Flipping both components sends the cell to the opposite side.
        const bool flip = (libc_rand() & 1) == 0;
        dx = base + ((nx * r) >> 14);
        dz = base + ((nz * r) >> 14);
        if (flip) {
          dx = -dx;
          dz = -dz;
        }
      }
      c.vx = static_cast<s8>(dx);
      c.vz = static_cast<s8>(dz);
      if (dy < 9) {
        c.vy = -4;
        c.life = 20;
      } else {
        c.vy = static_cast<s16>(1 - qel_mips_rem(libc_rand(), spread));
        c.life = static_cast<s16>(life);
      }
      const s32 rx = libc_rand() % 32;
      const s32 rz = libc_rand() % 32;
      // Starts within 16 units of home on each axis, moved on by two steps of its own velocity.
      c.x = static_cast<s16>(a.home.vx + rx + 2 * c.vx - 16);
      c.z = static_cast<s16>(a.home.vz + 2 * c.vz + rz - 16);
      c.y = -16;
      count--;
    }
    qel_loop_poll();
  }
}

// 3 wins over the mode. It stops both loops just as 0 does, while 1 and 2 each select one loop.
u32 loop_state(const Actor& a) {
  u32 state = 0;
  if (a.unkC4 == 1) state = (a.flags & kLineSparkle) != 0 ? 2 : 1;
  if (a.unkC5 == kSilencedAction) state = 3;
  return state;
}

}  // namespace

extern "C" {

void arena_actor_update_anchors(u32 actor) {
  Actor& a = folded<Actor>(actor);
  const SceneHeader& h = folded<SceneHeader>(a.header);
  VECTOR fa, fb;
  const u32 pa = address_of(&fa), pb = address_of(&fb);
  arena_actor_get_part_point(actor, h.foot_a_part, h.foot_a_vertex, pa);
  arena_actor_get_part_point(actor, h.foot_b_part, h.foot_b_vertex, pb);
  midpoint(a.home, fa, fb);

  const u32 kind = ground_kind(a);
  if ((a.flags & kActorSkidding) != 0 && kind != kSplashGround && (a.kind & kNoFootSparkles) == 0) {
    arena_effect_spawn_sparkle(pa, kFootSparkle);
    arena_effect_spawn_sparkle(pb, kFootSparkle);
  }

  // A countdown of calls in which stamps are looked for; it drops whether or not dust appears.
  if (a.unk90B != 0) {
    if (stamped(a, fa.vy, a.foot_a_y)) arena_effect_spawn_ground_particles(pa);
    if (stamped(a, fb.vy, a.foot_b_y)) arena_effect_spawn_ground_particles(pb);
    a.unk90B--;
  }

  // Either frame below the level is enough, so feet coming out throw cells as well as feet going
  // in.
  if (kind == kSplashGround && (a.home.vy > kSplashLevel || a.start_home.vy > kSplashLevel)) {
    throw_splash_cells(a);
  }
  // Sounds only on the way down through the level: 120 to 140 plays it, 140 to 150 does not.
  if (at<s32>(kModeState) != kTutorialState && kind == kSplashGround && a.home.vy > kSplashLevel &&
      a.start_home.vy < kSplashLevel) {
    arena_sound_play_actor_effect(actor, kSplashSound, address_of(&a.home));
  }

  // Saved after the stamp tests, which need the previous heights.
  a.foot_a_y = static_cast<s16>(fa.vy);
  a.foot_b_y = static_cast<s16>(fb.vy);

  VECTOR top;
  arena_actor_get_part_point(actor, h.core_part, h.core_vertex, address_of(&top));
  a.unk92C.vx = top.vx;
  a.unk92C.vy = top.vy - kTopLift;
  a.unk92C.vz = top.vz;
  // Needs both home and unk92C of this frame, so it comes after them.
  midpoint(a.core, a.unk92C, a.home);

  const u32 home = address_of(&a.home);
  if ((a.flags & kLineSparkle) != 0 && a.unkC5 == 0 && (a.unkC4 & 1) != 0) {
    const s32 side = (a.flags & kActorSecondSide) != 0 ? 1 : 0;
    arena_effect_set_sparkle2_color(address_of(&a.colour));
    arena_effect_start_line_sparkle(side, address_of(&a.unk92C), home, side);
    // The sound plays on the first frame of the line sparkle bit, while the sparkle itself is
    // started on every frame that passes the outer test.
    if ((a.flags & kLineSparkleBefore) == 0) {
      arena_sound_stop_command_sound(actor, kLineSound);
      arena_sound_play_command_sound(actor, kLineSound, home, kFollowVoice);
    }
  }

  // During action 4 the low bits keep their last value, so a running loop carries on unchanged.
  if (a.unkC5 != kFrozenAction) a.unkD4 = (a.unkD4 & ~kStateMask) | loop_state(a);
  const u32 state = a.unkD4 & kStateMask;
  if (state != ((a.unkD4 >> 2) & kStateMask)) {
    if (state == 1) {
      arena_sound_play_command_sound(actor, kLoopSound, actor, kFollowVoice);
      arena_sound_stop_command_sound(actor, kLineLoopSound);
    } else if (state == 2) {
      arena_sound_play_command_sound(actor, kLineLoopSound, home, kFollowVoice);
      arena_sound_stop_command_sound(actor, kLoopSound);
    } else {
      arena_sound_stop_command_sound(actor, kLoopSound);
      arena_sound_stop_command_sound(actor, kLineLoopSound);
    }
  }

  // Copies bit 15 into bit 16 for the next call. Done before the sound test above, it would hide
  // every first frame.
  a.flags = (a.flags & ~kLineSparkleBefore) | ((a.flags & kLineSparkle) << 1);
  a.unkC6 = a.unkC4;
  a.unkD4 = (a.unkD4 & ~(kStateMask << 2)) | (state << 2);
}

}  // extern "C"
