// A battle object's life: its creation from a script file and a model file, its reset, its
// release with its children and shared tables, its extra file's release, and the waits and
// measures the rest of the battle asks of it.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "dispatch/routines.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace battle_objects;

namespace {

// Byte offsets into the object header, which is entry 1 of the model file's header table.
constexpr u32 kHeaderHeight = 2, kHeaderRadiusX = 4, kHeaderRadiusZ = 6, kHeaderScale = 8;
constexpr u32 kHeaderIdle = 10, kHeaderFlags = 12, kHeaderColorFades = 14;
constexpr u32 kHeaderImageAnims = 16, kHeaderSurfaces = 18;
constexpr u16 kFlagNoPlacement = 0x0004, kFlagRadiusAlongX = 0x0008, kFlagEnvmap = 0x0200;
constexpr u32 kSceneScale = 836, kSceneShadowColor = 1144;
constexpr u8 kMachineReset = 107;
// Party object n owns the children 13 + 2n and 14 + 2n, so objects 0 to 2 cover 13 to 18.
constexpr u32 kFirstChild = 13;
constexpr u32 kPartyObjects = 3;

void prepare_shadow(POLY_FT4& p) {
  const u32 scene = folded<u32>(battle::kSceneData);
  SetPolyFT4(address_of(&p));
  SetSemiTrans(address_of(&p), 1);
  p.r0 = folded<u8>(scene + kSceneShadowColor);
  p.g0 = folded<u8>(scene + kSceneShadowColor + 1);
  p.b0 = folded<u8>(scene + kSceneShadowColor + 2);
  p.clut = GetClut(48, 460);
  // Selects a 4-bit texture and the blending that subtracts the polygon from the background, so
  // the scene's shadow colour is the amount taken away.
  p.tpage = GetTPage(0, 2, 896, 0);
  p.u0 = 192, p.v0 = 192;
  p.u1 = 254, p.v1 = 192;
  p.u2 = 192, p.v2 = 254;
  p.u3 = 254, p.v3 = 254;
}

// The surfaces from the descriptors after the object header, each with the image data of its
// header table entry and its anchor records copied into the records the build allocated.
void build_surfaces(BattleObject& o, u32 header, u32 header_table, s16 image_x, s16 image_y,
                    s16 palette_y) {
  // Descriptors vary in length: a fixed part, then one record per anchor. The cursor has to pass
  // both to arrive at the next surface.
  u32 d = header + battle_files::kSurfaceDescriptors;
  for (u32 i = 0; i < o.surfaceCount; i++) {
    const u32 surface = o.surfaces + sizeof(ObjectSurface) * i;
    folded<u16>(surface) = folded<u16>(d);
    const s16 anchors = folded<s16>(d + 34);
    const auto h = [d](u32 offset) { return static_cast<s32>(folded<s16>(d + offset)); };
    const auto b = [d](u32 offset) { return static_cast<u32>(folded<u8>(d + offset)); };
    battle_build_surface(surface, battle_files::entry(header_table, 2 + i), h(2), h(4), h(6), h(8),
                         h(10), anchors, static_cast<s16>(h(12) + image_x),
                         static_cast<s16>(h(14) + image_y), h(16), h(18), h(20), palette_y, b(22),
                         b(24), b(26), b(28), b(30), b(32));
    const ObjectSurface& s = folded<ObjectSurface>(surface);
    d += battle_files::kSurfaceDescriptorBytes;
    // A negative anchor count is treated as none.
    const s32 count = anchors > 0 ? anchors : 0;
    for (s32 k = 0; k < count; k++) {
      // An anchor without a sphere to take it is dropped, but the cursor below still moves past
      // it, or the next descriptor would be read from the wrong place.
      if (s.spheres != 0 && k < s.sphere_count) {
        SurfaceSphere& a = folded<SurfaceSphere>(s.spheres + sizeof(SurfaceSphere) * k);
        a.part = folded<s16>(d);
        a.radius = folded<s16>(d + 2);
        a.offset[0] = folded<s16>(d + 4);
        a.offset[1] = folded<s16>(d + 6);
        a.offset[2] = folded<s16>(d + 8);
      }
      d += battle_files::kAnchorBytes;
      qel_loop_poll();
    }
    qel_loop_poll();
  }
}

// The first free model table; the table count when all are claimed.
u32 first_free_model_table() {
  u32 k = 0;
  while (k < kModelTableCount &&
         folded<ModelTable>(kModelTables + sizeof(ModelTable) * k).models != 0) {
    k++;
    qel_loop_poll();
  }
  return k;
}

// Both scales have 12 fraction bits: measure 200 with scales 4096 and 2048 gives 100.
s32 scaled_measure(s16 measure, s16 root_scale, s16 object_scale) {
  return (measure * ((root_scale * object_scale) >> 12)) >> 12;
}

}  // namespace

extern "C" {

// Does nothing when the index is out of range or already in use. A clone builds no model table and
// takes the one kModelTableSlot names, so the object it shares with must be the last to have
// claimed a table.
void battle_create_object(u32 index, u16 flags, u32 script_file, u32 model_file, s16 image_x,
                          s16 image_y, s16 palette_y) {
  heap_select_owner_tag(kOwnerTag, 0);
  if (index >= kObjectCount || object_address(index) != 0) return;
  const u32 address = heap_alloc(sizeof(BattleObject), heap::kFirstFit);
  BattleObject& o = folded<BattleObject>(address);
  const bool clone = (flags & kCreateClone) != 0;
  const bool bare = (flags & kCreateBare) != 0;
  // A clone is handed a model file that has already been relocated, so the step is left out for
  // it.
  if (!clone) battle_files::relocate_model_file(model_file);
  o.hasSoundBank = 0;
  o.hasExtraSoundBank = 0;
  if ((flags & kCreateSharedScripts) == 0)
    o.hasSoundBank = battle_files::relocate_script_file(script_file);
  // The object is entered in the table before it is complete, so the failure path below has to
  // take the entry out again.
  folded<u32>(battle::kObjects + 4 * index) = address;

  const u32 header_table = battle_files::entry(model_file, 4);
  const u32 header = battle_files::entry(header_table, 1);
  o.height = folded<s16>(header + kHeaderHeight);
  o.radiusX = folded<s16>(header + kHeaderRadiusX);
  o.radiusZ = folded<s16>(header + kHeaderRadiusZ);
  o.idleAnimation = folded<u8>(header + kHeaderIdle);
  o.flags = folded<u16>(header + kHeaderFlags);
  if ((o.flags & kFlagEnvmap) != 0) model_set_envmap_mapping(2, 2);

  const u32 placed = bare ? 0 : ((o.flags & kFlagNoPlacement) != 0 ? 0 : 1);
  if (!clone) {
    // With every table claimed the object is not made: what it took goes back.
    const u32 table = first_free_model_table();
    if (table >= kModelTableCount) {
      // The object's sound table is not set yet, so the bank is reached through the script file.
      // Images and the group copy come later and need no undoing here.
      if (o.hasSoundBank != 0)
        sound_remove_effect_bank(battle_files::entry(battle_files::entry(script_file, 2), 2));
      folded<u32>(battle::kObjects + 4 * index) = 0;
      heap_free(address);
      return;
    }
    model_load_image_list(battle_files::entry(model_file, 1), static_cast<s16>(placed),
                          static_cast<u16>(image_x), static_cast<u16>(image_y),
                          static_cast<s16>(placed), 0, static_cast<u16>(palette_y));
    const u32 group = battle_files::entry(model_file, 2);
    // The group's size is the distance to the next entry, so entry 3 must lie directly behind the
    // group in the file.
    const u32 size = battle_files::entry(model_file, 3) - group;
    const u32 copy = heap_alloc(size, heap::kFromTop);
    libc_memcpy(copy, group, static_cast<s32>(size));
    folded<u32>(kGroupBeingLoaded) = copy;
    folded<s32>(kModelTableSlot) = static_cast<s32>(table);
    battle_build_model_table(copy, kModelTables + sizeof(ModelTable) * table);
  }
  // Reads the global slot that the branch above has just set, or for a clone the slot left by an
  // earlier creation.
  o.modelTable = kModelTables + sizeof(ModelTable) * static_cast<u32>(folded<s32>(kModelTableSlot));
  const u32 list = battle_files::entry(model_file, 3);
  if (bare) {
    o.hierarchy = battle_build_model_hierarchy(o.modelTable, list, 0, 0, 0, 0, 0);
  } else if ((o.flags & kFlagNoPlacement) != 0) {
    o.hierarchy = battle_build_model_hierarchy(o.modelTable, list, 2, 0, 0, 0, 0);
  } else {
    o.hierarchy =
        battle_build_model_hierarchy(o.modelTable, list, 2, 1, image_x, image_y, palette_y);
  }
  // A clone loads no images, and -1 stands for having no image position of its own.
  if (clone) {
    o.imageX = -1;
  } else {
    o.imageX = image_x;
    o.imageY = image_y;
    o.clutX = 0;
    o.clutY = palette_y;
  }
  // A nonzero value means ownership: battle_free_object frees this file. Shared or unowned scripts
  // store 0, which leaves the file alone.
  o.scriptFile = (flags & (kCreateSharedScripts | kCreateScriptsNotOwned)) != 0 ? 0 : script_file;
  prepare_shadow(o.shadow[0]);
  prepare_shadow(o.shadow[1]);
  o.scale = folded<s16>(header + kHeaderScale);
  // The header scale is multiplied by the scene's, both with 4096 as 1: 4096 in a scene of 2048
  // gives 2048. A bare object keeps the header's scale.
  if (!bare) {
    const s32 scene_scale = folded<s16>(folded<u32>(battle::kSceneData) + kSceneScale);
    o.scale = static_cast<s16>((o.scale * scene_scale) >> 12);
  }
  o.colorFadeCount = folded<u8>(header + kHeaderColorFades);
  battle_alloc_object_color_fades(address);
  o.imageAnimCount = folded<u8>(header + kHeaderImageAnims);
  if (o.imageAnimCount != 0) {
    o.imageAnims = heap_alloc(sizeof(ImageAnim) * o.imageAnimCount, heap::kFirstFit);
    // The new block is not cleared by this code, and the start refuses an active record while the
    // fill and the stop test the buffers for 0, so these four fields must be set before any use.
    for (u32 k = 0; k < o.imageAnimCount; k++) {
      ImageAnim& a = folded<ImageAnim>(o.imageAnims + sizeof(ImageAnim) * k);
      a.active = 0;
      a.pixels = 0;
      a.pixels2 = 0;
      a.work = 0;
      qel_loop_poll();
    }
  }
  o.surfaceCount = folded<u8>(header + kHeaderSurfaces);
  if (o.surfaceCount != 0) {
    o.surfaces = heap_alloc(sizeof(ObjectSurface) * o.surfaceCount, heap::kFirstFit);
    build_surfaces(o, header, header_table, image_x, image_y, palette_y);
  }
  // Set before the script starts, since script commands find the object's battle slot and
  // formation group by this index.
  o.index = static_cast<u8>(index);
  o.fromFiles = 0;
  o.visible = (index < battle::kSlotCount && battle::area().slots[index].hidden != 0) ? 0 : 1;
  // The order matters: the reset stores the script and animation addresses and clears the script
  // state, so it has to come before the script is started. A bare object gets none of these steps
  // and its reset fields are not set here.
  if (!bare) {
    const u32 record_a = battle_files::entry(script_file, 1);
    o.soundTable = battle_files::entry(script_file, 2);
    battle_reset_object(address, record_a + 8, battle_files::entry(record_a, 1));
    battle_start_effect_script(address, address, kEffectPool, 0);
    battle_put_object_on_ground(address);
  }
  // As with the script file, nonzero means owned: battle_free_object frees the group and the model
  // table only then.
  if ((flags & kCreateUnownedGroup) == 0) {
    o.modelGroup = battle_files::repack_group(o.modelTable);
  } else {
    o.modelGroup = 0;
  }
}

// Puts the script, animation and motion state back to its start but leaves model, scale and owned
// tables alone. The extra file's address is cleared without being freed, so a held file has to go
// through battle_free_object_extra first.
void battle_reset_object(u32 object, u32 scripts, u32 animations) {
  BattleObject& o = folded<BattleObject>(object);
  o.scripts = scripts;
  o.extraFile = 0;
  o.scriptPc = 0;
  o.animations = animations;
  o.extraAnimations = 0;
  o.scriptDepth = 0;
  o.animFrame = -1;
  o.targetCode = 0;
  o.notifyEventThread = 0;
  o.poseScaled = 0;
  o.busy = 0;
  o.childOfFile = 0;
  // Stands for no saved target; script command 112 cannot match it, whatever slots are selected.
  o.savedTargetMask = 0xFFFF;
  o.tweenTag = 0xFFFF;
  o.parentIndex = 255;
  o.machineState = kMachineReset;
  for (u32 k = 0; k < 3; k++) {
    o.spin[k] = 0;
    o.spinStep[k] = 0;
    o.velocity[k] = 0;
    o.acceleration[k] = 0;
    o.targetPoint[k] = 0;
  }
  o.radius = 1;
  o.groundTriangle = -1;
}

// An empty slot is accepted. For party objects the children are released even when the parent
// itself is already gone.
void battle_free_object(u32 index) {
  BattleObject* found = object_in_slot(index);
  if (found != nullptr) {
    BattleObject& o = *found;
    const u32 address = address_of(found);
    if (o.modelGroup != 0) {
      heap_free(o.modelGroup);
      battle_free_model_table(o.modelTable, 1);
    }
    // The bank is found through the sound table, which lies inside the script file, so it must be
    // removed before that file is freed.
    if (o.hasSoundBank != 0) sound_remove_effect_bank(battle_files::entry(o.soundTable, 2));
    if (o.scriptFile != 0) heap_free(o.scriptFile);
    const bool copy = index >= kFirstCopy && index <= kLastCopy;
    if (o.hierarchy != 0) {
      // Effects tied to this hierarchy are released while it still exists; freeing it first would
      // leave them with a dangling address.
      battle_release_transient_effects(kEffectPool, o.hierarchy);
      battle_release_effects_of_kind(kEffectPool, o.hierarchy, kLastingTag);
      // A copy's hierarchy is a plain heap block, so it is freed directly. Copies also skip the
      // release of the extra file below.
      if (copy) {
        heap_free(o.hierarchy);
      } else {
        battle_free_model_hierarchy(o.hierarchy);
        o.modelTable = 0;
        o.hierarchy = 0;
      }
    }
    if (!copy) battle_free_object_extra(address);
    if (o.colorFadeCount != 0) heap_free(o.colorFades);
    // Each animation is stopped before the array goes, because the stop frees its pixel buffers
    // and writes its saved picture back.
    if (o.imageAnimCount != 0) {
      for (u32 k = 0; k < o.imageAnimCount; k++) {
        battle_stop_image_anim(o.imageAnims + sizeof(ImageAnim) * k);
        qel_loop_poll();
      }
      heap_free(o.imageAnims);
    }
    if (o.surfaceCount != 0) {
      for (u32 k = 0; k < o.surfaceCount; k++) {
        battle_free_surface(o.surfaces + sizeof(ObjectSurface) * k);
        qel_loop_poll();
      }
      heap_free(o.surfaces);
    }
    heap_free(address);
    // An emptied entry makes a second release harmless and lets battle_create_object use the index
    // again.
    folded<u32>(battle::kObjects + 4 * index) = 0;
  }
  // Calls itself for the two children: index 1 frees 15 and 16. Those lie past the party objects,
  // so the recursion goes one level deep.
  if (index < kPartyObjects) {
    battle_free_object(kFirstChild + 2 * index);
    battle_free_object(kFirstChild + 1 + 2 * index);
  }
}

// Returns at once without an extra file, and clears the fields afterwards, so repeated calls free
// nothing twice.
void battle_free_object_extra(u32 object) {
  BattleObject& o = folded<BattleObject>(object);
  if (o.extraFile == 0) return;
  if (o.hasExtraSoundBank != 0) {
    sound_remove_effect_bank(battle_files::entry(o.extraSoundTable, 2));
    o.hasExtraSoundBank = 0;
  }
  heap_free(o.extraFile);
  o.extraFile = 0;
  o.extraAnimations = 0;
}

void battle_set_object_drawing(u32 on) {
  folded<u8>(battle::kObjectDrawingOn) = static_cast<u8>(on & 1);
}

s32 battle_get_object_height(u32 index) {
  const BattleObject* o = object_in_slot(index);
  if (o == nullptr) return 0;
  return scaled_measure(o->height, part(o->hierarchy).scale[1], o->scale);
}

// A header flag chooses which side counts as the radius, and the root's scale on that same axis
// goes with it. An empty slot gives 0, as for the height.
s32 battle_get_object_radius(u32 index) {
  const BattleObject* o = object_in_slot(index);
  if (o == nullptr) return 0;
  const ModelPart& root = part(o->hierarchy);
  if ((o->flags & kFlagRadiusAlongX) != 0)
    return scaled_measure(o->radiusX, root.scale[0], o->scale);
  return scaled_measure(o->radiusZ, root.scale[2], o->scale);
}

// Runs whole frames until no slot is busy and no task is active, so it must not be called from
// work that itself has to finish first. Afterwards the extra files still held are released.
void battle_wait_objects_idle() {
  // Set outside the loop on purpose: an extra file seen in any round leads to the read being
  // stopped below, even if the file is gone by the last round.
  bool any_extra = false;
  for (;;) {
    bool any_busy = false;
    for (u32 k = 0; k < battle::kSlotCount; k++) {
      if (const BattleObject* o = object_in_slot(k)) {
        if (o->busy != 0) any_busy = true;
        if (o->extraFile != 0) any_extra = true;
      }
      qel_loop_poll();
    }
    if (!any_busy && battle_count_active_tasks() == 0) break;
    battle_run_frame();
    qel_loop_poll();
  }
  if (!any_extra) return;
  cd_stop_read();
  // Frames keep running until the disc has no reads pending; freeing an extra file earlier could
  // let a late read write into released memory.
  while (cd_get_pending_read_count() != 0) {
    battle_run_frame();
    qel_loop_poll();
  }
  // Looks at each slot afresh, because the frames run above may have freed objects or files since
  // the first loop.
  for (u32 k = 0; k < battle::kSlotCount; k++) {
    if (BattleObject* o = object_in_slot(k)) {
      if (o->extraFile != 0) battle_free_object_extra(address_of(o));
    }
    qel_loop_poll();
  }
}
}
