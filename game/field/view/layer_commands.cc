// The layer and layer model commands: actors registered into the four layer slots, their
// models' files read, models created, paused and freed, their script entries called, actors
// attached to model nodes, driven and turned by their models, and an actor's drawn model tilted
// or resized.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "gear_model/gear_model.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/system.h"

using field_script::advance;
using field_script::current;
using field_script::current_index;
using field_script::operand_byte;

namespace {

constexpr u32 kLayerSlots = 4;
constexpr u16 kDescriptorSpriteBits = 0x0F80;
constexpr u16 kDescriptorSpriteMade = 0x200;
constexpr u16 kDescriptorDisabled = 0x20;
constexpr u32 kFlagShown = 0x100;
constexpr u32 kLayerShadowHidden = 0x800;
constexpr u32 kLayerSlotMask = 7u << FieldActor::kStateGearShift;
constexpr u32 kTurnModeMask = 3;
constexpr s32 kSourceFirstSet = 128;
constexpr u16 kDetached = 0xFFFF;
constexpr s32 kImageColumn = 576;
constexpr s32 kImageColumnStep = 64;
constexpr s16 kImageRow = 256;
constexpr s32 kFirstPaletteRow = 252;

enum ModelSubCode : u8 { kPause = 0, kLoad = 1, kCreate = 2 };
enum LayerSubCode : u8 { kLayerPause = 0, kLayerFree = 1 };

s32 value(u32 offset) { return field_event_read_imm_or_var(offset); }
void yield() { field_script::yield_requested() = 1; }
// The layer model command comes through the extended prefix: it waits on the prefix.
void wait_on_prefix() {
  advance(static_cast<u32>(-1));
  yield();
}

u32 slot_of(const FieldActor& a) {
  return (a.state & kLayerSlotMask) >> FieldActor::kStateGearShift;
}
u32& script_file(u32 k) { return at<u32>(field::kLayerScriptFiles + 4 * k); }
u32& model_file(u32 k) { return at<u32>(field::kLayerModelFiles + 4 * k); }
FileRequest& request(u32 k) {
  return at<FileRequest>(field::kLayerFileRequests + sizeof(FileRequest) * k);
}

// The slot's gear model actor; none while the slot holds no model.
GearModelActor* model_in(u32 k) {
  const u32 a = gear_model::actor_in(k);
  return a == 0 ? nullptr : &gear_model::actor(a);
}

void pause_model(u32 k) {
  if (GearModelActor* m = model_in(k)) m->enabled = 0;
}

void request_file(u32 entry, s32 file, s32 policy, u32& block) {
  block = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), policy);
  request(entry).file = static_cast<u16>(file);
  request(entry).destination = block;
}

// The model number is the value word of the create form that scripts write right after.
void load_model(u32 k) {
  gear_model_free_actor(static_cast<s32>(k));
  const s32 n = value(5);
  field::work().layer_model_numbers[k] = static_cast<s16>(2 * n);
  request_file(0, static_cast<s32>(field::kLayerScriptFileBase) + 2 * n, heap::kFirstFit,
               script_file(k));
  request_file(1, static_cast<s32>(field::kLayerModelFileBase) + 2 * n, heap::kFromTop,
               model_file(k));
  request(2).file = 0;
  cd_read_file_list(field::kLayerFileRequests, 0);
}

void create_model(u32 k) {
  value(2);  // read and left unused
  FieldWork& w = field::work();
  const s32 column = static_cast<s32>(k) + w.layer_image_shifts[k];
  gear_model_create_actor(
      static_cast<s32>(k), script_file(k), model_file(k),
      static_cast<s16>(kImageColumn - kImageColumnStep * column), kImageRow,
      static_cast<s16>(kFirstPaletteRow + static_cast<s32>(k)),
      field::kWork + __builtin_offsetof(FieldWork, layer_positions) + sizeof(SVECTOR) * k);
  GearModelActor* m = model_in(k);
  if (m != nullptr) w.layer_scales[k] = m->scale;
  heap_free(model_file(k));
  advance(4);
  FieldActor& a = current();
  a.layer_flags |= FieldActor::kLayerGearDriven;
  if (m != nullptr) {
    m->scale = static_cast<s16>(qel_mips_div(a.scale[0] * 5, 64));
    m->ground_y = static_cast<s16>(a.position[1] >> 16);
    ModelNode& root = gear_model::node(m->nodes);
    root.translation[0] = a.position[0] >> 16;
    root.translation[2] = a.position[2] >> 16;
  }
}

void set_turn(u32 mode) {
  FieldActor& a = current();
  a.state = (a.state & ~kTurnModeMask) | mode;
  a.model_turn_angle = static_cast<s16>(value(1));
  advance(3);
}

}  // namespace

extern "C" {

// The fifth and later registrations find no slot: the actor still becomes a layer actor, but
// no slot table is written past the four.
void field_event_set_layer_sprite() {
  const s32 index = current_index();
  FieldDescriptor& d = field_script::descriptor(index);
  d.flags = (d.flags & ~kDescriptorSpriteBits) | kDescriptorSpriteMade;
  const s32 n = value(1);
  const u32 sprites = field_actors::components().sprites;
  field_actor_create_sprite(index, 0, sprites + folded<u32>(sprites + 4), 0, 0, kSourceFirstSet, 1);
  field_event_sync_actor_position();
  advance(3);
  FieldActor& a = current();
  a.flags |= kFlagShown;
  field_script::descriptor(index).flags &= ~kDescriptorDisabled;
  a.layer_flags = (a.layer_flags & ~kLayerShadowHidden) | FieldActor::kLayerGearDriven;
  FieldWork& w = field::work();
  const s32 k = w.layer_slot_count;
  if (k < 0 || k >= static_cast<s32>(kLayerSlots)) return;
  w.layer_model_numbers[k] = static_cast<s16>(2 * n);
  w.layer_image_shifts[k] = 0;
  a.state = (a.state & ~kLayerSlotMask) | (static_cast<u32>(k) << FieldActor::kStateGearShift);
  w.layer_slot_count = k + 1;
}

void field_event_layer_model() {
  if (at<s32>(field_audio::kStreamRunning) != 0 || field_music_is_stream_or_disc_busy() != 0) {
    wait_on_prefix();
    return;
  }
  FieldActor& a = current();
  a.layer_flags &= ~FieldActor::kLayerGearDriven;
  cd_select_directory(field::kFieldDirectory, 0);
  const u32 k = slot_of(a);
  switch (operand_byte(1)) {
    case kPause:
      pause_model(k);
      advance(2);
      break;
    case kLoad:
      load_model(k);
      advance(2);
      break;
    case kCreate:
      if (cd_sync_reads(1) != 0) {
        wait_on_prefix();
        return;
      }
      create_model(k);
      break;
    default:
      break;
  }
  yield();
}

void field_event_layer() {
  FieldActor& a = current();
  a.layer_flags &= ~FieldActor::kLayerGearDriven;
  const u32 k = slot_of(a);
  switch (operand_byte(1)) {
    case kLayerPause:
      pause_model(k);
      advance(2);
      break;
    case kLayerFree:
      gear_model_free_actor(static_cast<s32>(k));
      field::work().layer_slot_count -= 1;
      advance(2);
      break;
    default:
      break;
  }
  yield();
}

// A set-up run calls no model; a slot past the four names no layer model.
void field_event_call_layer_script() {
  const s32 slot = value(1);
  const s32 entry = value(3);
  if (field_script::runs_per_frame() != 0 && static_cast<u32>(slot) < kLayerSlots) {
    gear_model_select_and_call_entry(slot, 0, entry);
    field::work().gear_actor_animation[slot] = static_cast<s16>(entry);
  }
  advance(5);
}

// Slot 15 with node 4095 is the detached value.
void field_event_attach_to_layer_node() {
  current().attached_layer_node = static_cast<u16>((value(1) * 4096) | value(3));
  static_assert(static_cast<u16>((15 * 4096) | 4095) == kDetached);
  advance(5);
}

void field_event_set_layer_driven() {
  FieldActor& a = current();
  if (operand_byte(1) == 0) {
    a.layer_flags |= FieldActor::kLayerGearVelocity;
  } else {
    a.layer_flags &= ~FieldActor::kLayerGearVelocity;
  }
  advance(2);
}

void field_event_set_layer_turn_step() {
  field::work().layer_turn_step = static_cast<s16>(value(1));
  advance(3);
}

// A slot past the four has no shift byte.
void field_event_set_layer_row() {
  const u32 slot = static_cast<u32>(value(1));
  const s32 shift = value(3);
  if (slot < kLayerSlots) field::work().layer_image_shifts[slot] = static_cast<u8>(shift);
  advance(5);
}

void field_event_rotate_model_x() { set_turn(1); }
void field_event_rotate_model_y() { set_turn(2); }
void field_event_rotate_model_z() { set_turn(3); }

// The sprite's size factor, which its animation header applies (4096 = 1.0).
void field_event_set_model_82() {
  field_actors::running_sprite().gravity_scale = static_cast<s16>(value(1) * 2);
  advance(3);
}

}  // extern "C"
