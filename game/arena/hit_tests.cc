// Whether the opponent's shots or weapon trails struck a fighter this frame. The body is the
// vertical axis from `home` up to `unk92C` with the model's radius; a shot's or trail's path
// is tested in the horizontal plane at the height where it crosses the axis. At most one shot
// and one trail count a frame; the stronger decides the damage, kind and source.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/trails.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace arena;

namespace {

constexpr u32 kBlockedMark = 1u << 5;  // of unkD4
constexpr u8 kTrailStarted = 1u << 0;
constexpr u8 kTrailSinglePoint = 1u << 1;
constexpr u8 kTrailLive = 1;
constexpr u32 kTrails = 16;
constexpr s32 kHitSound = 12;
constexpr s32 kBlockSound = 15;
constexpr s32 kVoiceAtPoint = 1;
constexpr s32 kBackHitKind = 3;
constexpr s32 kSparks = 16;
constexpr s32 kBlockedSparks = 4;

struct Segment {
  bool near;
  s32 m, o;  // the unit direction, 4096 = 1
  s32 q;     // 4096 × the distance along the segment
  s32 e;     // the distance across it
  s32 rr;
};

// Projects p on the line from a to b and measures how far it lies to the side. For a (0,0), b
// (100,0), p (50,20) and r 25: m is 4096, o is 0, q is 50 × 4096 and e is 20, so 400 - 625 < 0 and
// p is near.
Segment test_segment(s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz, s32 r) {
  Segment s{};
  const s32 dx = bx - ax;
  const s32 dz = bz - az;
  // r rides along as the third component so that one call squares all three; sq.vz comes back as r
  // squared.
  VECTOR v = {dx, dz, r, 0};
  VECTOR sq;
  Square0(address_of(&v), address_of(&sq));
  const s32 l = SquareRoot0(sq.vx + sq.vy);
  // A path of no length has no direction to divide out, so it counts as a miss.
  if (l == 0) return s;
  s.rr = sq.vz;
  s.m = qel_mips_div(dx << 12, l);
  s.o = qel_mips_div(dz << 12, l);
  // The products are taken unsigned so that an overflow wraps instead of being undefined.
  s.q = static_cast<s32>(static_cast<u32>(s.o) * static_cast<u32>(pz - az) +
                         static_cast<u32>(s.m) * static_cast<u32>(px - ax));
  // p may lie less than one unit behind a, but up to r beyond b.
  if (s.q < -4095) return s;
  if (r + l < qel_mips_div(s.q, 4096)) return s;
  s.e = qel_mips_div(static_cast<s32>(static_cast<u32>(s.m) * static_cast<u32>(pz - az) -
                                      static_cast<u32>(s.o) * static_cast<u32>(px - ax)),
                     4096);
  s.near = s.e * s.e - s.rr < 0;
  return s;
}

// The point of the body axis at height y, when y lies strictly between its ends.
bool axis_point(const Actor& a, s32 y, VECTOR& p) {
  if (!(a.unk92C.vy < y && y < a.home.vy)) return false;
  // The strict test above keeps this divisor from being zero. f is the share of the way from home
  // to the other end: with home at 0, the end at -400 and y at -100 it is 1024, a quarter.
  const s32 f = qel_mips_div((y - a.home.vy) << 12, a.unk92C.vy - a.home.vy);
  p.vx = a.home.vx + (((a.unk92C.vx - a.home.vx) * f) >> 12);
  p.vy = a.home.vy + (((a.unk92C.vy - a.home.vy) * f) >> 12);
  p.vz = a.home.vz + (((a.unk92C.vz - a.home.vz) * f) >> 12);
  p.pad = 0;
  return true;
}

s32 distance(s32 a, s32 b) { return a > b ? a - b : b - a; }

void copy(VECTOR& to, const VECTOR& from) {
  to.vx = from.vx;
  to.vy = from.vy;
  to.vz = from.vz;
  to.pad = from.pad;
}

// Leaves in p the body point that was struck. While the shot's height is within the body this is
// the axis point, not the crossing the segment test stores.
bool shot_hits(const Actor& a, const Shot& s, s32 r, VECTOR& p) {
  const s32 y = s.pos.vy;
  if (axis_point(a, y, p)) {
    return arena_actor_find_segment_crossing(s.prev.vx, s.prev.vz, s.pos.vx, s.pos.vz, p.vx, p.vz,
                                             r) == 1;
  }
  // Here the shot ended above or below the body, so its height change is compared with the nearer
  // end's distance. With ends at -400 and 0, a shot going from -420 to 10 has t 20, b 420 and c
  // 430: it passed the upper end, and p is that end.
  if (s.dist >= r) return false;
  const s32 t = distance(a.unk92C.vy, s.prev.vy);
  const s32 b = distance(a.home.vy, s.prev.vy);
  const s32 c = distance(y, s.prev.vy);
  if (t < b) {
    copy(p, a.unk92C);
    return t < c;
  }
  copy(p, a.home);
  return b < c;
}

bool trail_hits(const Actor& a, const Trail& t, s32 r, VECTOR& p) {
  if ((t.unk44 & kTrailSinglePoint) != 0) {
    if (!axis_point(a, t.a.vy, p)) return false;
    return arena_actor_find_segment_crossing(t.a_prev.vx, t.a_prev.vz, t.a.vx, t.a.vz, p.vx, p.vz,
                                             r) == 1;
  }
  // The trail's quadrilateral is flattened to its corners' mean height, and the axis point there
  // is tested against its four edges.
  const s32 y = qel_mips_div(t.a.vy + t.a_prev.vy + t.b.vy + t.b_prev.vy, 4);
  if (!axis_point(a, y, p)) return false;
  // The near test stores no crossing, so the axis point is put there for arena_actor_test_hits,
  // which reads these globals after either kind of trail hit.
  at<s32>(kCrossingPointX) = p.vx;
  at<s32>(kCrossingPointZ) = p.vz;
  const VECTOR* edges[4][2] = {
      {&t.a_prev, &t.a}, {&t.b_prev, &t.b}, {&t.a, &t.b}, {&t.a_prev, &t.b_prev}};
  for (const auto& e : edges) {
    if (arena_actor_is_point_near_segment(e[0]->vx, e[0]->vz, e[1]->vx, e[1]->vz, p.vx, p.vz, r) !=
        0) {
      return true;
    }
  }
  return false;
}

// One position and count serve for the whole frame: a trail hit replaces what a shot hit left
// here.
void show_sparks(const VECTOR& p, s32 count) {
  copy(at<VECTOR>(kHitSparkPosition), p);
  at<s32>(kHitSparkCount) = count;
}

}  // namespace

extern "C" {

s32 arena_actor_is_point_near_segment(s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz, s32 r) {
  return test_segment(ax, az, bx, bz, px, pz, r).near ? 1 : 0;
}

s32 arena_actor_find_segment_crossing(s32 ax, s32 az, s32 bx, s32 bz, s32 px, s32 pz, s32 r) {
  const Segment s = test_segment(ax, az, bx, bz, px, pz, r);
  if (!s.near) return 0;
  // Steps back from p's projection by half the chord, to where the path enters the circle. With q
  // at 50 × 4096, r 25 and e 20 that is 50 - 15 = 35. If a is already inside the circle the result
  // can be negative, giving a point behind a.
  const s32 along = qel_mips_div(s.q, 4096) - SquareRoot0(s.rr - s.e * s.e);
  at<s32>(kCrossingPointX) = ax + qel_mips_div(s.m * along, 4096);
  at<s32>(kCrossingPointZ) = az + qel_mips_div(s.o * along, 4096);
  return 1;
}

// Shots are tested first, then trails. Both add to unkE8 and unk916, but only the stronger hit's
// damage, kind and source are recorded at the end.
void arena_actor_test_hits(u32 actor) {
  Actor& a = folded<Actor>(actor);
  Actor& attacker = folded<Actor>(a.opponent);
  const s32 r = folded<SceneHeader>(a.header).unk13;
  VECTOR p{};
  VECTOR source{};
  s32 damage = 0;
  s32 kind = 0;
  s32 hits = 0;

  for (u32 k = 0; k < kShotSlots; k++) {
    Shot& s = attacker.shots[k];
    if (s.active != 0 && shot_hits(a, s, r, p)) {
      a.glow = 255;
      // Set for every shot hit, guarded or not; arena_view_light_actor reads this bit to tint the
      // flash with the opponent's colour.
      a.unkD4 |= kBlockedMark;
      damage = s.unk3C;
      const s32 g = ratan2(s.velocity.vx, s.velocity.vz);
      const s32 turn = (g - a.angle) & 0xFFF;
      // The shot's heading lies within 45 degrees of a half turn from the fighter's angle, 4096
      // being a full circle. This is tested before guarding, so a guard does not help: a shot of
      // 30 counts 60 here, but 15 when guarded.
      if (turn >= 1537 && turn <= 2559) {
        arena_sound_play_command_sound(actor, kHitSound, address_of(&p), kVoiceAtPoint);
        damage *= 2;
        kind = kBackHitKind;
      } else if ((a.flags & kActorGuarding) != 0) {
        arena_sound_play_command_sound(actor, kBlockSound, address_of(&p), kVoiceAtPoint);
        a.glow = 128;
        damage = static_cast<s16>(damage) / 2;
      } else {
        arena_sound_play_command_sound(actor, kHitSound, address_of(&p), kVoiceAtPoint);
      }
      a.unkE8 += (2 * damage) / 3;
      a.unk916 = static_cast<s16>(a.unk916 + (2 * damage) / 3);
      copy(a.hit_point, p);
      show_sparks(p, kSparks);
      a.unkC8 = static_cast<s16>(damage / 3 + 12);
      copy(source, p);
      s.active = 0;
      // A shot without damage still sounds, sparks and is used up, but is not recorded as a hit.
      hits = damage != 0 ? 1 : 0;
      break;
    }
    qel_loop_poll();
  }

  for (u32 k = 0; k < kTrails; k++) {
    const Trail& t = attacker.trails[k];
    if ((t.unk44 & kTrailStarted) == 0 && t.state == kTrailLive && trail_hits(a, t, r, p)) {
      attacker.flags &= ~kActorAttackLive;
      // p.vy keeps the height on the body axis; only the horizontal place comes from the crossing.
      p.vx = at<s32>(kCrossingPointX);
      p.vz = at<s32>(kCrossingPointZ);
      s32 d;
      if ((a.flags & kActorGuarding) != 0) {
        arena_sound_play_command_sound(actor, kBlockSound, address_of(&p), kVoiceAtPoint);
        show_sparks(p, kBlockedSparks);
        a.glow = 192;
        a.unkD4 |= kBlockedMark;
        d = t.unk47 >> 1;
      } else {
        arena_sound_play_command_sound(actor, t.effect, address_of(&p), kVoiceAtPoint);
        arena_effect_spawn_sparkle(address_of(&p), 0);
        show_sparks(p, kSparks);
        a.glow = 255;
        a.unkD4 &= ~kBlockedMark;
        d = t.unk47;
      }
      a.unkC8 = static_cast<s16>(d);
      const u32 added = static_cast<u32>(6 * d) / 5;
      a.unkE8 = static_cast<s32>(static_cast<u32>(a.unkE8) + added);
      a.unk916 = static_cast<s16>(static_cast<u32>(a.unk916) + added);
      copy(a.hit_point, p);
      // On a tie the shot stays recorded. A shot of 20 followed by a trail of 30 records 30, with
      // the trail's kind and point a as the source.
      if (damage < d) {
        copy(source, t.a);
        damage = d;
        kind = t.unk46;
      }
      if (d != 0) hits += 1;
      arena_actor_age_trails(a.opponent);
      break;
    }
    qel_loop_poll();
  }

  if (hits != 0) {
    // Stored one higher so that 0 can mean no hit this frame; unk970 and hit_from keep their last
    // values then.
    a.unk100 = kind + 1;
    a.unk970 = damage;
    copy(a.hit_from, source);
    a.unk1668 = static_cast<s16>(a.unk1668 + 1);
  } else {
    a.unk100 = 0;
  }
}

}  // extern "C"
