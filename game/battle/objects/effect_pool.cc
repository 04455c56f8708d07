// The effect pool: one heap block of entries taken and returned without heap traffic, `next`
// the lowest entry that may be free; and the walks that return a hierarchy's linked entries.
#include "battle/objects/objects.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/system.h"

using namespace battle_objects;

namespace {

u32 entry_at(const EffectPool& p, u32 k) { return p.entries + sizeof(EffectEntry) * k; }

// The three links of an element: rotation, position, scale.
u32* links(ModelPart& p) { return &p.rotationTween; }

// Frees every linked entry of every element that `release` picks.
template <class Pick>
void release_walk(u32 pool, u32 hierarchy, Pick release) {
  const u32 n = part(hierarchy).number;
  for (u32 k = 0; k < n; k++) {
    u32* link = links(part(element(hierarchy, k)));
    for (u32 slot = 0; slot < 3; slot++) {
      if (link[slot] != 0 && release(entry(link[slot]).tag)) {
        battle_free_effect_entry(pool, link[slot]);
        link[slot] = 0;
      }
    }
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void battle_create_effect_pool(u32 pool, s32 count) {
  if (count <= 0) return;
  EffectPool& p = battle_objects::pool(pool);
  p.count = static_cast<u16>(count);
  heap_select_owner_tag(kOwnerTag, 0);
  p.entries = heap_alloc(sizeof(EffectEntry) * static_cast<u32>(count), heap::kFirstFit);
  if (p.entries == 0) return;
  p.next = 0;
  for (u32 k = 0; k < p.count; k++) {
    entry(entry_at(p, k)).used = 0;
    qel_loop_poll();
  }
}

u32 battle_alloc_effect_entry(u32 pool) {
  EffectPool& p = battle_objects::pool(pool);
  if (p.next >= p.count) return 0;
  const u32 e = entry_at(p, p.next);
  if (entry(e).used != 0) return 0;
  p.next++;
  while (p.next < p.count && entry(entry_at(p, p.next)).used != 0) {
    p.next++;
    qel_loop_poll();
  }
  return e;
}

void battle_free_effect_entry(u32 pool, u32 e) {
  if (e == 0) return;
  EffectPool& p = battle_objects::pool(pool);
  const u32 index = (e - p.entries) / sizeof(EffectEntry);
  if (index < p.next) p.next = static_cast<u16>(index);
  entry(e).used = 0;
}

void battle_free_effect_pool(u32 pool) {
  EffectPool& p = battle_objects::pool(pool);
  p.next = 0;
  if (p.entries != 0) heap_free(p.entries);
  p.entries = 0;
}

void battle_release_effects_of_kind(u32 pool, u32 hierarchy, u32 tag) {
  release_walk(pool, hierarchy, [tag](u8 t) { return t == static_cast<u8>(tag); });
}

void battle_release_transient_effects(u32 pool, u32 hierarchy) {
  release_walk(pool, hierarchy, [](u8 t) { return t != kLastingTag; });
}

void battle_release_part_effects(u32 pool, u32 hierarchy, u32 part_number, u32 slots) {
  if (part_number >= part(hierarchy).number) return;
  u32* link = links(part(element(hierarchy, part_number)));
  for (u32 slot = 0; slot < 3; slot++) {
    if ((slots & (1u << slot)) == 0 || link[slot] == 0) continue;
    battle_free_effect_entry(pool, link[slot]);
    link[slot] = 0;
  }
}

}  // extern "C"
