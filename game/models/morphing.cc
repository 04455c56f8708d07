// Vertex morphing: a morph's start gives the model work copies of its vertices (and of its
// per-vertex normals), which the drawing then reads, and a state with one idle channel per
// morph target; the default channel update moves a channel's weight toward its target.
#include "dispatch/routines.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/system.h"

using namespace models;

namespace {

constexpr u32 kVectorBytes = 8;

// A work copy of `count` vectors of `base`, last first, pads not written; 0 when the heap's
// quiet failures gave no block.
u32 work_copy(u32 base, u32 count, u16 block_class, s32 heap_mode) {
  heap_set_next_class(block_class);
  const u32 copy = heap_alloc(count * kVectorBytes, heap_mode);
  if (copy == 0) return 0;
  for (u32 i = count; i-- > 0;) {
    const SVECTOR& from = folded<SVECTOR>(base + kVectorBytes * i);
    SVECTOR& to = folded<SVECTOR>(copy + kVectorBytes * i);
    to.vx = from.vx;
    to.vy = from.vy;
    to.vz = from.vz;
    qel_loop_poll();
  }
  return copy;
}

}  // namespace

extern "C" {

// A table of no entries (count -1) gets a state with no channels rather than a block of a
// negative size; a block the heap could not give is not written through.
u32 model_start_morph(u32 model, s32 heap_mode) {
  SpriteModel& m = folded<SpriteModel>(model);
  if (m.morphs == 0) return 0;
  const s32 n = folded<s32>(m.morphs);
  const u32 channels = n > 0 ? static_cast<u32>(n) : 0;
  heap_set_next_class(kClassMorphState);
  const u32 state_address =
      heap_alloc(sizeof(MorphState) + sizeof(MorphChannel) * channels, heap_mode);
  if (state_address == 0) return 0;
  MorphState& state = folded<MorphState>(state_address);
  state.model = model;
  state.vertices = m.vertices;
  state.normals = m.normals;
  state.channels = state_address + sizeof(MorphState);
  state.count = n;
  const u32 vertices = work_copy(state.vertices, m.vertex_count, kClassVertexWork, heap_mode);
  if (vertices != 0) m.vertices = vertices;
  if (m.flags & kModelVertexNormals) {
    const u32 normals = work_copy(state.normals, m.vertex_count, kClassNormalWork, heap_mode);
    if (normals != 0) m.normals = normals;
  }
  for (u32 i = 0; i < channels; i++) {
    MorphChannel& c = folded<MorphChannel>(state.channels + sizeof(MorphChannel) * i);
    c.update = kStepMorphWeight;
    c.target = 0;
    c.weight = 0;
    c.step = 0;
    qel_loop_poll();
  }
  return state_address;
}

u32 model_step_morph_weight(u32 channel) {
  MorphChannel& c = folded<MorphChannel>(channel);
  if (c.target < c.weight) {
    const s32 w = c.weight - c.step;
    c.weight = w < c.target ? c.target : w;
  }
  if (c.weight < c.target) {
    const s32 w = c.weight + c.step;
    c.weight = w > c.target ? c.target : w;
  }
  return static_cast<u32>(c.weight);
}

}  // extern "C"
