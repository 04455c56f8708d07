// Model groups and stand-alone models: their offsets turned into addresses in place and back,
// the group cut down to what drawing needs, and the lit cache a model owns given back.
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/system.h"

using namespace models;

namespace {

SpriteModel& model_at(u32 address) { return folded<SpriteModel>(address); }
u32 group_model(u32 group, s32 i) { return group + 16 + 56 * static_cast<u32>(i); }

// Entries n down to 0 of a morph table, each moved by `delta` (added, or subtracted as its
// two's complement).
void move_morph_entries(u32 table, u32 delta) {
  const s32 last = folded<s32>(table);
  if (last == -1) return;
  for (s32 j = last; j >= 0; j--) {
    MorphTarget& entry = folded<MorphTarget>(table + 4 + 12 * static_cast<u32>(j));
    entry.deltas += delta;
    entry.normals += delta;
    qel_loop_poll();
  }
}

void move_pointers(SpriteModel& m, u32 delta) {
  m.vertices += delta;
  m.normals += delta;
  m.primitive_groups += delta;
  m.aux_data += delta;
}

void relocate_model(u32 model, u32 base) {
  SpriteModel& m = model_at(model);
  move_pointers(m, base);
  if (m.morphs == 0) return;
  m.morphs += base;
  move_morph_entries(m.morphs, base);
}

}  // namespace

extern "C" {

s32 model_relocate_group(u32 group) {
  ModelGroup& g = folded<ModelGroup>(group);
  const s32 count = g.count;
  if (g.flags & kGroupRelocated) return count;
  g.flags |= kGroupRelocated;
  for (s32 i = 0; i < count; i++) {
    relocate_model(group_model(group, i), group);
    qel_loop_poll();
  }
  return count;
}

void model_relocate_sprite_model(u32 model) {
  SpriteModel& m = model_at(model);
  if (m.flags & kModelStandAloneRelocated) return;
  m.flags |= kModelStandAloneRelocated;
  relocate_model(model, model);
}

void model_unrelocate_group(u32 group) {
  ModelGroup& g = folded<ModelGroup>(group);
  if (!(g.flags & kGroupRelocated)) return;
  g.flags &= ~kGroupRelocated;
  const u32 back = 0 - group;
  for (s32 i = 0; i < g.count; i++) {
    SpriteModel& m = model_at(group_model(group, i));
    move_pointers(m, back);
    if (m.morphs != 0) {
      move_morph_entries(m.morphs, back);  // read through the table's address first
      m.morphs += back;
    }
    qel_loop_poll();
  }
}

void model_trim_group(u32 group) {
  ModelGroup& g = folded<ModelGroup>(group);
  if (g.flags & kGroupTrimmed) return;
  g.flags |= kGroupTrimmed;
  heap_shrink_block(group, model_at(group_model(group, 0)).aux_data - group);
}

void model_free_owned_block(u32 model) {
  SpriteModel& m = model_at(model);
  if (!(m.flags & kModelOwnsCache)) return;
  heap_free(m.lit_cache);
  m.flags &= static_cast<u16>(~kModelOwnsCache);
}

}  // extern "C"
