// The actor sprite presentation commands: which sprite an actor shows and where its frame
// pictures lie in video memory, its blend rate, scale, tints, draw mode and cut height, whether
// its sprite and shadow show, and the angles of the view every field sprite is drawn with. The
// field frame draws from what these leave in the records.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/view.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

using field_actors::selected;
using field_script::advance;
using field_script::current;
using field_script::current_index;
using field_script::operand_byte;

namespace {

constexpr u16 kDescriptorSpriteBits = 0x0F80;
constexpr u16 kDescriptorSpriteMade = 0x200;
constexpr u16 kDescriptorDisabled = 0x20;
constexpr u32 kFlagShown = 0x100;
constexpr u32 kFlagSpriteOff = 0x80;
constexpr u32 kLayerShadowHidden = 0x800;
constexpr u32 kLayerSpriteHidden = 0x2000000;
constexpr s32 kSourceOwnSlot = 0x80;
constexpr s16 kWholeScale = 3072;  // a sprite's scale that draws it at the actor's own size

// The frame-picture positions: a count in `state`, the first x there and the rest in the
// sprite layout word.
constexpr u32 kPositionCountShift = 16;
constexpr u32 kPositionCountMask = 3u << kPositionCountShift;
constexpr u32 kFirstXShift = 18;
constexpr u32 kFirstXMask = 0x3FFu << kFirstXShift;
constexpr u32 kFirstYMask = 0x1FF;
constexpr u32 kSecondXShift = 9;
constexpr u32 kSecondXMask = 0x3FFu << kSecondXShift;
constexpr u32 kSecondYShift = 19;
constexpr u32 kSecondYMask = 0x1FFu << kSecondYShift;

// The draw mode of the split sprite: bits 5 and 6 of `split_flags`.
constexpr u32 kDrawModeShift = 5;
constexpr u32 kDrawModeMask = 3u << kDrawModeShift;

s32 value(u32 offset) { return field_event_read_imm_or_var(offset); }
// The actor the byte at `offset` names, or none for an empty party slot.
FieldActor* named_actor(u32 offset) {
  const s32 i = field_event_read_actor_index(offset);
  return i == field::kNoActor ? nullptr : &field_script::actor(i);
}

u32 sprite_resource(s32 slot) {
  const u32 sprites = field_actors::components().sprites;
  return sprites + folded<u32>(sprites + 4 * static_cast<u32>(slot + 1));
}

// The sprite of slot V1 made anew for the running actor, which shows it and its shadow.
void make_sprite(s32 palette, s32 deferred, u32 length) {
  const s32 index = current_index();
  field_script::descriptor(index).flags =
      (field_script::descriptor(index).flags & ~kDescriptorSpriteBits) | kDescriptorSpriteMade;
  const s32 slot = value(1);
  field_actor_create_sprite(index, slot, sprite_resource(slot), 0, palette, slot | kSourceOwnSlot,
                            deferred);
  field_event_sync_actor_position();
  advance(length);
  FieldActor& a = current();
  a.flags = (a.flags | kFlagShown) & ~kFlagSpriteOff;
  a.layer_flags &= ~kLayerShadowHidden;
  field_script::descriptor(index).flags &= ~kDescriptorDisabled;
}

struct PicturePosition {
  u32 x, y;
};
// A value word P and a line word L: x = (P & 15) x 64, y = ((P >> 4) & 255) x 256 + L.
PicturePosition picture_position(u32 p_offset, u32 l_offset) {
  const u32 p = static_cast<u32>(value(p_offset));
  const u32 l = static_cast<u32>(value(l_offset));
  return {(p & 0xF) * 64, ((p >> 4) & 0xFF) * 256 + l};
}

void set_sequence(u32 positions) {
  const u32 sprite = field_actors::descriptor(current_index()).model;
  sprite_alloc_sequencer_buffer(sprite, static_cast<s32>(positions + 1));
  const u32 buffer = folded<SpriteSequencer>(folded<Sprite>(sprite).sequencer).page_positions;
  FieldActor& a = current();
  const PicturePosition first = picture_position(1, 3);
  folded<u16>(buffer + 4) = static_cast<u16>(first.x);
  folded<u16>(buffer + 6) = static_cast<u16>(first.y);
  a.state = (a.state & ~kFirstXMask) | ((first.x << kFirstXShift) & kFirstXMask);
  a.sprite_layout = (a.sprite_layout & ~kFirstYMask) | (first.y & kFirstYMask);
  if (positions == 2) {
    const PicturePosition second = picture_position(5, 7);
    folded<u16>(buffer + 8) = static_cast<u16>(second.x);
    folded<u16>(buffer + 10) = static_cast<u16>(second.y);
    a.sprite_layout =
        (a.sprite_layout & ~kSecondXMask) | ((second.x << kSecondXShift) & kSecondXMask);
    a.sprite_layout =
        (a.sprite_layout & ~kSecondYMask) | (((second.y & 0x1FF) << kSecondYShift) & kSecondYMask);
  }
  a.state = (a.state & ~kPositionCountMask) | (positions << kPositionCountShift);
  advance(positions == 2 ? 9 : 5);
}

void set_draw_mode(FieldActor* a, u32 flags_offset, u32 mode_offset, u32 height_offset) {
  const u32 f = operand_byte(flags_offset);
  const s32 mode = selected(0x80, mode_offset, f);
  const s32 height = selected(0x40, height_offset, f);
  if (a == nullptr) return;
  a->split_flags =
      (a->split_flags & ~kDrawModeMask) | ((static_cast<u32>(mode) & 3) << kDrawModeShift);
  a->split_row = static_cast<s16>(height);
}

void set_colors(FieldActor* a, u32 selector, u32 first) {
  const u8 c[3] = {static_cast<u8>(value(first)), static_cast<u8>(value(first + 2)),
                   static_cast<u8>(value(first + 4))};
  if (a == nullptr) return;
  for (u32 k = 0; k < 3; ++k) {
    if ((selector & 1) != 0) a->color0[k] = c[k];
    if ((selector & 2) != 0) a->color1[k] = c[k];
  }
}

void set_actor_scale(s16 sprite_scale, s32 x, s32 y, s32 z) {
  field_actors::running_sprite().scale = sprite_scale;
  FieldActor& a = current();
  a.scale[0] = static_cast<s16>(x);
  a.scale[1] = static_cast<s16>(y);
  a.scale[2] = static_cast<s16>(z);
  field_descriptor_rebuild_matrix(current_index());
}

void hide_sprite_and_shadow(FieldActor* a) {
  if (a != nullptr) a->layer_flags |= kLayerSpriteHidden | kLayerShadowHidden;
}

}  // namespace

extern "C" {

void field_event_set_sprite() { make_sprite(0, 0, 3); }

void field_event_set_sprite_parameter() { make_sprite(value(3), 1, 5); }

void field_event_set_sprite_sequence() { set_sequence(1); }

void field_event_set_sprite_sequence2() { set_sequence(2); }

void field_event_set_sprite_blend() {
  sprite_set_blend_rate(field_actors::descriptor(current_index()).model, value(1));
  advance(3);
}

// The operands come in the order x, z, y.
void field_event_set_sprite_angles() {
  const u32 f = operand_byte(7);
  SVECTOR& angles = field::work().sprite_angles;
  angles.vx = static_cast<s16>(selected(0x80, 1, f));
  angles.vz = static_cast<s16>(selected(0x40, 3, f));
  angles.vy = static_cast<s16>(selected(0x20, 5, f));
  advance(8);
}

void field_event_set_sprite_draw_mode() {
  set_draw_mode(&current(), 5, 1, 3);
  advance(6);
}

void field_event_set_actor_sprite_draw_mode() {
  set_draw_mode(named_actor(1), 6, 2, 4);
  advance(7);
}

void field_event_set_scale() {
  const s32 v = value(1);
  set_actor_scale(static_cast<s16>(static_cast<u32>(3 * v) >> 2), v, v, v);
  advance(3);
}

void field_event_set_scale_xyz() {
  set_actor_scale(kWholeScale, value(1), value(3), value(5));
  advance(7);
}

void field_event_set_colors() {
  set_colors(&current(), operand_byte(1), 2);
  advance(8);
}

void field_event_set_actor_colors() {
  set_colors(named_actor(2), operand_byte(1), 3);
  advance(9);
}

void field_event_hide_sprite_and_shadow() {
  hide_sprite_and_shadow(&current());
  advance(1);
}

void field_event_hide_actor_sprite_and_shadow() {
  hide_sprite_and_shadow(named_actor(1));
  advance(2);
}

// Only the shadow: a sprite hidden with it stays hidden.
void field_event_set_shadow_hidden() {
  FieldActor& a = current();
  if (value(1) != 0) {
    a.layer_flags |= kLayerShadowHidden;
  } else {
    a.layer_flags &= ~kLayerShadowHidden;
  }
  advance(3);
}

}  // extern "C"
