// Loading a field map from its bundle: sections unpacked into their heap blocks, images into
// video memory, one descriptor per drawable with its instance, actor and ground shadow, the
// lights and camera, then the actors' start-up scripts (or the snapshot's state) and the layers.
#include "field/map_load.h"

#include "dialogue/dialogue.h"
#include "field/draw.h"
#include "field/exits.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/screen.h"
#include "field/view/view.h"
#include "gte/gte.h"
#include "mode/mode.h"
#include "models/models.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

constexpr u32 kMonitorRoutineAtStart = 2;
constexpr u32 kMonitorRoutineAfterDescriptors = 9;
constexpr u32 kSectionSlack = 16;  // every section block is its unpacked size plus 16
constexpr u32 kEncounterSetSize = 512;
constexpr u32 kMaxLayers = 4;
constexpr u16 kOwnerField = 8;
constexpr u16 kOwnerMorph = 3;
constexpr u16 kOwnerSprites = 5;
constexpr s32 kSpriteQueueBytes = 15360;
constexpr u32 kMorphListUpdate = 0x80080A18;  // field_morph_read_list_word
constexpr u32 kShadowSize = sizeof(FieldMarker);
constexpr u32 kActorListBytes = 4 * FieldActor::kListEntries;
constexpr u16 kFlagNoInstance = FieldDescriptor::kAnimated;  // a sprite actor
constexpr u16 kFlagMorphs = FieldDescriptor::kHasList;
constexpr u32 kEmptyScriptEntry = 2;

[[noreturn]] void monitor_routine_missing(u32 routine) {
  qel_missing(routine);
  __builtin_trap();
}

MapBundle& bundle(u32 b) { return folded<MapBundle>(b); }
FieldComponents& components() { return at<FieldComponents>(field::kViewComponents); }

// Unpacks section k's stream into `destination`, unless the stream says it makes more bytes than
// the `room` it is given.
void unpack_section(u32 b, MapBundle::Section k, u32 destination, u32 room) {
  const u32 stream = b + bundle(b).stream_offset[k];
  if (folded<u32>(stream) > room) return;
  text_unpack_lzss(stream, destination);
}

// A section's heap block (its unpacked size plus 16), unpacked. The bytes the stream does not
// write (the slack, or the whole block when the stream is refused) are cleared: a reader that
// runs past its part of the section (a sprite set shorter than a resource's header, say) then
// reads zeros, not whatever an earlier map left in the heap there, so what it does no longer
// hangs on the heap's layout.
u32 load_section(u32 b, MapBundle::Section k, s32 policy) {
  const u32 room = bundle(b).unpacked_size[k] + kSectionSlack;
  const u32 block = heap_alloc(room, policy);
  unpack_section(b, k, block, room);
  const u32 made = folded<u32>(b + bundle(b).stream_offset[k]);
  for (u32 n = made > room ? 0 : made; n < room; ++n) folded<u8>(block + n) = 0;
  return block;
}

void zero_words(u32 block, u32 bytes) {
  for (u32 k = 0; k < bytes / 4; ++k) folded<u32>(block + 4 * k) = 0;
}

// Every TIM of every run of the image pack, palettes before pixels.
void upload_image_pack(u32 pack) {
  const s32 runs = folded<s32>(pack);
  for (s32 r = 0; r < runs; ++r) {
    OpenTIM(pack + folded<u32>(pack + 4 + 4 * static_cast<u32>(r)));
    TimImage image{};
    while (ReadTIM(address_of(&image)) != 0) {
      if (image.caddr != 0) LoadImage(image.crect, image.caddr);
      if (image.paddr != 0) LoadImage(image.prect, image.paddr);
      qel_loop_poll();
    }
    qel_loop_poll();
  }
}

// Entry i of the sprite image pack goes to map sprite slot i, unless the slot is shared.
void upload_sprite_images(u32 pack) {
  s32 entries = folded<s32>(pack);
  if (entries > static_cast<s32>(field::kSpriteSlotCount)) entries = field::kSpriteSlotCount;
  for (s32 i = 0; i < entries; ++i) {
    const SpriteSlot& slot = at<SpriteSlot>(field::kSpriteSlots + sizeof(SpriteSlot) * i);
    if (slot.shared == 0) {
      sprite_upload_images_side_by_side(pack + folded<u32>(pack + 4 + 4 * static_cast<u32>(i)),
                                        static_cast<s16>(slot.x), static_cast<s16>(slot.y));
    }
    qel_loop_poll();
  }
}

void load_geometry(u32 b) {
  const u32 geometry = load_section(b, MapBundle::kGeometry, 0);
  components().geometry = geometry;
  const s32 groups = folded<s32>(geometry);
  for (s32 g = 0; g < groups; ++g) {
    model_relocate_group(geometry + folded<u32>(geometry + 4 + 4 * static_cast<u32>(g)));
    qel_loop_poll();
  }
}

void load_events(u32 b) {
  const u32 package = load_section(b, MapBundle::kEvents, 0);
  at<u32>(field::kEventPackage) = package;
  const s32 count = folded<EventPackage>(package).count;
  at<s32>(field::kEventActorCount) = count;
  at<u32>(field::kEventBytecode) =
      package + EventPackage::kEntries + EventPackage::kEntryTableSize * static_cast<u32>(count);
}

void load_collision(u32 b) {
  FieldComponents& c = components();
  const u32 collision = load_section(b, MapBundle::kCollision, 0);
  c.collision = collision;
  u32 layers = folded<u32>(collision);
  if (layers > kMaxLayers) layers = kMaxLayers;
  c.layer_count = static_cast<s16>(layers);
  for (u32 k = 0; k < kMaxLayers; ++k) {
    c.triangle_counts[k] = static_cast<s32>(folded<u32>(collision + 4 + 4 * k) / 14);
  }
  c.collision_attributes = collision + folded<u32>(collision + 20);
  for (u32 k = 0; k < layers; ++k) {
    c.collision_triangles[k] = collision + folded<u32>(collision + 24 + 8 * k);
    c.collision_vertices[k] = collision + folded<u32>(collision + 28 + 8 * k);
  }
  at<s32>(field::kUnreadCollisionAttributeCount) =
      static_cast<s32>(c.collision_triangles[0] - c.collision_attributes) / 4;
}

void load_camera() {
  FieldView& v = field::view();
  for (s16& bound : v.bounds) bound = 1;
  field_camera_build_lookat_matrix(address_of(&v.previous_view), address_of(&v.eye),
                                   address_of(&v.target));
  gpu_build_rotation_matrix(address_of(&v.world_angles), address_of(&v.scaled_world));
  MulMatrix2(address_of(&v.previous_view), address_of(&v.scaled_world));
}

void fill_light(ModelLight& light, const BundleLight& record) {
  for (u32 c = 0; c < 3; ++c) {
    light.direction[c] = record.direction[c];
    light.color[c] = static_cast<u16>(record.color[c] << 3);
  }
}

// The light matrices get light 0, light 1 and light 0 again; the view keeps three copies of
// light 0.
void load_lights(u32 b) {
  FieldView& v = field::view();
  const MapBundle& m = bundle(b);
  fill_light(v.lights[0], m.lights[0]);
  model_set_light(0, address_of(&v.lights[0]));
  fill_light(v.lights[1], m.lights[1]);
  model_set_light(1, address_of(&v.lights[1]));
  fill_light(v.lights[2], m.lights[2]);
  v.lights[1] = v.lights[0];
  v.lights[2] = v.lights[0];
  model_set_light(2, address_of(&v.lights[2]));
  for (u32 c = 0; c < 3; ++c) v.back_color[c] = static_cast<s16>(m.back_color[c] << 4);
}

void set_up_geometry_unit() {
  FieldView& v = field::view();
  set_rotation(address_of(&v.previous_view));
  qel_gte_SetTransMatrix(address_of(&v.previous_view));
  s32 flag = 0;
  RotTrans(address_of(&v.anchor), address_of(&v.scaled_world.t), address_of(&flag));
  model_load_light_matrix(address_of(&v.scaled_world));
  set_rotation(address_of(&v.scaled_world));
  qel_gte_SetTransMatrix(address_of(&v.scaled_world));
}

// The model instance of a descriptor: its mesh, its packets built once into both halves and, for
// a morphing model, its morph. The block is cleared first, so the members the loader does not set
// hold 0 rather than what the heap held. The mesh is not trimmed: trimming gives back the tail of
// a group that begins its own heap block, and the mesh lies inside the geometry section's block,
// so a trim would mark the model's primitive count as the group's flags and take the group's
// reserved words for a heap header, writing a free header wherever they led.
u32 make_instance(u16 flags, u32 group) {
  const u32 address = heap_alloc(sizeof(FieldInstance), 0);
  zero_words(address, sizeof(FieldInstance));
  FieldInstance& instance = folded<FieldInstance>(address);
  const u32 geometry = components().geometry;
  const u32 mesh = geometry + folded<u32>(geometry + 4 + 4 * group) + field_model::kGroupModel;
  instance.mesh = mesh;
  model_alloc_packet_buffers(mesh, address_of(&instance.packets[0]),
                             address_of(&instance.packets[1]));
  model_build_packets(mesh, instance.packets[0], (flags >> 2) & 3);
  libc_memcpy(instance.packets[1], instance.packets[0],
              static_cast<s32>(folded<u32>(mesh + field_model::kPacketBytes)));
  if (flags & kFlagMorphs) {
    heap_select_owner_tag(kOwnerMorph, 0);
    instance.anims = model_start_morph(mesh, 0);
    heap_select_owner_tag(kOwnerField, 0);
  }
  return address;
}

// A morphing actor's list of channel words, each channel reading its word through the field's
// list update. An actor without an instance has no morph to hook.
void make_morph_list(FieldActor& a, u32 instance) {
  a.list = heap_alloc(kActorListBytes, 0);
  if (instance == 0) return;
  const u32 morph = folded<FieldInstance>(instance).anims;
  if (morph == 0) return;
  s32 channels = folded<s32>(morph + field_model::kMorphCount);
  if (channels > static_cast<s32>(FieldActor::kListEntries)) channels = FieldActor::kListEntries;
  const u32 first = folded<u32>(morph + field_model::kMorphChannels);
  for (s32 c = 0; c < channels; ++c) {
    folded<u32>(first + field_model::kMorphChannelSize * static_cast<u32>(c)) = kMorphListUpdate;
    folded<s32>(a.list + 4 * static_cast<u32>(c)) = 0;
  }
}

// The ground shadow under an actor: a 48-unit square quad, subtractive, from the shadow image.
u32 make_shadow() {
  const u32 address = heap_alloc(kShadowSize, 0);
  FieldMarker& m = folded<FieldMarker>(address);
  constexpr s16 kHalf = 24;
  const s16 corners[4][2] = {{kHalf, kHalf}, {-kHalf, kHalf}, {kHalf, -kHalf}, {-kHalf, -kHalf}};
  for (u32 c = 0; c < 4; ++c) m.v[c] = SVECTOR{corners[c][0], 0, corners[c][1], m.v[c].pad};
  POLY_FT4& p = m.poly[0];
  SetPolyFT4(address_of(&p));
  p.r0 = p.g0 = p.b0 = 128;
  p.tpage = GetTPage(0, 2, 640, 480);
  p.clut = GetClut(256, 243);
  SetSemiTrans(address_of(&p), 1);
  p.u0 = 0;
  p.v0 = 224;
  p.u1 = 15;
  p.v1 = 224;
  p.u2 = 0;
  p.v2 = 239;
  p.u3 = 15;
  p.v3 = 239;
  m.poly[1] = m.poly[0];
  return address;
}

void make_descriptor(u32 b, s32 i) {
  const BundleDescriptor& r =
      folded<BundleDescriptor>(b + sizeof(MapBundle) + sizeof(BundleDescriptor) * i);
  FieldDescriptor& d = field_script::descriptor(i);
  u16 flags = r.flags;
  d.rotation = SVECTOR{static_cast<s16>(r.rotation[0]), static_cast<s16>(r.rotation[1]),
                       static_cast<s16>(r.rotation[2]), d.rotation.pad};
  for (u32 c = 0; c < 3; ++c) d.matrix.t[c] = d.transform.t[c] = r.position[c];
  if (flags & kFlagNoInstance) {
    flags |= FieldDescriptor::kSpriteActor;
    d.rotation = SVECTOR{0, 0, 0, d.rotation.pad};
  } else {
    d.instance = make_instance(flags, r.group);
  }
  d.flags = flags;
  if (i >= at<s32>(field::kEventActorCount)) return;

  at<s32>(field::kActorsCreated) += 1;
  d.actor = heap_alloc(sizeof(FieldActor), 0);
  zero_words(d.actor, sizeof(FieldActor));
  d.sprite_flags = 0;
  if (flags & kFlagMorphs) make_morph_list(field_script::actor_record(d.actor), d.instance);
  field_actor_reset(i);
  d.shadow = make_shadow();
}

// Descriptors, one per drawable; the actor count never exceeds them.
void load_descriptors(u32 b) {
  FieldComponents& c = components();
  const s32 count = bundle(b).descriptor_count;
  c.descriptor_count = count;
  c.descriptors = heap_alloc(sizeof(FieldDescriptor) * static_cast<u32>(count), 0);
  zero_words(c.descriptors, sizeof(FieldDescriptor) * static_cast<u32>(count));
  s32& actors = at<s32>(field::kEventActorCount);
  if (actors > count) actors = count;
  for (s32 i = 0; i < count; ++i) {
    make_descriptor(b, i);
    qel_loop_poll();
  }
}

void make_current(s32 i) {
  FieldDescriptor& d = field_script::descriptor(i);
  field_script::current_index() = i;
  at<u32>(field::kCurrentEventDescriptor) = field_script::descriptor_address(i);
  at<u32>(field::kCurrentEventActor) = d.actor;
}

// A fresh entry: every actor starts at entry 0, marked when its entry 2 is empty; then each runs
// its start-up script once, and one that made no sprite gets the map's sprite set 0.
void run_startup_scripts() {
  field_event_write_variable(16, 0);
  field_event_store_party_members();
  const s32 actors = at<s32>(field::kEventActorCount);
  for (s32 i = 0; i < actors; ++i) {
    make_current(i);
    FieldActor& a = field_script::current();
    a.pc = field_event_get_entry_pc(i, kEmptyScriptEntry);
    if (field_script::code_byte(a.pc) == 0) a.layer_flags |= FieldActor::kLayerEntry2Empty;
    make_current(i);
    a.pc = field_event_get_entry_pc(i, 0);
    qel_loop_poll();
  }
  for (s32 i = 0; i < actors; ++i) {
    field_script::current_index() = i;
    at<s32>(field::kSpriteCreatedCount) = 0;
    field_script::yield_ends_run() = 0;
    make_current(i);
    field_event_run_instructions(0xFFFF);
    if (at<s32>(field::kSpriteCreatedCount) == 0) {
      const u32 sprites = components().sprites;
      field_actor_create_sprite(i, 0, sprites + folded<u32>(sprites + 4), 0, 0, 128, 0);
      field_script::actor(i).layer_flags |= FieldActor::kLayerDefaultSprite;
    }
    qel_loop_poll();
  }
}

void start_panorama() {
  if (at<s16>(field::kPanoramaParameters + 0x32) == 0) return;
  const auto word = [](u32 k) {
    return static_cast<u32>(static_cast<s32>(at<s16>(field::kPanoramaParameters + 2 * k)));
  };
  at<u32>(field::kPanorama) = qel_adapt_gpu_create_panorama(
      word(0), word(1), word(2), word(3), word(4), word(5), word(6), word(7),
      field::kPanoramaParameters + 0x10, field::kPanoramaParameters + 0x20,
      static_cast<u32>(static_cast<s32>(at<s16>(field::kPanoramaParameters + 0x2C))),
      static_cast<u32>(static_cast<s32>(at<s16>(field::kPanoramaParameters + 0x2E))),
      static_cast<u32>(static_cast<s32>(at<s16>(field::kPanoramaParameters + 0x30))));
}

void place_descriptors() {
  FieldComponents& c = components();
  const u32 target = static_cast<u32>(field::work().camera_actor);
  if (target < static_cast<u32>(c.descriptor_count)) {
    const FieldDescriptor& d = field_script::descriptor(static_cast<s32>(target));
    FieldView& v = field::view();
    v.target_goal.vx = d.matrix.t[0] << 16;
    v.target_goal.vy = d.matrix.t[1] << 16;
    v.target_goal.vz = d.matrix.t[2] << 16;
  }
  for (s32 i = 0; i < c.descriptor_count; ++i) {
    FieldDescriptor& d = field_script::descriptor(i);
    gpu_build_rotation_matrix(address_of(&d.rotation), address_of(&d.matrix));
    d.transform = d.matrix;
    qel_loop_poll();
  }
}

s32 needs_second_ot() {
  if (at<s16>(field::kPanoramaParameters + 0x32) != 0) return 1;
  const FieldComponents& c = components();
  for (s32 i = 0; i < c.descriptor_count; ++i) {
    if ((field_script::descriptor(i).flags & (FieldDescriptor::kSecondOt | kFlagNoInstance)) ==
        FieldDescriptor::kSecondOt) {
      return 1;
    }
  }
  return 0;
}

void set_sprite_facings() {
  const s32 actors = at<s32>(field::kEventActorCount);
  for (s32 i = 0; i < actors; ++i) {
    const FieldDescriptor& d = field_script::descriptor(i);
    if ((d.flags & kFlagNoInstance) == 0) continue;
    const FieldActor& a = field_script::actor_record(d.actor);
    if ((a.layer_flags & FieldActor::kLayerFacingByDirection) == 0) {
      sprite_set_facing(d.model, static_cast<s16>(a.facing + field::view().view_angle));
    } else {
      sprite_set_direction(d.model, a.facing);
    }
  }
}

}  // namespace

extern "C" void field_load_from_bundle() {
  if (field_script::monitor_attached()) monitor_routine_missing(kMonitorRoutineAtStart);
  const u32 b = at<u32>(mode::kReadAheadBlock);
  const bool returning = at<s32>(mode::kFieldReturnPending) != 0;

  field_startup_globals();
  if (!returning) {
    for (u32 p = 0; p < field::kPartySlots; ++p) {
      at<s32>(field::kModePartyActors + 4 * p) = field::kNoActor;
      at<s32>(field::kModePartyStandInActors + 4 * p) = field::kNoActor;
    }
  }
  for (u16& steps : field::work().encounter_steps) steps = 0xFFFF;  // unk22A0
  at<s32>(models::kOtDepthShift) = 2;

  const u32 vars = at<u32>(mode::kGameCurrentData) + __builtin_offsetof(GameData, vars);
  for (u32 i = 0; i < 512; ++i) {
    at<s16>(field::kEventVariables + 2 * i) = folded<s16>(vars + 2 * i);
    at<s16>(field::kEventVariablesUpper + 2 * i) = 0;
  }
  field_startup_view();
  field_startup_slots();
  for (u32 k = 0; k < sizeof(bundle(b).sprite_slots) / 4; ++k) {
    at<u32>(field::kSpriteSlots + 4 * k) = folded<u32>(b + 4 * k);
  }
  field_startup_compass();

  const u32 images = load_section(b, MapBundle::kImages, 1);
  upload_image_pack(images);
  const u32 sprite_images = load_section(b, MapBundle::kSpriteImages, 0);
  upload_sprite_images(sprite_images);
  _sync();
  heap_free(images);
  heap_free(sprite_images);

  load_geometry(b);
  unpack_section(b, MapBundle::kEncounters, field::kEncounterSet, kEncounterSetSize);
  load_events(b);
  at<u32>(field::kTriggerZones) = load_section(b, MapBundle::kZones, 0);
  at<u32>(field::kMessageTable) = load_section(b, MapBundle::kMessages, 0);
  load_collision(b);
  components().sprites = load_section(b, MapBundle::kSprites, 0);

  load_camera();
  load_lights(b);
  set_up_geometry_unit();
  load_descriptors(b);
  if (field_script::monitor_attached()) monitor_routine_missing(kMonitorRoutineAfterDescriptors);
  field_startup_texture_windows();
  field_startup_dialogue_windows();

  field_fade_init_channel(0);
  field_fade_init_channel(1);
  heap_unprotect_block(b);
  heap_free(b);
  heap_select_owner_tag(kOwnerSprites, 0);
  sprite_alloc_queues(kSpriteQueueBytes);
  task_clear_lists();
  heap_select_owner_tag(kOwnerField, 0);
  field_startup_closing();

  if (returning) {
    field_snapshot_restore_records();
  } else {
    run_startup_scripts();
  }
  field_script::runs_per_frame() = 1;
  gpu_build_rotation_matrix(address_of(&field::work().sprite_angles), field::kSpriteViewMatrix);
  MATRIX& sprite_view = at<MATRIX>(field::kSpriteViewMatrix);
  sprite_view.t[0] = sprite_view.t[1] = sprite_view.t[2] = 0;
  start_panorama();
  heap_select_owner_tag(kOwnerField, 0);
  place_descriptors();
  field_layer_load();
  field_layer_start();
  if (returning) field_snapshot_restore_after_layers();

  at<s32>(mode::kReadAheadSlot) = -1;
  at<s32>(mode::kReadAheadMap) = -1;
  field_instance_refresh_bounds_modes();
  field_party_place_at_controlled();
  at<s32>(field::kDrawSecondOtEnabled) = needs_second_ot();
  set_sprite_facings();
}
