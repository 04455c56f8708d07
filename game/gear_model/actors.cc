// The animator's overlay state and its actors: init and shut-down, an actor made from a script
// file and a model file (relocated in place, its bank, images, model group, hierarchy, trails,
// image animations and cloth surfaces, entry 0 run, the group compacted) and freed again.
#include "battle/objects/objects.h"
#include "dialogue/dialogue.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"
#include "system/system.h"

using namespace gear_model;

namespace {

// Builds actors from a script file and a model file, keeps them in a fixed set of slots, and takes
// them apart again. Init empties the slots, the model tables and the anchors and sets up the two
// effect pools, so it comes before the first create. A create fills one record step by step, with
// later steps reading fields that earlier ones stored, and works on a temporary copy of the model
// group until the actor's first script entry has run. Freeing uses the counts and addresses left
// in the record to decide what there is to give back.
constexpr u32 kParticleBlockBytes = kParticleRecords * sizeof(EffectSprite);
constexpr u32 kSurfaceBytes = 36;
constexpr u32 kSurfaceSpheres = 24;  // the surface's block of sphere records
constexpr u32 kSphereRecordBytes = 16;
constexpr u32 kSphereEntryBytes = 10;
constexpr u32 kDescriptorBytes = 36;
constexpr u8 kShadowLevel = 107;
constexpr u32 kReleaseAll = 255;

// Word n of a relocated offset table: an address.
u32 entry_of(u32 table, u32 n) { return folded<u32>(table + 4 + 4 * n); }

// The model file's header, byte for byte.
struct ModelHeader {
  s16 unk0;
  s16 unk2;
  s16 shadow_half_x;
  s16 shadow_half_z;
  s16 scale;
  u8 animation_byte;
  u8 unk11;
  u16 flags;
  u8 trail_count;
  u8 unk15;
  u8 image_anim_count;
  u8 unk17;
  u8 surface_count;
  u8 unk19;
};
// The first surface descriptor is found by adding this size to the header's address, so the struct
// must stay at 20 bytes.
static_assert(sizeof(ModelHeader) == 20);

// A cloth surface's descriptor; its sphere entries follow it.
struct SurfaceDescriptor {
  s16 node;
  // The number in each name is the field's byte offset in the descriptor, which puts the sphere
  // count at byte 34.
  s16 v2, v4, v6, v8, v10, v12, v14, v16, v18, v20;
  u8 b22, pad23, b24, pad25, b26, pad27, b28, pad29, b30, pad31, b32, pad33;
  s16 spheres;
};
static_assert(sizeof(SurfaceDescriptor) == kDescriptorBytes);

struct SphereEntry {
  u16 node, radius, x, y, z;
};
static_assert(sizeof(SphereEntry) == kSphereEntryBytes);

void prepare_particles(u32 records) {
  for (u32 k = 0; k < kParticleRecords; k++) {
    EffectSprite& p = at<EffectSprite>(records + sizeof(EffectSprite) * k);
    p.age = -1;
    p.lifetime = 0;
    gear_model_prepare_particle_quad(address_of(&p.packets[0]));
    gear_model_prepare_particle_quad(address_of(&p.packets[1]));
    qel_loop_poll();
  }
}

// The first free model table; kModelTables when all are taken.
u32 free_model_table() {
  u32 k = 0;
  // A table counts as free while its models field is 0, which is the state gear_model_init gives
  // it.
  while (k < kModelTables && at<ModelTable>(kModelLists + sizeof(ModelTable) * k).models != 0) {
    k++;
    qel_loop_poll();
  }
  return k;
}

void relocate_files(GearModelActor& a, u32 script, u32 model) {
  // An outer table is relocated before its inner ones, because entry_of can only return a usable
  // address for an inner table once the outer words are addresses.
  text_relocate_offset_table(model);
  text_relocate_offset_table(entry_of(model, 3));
  // take_effect_bank only ever sets this flag, so it has to be cleared before that call;
  // drop_effect_bank relies on it.
  a.owns_effect_bank = 0;
  a.unk99 = 0;
  text_relocate_offset_table(script);
  text_relocate_offset_table(entry_of(script, 1));
  text_relocate_offset_table(entry_of(script, 0));
  text_relocate_offset_table(entry_of(entry_of(script, 0), 0));
}

// A bank another actor added is shared, never listed twice.
void take_effect_bank(GearModelActor& a, u32 sounds) {
  const u32 bank = entry_of(sounds, 1);
  // Entry 2 marks where the bank ends, so equal addresses mean that the file carries no bank.
  if (bank == entry_of(sounds, 2) || sound_find_effect_bank(bank) != 0) return;
  sound_add_effect_bank(bank);
  a.owns_effect_bank = 1;
}

void drop_effect_bank(const GearModelActor& a, u32 sounds) {
  if (a.owns_effect_bank) sound_remove_effect_bank(entry_of(sounds, 1));
}

void copy_header(GearModelActor& a, const ModelHeader& h) {
  a.unk36 = h.unk2;
  a.shadow_half_x = h.shadow_half_x;
  a.shadow_half_z = h.shadow_half_z;
  a.animation_byte = h.animation_byte;
  a.flags = h.flags;
  if (a.flags & kFlagEnvmapped) model_set_envmap_mapping(2, 2);
}

void image_anims(GearModelActor& a, u32 count) {
  a.image_anim_count = static_cast<u8>(count);
  // With a count of 0 the image_anims address stays unset; gear_model_free_actor tests the count
  // before it touches the address.
  if (count == 0) return;
  a.image_anims = heap_alloc(sizeof(ImageAnim) * count, heap::kFirstFit);
  for (u32 k = 0; k < count; k++) {
    ImageAnim& m = at<ImageAnim>(a.image_anims + sizeof(ImageAnim) * k);
    // Freeing the actor passes each record to battle_stop_image_anim, started or not, so all of
    // them need defined values from the outset.
    m.active = 0;
    m.pixels = 0;
    m.pixels2 = 0;
    m.work = 0;
    qel_loop_poll();
  }
}

// Builds surface `surface` from its descriptor; the descriptor after it.
u32 build_surface(const GearModelActor& a, u32 surface, u32 descriptor, u32 mesh) {
  const SurfaceDescriptor& d = folded<SurfaceDescriptor>(descriptor);
  at<s16>(surface) = d.node;
  // v12 and v14 are relative to the actor's image position: with vram_x at 640, a v12 of 16 gives
  // 656. The actor's vram_x, vram_y and clut_y must therefore be set before surfaces are built.
  battle_build_surface(surface, mesh, d.v2, d.v4, d.v6, d.v8, d.v10, d.spheres, d.v12 + a.vram_x,
                       d.v14 + a.vram_y, d.v16, d.v18, d.v20, a.clut_y, d.b22, d.b24, d.b26, d.b28,
                       d.b30, d.b32);
  const u32 entries = descriptor + kDescriptorBytes;
  // A negative sphere count is taken as none, which also keeps the address of the next descriptor
  // right.
  const u32 count = d.spheres > 0 ? static_cast<u32>(d.spheres) : 0;
  // The sphere block's address is read from the surface only after battle_build_surface has run
  // with the sphere count.
  const u32 spheres = at<u32>(surface + kSurfaceSpheres);
  for (u32 e = 0; e < count; e++) {
    const SphereEntry& in = folded<SphereEntry>(entries + kSphereEntryBytes * e);
    const u32 out = spheres + kSphereRecordBytes * e;
    folded<u16>(out + 0) = in.x;
    folded<u16>(out + 2) = in.y;
    folded<u16>(out + 4) = in.z;
    folded<u16>(out + 6) = in.node;
    folded<u16>(out + 14) = in.radius;
    qel_loop_poll();
  }
  // Descriptors vary in length: one with 3 spheres takes 36 + 30 = 66 bytes, and the next starts
  // right behind it.
  return entries + kSphereEntryBytes * count;
}

// Descriptors have to be walked in order, since each one's address comes from building the one
// before. Surface i uses mesh entry 1 + i because entry 0 of that table is the model header.
void surfaces(GearModelActor& a, u32 header, u32 meshes) {
  const u32 count = folded<ModelHeader>(header).surface_count;
  a.surface_count = static_cast<u8>(count);
  if (count == 0) return;
  a.surfaces = heap_alloc(kSurfaceBytes * count, heap::kFirstFit);
  u32 descriptor = header + sizeof(ModelHeader);
  for (u32 i = 0; i < count; i++) {
    descriptor =
        build_surface(a, a.surfaces + kSurfaceBytes * i, descriptor, entry_of(meshes, 1 + i));
    qel_loop_poll();
  }
}

void reset_script_state(GearModelActor& a, u32 slot, u32 script) {
  const u32 entries = entry_of(script, 0);
  a.index = static_cast<u8>(slot);
  a.unk34 = 0;
  a.enabled = 1;
  a.sound_table = entry_of(script, 1);
  a.wait_tag = -1;
  a.attach_actor = kNoActor;
  a.shadow_level = kShadowLevel;
  // Skips the leading word and entry 0, which holds the animation table, so script entry 0 is the
  // second entry of the file's table.
  a.entry_table = entries + 8;
  a.shared_script_file = 0;
  a.script_pc = 0;
  a.animation_table = entry_of(entries, 0);
  a.shared_animation_table = 0;
  a.call_depth = 0;
  a.anim_frame = -1;
  a.anchor_mode = 0;
  a.busy = 0;
  a.scaled_pose = 0;
  a.signal = 0;
  a.call_mark = -1;
  for (u32 i = 0; i < 3; i++) {
    a.angular_velocity[i] = a.angular_acceleration[i] = 0;
    a.velocity[i] = a.acceleration[i] = a.target[i] = 0;
  }
  a.distance_unit = 1;
  a.attached = 0;
  a.unk30 = -1;
}

// Moves the working copy of the model group into a block of its used size from the bottom of
// the heap, and builds the actor's model table again over it.
void compact_group(GearModelActor& a, u32 copy) {
  model_trim_group(copy);
  // Addresses inside the group are turned back before the copy, as they would still point into the
  // old block after the move. The size is read after the trim so that only the used part is
  // carried over.
  model_unrelocate_group(copy);
  const u32 size = static_cast<u32>(heap_get_block_size(copy));
  const u32 compact = heap_alloc(size, heap::kFirstFit);
  libc_memcpy(compact, copy, static_cast<s32>(size));
  heap_free(copy);
  // The model table was built over the block just freed, so it is released and rebuilt in the same
  // place; a.model_table stays valid.
  battle_free_model_table(a.model_table, 0);
  battle_build_model_table(compact, a.model_table);
  a.group_block = compact;
}

// A create that cannot place its actor gives back what it took.
void abandon(u32 slot, u32 record, u32 sounds, u32 table, u32 copy) {
  if (table != 0) battle_free_model_table(table, 1);
  heap_free(copy);
  // The ownership flag lives in the record, so the bank is dropped before the record is freed. The
  // script file is left alone, since the actor has not taken it over yet.
  drop_effect_bank(actor(record), sounds);
  heap_free(record);
  actor_slot(slot) = 0;
}

}  // namespace

extern "C" {

void gear_model_init(s32 tweens) {
  at<s32>(kPendingHalfFrames) = 0;
  at<s16>(kWindPhase) = 0;
  battle_create_effect_pool(kTweenPool, tweens);
  heap_select_owner_tag(kOwnerTag, 0);
  SpritePool& particles = at<SpritePool>(kParticlePool);
  particles.count = kParticleCount;
  particles.next = 0;
  particles.records = heap_alloc(kParticleBlockBytes, heap::kFirstFit);
  if (particles.records != 0) prepare_particles(particles.records);
  // Slots are cleared without freeing what they hold, so live actors have to be shut down before
  // another init.
  for (u32 slot = 0; slot < kSlots; slot++) {
    actor_slot(slot) = 0;
    qel_loop_poll();
  }
  for (u32 k = 0; k < kModelTables; k++) {
    at<ModelTable>(kModelLists + sizeof(ModelTable) * k).models = 0;
    qel_loop_poll();
  }
  for (u32 k = 0; k < kAnchorCount; k++) {
    at<Tracker>(kAnchors + sizeof(Tracker) * k).active = 0;
    qel_loop_poll();
  }
}

void gear_model_create_actor(s32 index, u32 script, u32 model, s16 image_x, s16 image_y,
                             s16 palette_y, u32 position) {
  heap_select_owner_tag(kOwnerTag, 0);
  const u32 slot = static_cast<u32>(index);
  // A negative index becomes a huge unsigned value and fails the range test: -1 turns into
  // 4294967295. Both tests come before relocation, so a refused call leaves the two files
  // unchanged.
  if (slot >= kSlots || actor_slot(slot) != 0) return;
  const u32 record = heap_alloc(sizeof(GearModelActor), heap::kFirstFit);
  GearModelActor& a = actor(record);
  relocate_files(a, script, model);
  take_effect_bank(a, entry_of(script, 1));
  const u32 meshes = entry_of(model, 3);
  const u32 header = entry_of(meshes, 0);
  const ModelHeader& h = folded<ModelHeader>(header);
  actor_slot(slot) = record;
  copy_header(a, h);

  // The image list and the hierarchy both get their placement value from this one flag, so they
  // agree on where the images lie.
  const bool stored_places = (a.flags & kFlagStoredImagePlaces) != 0;
  const s16 placement = stored_places ? 0 : 1;
  model_load_image_list(entry_of(model, 0), placement, static_cast<u32>(image_x),
                        static_cast<u32>(image_y), placement, 0, static_cast<u16>(palette_y));

  const u32 group = entry_of(model, 1);
  const u32 node_list = entry_of(model, 2);
  // The group has no stored size; it is taken to run up to the node list, so entry 2 must follow
  // entry 1 in the file.
  const u32 size = node_list - group;
  // The temporary copy comes from the top of the heap, away from the first-fit blocks the actor
  // keeps, and is freed in compact_group.
  const u32 copy = heap_alloc(size, heap::kFromTop);
  at<u32>(kGroupCopy) = copy;
  libc_memcpy(copy, group, static_cast<s32>(size));

  const u32 k = free_model_table();
  if (k == kModelTables) return abandon(slot, record, entry_of(script, 1), 0, copy);
  at<s32>(kModelListIndex) = static_cast<s32>(k);
  const u32 table = kModelLists + sizeof(ModelTable) * k;
  battle_build_model_table(copy, table);
  a.model_table = table;

  a.nodes = battle_build_model_hierarchy(table, node_list, 2, stored_places ? 0 : 1, image_x,
                                         image_y, palette_y);
  if (a.nodes == 0) return abandon(slot, record, entry_of(script, 1), table, copy);
  // A position of 0 keeps the root translation that the hierarchy was built with.
  if (position != 0) {
    ModelNode& root = node(a.nodes);
    for (u32 i = 0; i < 3; i++) root.translation[i] = folded<s16>(position + 2 * i);
  }

  a.vram_x = image_x;
  a.vram_y = image_y;
  a.image_offset_x = 0;
  a.clut_y = palette_y;
  // From here the actor owns the script file, and gear_model_free_actor frees it.
  a.script_file = script;
  gear_model_prepare_shadow_quad(address_of(&a.shadow_quads[0]));
  gear_model_prepare_shadow_quad(address_of(&a.shadow_quads[1]));

  a.scale = h.scale;
  a.trail_count = h.trail_count;
  battle_alloc_object_color_fades(record);
  image_anims(a, h.image_anim_count);
  surfaces(a, header, meshes);

  reset_script_state(a, slot, script);
  // The script may use whatever the record holds, so entry 0 runs only after the nodes, image
  // animations, surfaces and script state are ready.
  gear_model_call_entry(record, record, kTweenPool, 0);
  compact_group(a, copy);
}

void gear_model_free_actor(s32 index) {
  const u32 slot = static_cast<u32>(index);
  const u32 record = actor_in(slot);
  if (record == 0) return;
  GearModelActor& a = actor(record);
  if (a.group_block != 0) {
    battle_free_model_table(a.model_table, 1);
    heap_free(a.group_block);
  }
  // The sound table lies inside the script file, so the bank is dropped before that file is freed.
  drop_effect_bank(a, a.sound_table);
  if (a.script_file != 0) heap_free(a.script_file);
  if (a.nodes != 0) {
    // Effects are looked up by the node block's address, so they are released while the nodes
    // still exist.
    battle_release_transient_effects(kTweenPool, a.nodes);
    battle_release_effects_of_kind(kTweenPool, a.nodes, kReleaseAll);
    // Both releases walk the node block's links: the actor record is no hierarchy.
    // A detached copy's records share its source's packets; an actor made from files owns
    // its packets in whichever slot it was made.
    if (slot < kFileSlots || a.group_block != 0) {
      battle_free_model_hierarchy(a.nodes);
      a.model_table = 0;
      a.nodes = 0;
    } else {
      heap_free(a.nodes);
    }
  }
  if (a.trail_count != 0) heap_free(a.trails);
  if (a.image_anim_count != 0) {
    for (u32 k = 0; k < a.image_anim_count; k++) {
      battle_stop_image_anim(a.image_anims + sizeof(ImageAnim) * k);
      qel_loop_poll();
    }
    heap_free(a.image_anims);
  }
  if (a.surface_count != 0) {
    // Each surface is released before the array that holds them all, because battle_free_surface
    // is given an address inside that array.
    for (u32 k = 0; k < a.surface_count; k++) {
      battle_free_surface(a.surfaces + kSurfaceBytes * k);
      qel_loop_poll();
    }
    heap_free(a.surfaces);
  }
  heap_free(record);
  actor_slot(slot) = 0;
}

void gear_model_shut_down() {
  for (u32 slot = 0; slot < kSlots; slot++) {
    gear_model_free_actor(static_cast<s32>(slot));
    qel_loop_poll();
  }
  // The pools go last, since freeing an actor still releases its effects from the tween pool.
  battle_free_effect_pool(kTweenPool);
  battle_free_sprite_pool(kParticlePool);
}

}  // extern "C"
