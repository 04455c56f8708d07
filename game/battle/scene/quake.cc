// The screen quake: an amplitude moved from where it stands toward a target, its sign flipped
// every second update, as the offset the battle frame adds to the view's translation.
#include "battle/battle.h"
#include "battle/scene/scene.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_effects;

namespace {

constexpr u32 kQuakeDataBytes = sizeof(Quake) - sizeof(Task);

Quake& quake_at(u32 quake) { return folded<Quake>(quake); }

}  // namespace

extern "C" {

// A quake that is already running is only given a new target. Otherwise a task is allocated, and
// if that fails the call leaves with nothing changed.
void battle_quake_start(u32 amplitude, s32 duration) {
  u32 quake = at<u32>(kCurrentQuake);
  if (quake != 0) {
    Quake& q = quake_at(quake);
    // Starting again from the amplitude shown now keeps a retargeted quake from jumping.
    q.from = q.amplitude;
  } else {
    quake = task_alloc_main_task(0, kQuakeDataBytes);
    if (quake == 0) return;
    task_set_draw_callback(quake, kQuakeUpdate);
    task_set_destroy_callback(quake, kQuakeDestroy);
    Quake& q = quake_at(quake);
    q.from = {0, 0, 0, q.from.pad};
    q.tick = 0;
    at<u32>(kCurrentQuake) = quake;
  }
  Quake& q = quake_at(quake);
  const SVECTOR& to = folded<SVECTOR>(amplitude);
  q.to.vx = to.vx;
  q.to.vy = to.vy;
  q.to.vz = to.vz;
  q.total = q.left = 2 * duration;
  // With a zero duration and a zero target this first step already destroys the quake, so the
  // handle must not be used after it.
  battle_quake_update(quake);
}

void battle_quake_update(u32 quake) {
  Quake& q = quake_at(quake);
  s16* amplitude = &q.amplitude.vx;
  const s16* to = &q.to.vx;
  const s16* from = &q.from.vx;
  if (q.left != 0) {
    q.left -= 1;
    // Each difference as 16 bits times (left >> 1), saturated by the coprocessor.
    const s32 d[3] = {static_cast<s16>(to[0] - from[0]), static_cast<s16>(to[1] - from[1]),
                      static_cast<s16>(to[2] - from[2])};
    s32 products[3];
    interpolation_products(d, q.left, products);
    for (u32 c = 0; c < 3; ++c) {
      // From 0 to 100 with duration 10, the first update leaves 19 of 20: 100 x 9 / 10 is 90, so
      // the amplitude becomes 10.
      amplitude[c] = static_cast<s16>(to[c] - qel_mips_div(products[c], q.total >> 1));
    }
  }
  if (q.left == 0) {
    for (u32 c = 0; c < 3; ++c) amplitude[c] = to[c];
  }
  q.tick += 1;
  // The first tick is positive, 2 and 3 are negative, 4 and 5 positive again.
  const bool negative = (q.tick & 2) != 0;
  SVECTOR& offset = at<SVECTOR>(battle::kQuakeViewOffset);
  s16* o = &offset.vx;
  for (u32 c = 0; c < 3; ++c) o[c] = static_cast<s16>(negative ? -amplitude[c] : amplitude[c]);
  // Only a zero target ends the task; with any other the shaking goes on until a new start. The
  // zero offset is already stored by now, so the view is not left displaced.
  if (q.left == 0 && amplitude[0] == 0 && amplitude[1] == 0 && amplitude[2] == 0) {
    qel_icall_void_i32_6a4c9609(q.task.destroy, quake);
  }
}

void battle_quake_destroy(u32 quake) {
  task_unlink_main_node(quake);
  heap_free(quake);
  // Clearing the pointer makes the next start allocate instead of writing into the freed block.
  at<u32>(kCurrentQuake) = 0;
}

}  // extern "C"
