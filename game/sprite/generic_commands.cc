// The script commands every sprite shares: speeds and gravity, direction, frame index, colour,
// scale and orientation of the renderer, the script's stack and variables, random turns and
// offsets, sound, children, the resource swap, the parent's part layout and positions. The
// point, model and image-list commands are in points_models.cc. No command moves `script`: the
// caller skips the command's length afterwards.
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/arithmetic.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/task.h"

namespace {

using namespace sprite;

// These two opcodes have names because the run wrapper must recognise them before the dispatch,
// while reaching_command decodes them again.
constexpr u8 kScriptSound = 0xB0, kVoiceSound = 0xB9;
constexpr u32 kVoiceBank = 20;       // u16 `bank` of a SpriteVoice
constexpr u32 kSharedChildren = 16;  // the shared source's word naming its animation table
constexpr u32 kRecolourBit = 1;      // `colour_flags` bit 0

// The operand bytes of a command: o1 first.
struct Operands {
  // Address of o1 in the script. Helpers that follow an offset or resolve a variable work from
  // this address and not only from the byte's value.
  u32 address;
  u32 byte(u32 i) const { return folded<u8>(address + i); }
  s32 signed_byte(u32 i) const { return static_cast<s8>(byte(i)); }
  // Low byte first: the bytes 2C 01 give 0x012C, 300. signed_pair reads the same bits as s16, so
  // FF FF is -1.
  u32 pair() const { return byte(0) | byte(1) << 8; }
  s32 signed_pair() const { return static_cast<s16>(pair()); }
  u32 variable(u32 sprite, u32 i) const { return sprite_vm_resolve_variable(sprite, address + i); }
};

// 32-bit products wrap as the console's do.
s32 times(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }
// Wrapping products give the same low 32 bits in whatever order they are grouped. A caller with
// fewer than four factors passes 1 for the spare one.
s32 times(s32 a, s32 b, s32 c, s32 d) { return times(times(a, b), times(c, d)); }

// Motion is scaled by this count, so a tick that stands for several steps covers their whole
// distance; a skip of 0 gives 1.
s32 steps_per_tick() { return at<s32>(kFrameSkip) + 1; }
s32 time_divisor(const Sprite& s) { return static_cast<s32>(divisor(s)); }
bool owned_sequencer(const Sprite& s) { return (s.frame_bits & kSequencerOwned) != 0; }
SpriteSequencer& sequencer_of(const Sprite& s) { return folded<SpriteSequencer>(s.sequencer); }
u32 kind_of(const Sprite& s) { return s.render & kRenderSidesMask; }
// sprite_update_orientation returns early without this bit, so a change to the renderer's angles
// or scales must set it or the matrix keeps its old value.
void make_stale(Sprite& s) { s.render |= kRenderDirty; }
// The negation is done in unsigned arithmetic, so the lowest s32 wraps to itself instead of
// overflowing.
s32 mirrored(const Sprite& s, s32 v) {
  return (s.motion & kMirror) != 0 ? static_cast<s32>(0u - static_cast<u32>(v)) : v;
}
// The sum is cut back to 16 bits, so angles and scales wrap: 32767 plus 1 becomes -32768.
s16 plus(s16 value, s32 delta) { return static_cast<s16>(value + delta); }

// A script speed o1 under the gravity scale and the steps per tick, before its final shift.
s32 script_speed(const Sprite& s, s32 o1) {
  // A gravity_scale of 4096 is neutral: o1 = 10 with one step gives 10 * 4096 * 16 / 4096 = 160.
  // The division truncates toward zero.
  return times(o1, s.gravity_scale, steps_per_tick(), 16) / 4096;
}

// The velocity update comes after the store because it has to work from the new speed.
void set_speed(u32 sprite, s32 o1) {
  Sprite& s = sprite_at(sprite);
  s.speed = shifted(script_speed(s, o1), 8);
  sprite_update_velocity(sprite);
}

void add_speed(u32 sprite, s32 o1) {
  Sprite& s = sprite_at(sprite);
  // Adds to the current speed: a script speed of 160 contributes 160 * 256 = 40960.
  s.speed += times(script_speed(s, o1), 256);
  sprite_update_velocity(sprite);
}

void set_vertical_speed(Sprite& s, s32 o1) {
  s32 v = shifted(script_speed(s, o1), 8);
  // A nonzero vertical speed in an owned sequencer replaces the script's value; zero leaves the
  // script's in force. Either one still goes through the time scaling below.
  if (owned_sequencer(s) && sequencer_of(s).vertical_speed != 0) v = sequencer_of(s).vertical_speed;
  // At a time divisor of 256 the two factors cancel. A divisor of 128 doubles the speed.
  s.speed_y = mips_quotient(times(v, 256), time_divisor(s));
}

void add_vertical_speed(Sprite& s, s32 o1) {
  // With an owned sequencer the command does nothing, even when that sequencer's own vertical
  // speed is zero.
  if (owned_sequencer(s)) return;
  // The factor 65536 combines the two scalings by 256 that the set command applies one after the
  // other.
  s.speed_y += mips_quotient(times(script_speed(s, o1), 65536), time_divisor(s));
}

// Gravity grows with the square of the time divisor's speed-up and of the steps per tick.
void set_gravity(Sprite& s, s32 o1) {
  // The sequencer's gravity is taken as it stands: the return skips both the time divisor and the
  // step scaling, unlike the vertical speed override.
  if (owned_sequencer(s) && sequencer_of(s).gravity != 0) {
    s.gravity = sequencer_of(s).gravity;
    return;
  }
  s32 gravity = shifted(times(o1, s.gravity_scale, 64, 1) / 4096, 5);
  // q is the speed-up with 256 as one. Divisor 256 gives q = 256 and leaves gravity unchanged;
  // divisor 128 gives q = 512, so q * q / 256 = 1024 and gravity is four times as large.
  const s32 q = mips_quotient(65536, time_divisor(s));
  gravity = times(times(q, q) / 256, gravity) / 256;
  // Two steps per tick multiply gravity by 2 * 2 = 4.
  const s32 k = steps_per_tick();
  s.gravity = times(k, k, gravity, 1);
}

void pause(Sprite& s, u32 o1) {
  // With bit 7 set the command sets the main pause timer and leaves this sprite's countdown alone:
  // o1 = 0x85 stores 5 + 1 = 6.
  if ((o1 & 0x80) != 0) {
    at<s32>(task::kMainPauseTimer) = static_cast<s32>((o1 & 0x7F) + 1);
    return;
  }
  // The wait is o1 + 1 units in 256ths. With divisor 256, o1 = 3 gives 1024 >> 8 = 4; with divisor
  // 32 it gives 128, which is raised to 256 so that at least 1 is added. The result goes on top of
  // what the countdown still holds.
  const u32 units = (o1 + 1) * divisor(s);
  s.countdown = static_cast<u16>(s.countdown + ((units > 256 ? units : 256) >> 8));
}

void face_partner(u32 sprite) {
  const Sprite& s = sprite_at(sprite);
  const Sprite& partner = sprite_at(s.partner);
  // Puts the whole part of z in the high half and the whole part of x in the low half, dropping
  // fractions and height. The cast before the shift keeps a negative x from spilling its sign into
  // z.
  const auto packed = [](const Sprite& o) {
    return (static_cast<u32>(o.z) & 0xFFFF0000) | static_cast<u32>(o.x) >> 16;
  };
  // One angle serves both the direction of movement and the facing. The partner is read without a
  // test, so the script must run this only on a sprite that has one.
  const s16 d = static_cast<s16>(sprite_get_ground_direction(packed(partner), packed(s)));
  sprite_set_direction(sprite, d);
  sprite_set_facing(sprite, d);
}

void swap_resources(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  // Compares before binding, since the bind may change the block. When the sprite's own animations
  // are bound it switches to `resource`, otherwise back, and kBoundAlternate records which side is
  // now in use.
  const bool own = s.resource_block == s.animations;
  sprite_bind_resource(sprite, own ? s.resource : s.animations);
  set_bit(sprite_at(sprite).b0, kBoundAlternate, own);
}

void recolour(u32 sprite, bool on) {
  Sprite& s = sprite_at(sprite);
  // The flag is stored first, so the recolouring that follows sees the new setting.
  s.colour_flags =
      static_cast<u8>(on ? s.colour_flags | kRecolourBit : s.colour_flags & ~kRecolourBit);
  sprite_recolor_parts(sprite);
}

// 0x93: the sprite takes over its parent's group entries and offset and builds its frame anew.
void take_parent_layout(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  if (s.parent == 0 || kind_of(s) == kRenderKindNone) return;
  // Only an image without a cell directory gets this kind, and it is set before the frame request
  // that ends the function.
  if (sprite_is_cell_directory(image_of(s).cells) == 0) {
    s.flags = with_field(s.flags, kFlagsKindMask, kKindShift, 14);
  }
  const SpriteRenderer& p = renderer_of(sprite_at(s.parent));
  // The copy needs a renderer here and group entries on the parent; without them only the frame
  // request below remains.
  if (s.renderer != 0 && p.entries != 0) {
    // The entries are allocated before the copy, and the renderer is looked up again afterwards.
    // The copy is by value, so later changes to the parent's entries do not reach this sprite.
    sprite_alloc_group_entries(sprite);
    SpriteRenderer& r = renderer_of(sprite_at(sprite));
    for (u32 i = 0; i < kEntriesBytes; i += sizeof(SpriteRendererEntry)) {
      folded<SpriteRendererEntry>(r.entries + i) = folded<SpriteRendererEntry>(p.entries + i);
      qel_loop_poll();
    }
    r.offset_x = p.offset_x;
    r.offset_y = p.offset_y;
  }
  // Asks for the frame already shown, so that its parts are built again under the new layout.
  sprite_request_frame(sprite, sprite_at(sprite).frame);
}

void turn_with_parent(Sprite& s) {
  if (kind_of(s) != kRenderKindModel) return;
  // Copies the parent's direction once. The parent is not tested here, so the command needs a
  // sprite with a parent.
  renderer_of(s).angle_y = sprite_at(s.parent).direction;
  make_stale(s);
}

// A step of o1 script units along an axis, under the sprite's scale and rate.
s32 scaled_step(u32 sprite, s32 o1) {
  // The scale is applied in whole units before the shift to 16.16, so fractions are lost there: at
  // scale 2048, o1 = 5 gives 2, not 2.5.
  return shifted(sprite_scale_by_rate(sprite, times(sprite_at(sprite).scale, o1) / 4096), 16);
}

void random_turn(u32 sprite, s32 o1) {
  const s32 r = libc_rand() & 0xFF;
  // Centres the random range on zero: o1 = 64 gives turns from -32 to 31, which times 16 is -512
  // to 496, about an eighth of a 4096-unit circle either way.
  const s32 turn = (r * o1) / 256 - o1 / 2;
  sprite_set_direction(sprite, plus(sprite_at(sprite).direction, turn * 16));
}

// An angle of the renderer (0 x, 1 y, 2 z).
s16& renderer_angle(const Sprite& s, u32 axis) { return folded<s16>(s.renderer + 2 * axis); }

void turn_renderer(Sprite& s, u32 axis, s32 delta) {
  if (s.renderer == 0) return;
  s16& angle = renderer_angle(s, axis);
  angle = plus(angle, delta);
  make_stale(s);
}

void set_renderer_z(Sprite& s, s32 angle) {
  if (s.renderer == 0) return;
  renderer_angle(s, 2) = static_cast<s16>(angle);
  make_stale(s);
}

// 0xCD to 0xCF: bits 3 to 11 of an angle, set or added, for the renderer or a group entry.
void group_angle(Sprite& s, u32 axis, const Operands& op) {
  if (s.renderer == 0) return;
  const u32 o1 = op.byte(0), o2 = op.byte(1);
  // o1 supplies bits 3 to 10 and bit 0 of o2 supplies bit 11: o1 = 0x80 with o2 = 0x15 gives 0x800
  // + 0x400 = 0xC00. The rest of that o2 selects target 2 and, through bit 4, setting instead of
  // adding.
  s32 a = static_cast<s32>(((o2 << 11) | (o1 << 3)) & 0xFF8);
  // Mirroring reverses y and z angles but leaves x as given.
  if (axis != 0) a = mirrored(s, a);
  const u32 n = (o2 >> 1) & 7;
  const bool set = (o2 & 0x10) != 0;
  s16* angle = &renderer_angle(s, axis);
  // Number 0 is the renderer itself. Other numbers index the group entries, whose angles start two
  // bytes in; without entries the command is dropped.
  if (n != 0) {
    const u32 entries = renderer_of(s).entries;
    if (entries == 0) return;
    angle = &folded<s16>(entries + sizeof(SpriteRendererEntry) * n + 2 + 2 * axis);
  }
  *angle = set ? static_cast<s16>(a) : plus(*angle, a);
  // The orientation matrix is built from the renderer's own angles and scales, so a change to a
  // group entry does not make it stale.
  if (n == 0) make_stale(s);
}

void grow_renderer(Sprite& s, u32 axis, const Operands& op) {
  if (s.renderer == 0) return;
  s16& scale = folded<s16>(s.renderer + __builtin_offsetof(SpriteRenderer, scale_x) + 2 * axis);
  // The operand pair counts double and wraps to 16 bits, which allows shrinking: o1 = 0, o2 = 4
  // adds 2048, while o2 = 0xFE gives 130048, which acts as -1024.
  scale = plus(scale, static_cast<s32>(op.byte(0) * 2 + op.byte(1) * 512));
  make_stale(s);
}

void play_effect(u32 voice, u32 effect) {
  if (voice == 0) return;
  // Bank in the high half, effect in the low half: bank 3, effect 5 is 0x00030005. A zero voice
  // address has already returned without a sound.
  sound_play_effect(static_cast<s32>(folded<u16>(voice + kVoiceBank) << 16 | effect));
}

void shared_child(u32 sprite, u32 o1) {
  const u32 table = at<u32>(kSharedSource + kSharedChildren);
  // The signed offsets start two bytes into the table and count from the table's start: o1 = 2
  // reads the one at table + 6.
  const s32 offset = folded<s16>(table + 2 + 2 * o1);
  sprite_create_child(sprite, table + static_cast<u32>(offset), sprite_at(sprite).image);
}

void script_child(u32 sprite, const Operands& op) {
  // The offset counts from o1's own address, not from the opcode, and may point backwards.
  sprite_create_child(sprite, op.address + static_cast<u32>(op.signed_pair()),
                      sprite_at(sprite).image);
}

// 0xC0: a random distance in a random ground direction.
void random_ground_offset(u32 sprite, u32 o1) {
  const s32 r = libc_rand() & 0xFF;
  const s32 d =
      times(static_cast<s32>((static_cast<u32>(r) * o1) >> 8), sprite_at(sprite).scale) / 4096;
  const s32 a = libc_rand();
  // The factor 16 lifts a sine scaled to 4096 to the 16.16 position: 4096 * 16 = 65536, one whole
  // unit. The rate is applied to the sine and cosine, not to the distance.
  const s32 dx = times(sprite_scale_by_rate(sprite, gpu_get_cos(a)), d, 16, 1);
  const s32 dz = times(sprite_scale_by_rate(sprite, gpu_get_sin(a)), d, 16, 1);
  Sprite& s = sprite_at(sprite);
  s.x += dx;
  s.z -= dz;
}

// 0xC1: a random distance along a random direction in space, from the sprite's whole position.
void random_space_offset(u32 sprite, u32 o1) {
  const s32 r = libc_rand() & 0xFF;
  const s32 d = sprite_scale_by_rate(
      sprite, times(sprite_at(sprite).scale, static_cast<s32>(o1) * r / 256) / 4096);
  SVECTOR angles = {};
  angles.vx = static_cast<s16>(libc_rand());
  angles.vy = static_cast<s16>(libc_rand());
  MATRIX m = {};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  const Sprite& s = sprite_at(sprite);
  // With the whole position as the matrix's translation, transforming a vector of length d along x
  // yields the new position directly, not an offset.
  VECTOR position = {s.x >> 16, s.y >> 16, s.z >> 16, 0};
  TransMatrix(address_of(&m), address_of(&position));
  // RotTransSV works with the matrix held in the GTE, so translation and rotation must both be
  // loaded before it runs.
  qel_gte_SetTransMatrix(address_of(&m));
  set_rotation(address_of(&m));
  SVECTOR along = {static_cast<s16>(d), 0, 0, 0}, moved = {};
  u32 flag = 0;
  RotTransSV(address_of(&along), address_of(&moved), address_of(&flag));
  Sprite& t = sprite_at(sprite);
  // Replaces the position instead of adding to it, so the old fraction is dropped.
  t.x = shifted(moved.vx, 16);
  t.y = shifted(moved.vy, 16);
  t.z = shifted(moved.vz, 16);
}

// 0xC4: the velocity turned by a random angle about z.
void random_swerve(Sprite& s, u32 o1) {
  const u32 r = static_cast<u32>(libc_rand()) & 0xFF;
  SVECTOR angles = {};
  // Centred like the random turn: o1 = 64 gives -32 to 31 before the final scaling.
  angles.vz =
      static_cast<s16>(shifted(static_cast<s32>((r * o1) >> 8) - static_cast<s32>(o1 >> 1), 4));
  MATRIX m = {};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  VECTOR velocity = {s.speed_x, s.speed_y, s.speed_z, 0}, turned = {};
  // Uses the variant for 32-bit vectors because velocity components do not fit the 16 bits of an
  // SVECTOR. The scalar `speed` and `direction` keep their old values.
  ApplyMatrixLV(address_of(&m), address_of(&velocity), address_of(&turned));
  s.speed_x = turned.vx;
  s.speed_y = turned.vy;
  s.speed_z = turned.vz;
}

void move_now(u32 sprite, u32 o1) {
  // Script speeds already include the steps per tick, so the number of moves is divided by it: o1
  // = 5 at 2 steps makes 2 moves, and an o1 below the step count makes none.
  const s32 n = static_cast<s32>(o1) / steps_per_tick();
  for (s32 i = 0; i < n; i++) {
    sprite_move(sprite);
    qel_loop_poll();
  }
}

void set_sequencer_value(Sprite& s, u32 value) {
  if (owned_sequencer(s)) sequencer_of(s).value = static_cast<s16>(value);
}

// The byte arithmetic on script variables.
u8& var(u32 address) { return folded<u8>(address); }

void divide_variables(u32 a, u32 b) {
  // Division by zero yields 255 instead of trapping.
  var(a) = var(b) == 0 ? 255 : static_cast<u8>(var(a) / var(b));
}

void divide_by_byte(u32 v, s32 n) {
  // The variable is unsigned but the divisor signed: 100 / -3 = -33, stored as 223.
  var(v) = n == 0 ? 255 : static_cast<u8>(static_cast<s32>(var(v)) / n);
}

// A pair is two neighbouring variables, low byte first.
u32 pair_at(u32 v) { return var(v) | static_cast<u32>(var(v + 1)) << 8; }
void set_pair(u32 v, u32 value) {
  var(v) = static_cast<u8>(value);
  var(v + 1) = static_cast<u8>(value >> 8);
}

void random_variable(u32 v, u32 n) {
  const u32 r = static_cast<u32>(libc_rand()) & 0xFF;
  // The result runs from 0 to n - 1: n = 6 with r = 255 gives 1530 >> 8 = 5. An n of 0 gives 0.
  var(v) = static_cast<u8>((r * n) >> 8);
}

void set_colour(u32 sprite, const Operands& op) {
  Sprite& s = sprite_at(sprite);
  s.red = static_cast<u8>(op.byte(0));
  s.green = static_cast<u8>(op.byte(1));
  s.blue = static_cast<u8>(op.byte(2));
  // A model takes the colour into its own offsets, while a sprite of parts has its built parts
  // recoloured. Other kinds only keep the three bytes.
  if (kind_of(s) == kRenderKindModel) {
    for (u32 i = 0; i < 3; i++) model_colour_offset(s, i) = static_cast<s16>(op.byte(i));
  }
  if (kind_of(s) == kRenderKindParts) sprite_recolor_parts(sprite);
}

void add_colour(u32 sprite, const Operands& op) {
  Sprite& s = sprite_at(sprite);
  u8* channels[3] = {&s.red, &s.green, &s.blue};
  // The sprite's bytes are clamped, but the model offsets below take the signed operand without a
  // clamp and so can leave the byte range.
  for (u32 i = 0; i < 3; i++) {
    *channels[i] =
        static_cast<u8>(sprite_add_clamp_byte(*channels[i], static_cast<u32>(op.signed_byte(i))));
  }
  if (kind_of(s) == kRenderKindModel) {
    for (u32 i = 0; i < 3; i++) {
      s16& offset = model_colour_offset(s, i);
      offset = plus(offset, op.signed_byte(i));
    }
  }
  if (kind_of(s) == kRenderKindParts) sprite_recolor_parts(sprite);
  tint_model(sprite);
}

void set_scale_by(u32 sprite, const Operands& op) {
  // Adds to the scale: o1 = 0, o2 = 2 adds 1024. Bit 7 of o2 is ignored, and large sums wrap in
  // the s16 cast, so o2 = 0x7C (63488) acts as -2048.
  const s32 grown =
      sprite_at(sprite).scale + static_cast<s32>(op.byte(0) * 2 + (op.byte(1) & 0x7F) * 512);
  sprite_set_scale(sprite, static_cast<s16>(grown));
}

// A whole position from (o2:o1), fraction 0.
s32 whole_position(const Operands& op) {
  return static_cast<s32>(op.byte(1) << 24 | op.byte(0) << 16);
}

void stand_above_ground(Sprite& s, const Operands& op) {
  // The scaled height is added to the ground in whole units: scale 2048 with an operand of -40
  // gives -20, so ground 100 puts y at 80.
  s.y = shifted(times(s.scale, op.signed_pair()) / 4096 + s.ground, 16);
}

// The commands on the sprite's motion, place and direction; false for any other opcode.
bool motion_command(u32 sprite, u32 opcode, const Operands& op) {
  Sprite& s = sprite_at(sprite);
  switch (opcode) {
    case 0x8A:
      // Only ground motion stops; speed_y and gravity carry on.
      s.speed_x = 0, s.speed_z = 0, s.speed = 0;
      return true;
    case 0x8C:
      face_partner(sprite);
      return true;
    case 0xA0:
      set_speed(sprite, op.signed_byte(0));
      return true;
    case 0xA1:
      set_vertical_speed(s, op.signed_byte(0));
      return true;
    case 0xA3:
      set_gravity(s, op.signed_byte(0));
      return true;
    case 0xA5:
      add_speed(sprite, op.signed_byte(0));
      return true;
    case 0xA6:
      add_vertical_speed(s, op.signed_byte(0));
      return true;
    case 0xA7:
      pause(s, op.byte(0));
      return true;
    case 0xA8:
      // An operand step is 16 angle units, so o1 = 64 turns by 1024, a quarter of the circle. The
      // velocity is then brought up to date.
      s.direction = plus(s.direction, op.signed_byte(0) * 16);
      sprite_update_velocity(sprite);
      return true;
    case 0xA9: {
      const s32 d = scaled_step(sprite, op.signed_byte(0));
      // Mirroring reverses the step along x; the y and z steps that follow ignore it.
      sprite_at(sprite).x += mirrored(sprite_at(sprite), d);
      return true;
    }
    case 0xAA: {
      const s32 d = scaled_step(sprite, op.signed_byte(0));
      sprite_at(sprite).y += d;
      return true;
    }
    case 0xAB: {
      const s32 d = scaled_step(sprite, op.signed_byte(0));
      sprite_at(sprite).z += d;
      return true;
    }
    case 0xAC:
      random_turn(sprite, static_cast<s32>(op.byte(0)));
      return true;
    case 0xAD:
      s.frame_bits = with_field(s.frame_bits, kBounceMask, kBounceShift, op.byte(0));
      return true;
    case 0xBF:
      // Holds until the next frame build, which sets the height again from the frame's data.
      s.height = static_cast<u16>(op.byte(0));
      return true;
    case 0xC0:
      random_ground_offset(sprite, op.byte(0));
      return true;
    case 0xC1:
      random_space_offset(sprite, op.byte(0));
      return true;
    case 0xC4:
      random_swerve(s, op.byte(0));
      return true;
    case 0xC5:
      move_now(sprite, op.byte(0));
      return true;
    case 0xC6:
      set_sequencer_value(s, op.byte(0));
      return true;
    case 0xC9:
      set_sequencer_value(s, op.pair());
      return true;
    case 0xED:
      s.x = whole_position(op);
      return true;
    case 0xEE:
      stand_above_ground(s, op);
      return true;
    case 0xEF:
      s.z = whole_position(op);
      return true;
    default:
      return false;
  }
}

// The commands on the sprite's look: frame, colour, scale, orientation and resources.
bool look_command(u32 sprite, u32 opcode, const Operands& op) {
  Sprite& s = sprite_at(sprite);
  switch (opcode) {
    case 0x8D:
      model_set_tpage_override(image_of(s).texture_x, image_of(s).texture_y);
      return true;
    case 0x90:
      swap_resources(sprite);
      return true;
    case 0x91:
      recolour(sprite, false);
      return true;
    case 0x92:
      recolour(sprite, true);
      return true;
    case 0x93:
      take_parent_layout(sprite);
      return true;
    case 0x94:
      turn_with_parent(s);
      return true;
    case 0xA2:
      s.render = with_field(s.render, 0xFFu << 8, 8, op.byte(0));
      return true;
    case 0xAE:
      turn_renderer(s, 2, mirrored(s, op.signed_byte(0) * 16));
      return true;
    case 0xAF:
      set_renderer_z(s, mirrored(s, op.signed_byte(0) * 16));
      return true;
    case 0xB3:
      s.frame_bits = with_field(s.frame_bits, kFrameIndexMask, kFrameIndexShift, op.byte(0));
      return true;
    case 0xB5:
      // The operand is the high byte of the scale: 16 gives the neutral 4096, and 128 or more
      // becomes negative.
      if (kind_of(s) != kRenderKindNone)
        sprite_set_scale(sprite, static_cast<s16>(op.byte(0) << 8));
      return true;
    case 0xB6:
      turn_renderer(s, 0, op.signed_byte(0) * 16);
      return true;
    case 0xB7:
      turn_renderer(s, 1, op.signed_byte(0) * 16);
      return true;
    case 0xBA:
      sprite_set_blend_rate(sprite, static_cast<s32>(op.byte(0)));
      return true;
    case 0xBB:
      s.depth_bias = plus(s.depth_bias, op.signed_byte(0));
      return true;
    case 0xCD:
    case 0xCE:
    case 0xCF:
      group_angle(s, opcode - 0xCD, op);
      return true;
    case 0xE7:
      set_scale_by(sprite, op);
      return true;
    case 0xE9:
    case 0xEA:
    case 0xEB:
      grow_renderer(s, opcode - 0xE9, op);
      return true;
    case 0xF1:
      set_colour(sprite, op);
      return true;
    case 0xF2:
      add_colour(sprite, op);
      return true;
    default:
      return false;
  }
}

// The commands on the script's stack and frame of variables.
bool stack_command(u32 sprite, u32 opcode, const Operands& op) {
  Sprite& s = sprite_at(sprite);
  switch (opcode) {
    case 0xB4:
      sprite_stack_push_byte(sprite, op.byte(0));
      return true;
    case 0xB8:
      // Moves the top by o1 without reading or writing the bytes passed over.
      s.stack_top = static_cast<s8>(s.stack_top - static_cast<s32>(op.byte(0)));
      return true;
    case 0xCC:
      // `script` still points at this command's opcode, so the offset counts from there and not
      // from the operand.
      s.frames = s.script + static_cast<u32>(op.signed_pair());
      return true;
    default:
      return false;
  }
}

// The byte arithmetic on a variable [v] and a second variable or a byte n.
bool variable_command(u32 sprite, u32 opcode, const Operands& op) {
  // The range test comes before the variable is resolved, so the operands of other commands are
  // not taken for variable references.
  if (opcode < 0xD0 || opcode > 0xE6) return false;
  const u32 v = op.variable(sprite, 0);
  const u32 n = op.byte(1);
  switch (opcode) {
    // Four opcodes share this byte addition, which wraps at 256.
    case 0xD0:
    case 0xD3:
    case 0xDD:
    case 0xDE:
      var(v) = static_cast<u8>(var(v) + var(op.variable(sprite, 1)));
      return true;
    case 0xD1:
      var(v) = static_cast<u8>(var(v) * var(op.variable(sprite, 1)));
      return true;
    case 0xD2:
    case 0xD5:
      divide_variables(v, op.variable(sprite, 1));
      return true;
    case 0xD6:
      var(v) = static_cast<u8>(var(v) + n);
      return true;
    case 0xD7:
      var(v) = static_cast<u8>(var(v) * n);
      return true;
    case 0xD8:
      divide_by_byte(v, op.signed_byte(1));
      return true;
    case 0xD9:
      // Counts from 8 to 31 clear the byte, while 32 is masked to 0 and leaves it unchanged.
      var(v) = static_cast<u8>(static_cast<u32>(var(v)) << (n & 31));
      return true;
    case 0xDA:
      // Shifts as a signed byte: 0xF0 by 2 gives 0xFC.
      var(v) = static_cast<u8>(static_cast<s8>(var(v)) >> (n & 31));
      return true;
    case 0xDB:
      // Carries cross from the low variable to the high one: 0x0180 shifted by 1 is 0x0300.
      set_pair(v, pair_at(v) << (n & 31));
      return true;
    case 0xDC:
      set_pair(v, pair_at(v) >> (n & 31));
      return true;
    case 0xDF:
      var(v) = static_cast<u8>(n);
      return true;
    case 0xE5:
      random_variable(v, n);
      return true;
    case 0xE6:
      // Clears the high byte as well, so the pair reads as n.
      var(v) = static_cast<u8>(n), var(v + 1) = 0;
      return true;
    // Opcodes inside the range without a case here, such as 0xE0, are passed on to the next group.
    default:
      return false;
  }
}

// The commands that reach beyond the sprite: partner, tasks, sound, children, models, points.
bool reaching_command(u32 sprite, u32 opcode, const Operands& op) {
  Sprite& s = sprite_at(sprite);
  switch (opcode) {
    case 0x96:
      task_destroy_owned_by(s.block);
      return true;
    case 0xA4:
      sprite_start_animation(s.partner, op.signed_byte(0));
      return true;
    case kScriptSound:
      // This sound takes its bank through a global, the next one through the sprite's own
      // sound_bank.
      play_effect(at<u32>(kScriptSoundBank), op.byte(0));
      return true;
    case kVoiceSound:
      play_effect(s.sound_bank, op.byte(0));
      return true;
    case 0xBC:
      place_at_point(sprite, op.byte(0));
      return true;
    case 0xBD:
      shared_child(sprite, op.byte(0));
      return true;
    case 0xE0:
      script_child(sprite, op);
      return true;
    case 0xF5:
    case 0xF6:
    case 0xF7:
      // Three opcodes share one helper, which receives the opcode to tell them apart.
      install_model(sprite, opcode, op.address);
      return true;
    case 0xFC:
      load_image_list(sprite, op.address);
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" {

// The host places the effects of the two sound commands at this sprite.
void sprite_vm_run_generic_command(u32 sprite, u8 opcode, u32 operand) {
  const bool sound = opcode == kScriptSound || opcode == kVoiceSound;
  if (sound) qel_spu_sound_source(sprite);
  qel_original_sprite_vm_run_generic_command(sprite, opcode, operand);
  // Clears the source again, so that sounds started later are not placed at this sprite.
  if (sound) qel_spu_sound_source(0);
}

// Offers the opcode to each group in turn and stops at the first that claims it. An opcode that no
// group claims has no effect, as the last result is ignored.
void qel_original_sprite_vm_run_generic_command(u32 sprite, u8 opcode, u32 operand) {
  const Operands op = {operand};
  if (motion_command(sprite, opcode, op)) return;
  if (look_command(sprite, opcode, op)) return;
  if (stack_command(sprite, opcode, op)) return;
  if (variable_command(sprite, opcode, op)) return;
  reaching_command(sprite, opcode, op);
}

}  // extern "C"
