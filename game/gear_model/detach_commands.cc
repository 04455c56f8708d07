// Detached copies and freeing: part of a model split off into a copy in slot 8 or 9 (sharing
// the source's tables and files, owning its record, node block and trail block) that shows the
// part instead of the source; the copy rejoined, handing the part back; and an actor freed.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/system.h"

using namespace gear_model;

namespace {

constexpr u32 kFirstCopySlot = kFileSlots;  // slots 8 and 9
constexpr u32 kNoEntry = 255;
constexpr u8 kShadowLevel = 107;

u32 free_copy_slot() {
  for (u32 slot = kFirstCopySlot; slot < kSlots; slot++) {
    if (actor_slot(slot) == 0) return slot;
  }
  return kSlots;
}

// The copy's own record: the source's, with the script, waits, attachment, images and owned
// files cleared.
void reset_copy(GearModelActor& d, const GearModelActor& s, u32 slot) {
  d.anim_frame = -1;
  d.wait_tag = -1;
  d.attach_actor = kNoActor;
  d.wait_ticks = 0;
  d.anchor_mode = 0;
  d.vram_x = -1;
  d.owns_effect_bank = 0;
  d.group_block = 0;
  d.script_file = 0;
  d.shadow_level = kShadowLevel;
  d.script_pc = 0;
  d.source_index = s.index;
  d.index = static_cast<u8>(slot);
  d.surface_count = 0;
  d.image_anim_count = 0;
}

// A copy of the source's node block whose parents point into the copy, nothing shown and no
// tweens.
u32 copy_nodes(u32 source) {
  const u32 count = record_count(source);
  const u32 block = heap_alloc(sizeof(ModelNode) * count, heap::kFromTop);
  libc_memcpy(block, source, sizeof(ModelNode) * count);
  for (u32 k = 0; k < count; k++) {
    ModelNode& n = record(block, k);
    if (n.parent != 0) n.parent = n.parent - source + block;
    n.shown = 0;
    for (u32 i = 0; i < 3; i++) n.tweens[i] = 0;
    qel_loop_poll();
  }
  return block;
}

// Command 21. With slots 8 and 9 both taken there is nowhere to put a copy: nothing happens.
u32 detach(const Instruction& in) {
  const u32 slot = free_copy_slot();
  if (slot == kSlots) return in.next(4);
  const u32 source = in.run.actor;
  const u32 copy = heap_alloc(sizeof(GearModelActor), heap::kFromTop);
  libc_memcpy(copy, source, sizeof(GearModelActor));
  actor_slot(slot) = copy;
  GearModelActor& d = actor(copy);
  const GearModelActor& s = actor(source);
  reset_copy(d, s, slot);
  battle_alloc_object_color_fades(copy);
  d.nodes = copy_nodes(s.nodes);
  gear_model_transfer_subtree(in.run.pool, static_cast<u16>(in.op(1)), s.nodes, d.nodes);
  if (in.arg != kNoEntry)
    gear_model_call_entry_within(reinterpret_cast<u32>(&in.run), copy, copy, in.arg);
  return in.next(4);
}

// Command 22. A source slot that is empty (or holds the copy itself) has no block to hand the
// part back to: the copy is freed and no entry is called.
u32 rejoin(const Instruction& in) {
  const GearModelActor& d = actor(in.run.actor);
  const u32 source = actor_in(d.source_index);
  const bool has_source = source != 0 && source != in.run.actor;
  if (has_source) {
    const u32 from = d.nodes, to = actor(source).nodes;
    const u32 count = record_count(from) < record_count(to) ? record_count(from) : record_count(to);
    for (u32 k = 1; k < count; k++) {
      if (record(from, k).shown != 0) {
        record(from, k).shown = 0;
        record(to, k).shown = 1;
      }
      qel_loop_poll();
    }
  }
  gear_model_free_actor(d.index);
  if (has_source && in.arg != kNoEntry) {
    gear_model_call_entry_within(reinterpret_cast<u32>(&in.run), source, source, in.arg);
  }
  return kGearModelEnd;
}

}  // namespace

u32 gear_model::run_detach_command(const Instruction& in, u32 op) {
  switch (op) {
    case 21:
      return detach(in);
    case 22:
      return rejoin(in);
  }
  gear_model_free_actor(in.actor().index);
  return kGearModelEnd;
}
