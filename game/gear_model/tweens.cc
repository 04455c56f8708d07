// Node tweens: an entry of the tween pool filled for one of a node's three quantities (angles,
// translation, scale), reused when the slot holds one, with start and end optionally relative
// to the node's own values, and the same for the node's whole subtree; and the switch that
// makes keyframe tweens snap.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

using namespace gear_model;

namespace {

enum Slot : u32 { kAnglesSlot = 0, kTranslationSlot = 1, kScaleSlot = 2 };
constexpr u32 kSlotMask = 7;
constexpr u32 kStartRelative = 0x20;
constexpr u32 kEndRelative = 0x40;
constexpr u32 kSubtree = 0x80;
constexpr u32 kFirstShape = 3;  // kind = 3 + shape

struct Tween {
  u32 actor;
  u32 pool;
  u32 flags;
  u32 shape;
  u32 tag;
  u32 repeat;
  s16 start[3];
  s16 end[3];
  u32 duration;
};

u32 slot_of(u32 flags) {
  const u32 s = flags & kSlotMask;
  return s < kScaleSlot ? s : kScaleSlot;
}

// The node's current value of the slot's quantity, as s16.
s16 current(const ModelNode& n, u32 slot, u32 i) {
  if (slot == kAnglesSlot) return n.angles[i];
  if (slot == kTranslationSlot) return static_cast<s16>(n.translation[i]);
  return n.scale[i];
}

void take_value(ModelNode& n, u32 slot, const u16 (&v)[6]) {
  for (u32 i = 0; i < 3; i++) {
    const s16 value = static_cast<s16>(v[i]);
    if (slot == kAnglesSlot) n.angles[i] = value;
    if (slot == kTranslationSlot) n.translation[i] = value;
    if (slot == kScaleSlot) n.scale[i] = value;
  }
}

void fill(const Tween& t, ModelNode& n, u32 slot, EffectEntry& e) {
  e.used = 1;
  e.repeat = static_cast<u8>(t.repeat);
  e.kind = static_cast<u8>(t.shape + kFirstShape);
  e.tag = static_cast<u8>(t.tag);
  for (u32 i = 0; i < 3; i++) {
    const s16 c = current(n, slot, i);
    const s16 start = static_cast<s16>(t.start[i] + ((t.flags & kStartRelative) ? c : 0));
    const s16 end = static_cast<s16>(t.end[i] + ((t.flags & kEndRelative) ? c : 0));
    e.params[i] = static_cast<u16>(start);
    e.params[3 + i] = static_cast<u16>(t.shape != 0 ? end : end - start);
  }
  e.time = 0;
  e.duration = static_cast<u16>(t.duration);
}

void start_on_node(const Tween& t, u32 address) {
  ModelNode& n = node(address);
  const u32 slot = slot_of(t.flags);
  const u32 entry = n.tweens[slot] != 0 ? n.tweens[slot] : battle_alloc_effect_entry(t.pool);
  if (entry == 0) return;  // the pool is exhausted: the node keeps its values and slot
  EffectEntry& e = folded<EffectEntry>(entry);
  fill(t, n, slot, e);
  if (t.shape <= 1) take_value(n, slot, e.params);
  n.tweens[slot] = entry;
}

// The subtree walk visits a node, then every record of the block whose parent it is, depth
// first in record order. A walk deeper than the block has records only follows a parent chain
// that loops, and stops there.
//
// Blocks of up to 256 records list each record's children once, so the walk looks at each
// record once instead of scanning the block at every node; larger ones are scanned.
constexpr u32 kMostListed = 256;
struct Children {
  u8 first[kMostListed];  // 0: none (the root is never a child: the scan starts at record 1)
  u8 next[kMostListed];
};

void list_children(u32 block, u32 count, Children& c) {
  for (u32 k = count - 1; k >= 1; k--) {
    const u32 offset = record(block, k).parent - block;
    const u32 j = offset / sizeof(ModelNode);
    if (offset % sizeof(ModelNode) == 0 && j < count) {
      c.next[k] = c.first[j];
      c.first[j] = static_cast<u8>(k);
    }
    qel_loop_poll();
  }
}

void start_listed(const Tween& t, u32 block, u32 count, const Children& c, u32 k, u32 depth) {
  start_on_node(t, block + sizeof(ModelNode) * k);
  if (depth >= count) return;
  for (u32 child = c.first[k]; child != 0; child = c.next[child]) {
    start_listed(t, block, count, c, child, depth + 1);
    qel_loop_poll();
  }
}

void start_scanned(const Tween& t, u32 block, u32 count, u32 address, u32 depth) {
  start_on_node(t, address);
  if (depth >= count) return;
  for (u32 k = 1; k < count; k++) {
    const u32 child = block + sizeof(ModelNode) * k;
    if (record(block, k).parent == address) start_scanned(t, block, count, child, depth + 1);
    qel_loop_poll();
  }
}

void start_on(const Tween& t, u32 address) {
  if ((t.flags & kSubtree) == 0) return start_on_node(t, address);
  const u32 block = actor(t.actor).nodes;
  const u32 count = record_count(block);
  const u32 offset = address - block;
  const u32 k = offset / sizeof(ModelNode);
  if (count > kMostListed || offset % sizeof(ModelNode) != 0 || k >= count) {
    return start_scanned(t, block, count, address, 0);
  }
  Children c = {};
  list_children(block, count, c);
  start_listed(t, block, count, c, k, 0);
}

}  // namespace

extern "C" {

void gear_model_start_node_tween(u32 actor_address, u32 pool, u32 n, u32 flags, u32 shape, u32 tag,
                                 u32 repeat, s32 start_x, s32 start_y, s32 start_z, s32 end_x,
                                 s32 end_y, s32 end_z, s32 duration) {
  const Tween t = {
      actor_address,
      pool,
      flags,
      shape,
      tag,
      repeat,
      {static_cast<s16>(start_x), static_cast<s16>(start_y), static_cast<s16>(start_z)},
      {static_cast<s16>(end_x), static_cast<s16>(end_y), static_cast<s16>(end_z)},
      static_cast<u32>(duration)};
  start_on(t, n);
}

void gear_model_set_instant_keyframes(s32 value) { at<s32>(kInstantKeyframes) = value & 1; }

}  // extern "C"
