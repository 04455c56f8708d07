// The gear model test module's doubles of what other subsystems build. The battle objects'
// services (Parts of subsystem 31 and 32's distance) do what their interfaces say over the
// landed heap and model routines; the sound driver's effect banks are a list of addresses the
// host can read; the disc's pending reads are a word the host sets; the wide view's reveals do
// nothing. Calls the tests look at are logged in a host area.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model_ids.h"
#include "gear_model_log.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace gear_model;
using namespace gear_model_test;

namespace {

constexpr u32 kTrailBytes = 112;
// Bounds the scan for a list's end in battle_build_model_hierarchy, so a list without an end mark
// stops at 256 nodes.
constexpr u32 kMostNodes = 256;

// The list is a count word followed by the bank addresses, one word each.
u32& listed_count() { return at<u32>(kListedBanks); }
u32& listed(u32 k) { return at<u32>(kListedBanks + 4 + 4 * k); }
// A bank's id is the halfword at byte 20 of its header.
u16 bank_id(u32 bank) { return folded<u16>(bank + 20); }

void clear_record(ModelNode& n) {
  u8* bytes = reinterpret_cast<u8*>(&n);
  for (u32 i = 0; i < sizeof(ModelNode); i++) bytes[i] = 0;
  // 4096 is 1.0 in the console's fixed point; a scale left at zero would collapse the node to a
  // point.
  for (u32 i = 0; i < 3; i++) n.scale[i] = 4096;
}

// Allocates the node's two packet buffers through the addresses of its fields, builds the first
// and copies it to the second, so both start identical. The page and palette overrides must be set
// before the build that uses them; with textures zero they are not touched.
void build_packets(u32 model, ModelNode& n, u32 mode, u32 textures, s32 x, s32 y, s32 palette_y) {
  model_alloc_packet_buffers(model, reinterpret_cast<u32>(&n.packets0),
                             reinterpret_cast<u32>(&n.packets1));
  if (textures) {
    model_set_tpage_override(x, y);
    model_set_clut_override(0, palette_y);
  }
  model_build_packets(model, n.packets0, static_cast<s32>(mode));
  libc_memcpy(n.packets1, n.packets0, folded<SpriteModel>(model).packet_size);
}

}  // namespace

extern "C" {

// A count of zero or less leaves the pool untouched. The count is stored before the allocation, so
// when that fails the pool has a count but entries of 0. Only the used mark of each entry is
// initialised.
void battle_create_effect_pool(u32 pool, s32 n) {
  if (n <= 0) return;
  EffectPool& p = at<EffectPool>(pool);
  p.count = static_cast<u16>(n);
  heap_select_owner_tag(kOwnerTag, 0);
  p.entries = heap_alloc(sizeof(EffectEntry) * static_cast<u32>(n), heap::kFirstFit);
  if (p.entries == 0) return;
  p.next = 0;
  for (s32 k = 0; k < n; k++) at<EffectEntry>(p.entries + sizeof(EffectEntry) * k).used = 0;
}

// The pool's block back to the heap; its count stays.
void battle_free_effect_pool(u32 pool) {
  EffectPool& p = at<EffectPool>(pool);
  p.next = 0;
  if (p.entries != 0) heap_free(p.entries);
  // Clearing the address makes a second call free nothing.
  p.entries = 0;
}

void battle_free_sprite_pool(u32 pool) {
  SpritePool& p = at<SpritePool>(pool);
  heap_free(p.records);
  p.count = 0;
  p.next = 0;
}

// Entry 0 is ignored; any other must lie in this pool, because its index comes from its distance
// to the first entry.
void battle_free_effect_entry(u32 pool, u32 entry) {
  if (entry == 0) return;
  EffectPool& p = at<EffectPool>(pool);
  const u32 index = (entry - p.entries) / sizeof(EffectEntry);
  // next only moves down here, so a search from it can find the freed entry: with next at 5,
  // freeing entry 2 sets it to 2, while freeing entry 7 leaves it at 5.
  if (index < p.next) p.next = static_cast<u16>(index);
  folded<EffectEntry>(entry).used = 0;
}

// Goes over every record, the root included, and frees its up to three tween entries, except those
// tagged 255. Each freed entry's address is cleared in the node so that it is not used or freed
// again.
void battle_release_transient_effects(u32 pool, u32 block) {
  log_call(kCallReleaseTransient, {pool, block});
  for (u32 k = 0; k < record_count(block); k++) {
    ModelNode& n = record(block, k);
    for (u32 i = 0; i < 3; i++) {
      if (n.tweens[i] == 0 || folded<EffectEntry>(n.tweens[i]).tag == 255) continue;
      battle_free_effect_entry(pool, n.tweens[i]);
      n.tweens[i] = 0;
    }
  }
}

// Only logs the call; no entry is released.
void battle_release_effects_of_kind(u32 pool, u32 object, u32 kind) {
  log_call(kCallReleaseKind, {pool, object, kind});
}

// The table holds addresses of models inside the group, not copies, so the group has to stay in
// place as long as the table is used. Relocating the group also yields the model count that sizes
// the list.
void battle_build_model_table(u32 group, u32 table) {
  ModelTable& t = at<ModelTable>(table);
  t.count = static_cast<u32>(model_relocate_group(group));
  t.models = heap_alloc(4 * t.count, heap::kFirstFit);
  for (u32 k = 0; k < t.count; k++) {
    at<u32>(t.models + 4 * k) =
        group + __builtin_offsetof(ModelGroup, models) + sizeof(SpriteModel) * k;
  }
}

void battle_free_model_table(u32 table, u32 free_models) {
  if (table == 0) return;
  ModelTable& t = at<ModelTable>(table);
  if (free_models) {
    // The models' own blocks go first because their addresses are read from the list that is freed
    // below.
    for (u32 k = 0; k < t.count; k++) model_free_owned_block(at<u32>(t.models + 4 * k));
  }
  heap_free(t.models);
  t.models = 0;
}

// Builds one heap block of node records from a list of halfword pairs, model then parent. Record 0
// is an added root, so list entry k becomes record k + 1. An empty list or a failed allocation
// returns 0, and both are still logged.
u32 battle_build_model_hierarchy(u32 table, u32 list, u32 mode, u32 textures, s32 x, s32 y,
                                 s32 palette_y) {
  const ModelTable& t = at<ModelTable>(table);
  u32 count = 0;
  while (count < kMostNodes) {
    const u32 m = folded<u16>(list + 4 * count);
    // The list ends at the first model number that is neither kNoNode nor in the table. With one
    // model in the table, models 0, kNoNode, 1 give two nodes.
    if (m != kNoNode && m >= t.count) break;
    count++;
  }
  const u32 block = count == 0 ? 0 : heap_alloc(sizeof(ModelNode) * (count + 1), heap::kFirstFit);
  log_call(kCallHierarchy, {table, list, mode, textures, static_cast<u32>(x), static_cast<u32>(y),
                            static_cast<u32>(palette_y), block});
  if (block == 0) return 0;
  ModelNode& root = record(block, 0);
  clear_record(root);
  root.dirty = root.angles_dirty = root.order_yxz = 1;
  root.model = -1;
  // The root's number is the total of records with itself included, so a list of 20 gives 21; the
  // other records hold their own index.
  root.number = static_cast<s16>(count + 1);
  for (u32 k = 1; k <= count; k++) {
    ModelNode& n = record(block, k);
    clear_record(n);
    const u32 m = folded<u16>(list + 4 * (k - 1));
    const u32 p = folded<u16>(list + 4 * (k - 1) + 2);
    // Parents are numbered by list entry, so one is added to step over the root: parent 0 is
    // record 1. kNoNode stores 0, not the root's address.
    n.parent = p == kNoNode ? 0 : block + sizeof(ModelNode) * (p + 1);
    n.dirty = n.angles_dirty = n.shown = 1;
    n.model = m == kNoNode ? -1 : static_cast<s16>(m);
    n.number = static_cast<s16>(k);
    // A node without a model keeps the zero packet addresses from clear_record, which
    // battle_free_model_hierarchy tests before freeing.
    if (m != kNoNode) build_packets(at<u32>(t.models + 4 * m), n, mode, textures, x, y, palette_y);
  }
  return block;
}

void battle_free_model_hierarchy(u32 block) {
  // Starts at 1 because the root is never given packets.
  for (u32 k = 1; k < record_count(block); k++) {
    if (record(block, k).packets0 != 0) heap_free(record(block, k).packets0);
  }
  heap_free(block);
}

// Marks each trail as off with -1 in its first halfword and clears the word at byte 8. Nothing
// else in the record is set, so whoever switches a trail on must fill in the rest.
void battle_alloc_object_color_fades(u32 object) {
  GearModelActor& a = actor(object);
  if (a.trail_count == 0) return;
  a.trails = heap_alloc(kTrailBytes * a.trail_count, heap::kFirstFit);
  for (u32 k = 0; k < a.trail_count; k++) {
    at<s16>(a.trails + kTrailBytes * k) = -1;
    at<s32>(a.trails + kTrailBytes * k + 8) = 0;
  }
}

// Builds no surface: it logs the arguments and allocates the sphere block. The arguments are split
// over two log entries, both beginning with the surface so they can be paired.
void battle_build_surface(u32 surface, u32 mesh, s32 v2, s32 v4, s32 v6, s32 v8, s32 v10,
                          s32 spheres, s32 page_x, s32 page_y, s32 v16, s32 v18, s32 v20,
                          s32 palette_y, u32 b22, u32 b24, u32 b26, u32 b28, u32 b30, u32 b32) {
  const u32 first[] = {surface,
                       mesh,
                       static_cast<u32>(v2),
                       static_cast<u32>(v4),
                       static_cast<u32>(v6),
                       static_cast<u32>(v8),
                       static_cast<u32>(v10),
                       static_cast<u32>(spheres),
                       static_cast<u32>(page_x),
                       static_cast<u32>(page_y),
                       static_cast<u32>(v16)};
  log_call(kCallSurface, first);
  const u32 second[] = {surface,
                        static_cast<u32>(v18),
                        static_cast<u32>(v20),
                        static_cast<u32>(palette_y),
                        b22,
                        b24,
                        b26,
                        b28,
                        b30,
                        b32};
  log_call(kCallSurfaceBytes, second);
  // 16 bytes a sphere. The 0 stored when there are none is what battle_free_surface checks, so a
  // surface must be built before it is freed.
  at<u32>(surface + 24) =
      spheres > 0 ? heap_alloc(16 * static_cast<u32>(spheres), heap::kFirstFit) : 0;
}

void battle_free_surface(u32 surface) {
  log_call(kCallFreeSurface, {surface});
  if (at<u32>(surface + 24) != 0) heap_free(at<u32>(surface + 24));
}

void battle_stop_image_anim(u32 anim) { log_call(kCallStopImageAnim, {anim}); }

// Straight-line distance from the root node to the actor's target, as an integer: offsets of 300,
// 400 and 0 give 500. The squares are summed as signed 32-bit values, so the sum must stay below
// 2^31.
s32 battle_get_distance_to_position(u32 object) {
  const GearModelActor& a = actor(object);
  const ModelNode& root = node(a.nodes);
  const s32 dy = a.target[1] - root.translation[1];
  const s32 dx = a.target[0] - root.translation[0];
  const s32 dz = a.target[2] - root.translation[2];
  return SquareRoot0(dy * dy + dx * dx + dz * dz);
}

// Matches by id and not by address, so a header elsewhere in memory finds the listed bank with the
// same id. Returns the listed address, or 0 for none.
u32 sound_find_effect_bank(u32 header) {
  for (u32 k = 0; k < listed_count() && k < kBankCapacity; k++) {
    if (bank_id(listed(k)) == bank_id(header)) return listed(k);
  }
  return 0;
}

void sound_add_effect_bank(u32 bank) {
  log_call(kCallAddBank, {bank});
  // A full list drops the bank, though the call is logged. Duplicates are not checked, and
  // sound_remove_effect_bank takes out one listing per call.
  if (listed_count() < kBankCapacity) listed(listed_count()++) = bank;
}

void sound_remove_effect_bank(u32 bank) {
  log_call(kCallRemoveBank, {bank});
  const u32 n = listed_count() < kBankCapacity ? listed_count() : kBankCapacity;
  for (u32 k = 0; k < n; k++) {
    if (listed(k) != bank) continue;
    // The last address fills the gap, so order is not kept: removing A from A, B, C leaves C, B. A
    // bank that is not listed changes nothing.
    listed(k) = listed(n - 1);
    listed_count() = n - 1;
    return;
  }
}

// Nothing here counts the word down, so code waiting for zero depends on the host to clear it.
s32 cd_get_pending_read_count() { return at<s32>(kPendingReads); }

// The wide view's reveals, the debug console and the sound transfers stay out of this module.
void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32, u32, u32, u32, u32) {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}

}  // extern "C"
