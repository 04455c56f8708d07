// Trail emitters: every frame the two points on a node are recorded (as world positions, or
// projected to the screen), and every `interval` frames a quad is taken from the sprite pool
// whose trailing edge is where the points were the frame before it started and whose leading
// edge follows them until the next quad starts.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace gear_model;

namespace {

constexpr u32 kRing = 8;
constexpr u32 kVectorWords = 4;

void record_world(const GearModelActor& a, TrailEmitter& t, u32 slot) {
  load_matrix(node_world_matrix(a, static_cast<u32>(static_cast<s32>(t.node))));
  s32 p[3];
  transform_point({t.point_a.vx, t.point_a.vy, t.point_a.vz}, p);
  for (u32 i = 0; i < 3; i++) t.history_a[kVectorWords * slot + i] = static_cast<u32>(p[i]);
  transform_point({t.point_b.vx, t.point_b.vy, t.point_b.vz}, p);
  for (u32 i = 0; i < 3; i++) t.history_b[kVectorWords * slot + i] = static_cast<u32>(p[i]);
}

void record_screen(const GearModelActor& a, TrailEmitter& t) {
  CompMatrix(kScratchScreen,
             address_of(&record(a.nodes, static_cast<u32>(static_cast<s32>(t.node))).pose),
             kScratchWork);
  load_matrix(kScratchWork);
  qel_gte_ldv0(address_of(&t.point_a));
  qel_gte_rtps();
  qel_gte_stsxy2(address_of(&t.history_a[t.phase]));
  qel_gte_ldv0(address_of(&t.point_b));
  qel_gte_rtps();
  qel_gte_stsxy2(address_of(&t.history_b[t.phase]));
}

// A corner (the address of its x, y, z) at a recorded position: a world vector, or a screen
// word's x and y.
void world_corner(u32 corner, const u32* history, u32 slot) {
  for (u32 i = 0; i < 3; i++)
    folded<s16>(corner + 2 * i) = static_cast<s16>(history[kVectorWords * slot + i]);
}
void screen_corner(u32 corner, const u32* history, u32 entry) {
  folded<s16>(corner) = static_cast<s16>(history[entry]);
  folded<s16>(corner + 2) = static_cast<s16>(history[entry] >> 16);
}

void set_corners(const TrailEmitter& t, u32 slot, u32 entry, u32 a, u32 b) {
  if (t.world_space != 0) {
    world_corner(a, t.history_a, slot);
    world_corner(b, t.history_b, slot);
  } else {
    screen_corner(a, t.history_a, entry);
    screen_corner(b, t.history_b, entry);
  }
}

void start_quad(TrailEmitter& t, u32 slot) {
  t.counter = 1;
  t.current = battle_alloc_effect_sprite(t.pool, t.blend);
  if (t.current == 0) return;
  EffectSprite& q = folded<EffectSprite>(t.current);
  q.projected = t.world_space != 0 ? 1 : 0;
  q.age = 0;
  q.lifetime = t.lifetime;
  for (u32 i = 0; i < 3; i++) {
    q.color[i] = static_cast<u16>(t.color[i]);
    q.fade[i] = t.fade[i];
  }
  set_corners(t, slot ^ 1, (t.phase + static_cast<u32>(t.counter)) & (kRing - 1), address_of(&q.x0),
              address_of(&q.x2));
}

void step_trail(const GearModelActor& a, TrailEmitter& t) {
  t.phase = static_cast<u16>((t.phase + kRing - 1) & (kRing - 1));
  const u32 slot = t.phase & 1;
  if (t.world_space != 0) {
    record_world(a, t, slot);
  } else {
    record_screen(a, t);
  }
  const s16 old = t.counter;
  t.counter = static_cast<s16>(old + 1);
  if (old == -1) return;
  if (t.interval < t.counter || t.current == 0) start_quad(t, slot);
  if (t.current == 0) return;
  EffectSprite& q = folded<EffectSprite>(t.current);
  set_corners(t, slot, t.phase, address_of(&q.x1), address_of(&q.x3));
}

}  // namespace

namespace gear_model {

void step_trails(u32 address) {
  const GearModelActor& a = actor(address);
  for (u32 k = 0; k < a.trail_count; k++) {
    TrailEmitter& t = at<TrailEmitter>(a.trails + sizeof(TrailEmitter) * k);
    if (t.node >= 0) step_trail(a, t);
    qel_loop_poll();
  }
}

}  // namespace gear_model
