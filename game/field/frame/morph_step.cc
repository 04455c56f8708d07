// The morph step of a model instance: the vertices any target moves are restored from the
// unmorphed copy, then each channel's weight (its update routine, called through the dispatcher)
// adds that channel's target deltas in channel order; normals, for models that carry them, take
// the weighted deltas on top of last frame's and are normalised again.
#include "dispatch/dispatchers.h"
#include "field/frame/drawing.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace field_drawing;

namespace {

constexpr s32 kWeightShift = 12;

s16 weighted_sum(s16 value, s32 weight, s16 delta) {
  return static_cast<s16>(value + ((weight * delta) >> kWeightShift));
}

// The vertex lists, the delta lists and the target table are the model file's offsets plus the
// model's base, unbounded: each record is read and written a byte at a time through the fold,
// so one the data places in RAM's last bytes goes on at RAM's start as on the console.
u32 element(u32 array, s32 index) { return array + sizeof(SVECTOR) * static_cast<u32>(index); }

void restore(const MorphState& state, const SpriteModel& model, const MorphTarget& list) {
  for (s32 k = list.count - 1; k >= 0; --k) {
    const s16 j = folded_copy<s16>(list.deltas + 2 * static_cast<u32>(k));
    const SVECTOR base = folded_copy<SVECTOR>(element(state.vertices, j));
    SVECTOR v = folded_copy<SVECTOR>(element(model.vertices, j));
    v.vx = base.vx;
    v.vy = base.vy;
    v.vz = base.vz;
    folded_store(element(model.vertices, j), v);
    qel_loop_poll();
  }
}

MorphDelta delta(u32 deltas, s32 k) {
  return folded_copy<MorphDelta>(deltas + sizeof(MorphDelta) * static_cast<u32>(k));
}

void add_deltas(u32 vertices, u32 deltas, s32 count, s32 weight) {
  for (s32 k = 0; k < count; ++k) {
    const MorphDelta d = delta(deltas, k);
    SVECTOR v = folded_copy<SVECTOR>(element(vertices, d.index));
    v.vx = weighted_sum(v.vx, weight, d.dx);
    v.vy = weighted_sum(v.vy, weight, d.dy);
    v.vz = weighted_sum(v.vz, weight, d.dz);
    folded_store(element(vertices, d.index), v);
    qel_loop_poll();
  }
}

void add_normal_deltas(u32 normals, u32 deltas, s32 count, s32 weight) {
  for (s32 k = 0; k < count; ++k) {
    const MorphDelta d = delta(deltas, k);
    SVECTOR u = folded_copy<SVECTOR>(element(normals, d.index));
    VECTOR wide = {weighted_sum(u.vx, weight, d.dx), weighted_sum(u.vy, weight, d.dy),
                   weighted_sum(u.vz, weight, d.dz), 0};
    normalize_vector(address_of(&wide));
    u.vx = static_cast<s16>(wide.vx);
    u.vy = static_cast<s16>(wide.vy);
    u.vz = static_cast<s16>(wide.vz);
    folded_store(element(normals, d.index), u);
    qel_loop_poll();
  }
}

MorphTarget target(const SpriteModel& model, s32 c) {
  return folded_copy<MorphTarget>(model.morphs + __builtin_offsetof(MorphTable, entries) +
                                  sizeof(MorphTarget) * static_cast<u32>(c));
}

}  // namespace

extern "C" {

// A state of no channels (a table of no entries, count -1) has no restore list either.
void field_morph_step_instance(u32 instance) {
  const MorphState& state = folded<MorphState>(folded<FieldInstance>(instance).anims);
  const SpriteModel& model = folded<SpriteModel>(state.model);
  const s32 n = state.count;
  if (n < 0) return;
  restore(state, model, target(model, n));
  for (s32 c = 0; c < n; ++c) {
    const u32 channel = state.channels + sizeof(MorphChannel) * static_cast<u32>(c);
    const s32 weight =
        static_cast<s32>(qel_icall_i32_i32_ec06b728(folded<MorphChannel>(channel).update, channel));
    const MorphTarget t = target(model, c);
    if (weight != 0 && t.count != 0) {
      add_deltas(model.vertices, t.deltas, t.count, weight);
      if (model.flags & models::kModelVertexNormals) {
        add_normal_deltas(model.normals, t.normals, t.count, weight);
      }
    }
    qel_loop_poll();
  }
}

}  // extern "C"
