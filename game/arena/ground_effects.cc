// The ground particles that jump from the floor where a fighter meets it, and the clearing of
// both floor pools (particles and thrown cells) with the fighters' floor-effect countdowns. The
// view moves and draws both (effects_drawing.cc).
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/stage.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace arena;

namespace {

constexpr s32 kBudget = 32;
constexpr u8 kParticleLife = 20;

SceneCell10& particle(u32 pool, u32 i) {
  return folded<SceneCell10>(pool + i * sizeof(SceneCell10));
}

// The grid's height at a point: the high bytes of the 16-bit z and x as signed row and column.
s16 floor_height(s16 x, s16 z) {
  const s32 row = static_cast<s8>(static_cast<u16>(z) >> 8);
  const s32 column = static_cast<s8>(static_cast<u16>(x) >> 8);
  return folded<s16>(at<u32>(kHeightGrid) + static_cast<u32>(row * 512 + column * 4));
}

}  // namespace

extern "C" {

void arena_effect_spawn_ground_particles(u32 at_point) {
  const u32 pool = at<u32>(kGroundParticles);
  if (pool == 0) return;
  const VECTOR& a = folded<VECTOR>(at_point);
  s32 budget = kBudget;
  for (u32 i = 0; i < kGroundParticlesSpawned && budget > 0; i++) {
    SceneCell10& p = particle(pool, i);
    if (p.life == 0) {
      p.x = static_cast<s16>(a.vx + libc_rand() % 64 - 32);
      p.z = static_cast<s16>(a.vz + libc_rand() % 64 - 32);
      p.y = p.floor = floor_height(p.x, p.z);
      p.vy = static_cast<s8>(-(libc_rand() % 10) - 10);
      p.life = kParticleLife;
      budget--;
    }
    qel_loop_poll();
  }
}

void arena_effect_clear_ground_effects() {
  const u32 cells = at<u32>(kThrownCells);
  if (cells != 0) {
    for (u32 i = 0; i < kThrownCellCount; i++) {
      SceneCell12& c = folded<SceneCell12>(cells + i * sizeof(SceneCell12));
      c.x = c.y = c.z = c.life = 0;
      qel_loop_poll();
    }
  }
  at<Actor>(kFirstActor).unk90B = 0;
  at<Actor>(kSecondActor).unk90B = 0;
  const u32 pool = at<u32>(kGroundParticles);
  if (pool == 0) return;
  for (u32 i = 0; i < kGroundParticleCount; i++) {
    SceneCell10& p = particle(pool, i);
    p.life = 0;
    p.z = p.y = p.x = 0;
    qel_loop_poll();
  }
}

}  // extern "C"
