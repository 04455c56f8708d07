// How the field's model instances and actor sprites are drawn: each instance's culling sphere and
// draw mode, the off-screen margins, the morph channels' list words, the fog-gated sprite colour
// and the running actor's first sprite.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/frame/drawing.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

namespace {

using field_drawing::kMorphListDescriptor;
using field_drawing::kMorphListIndex;
constexpr u16 kFlagNoInstance = FieldDescriptor::kAnimated;  // a sprite actor
constexpr u16 kFlagFogLit = 0x10;
constexpr u16 kFlagBuildModes = 0x0C;
constexpr u16 kFlagMode3 = 0x4000;
constexpr u32 kFlagShown = 0x100;

// The tests run in order of precedence. With sprite_gate set, only the 0x10 flag still counts, so
// flags of 0x4010 give 5 with the gate on and 3 with it off.
s16 draw_mode(u16 flags) {
  if (field::work().sprite_gate != 0) return (flags & kFlagFogLit) ? 5 : 4;
  if (flags & kFlagBuildModes) return 1;
  if (flags & kFlagMode3) return 3;
  if (flags & kFlagFogLit) return 2;
  return 0;
}

// The sum is done at int width and the half is truncated: -3 and 4 give -3 + 7 / 2 = 0.
s16 middle(s16 low, s16 high) { return static_cast<s16>(low + (high - low) / 2); }

}  // namespace

extern "C" {

void field_instance_refresh_bounds_modes() {
  const FieldComponents& c = at<FieldComponents>(field::kViewComponents);
  for (s32 i = 0; i < c.descriptor_count; ++i) {
    const FieldDescriptor& d = field_script::descriptor(i);
    if ((d.flags & 0xFF) & kFlagNoInstance) continue;
    if (d.instance == 0) continue;
    FieldInstance& inst = folded<FieldInstance>(d.instance);
    const SVECTOR& lo = folded<SVECTOR>(inst.mesh + field_model::kBoxMin);
    const SVECTOR& hi = folded<SVECTOR>(inst.mesh + field_model::kBoxMax);
    inst.center[0] = middle(lo.vx, hi.vx);
    inst.center[1] = middle(lo.vy, hi.vy);
    inst.center[2] = middle(lo.vz, hi.vz);
    s32 extent = hi.vx - lo.vx;
    if (hi.vy - lo.vy > extent) extent = hi.vy - lo.vy;
    if (hi.vz - lo.vz > extent) extent = hi.vz - lo.vz;
    // Twice the longest side more than covers the box from its centre: sides of 100, 40 and 60
    // give 201. An extent up to 16383 fits the s16.
    inst.radius = static_cast<s16>(2 * extent + 1);
    inst.mode = draw_mode(d.flags);
    qel_loop_poll();
  }
}

void field_event_set_visibility_margins() {
  at<s32>(field::kModelCullMarginX) = field_event_read_imm_or_var(1);
  at<s32>(field::kModelCullMarginY) = field_event_read_imm_or_var(3);
  field_script::advance(5);
}

// Each call consumes one word, so the descriptor and index must be set before the first read. The
// index is not checked against the list's end.
u32 field_morph_read_list_word() {
  const s32 d = at<s32>(kMorphListDescriptor);
  s32& index = at<s32>(kMorphListIndex);
  const u32 list = field_script::actor(d).list;
  const u32 word = folded<u32>(list + 4 * static_cast<u32>(index));
  index += 1;
  return word;
}

void field_sprite_set_color_unless_fog(u32 sprite, u32 color) {
  // While the gate is on the sprite keeps the colour it had. The color argument is the address of
  // three bytes, not a packed value.
  if (field::work().sprite_gate != 0) return;
  sprite_set_part_color(sprite, folded<u8>(color), folded<u8>(color + 1), folded<u8>(color + 2));
}

void field_event_show_first_sprite() {
  const u32 sprites = at<FieldComponents>(field::kViewComponents).sprites;
  // The word at +4 is an offset from the start of the sprite data: 0x40 there selects the sprite
  // at sprites + 0x40.
  field_actor_create_sprite(field_script::current_index(), 0, sprites + folded<u32>(sprites + 4), 0,
                            0, 128, 1);
  field_event_sync_actor_position();
  FieldActor& a = field_script::current();
  a.flags |= kFlagShown;
  a.layer_flags |= FieldActor::kLayerDefaultSprite;
  field_script::advance(1);
}

}  // extern "C"
