// An actor's sprite: made from a sprite resource in one of four kinds (a map slot's place, or a
// party slot's), its completion marking the actor's animation finished, and the start of an
// animation on a sprite actor or a gear-model actor.
#include "field/actors/actors.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "gear_model/gear_model.h"
#include "mode/mode.h"
#include "runtime/not_yet_built.h"
#include "sprite/global_addresses.h"
#include "system/system.h"
#include "system/task.h"

using namespace field_actors;

namespace {

constexpr u16 kOwnerField = 8;
constexpr u32 kLayerAnimationFrames =
    game_globals::field_layer_animation_frames;  // u8[12], overlay data
constexpr u32 kLayerAnimationFrameCount = 12;
constexpr u32 kGearAnimationSlots = 4;
constexpr u32 kOnSpriteDone = 0x80076A74;  // field_actor_on_sprite_done
constexpr u16 kSpriteMade = 1;             // bit 0 of the descriptor's sprite word
constexpr u32 kSequencerState = 12;        // s16 of the sequencer buffer
constexpr u32 kSequencerActor = 20;        // s16: the owning actor's index
constexpr s16 kNothingAnimates = 255;
constexpr u32 kSpriteFogged = 0x40000;
constexpr u32 kKindShift = 28;     // of the sprite layout word
constexpr u32 kPaletteBits = 0xF;  // of the split word, with the deferred start above
constexpr u32 kDeferredBit = 0x10;
constexpr s16 kPartyHeight = 64;

// The height of the sprite's first frame, from its image record, at the sprite's scale.
s32 frame_height(const Sprite& s) {
  // Follows the record to its first animation, whose leading byte c picks a frame counted from 1.
  // Both 0 and 1 select the first frame, with its offset at frames + 2; a c of 3 looks to frames +
  // 6.
  const u32 record = s.image;
  const u32 frames = folded<u32>(record);
  const u32 animations = folded<u32>(record + 16);
  u32 p = animations + folded<u16>(animations + 2) + 4;
  p += folded<u16>(p);
  const u32 c = folded<u8>(p);
  const u32 j = c == 0 ? 0 : c - 1;
  const u32 frame = j <= folded<u16>(frames + 2 * j) ? frames + folded<u16>(frames + 2 * j + 2)
                                                     : frames + folded<u16>(frames + 2);
  return (static_cast<s32>(folded<u8>(frame + 3)) * s.scale) / 4096;
}

void record_kind(FieldActor& a, s32 slot, s32 kind, s32 bank, s32 source, s32 deferred) {
  a.sprite_slot = static_cast<u8>(slot);
  a.sprite_source = static_cast<u8>(source);
  // Only the low four bits of the bank are recorded, while create receives it whole. Bank 3 with a
  // deferred start leaves 0x13 in the low five bits.
  a.split_flags = (a.split_flags & ~(kPaletteBits | kDeferredBit)) |
                  (static_cast<u32>(bank) & kPaletteBits) | ((deferred & 1) ? kDeferredBit : 0);
  a.sprite_layout =
      (a.sprite_layout & ~(0x3u << kKindShift)) | (static_cast<u32>(kind & 3) << kKindShift);
}

// Kind 0 takes its place from the map's slot table; the other kinds compute it from the slot and
// ignore the bank.
u32 create(s32 slot, u32 resource, s32 kind, s32 bank) {
  if (kind == 0) {
    const SpriteSlot& s = at<SpriteSlot>(field::kSpriteSlots + sizeof(SpriteSlot) * (slot & 31));
    const s16 x = static_cast<s16>(s.x), y = static_cast<s16>(s.y);
    const s16 row = static_cast<s16>(480 + slot);
    if (bank == 0) return sprite_create(resource, 256, row, x, y);
    // The global bank is set only around this one call and put back to 0, because the bank 0 path
    // above creates its sprite without writing it.
    at<s32>(sprite::kPaletteBank) = bank;
    const u32 sprite = sprite_create(resource, static_cast<s16>(256 + 16 * bank), row, x, y);
    at<s32>(sprite::kPaletteBank) = 0;
    return sprite;
  }
  const bool first_party_kind = kind == 1;
  // Kind 1 uses rows from 224 and the other kinds rows from 227, so slots 0 to 2 stay apart; slot
  // 3 of kind 1 would share row 227 with slot 0 of the others. Slot 2 gives a last argument of
  // 384.
  const u32 sprite =
      sprite_create(resource, 256, static_cast<s16>((first_party_kind ? 224 : 227) + slot),
                    first_party_kind ? 640 : 672, static_cast<s16>(256 + 64 * slot));
  sprite_realloc_parts_from_bottom(sprite);
  return sprite;
}

}  // namespace

extern "C" {

// Replaces the actor's sprite and starts animation 0. With bit 0 of `deferred` clear, the sprite
// is also ticked once here, which shows whether it has anything to animate.
void field_actor_create_sprite(s32 index, s32 slot, u32 resource, s32 kind, s32 bank, s32 source,
                               s32 deferred) {
  heap_select_owner_tag(kOwnerField, 0);
  FieldDescriptor& d = descriptor(index);
  FieldActor& a = actor_of(d.actor);
  kind &= 3;
  record_kind(a, slot, kind, bank, source, deferred);
  // The model field holds a sprite to destroy only when this bit is set, so the test must come
  // before the new handle is stored.
  if (d.sprite_flags & kSpriteMade) sprite_destroy(d.model);
  const u32 sprite = create(slot, resource, kind, bank);
  d.model = sprite;
  d.sprite_flags |= kSpriteMade;
  Sprite& s = folded<Sprite>(sprite);
  // Measured before the scale becomes 3072; taken afterwards, the height would come out at three
  // quarters of the frame's own size.
  const s32 h = frame_height(s);
  s.flags = (s.flags & ~0x1F00u) | 0x300;
  s.scale = 3072;
  s.gravity_scale = 8192;
  // On a pending field return the speeds, gravity and actor height are left as they are. The
  // position and ground are written again at the end either way.
  if (at<s32>(mode::kFieldReturnPending) == 0) {
    s.x = a.position[0];
    s.y = a.position[1];
    s.z = a.position[2];
    s.ground = static_cast<s16>(d.matrix.t[1]);
    s.speed_x = s.speed_y = s.speed_z = 0;
    s.gravity = 0x10000;
    // A map sprite stands twice its frame height, so a frame of 40 gives 80; party sprites get a
    // fixed 64.
    a.height = static_cast<s16>(kind == 0 ? 2 * h : kPartyHeight);
  }
  if (field::work().sprite_gate != 0) s.flags |= kSpriteFogged;
  sprite_start_animation(sprite, 0);
  sprite_set_direction(sprite, 0);
  heap_select_owner_tag(kOwnerField, 0);
  // field_actor_on_sprite_done finds its actor through this index, so it is stored before the
  // callback is registered and before the tick below.
  folded<s16>(s.sequencer + kSequencerActor) = static_cast<s16>(index);
  sprite_set_completion_callback(sprite, kOnSpriteDone);
  if ((deferred & 1) == 0) {
    sprite_vm_tick(sprite);
    task_run_main_list();
    // With nothing to animate the actor is marked frozen, which makes field_actor_start_animation
    // return early for it. The position is then restored from the actor in case the tick moved the
    // sprite.
    if (folded<s16>(s.sequencer + kSequencerState) == kNothingAnimates) {
      a.animation_override = 255;
      a.layer_flags |= FieldActor::kLayerAnimationFrozen;
      s.x = a.position[0];
      s.y = a.position[1];
      s.z = a.position[2];
    }
  }
  // The matrices take whole units, while the sprite keeps the full 16.16 position. The ground is
  // read from the matrix, so it follows this loop.
  for (u32 k = 0; k < 3; ++k) d.matrix.t[k] = d.transform.t[k] = whole(a.position[k]);
  s.ground = static_cast<s16>(d.matrix.t[1]);
  s.x = a.position[0];
  s.y = a.position[1];
  s.z = a.position[2];
  at<s32>(field::kSpriteCreatedCount) += 1;
}

// Runs through the address in kOnSpriteDone and gets only the sprite, so it goes back to the actor
// by the index kept in the sequencer buffer.
void field_actor_on_sprite_done(u32 sprite) {
  const s32 index = folded<s16>(folded<Sprite>(sprite).sequencer + kSequencerActor);
  actor_of(descriptor(index).actor).layer_flags |= FieldActor::kLayerAnimationFinished;
}

// Gear-model actors outside the four animation slots, and animations without an entry in the
// frame table (12 to 15, negative), start nothing.
void field_actor_start_animation(u32 sprite, s32 animation, u32 descriptor_address) {
  FieldDescriptor& d = folded<FieldDescriptor>(descriptor_address);
  if ((d.flags & FieldDescriptor::kAnimated) == 0) return;
  FieldActor& a = actor_of(d.actor);
  FieldWork& w = field::work();
  // Together with the test after it, this keeps a requested jump only when the animation equals
  // animation_mode and either jump_mode is non-zero or the animation is 3. 255 has become 0 by the
  // time of that comparison.
  if (animation != 3) {
    if (w.jump_mode == 0) a.flags &= ~FieldActor::kFlagJumpRequested;
    if (animation == 255) animation = 0;
  }
  if (animation != w.animation_mode) a.flags &= ~FieldActor::kFlagJumpRequested;
  if ((a.layer_flags & FieldActor::kLayerGearDriven) == 0) {
    if (a.layer_flags & FieldActor::kLayerAnimationFrozen) return;
    sprite_start_animation(sprite, animation);
    return;
  }
  const u32 gear = (a.state >> FieldActor::kStateGearShift) & 7;
  // The three-bit field can hold 0 to 7, so this also bounds the index into gear_actor_animation.
  if (gear >= kGearAnimationSlots) return;
  s32 entry;
  // Numbers from 16 up name an entry directly, so 20 is entry 4; 0 to 11 are translated through
  // the frame table.
  if (animation > 15) {
    entry = animation - 16;
  } else if (animation >= 0 && static_cast<u32>(animation) < kLayerAnimationFrameCount) {
    entry = at<u8>(kLayerAnimationFrames + static_cast<u32>(animation));
  } else {
    return;
  }
  gear_model_select_and_call_entry(static_cast<s32>(gear), 0, entry);
  w.gear_actor_animation[gear] = static_cast<s16>(entry);
}

}  // extern "C"
