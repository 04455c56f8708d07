// Model tables over a model group, and model hierarchies built from a part list over a table:
// every part's two packet buffers built once, buffer 1 a copy of buffer 0.
#include "battle/objects/objects.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/system.h"

using namespace battle_objects;

namespace {

constexpr u32 kGroupModels = 16;  // the group header before its models

// Entry k of a part list: its model index and its parent.
u16 list_model(u32 list, u32 k) { return folded<u16>(list + 4 * k); }
u16 list_parent(u32 list, u32 k) { return folded<u16>(list + 4 * k + 2); }

// Whether a model index ends the list: neither "no model" nor one of the table's models.
bool ends_list(u16 model, u32 count) { return model != kNoModel && model >= count; }

void clear(ModelPart& p) {
  u8* bytes = reinterpret_cast<u8*>(&p);
  for (u32 i = 0; i < sizeof(ModelPart); i++) bytes[i] = 0;
}

void init_common(ModelPart& p) {
  p.transformDirty = 1;
  p.rotationDirty = 1;
  for (u32 i = 0; i < 3; i++) p.scale[i] = 4096;
}

// Frees the packet blocks of elements 1 to `built` and the hierarchy block.
void release_partial(u32 hierarchy, u32 built) {
  for (u32 k = 1; k <= built; k++) {
    ModelPart& p = part(element(hierarchy, k));
    if (p.packets != 0) heap_free(p.packets);
    qel_loop_poll();
  }
  heap_free(hierarchy);
}

}  // namespace

extern "C" {

void battle_build_model_table(u32 group, u32 table) {
  heap_select_owner_tag(kOwnerTag, 0);
  const u32 n = static_cast<u32>(model_relocate_group(group));
  ModelTable& t = folded<ModelTable>(table);
  const u32 models = heap_alloc(n * 4, heap::kFirstFit);
  t.models = models;
  t.count = n;
  if (models == 0) return;
  for (u32 i = 0; i < n; i++) {
    folded<u32>(models + 4 * i) = group + kGroupModels + sizeof(SpriteModel) * i;
    qel_loop_poll();
  }
}

void battle_free_model_table(u32 table, u32 release_owned) {
  if (table == 0) return;
  ModelTable& t = folded<ModelTable>(table);
  for (u32 i = 0; i < t.count; i++) {
    if (t.models != 0 && release_owned != 0) {
      const u32 model = folded<u32>(t.models + 4 * i);
      if (model != 0) model_free_owned_block(model);
    }
    qel_loop_poll();
  }
  if (t.models != 0) {
    heap_free(t.models);
    t.models = 0;
  }
}

u32 battle_build_model_hierarchy(u32 table, u32 list, u32 packet_mode, u32 override_textures,
                                 s32 page_x, s32 page_y, s32 palette_y) {
  heap_select_owner_tag(kOwnerTag, 0);
  const ModelTable& t = folded<ModelTable>(table);
  if (ends_list(list_model(list, 0), t.count)) return 0;
  // The list ends at its first entry past the table; a part list of more than 65,534 parts
  // cannot number its parts, so the count stops there too.
  u32 n = 1;
  while (n < 0xFFFE && !ends_list(list_model(list, n), t.count)) {
    n++;
    qel_loop_poll();
  }
  const u32 hierarchy = heap_alloc((n + 1) * sizeof(ModelPart), heap::kFirstFit);
  if (hierarchy == 0) return 0;

  ModelPart& root = part(hierarchy);
  clear(root);
  init_common(root);
  root.rotationOrderYXZ = 1;
  root.modelIndex = -1;
  root.number = static_cast<u16>(n + 1);

  for (u32 i = 0; i < n; i++) {
    ModelPart& p = part(element(hierarchy, i + 1));
    clear(p);
    init_common(p);
    p.visible = 1;
    const u16 model_index = list_model(list, i);
    const u16 parent = list_parent(list, i);
    // A parent past the hierarchy would point outside its block: such a part has none.
    p.parent = parent == kNoParent || parent >= n ? 0 : element(hierarchy, parent + 1u);
    p.modelIndex = static_cast<s16>(model_index);
    p.number = static_cast<u16>(i + 1);
    if (model_index != kNoModel && t.models != 0) {
      const u32 model = folded<u32>(t.models + 4 * model_index);
      model_alloc_packet_buffers(
          model, element(hierarchy, i + 1) + __builtin_offsetof(ModelPart, packets),
          element(hierarchy, i + 1) + __builtin_offsetof(ModelPart, packetsAlt));
      if (p.packets == 0) {
        release_partial(hierarchy, i);
        return 0;
      }
      if (override_textures != 0) {
        model_set_tpage_override(page_x, page_y);
        model_set_clut_override(0, palette_y);
      }
      model_build_packets(model, p.packets, static_cast<s32>(packet_mode));
      libc_memcpy(p.packetsAlt, p.packets, folded<SpriteModel>(model).packet_size);
    }
    qel_loop_poll();
  }
  return hierarchy;
}

void battle_free_model_hierarchy(u32 hierarchy) {
  if (hierarchy == 0) return;
  ModelPart& root = part(hierarchy);
  const u32 n = root.number;
  for (u32 k = 0; k < n; k++) {
    ModelPart& p = part(element(hierarchy, k));
    if (p.packets != 0) {
      heap_free(p.packets);
      p.packets = 0;
      p.packetsAlt = 0;
    }
    qel_loop_poll();
  }
  root.number = 0;
  heap_free(hierarchy);
}

}  // extern "C"
