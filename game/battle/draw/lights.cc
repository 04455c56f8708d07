// The light trackers moved with the objects that carry them, and the two point-light rows of the
// light matrix each object is lit with.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

using namespace battle_draw;

namespace {

Tracker& tracker(u32 t) { return at<Tracker>(kLightTrackers + sizeof(Tracker) * t); }

// The object a tracker follows, 0 for none: a negative index, one past the table or an empty
// entry all leave the light at its offset.
u32 followed_object(const Tracker& k) {
  if (k.object < 0 || static_cast<u32>(k.object) >= kObjectEntries) return 0;
  return at<u32>(battle::kObjects + 4 * static_cast<u32>(k.object));
}

void load_matrix(u32 m) {
  set_rotation(m);
  qel_gte_SetTransMatrix(m);
}

}  // namespace

extern "C" {

void battle_update_light_trackers() {
  VECTOR moved = {};
  for (u32 t = 0; t < kTrackerCount; t++) {
    Tracker& k = tracker(t);
    if (k.active != 0) {
      const u32 carrier = followed_object(k);
      if (carrier == 0) {
        k.x = k.offset.vx, k.y = k.offset.vy, k.z = k.offset.vz;
      } else {
        const u32 h = folded<u32>(carrier + object::kHierarchy);
        CompMatrix(h + __builtin_offsetof(ModelPart, localMatrix),
                   battle_objects::element(h, static_cast<u16>(k.part)) +
                       __builtin_offsetof(ModelPart, worldMatrix),
                   kScratchWork);
        load_matrix(kScratchWork);
        qel_gte_ldv0(address_of(&k.offset));
        qel_gte_rt();
        qel_gte_stlvnl(address_of(&moved));
        k.x = static_cast<s16>(moved.vx);
        k.y = static_cast<s16>(moved.vy);
        k.z = static_cast<s16>(moved.vz);
      }
    }
    loop_poll_point();
  }
  SetColorMatrix(at<u32>(kStageColorMatrix));
}

// Rows 1 and 2: the direction from the object's light centre to each tracker, 4096 long and
// weakened by r / (r + d), r the tracker's reach.
void battle_set_object_point_lights(u32 address) {
  const ModelPart& root = battle_objects::part(folded<u32>(address + object::kHierarchy));
  const s32 s = folded<u16>(address + object::kScale);
  const s32 h = folded<s16>(address + object::kHeight);
  MATRIX& lights = at<MATRIX>(battle::kLightMatrix);
  for (u32 t = 0; t < kTrackerCount; t++) {
    s16* row = lights.m[t + 1];
    const Tracker& k = tracker(t);
    const s32 r = k.active;
    if (r == 0) {
      row[0] = row[1] = row[2] = 0;
      continue;
    }
    // 32-bit products and differences wrap as the console's do.
    const u32 lifted = static_cast<u32>((root.scale[1] * s) >> 12) * static_cast<u32>(h);
    const u32 centre_y = (static_cast<u32>(root.translation[1]) - lifted) >> 13;
    const s32 v[3] = {static_cast<s16>(k.x - static_cast<s16>(root.translation[0])),
                      static_cast<s16>(k.y - static_cast<s16>(centre_y)),
                      static_cast<s16>(k.z - static_cast<s16>(root.translation[2]))};
    const u32 squares = static_cast<u32>(v[0] * v[0]) + static_cast<u32>(v[2] * v[2]) +
                        static_cast<u32>(v[1] * v[1]);
    const s32 d = SquareRoot0(static_cast<s32>(squares)) + 1;
    for (u32 i = 0; i < 3; i++) {
      const s32 q = qel_mips_div(v[i] * 4096, d);
      row[i] = static_cast<s16>(qel_mips_div(q * r, r + d));
    }
  }
}

}  // extern "C"
