// Sprite movement: the velocity of a direction and ground speed, one step scaled by the rate,
// the fall with its landing and rebound, and the ground direction between two points.
#include "runtime/arithmetic.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace sprite;

// Moves sprites by their speed. Positions are 16.16 fixed point, so comparisons with the ground
// use the whole part, and y grows downward. Direction and speed give speed_x and speed_z, which
// sprite_move adds to the position through sprite_scale_by_rate before sprite_move_vertically
// handles y against the ground.
s32 whole(s32 position) { return position >> 16; }
s32 magnitude(s32 v) { return v < 0 ? -v : v; }

// A fall under positive gravity toward the ground.
void fall(u32 sprite, Sprite& s) {
  if (whole(s.y) == s.ground) return;  // resting: the speed stays
  s.y += sprite_scale_by_rate(sprite, s.speed_y / 16) * 16;
  if (whole(s.y) < s.ground) {
    s.speed_y += s.gravity;
    return;
  }
  s.y = s.ground << 16;
  const s32 bounce = static_cast<s32>(field(s.frame_bits, kBounceMask, kBounceShift));
  // The sign turns the fall into a rise: a bounce of 128 keeps 128/256, half the speed.
  s.speed_y = -(s.speed_y * bounce) / 256;
  // A rebound weaker than one step of gravity ends the bouncing.
  if (magnitude(s.speed_y) < magnitude(s.gravity)) s.speed_y = 0;
}

}  // namespace

extern "C" {

void sprite_set_direction(u32 sprite, s16 direction) {
  sprite_at(sprite).direction = direction;
  sprite_update_velocity(sprite);
}

void sprite_update_velocity(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  const s32 l = mips_quotient((s.speed >> 4) << 8, static_cast<s32>(divisor(s)));
  s.speed_x = (l * (gpu_get_cos(s.direction) >> 2)) >> 6;
  // Negated before the shift, which rounds down: a product of 65 gives -2, not -1.
  s.speed_z = (-(l * (gpu_get_sin(s.direction) >> 2))) >> 6;
}

s32 sprite_scale_by_rate(u32 sprite, s32 value) {
  const s32 rate = sprite_at(sprite).rate;
  // Zero means unscaled, just as 1024 does; 512 halves the value.
  if (rate == 0) return value;
  return (value * rate) / 1024;
}

void sprite_move(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  // Speed loses its low four bits before the multiplication, leaving headroom for the rate.
  s.x += sprite_scale_by_rate(sprite, s.speed_x >> 4) * 16;
  s.z += sprite_scale_by_rate(sprite, s.speed_z >> 4) * 16;
  sprite_move_vertically(sprite);
}

void sprite_move_vertically(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  if ((s.render & kRenderNoGround) != 0) {
    s.y += sprite_scale_by_rate(sprite, s.speed_y >> 4) * 16;
    s.speed_y += s.gravity;
    return;
  }
  battle_sprite_update_ground(sprite);
  // Rising sprites and those without downward gravity take the plain path below, which stops at
  // the ground without a rebound.
  if (s.speed_y >= 1 && s.gravity >= 1) {
    fall(sprite, s);
    return;
  }
  s.y += sprite_scale_by_rate(sprite, s.speed_y >> 4) * 16;
  if (whole(s.y) >= s.ground) s.y = s.ground << 16;
  s.speed_y += s.gravity;
}

s32 sprite_get_ground_direction(u32 point, u32 origin) {
  const s32 dz = (static_cast<s32>(point) >> 16) - (static_cast<s32>(origin) >> 16);
  const s32 dx = static_cast<s16>(point) - static_cast<s16>(origin);
  // Negation matches the negated sine of speed_z: dx 0 and dz 100 give 3072, in a turn of 4096.
  return -ratan2(dz, dx) & 0xFFF;
}

}  // extern "C"
