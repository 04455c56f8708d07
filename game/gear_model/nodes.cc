// What scripts and callers ask of an actor's node hierarchy and tables: animations by number,
// actor references, a node's world matrix, transforms and visibility of a node and its subtree,
// and a subtree handed from one block to another.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace gear_model;

namespace {

enum TransformKind : u32 { kAngles = 0, kTranslation = 1 };
constexpr u32 kKindMask = 7;
constexpr u32 kAdd = 0x20;
constexpr u32 kSubtree = 0x80;

void transform(ModelNode& n, u32 flags, s32 x, s32 y, s32 z) {
  const s32 v[3] = {x, y, z};
  const bool add = (flags & kAdd) != 0;
  const u32 kind = flags & kKindMask;
  for (u32 i = 0; i < 3; i++) {
    if (kind == kTranslation) {
      n.translation[i] = add ? n.translation[i] + v[i] : v[i];
    } else {
      s16& value = kind == kAngles ? n.angles[i] : n.scale[i];
      value = static_cast<s16>(add ? value + v[i] : v[i]);
    }
  }
  n.dirty = 1;
  n.angles_dirty = 1;
}

// A subtree walk: the operation on the node, then on every record of the block whose parent
// it is, depth first in record order. A walk deeper than the block has records only follows
// a parent chain that loops, and stops there.
struct Walk {
  u32 block;
  u32 count;
  u32 flags;
  s32 x, y, z;
  bool show;
};

void walk(const Walk& w, u32 address, u32 depth) {
  ModelNode& n = node(address);
  if (w.show) {
    n.shown = static_cast<u8>(w.flags & 1);
  } else {
    transform(n, w.flags, w.x, w.y, w.z);
  }
  if ((w.flags & kSubtree) == 0 || depth >= w.count) return;
  for (u32 k = 1; k < w.count; k++) {
    const u32 child = w.block + sizeof(ModelNode) * k;
    if (record(w.block, k).parent == address) walk(w, child, depth + 1);
    qel_loop_poll();
  }
}

Walk walk_of(u32 actor_address, u32 flags) {
  const u32 block = actor(actor_address).nodes;
  return {block, record_count(block), flags, 0, 0, 0, false};
}

void release_tweens(u32 pool, ModelNode& n) {
  for (u32 i = 0; i < 3; i++) {
    battle_free_effect_entry(pool, n.tweens[i]);
    n.tweens[i] = 0;
  }
}

void hand_over(u32 pool, u32 k, u32 from, u32 to, u32 depth) {
  const u32 count = record_count(from);
  if (k >= count || k >= record_count(to)) return;
  ModelNode& source = record(from, k);
  source.shown = 0;
  record(to, k).shown = 1;
  release_tweens(pool, source);
  if (count < 2 || depth >= count) return;
  const u32 address = from + sizeof(ModelNode) * k;
  for (u32 j = 1; j < count; j++) {
    const ModelNode& n = record(from, j);
    if (n.parent == address) hand_over(pool, static_cast<u16>(n.number), from, to, depth + 1);
    qel_loop_poll();
  }
}

}  // namespace

u32 gear_model::lowest_named_slot(u32 mask) {
  u32 k = 0;
  while (k < kFileSlots && (mask & (1u << k)) == 0) {
    k++;
    qel_loop_poll();
  }
  return k;
}

extern "C" {

u32 gear_model_get_actor_animation(u32 actor_address, u32 reference, u32 flag) {
  const GearModelActor& a = actor(actor_address);
  folded<s32>(flag) = 0;
  if (reference > kReferenceSelfOnly) {
    folded<s32>(flag) = a.animation_byte & 0x80;
    reference = a.animation_byte & 0x7F;
  }
  if (reference < kSharedAnimations) return folded<u32>(a.animation_table + 4 + 4 * reference);
  if (a.shared_animation_table == 0) return 0;
  return folded<u32>(a.shared_animation_table + 4 + 4 * (reference - kSharedAnimations));
}

// A node outside the actor's block gives nothing, like an empty slot.
void gear_model_get_node_matrix(u32 matrix, s32 index, s32 k) {
  const u32 address = actor_in(static_cast<u32>(index));
  if (address == 0) return;
  const u32 block = actor(address).nodes;
  const u32 root = block + __builtin_offsetof(ModelNode, local);
  if (k == 0) {
    libc_memcpy(matrix, root, sizeof(MATRIX));
  } else if (k > 0 && static_cast<u32>(k) < record_count(block)) {
    CompMatrix(
        root, block + sizeof(ModelNode) * static_cast<u32>(k) + __builtin_offsetof(ModelNode, pose),
        matrix);
  }
}

u32 gear_model_resolve_actor_reference(u32 actor_address, u32 reference, u32 mask) {
  const GearModelActor& a = actor(actor_address);
  u32 index = reference;
  switch (reference) {
    case kReferenceOddCopy:
      index = 9 + 2 * a.index;
      break;
    case kReferenceEvenCopy:
      index = 8 + 2 * a.index;
      break;
    case kReferenceSelf:
    case kReferenceSelfOnly:
      index = a.index;
      break;
    case kReferenceNone:
      index = kSlots;
      break;
    case kReferenceSource:
      index = a.source_index;
      break;
    case kReferenceCurrent:
      index = current_actor_index() & 0xFF;
      break;
    case kReferenceCalled:
      index = lowest_named_slot(current_actor_mask());
      break;
  }
  folded<u16>(mask) = static_cast<u16>(1u << (index & 31));
  return index;
}

void gear_model_set_node_transform(u32 actor_address, u32 n, u32 flags, s32 x, s32 y, s32 z) {
  Walk w = walk_of(actor_address, flags);
  w.x = x;
  w.y = y;
  w.z = z;
  walk(w, n, 0);
}

void gear_model_show_node(u32 actor_address, u32 n, u32 flags) {
  Walk w = walk_of(actor_address, flags);
  w.show = true;
  walk(w, n, 0);
}

void gear_model_transfer_subtree(u32 pool, u32 k, u32 from, u32 to) {
  hand_over(pool, k, from, to, 0);
}

}  // extern "C"
