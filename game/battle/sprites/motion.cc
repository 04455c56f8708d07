// The motion routines the battle's sprite code shares: headings from the ground speed, jumps
// aimed at the target point, target distances and cycling, arrival, facing each other, the
// ground under a sprite, anchor points and vectors embedded in scripts.
#include "battle/battle.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace sprite;

// The shift rounds down, not toward zero: half a unit below 0 gives -1.
s32 whole(s32 position) { return position >> 16; }

// The scene triangle under the point, searched near the sprite's last one first; the point is
// put on it (its y becomes the ground height) when one is found.
s32 put_on_ground(Sprite& s, SVECTOR& point) {
  const u32 v = address_of(&point);
  s32 triangle =
      battle_find_scene_triangle_near(v, s.ground_triangle, battle_scene::kObjectSearchDepth);
  if (triangle < 0) triangle = battle_find_scene_triangle(v);
  SVECTOR normal{};
  battle_put_point_on_scene_triangle(v, triangle, address_of(&normal));
  // Negative when neither search found a triangle.
  return triangle;
}

void face(u32 sprite, u32 toward) {
  const s16 e = static_cast<s16>(battle_get_sprite_direction(sprite, toward));
  sprite_set_facing(sprite, e);
  sprite_set_direction(sprite, e);
}

// The offset is signed and counted from the operand's own address, so -6 names data six bytes
// before it.
u32 script_vector(u32 p) { return p + static_cast<u32>(static_cast<s32>(folded<s16>(p))); }

}  // namespace

extern "C" {

// Splits the ground speed into x and z. The shifts add up to 12, matching a cosine of 4096 for 1,
// and shifting before the multiplication keeps the product smaller: speed 0x20000 at angle 0 gives
// 0x4000 * 2048 >> 8 = 0x20000. The z part is negated, which is why the jump routines pass the
// negative of ratan2's angle.
void battle_sprite_set_heading(u32 sprite, s16 angle) {
  Sprite& s = sprite_at(sprite);
  s.direction = angle;
  const s32 c = gpu_get_cos(angle), n = gpu_get_sin(angle);
  Sprite& t = sprite_at(sprite);
  t.speed_x = ((t.speed >> 3) * (c >> 1)) >> 8;
  t.speed_z = (-((t.speed >> 3) * (n >> 1))) >> 8;
}

void battle_sprite_aim_jump_keep_rise(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  // The flight time follows from the rise speed, which is negative going up: -0x40000 with gravity
  // 0x4000 gives t = -32, a flight of 32 frames.
  const s32 t = qel_mips_div(2 * s.speed_y, s.gravity);
  const s32 flight = -t;
  // Dropping the fractions makes the start match the whole units that the distance is measured in.
  s.x &= static_cast<s32>(0xFFFF0000u);
  s.y &= static_cast<s32>(0xFFFF0000u);
  s.z &= static_cast<s32>(0xFFFF0000u);
  const s32 dx = s.target_x - whole(s.x), dz = s.target_z - whole(s.z);
  const s32 heading = ratan2(dz, dx);
  const s32 distance = SquareRoot0(dx * dx + dz * dz);
  // The ground speed that covers the distance in that time: 64 units in 32 frames is 0x20000. A
  // zero time would divide by zero, so the speed is 0 then.
  s.speed = t != 0 ? qel_mips_div(distance << 16, flight) : 0;
  SVECTOR v{s.target_x, s.target_y, s.target_z, 0};
  put_on_ground(s, v);
  const s32 h = v.vy < s.target_y ? v.vy : s.target_y;
  Sprite& u = sprite_at(sprite);
  // Spreads the height difference over the flight: a landing point 64 units higher adds -2 units a
  // frame over 32 frames.
  if (t != 0) u.speed_y += qel_mips_div((h << 16) - u.y, flight);
  battle_sprite_set_heading(sprite, static_cast<s16>(-heading));
  sprite_move_vertically(sprite);
}

// Distance in whole units with height included, so a sprite in the air above its target is not yet
// at 0.
s32 battle_sprite_get_target_distance(u32 sprite) {
  const Sprite& s = sprite_at(sprite);
  const s32 dx = s.target_x - whole(s.x), dy = s.target_y - whole(s.y);
  const s32 dz = s.target_z - whole(s.z);
  return SquareRoot0(dx * dx + dy * dy + dz * dz);
}

// After the last live entry the partner wraps to entry 0: nothing past the list is read.
void battle_sprite_next_target(u32 sprite) {
  const s32 count = at<s16>(battle_sprites::kEventTargetCount);
  const s32 n = count < 0 ? 0
                : count > static_cast<s32>(battle_sprites::kEventTargetLimit)
                    ? static_cast<s32>(battle_sprites::kEventTargetLimit)
                    : count;
  Sprite& s = sprite_at(sprite);
  // Stays 0 when the partner is not in the list or the list is empty, so entry 0 is taken then as
  // well.
  s32 next = 0;
  for (s32 i = 0; i < n; ++i) {
    if (at<u32>(battle::kAreaEventTargetSprites + 4 * static_cast<u32>(i)) == s.partner) {
      next = i + 1 < n ? i + 1 : 0;
      break;
    }
    qel_loop_poll();
  }
  sprite_at(sprite).partner = at<u32>(battle::kAreaEventTargetSprites + 4 * static_cast<u32>(next));
}

void battle_sprite_arrive_at_target(u32 sprite, u32 target) {
  Sprite& s = sprite_at(sprite);
  // Snaps x and z to the target with no fraction and leaves y alone. Going through unsigned types
  // moves the bits without shifting a negative number: -5 becomes 0xFFFB0000.
  s.x = static_cast<s32>(static_cast<u32>(static_cast<u16>(s.target_x)) << 16);
  s.z = static_cast<s32>(static_cast<u32>(static_cast<u16>(s.target_z)) << 16);
  folded<BattleMenu>(at<u32>(battle::kCurrentMenu)).spriteDone = 1;
  battle_menu_set_state(4);
  sprite_start_animation(sprite, static_cast<s8>(sprite_at(sprite).b0 & kNextAnimationMask));
  battle_sprites_face_each_other(sprite, target);
}

// The first sprite turns to the second, and the second turns back unless it plays the animation
// that keeps its facing. A sprite paired with itself is left as it is.
void battle_sprites_face_each_other(u32 a, u32 b) {
  if (a == b) return;
  face(a, b);
  if (static_cast<s8>(sprite_at(b).motion >> kAnimationShift) ==
      battle_sprites::kKeepFacingAnimation)
    return;
  face(b, a);
}

void battle_sprite_update_ground(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  SVECTOR v{static_cast<s16>(whole(s.x)), static_cast<s16>(whole(s.y)),
            static_cast<s16>(whole(s.z)), 0};
  const s32 triangle = put_on_ground(s, v);
  Sprite& t = sprite_at(sprite);
  // Only the ground height and triangle are stored. The sprite's own position does not change.
  t.ground = v.vy;
  t.ground_triangle = triangle;
}

void battle_sprite_get_anchor_point(u32 out, u32 sprite, s32 anchor) {
  const Sprite& s = sprite_at(sprite);
  s32 x = 0, y = 0;
  // Only a sprite drawn from parts has an entry table to look up. Any other gets its own position
  // as the anchor.
  if (s.renderer != 0 && (s.render & kRenderSidesMask) == kRenderSidesParts) {
    const u32 table = renderer_of(s).entries;
    if (table != 0) {
      const SpriteRendererEntry& e = folded<SpriteRendererEntry>(
          table + sizeof(SpriteRendererEntry) * static_cast<u32>(anchor));
      y = e.dy;
      // The offset is mirrored and then scaled: dx 10 at scale 8192 gives 20, or -20 when
      // mirrored.
      x = (s.motion & kMirror) != 0 ? -e.dx : e.dx;
      y = s.scale * y / 4096;
      x = s.scale * x / 4096;
    }
  }
  // Writes just two 16-bit values, x and y, so the caller's z keeps what it held.
  at<s16>(out) = static_cast<s16>(x + whole(s.x));
  at<s16>(out + 2) = static_cast<s16>(y + whole(s.y));
}

void battle_sprite_set_script_vector(u32 out, u32 vector) {
  const u32 d = script_vector(vector);
  SVECTOR& o = folded<SVECTOR>(out);
  o.vx = folded<s16>(d);
  o.vy = folded<s16>(d + 2);
  o.vz = folded<s16>(d + 4);
}

void battle_sprite_add_script_vector(u32 io, u32 vector) {
  const u32 d = script_vector(vector);
  SVECTOR& o = folded<SVECTOR>(io);
  // Each sum is cut back to 16 bits, so one that leaves the range wraps around.
  o.vx = static_cast<s16>(o.vx + folded<s16>(d));
  o.vy = static_cast<s16>(o.vy + folded<s16>(d + 2));
  o.vz = static_cast<s16>(o.vz + folded<s16>(d + 4));
}

}  // extern "C"
