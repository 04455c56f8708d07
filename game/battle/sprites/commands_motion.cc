// The battle sprite commands that move a sprite: its velocity, position and heading, its
// renderer turned along the flight, the homing step toward the target point and the jump beside
// the partner; and the two that hold the script until a hit is signalled or the camera settles.
#include "battle/battle.h"
#include "battle/sprites/commands.h"
#include "battle/sprites/sprites.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace battle_sprite_commands {
namespace {

using namespace sprite;

constexpr s16 kHalfTurn = 2048;
constexpr u32 kStreamBack = 2;  // from the command's operands back to the opcode that issued it
constexpr s32 kSettledDistance = 4;
constexpr u32 kSlotBytes = 28, kSlotX = 10;

s32 whole(s32 position) { return position >> 16; }
s32 product(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }
// Division toward zero by 2 to the power n.
s32 divide_down(s32 value, u32 n) { return (value < 0 ? value + ((1 << n) - 1) : value) >> n; }
void mark_dirty(Sprite& s) { s.render |= kRenderDirty; }
s16 gravity_unit(const Sprite& s) { return s.gravity_scale; }  // read as the velocity unit

// Each component of v multiplied by itself, the coprocessor's way (low 16 bits of each).
VECTOR squares(s32 x, s32 y, s32 z) {
  VECTOR v{x, y, z, 0}, out{};
  Square0(address_of(&v), address_of(&out));
  return out;
}

// The velocity's turn as a rotation applied to a short vector along x.
void fly_along(Sprite& s, s16 yaw, s16 pitch, s16 length, u32 shift) {
  SVECTOR angles{}, u{};
  MATRIX m{};
  VECTOR r{};
  sprite_set_svector(address_of(&angles), 0, yaw, pitch);
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  sprite_set_svector(address_of(&u), length, 0, 0);
  ApplyMatrix(address_of(&m), address_of(&u), address_of(&r));
  s.speed_x = r.vx << shift;
  s.speed_y = r.vy << shift;
  s.speed_z = r.vz << shift;
}

void reverse(Sprite& s) {
  s.direction = static_cast<s16>(s.direction + kHalfTurn);
  s.speed_x = -s.speed_x;
  s.speed_y = -s.speed_y;
  s.speed_z = -s.speed_z;
}

void face_velocity(Sprite& s) {
  const s32 vx = s.speed_x >> 8, vy = s.speed_y >> 8;
  const s32 vz = static_cast<u32>(s.speed_z) <= 255 ? 4 : s.speed_z >> 8;
  const VECTOR q = squares(vx, vy, vz);
  const s32 h = SquareRoot0(q.vx + q.vz);
  SpriteRenderer& r = renderer_of(s);
  r.angle_y = static_cast<s16>(-ratan2(vz, vx));
  r.angle_z = static_cast<s16>(ratan2(vy, h));
  r.angle_x = 0;
  mark_dirty(s);
}

void rotate_velocity(Sprite& s, s8 b) {
  SVECTOR angles{};
  MATRIX m{};
  VECTOR v{s.speed_x, s.speed_y, s.speed_z, 0}, r{};
  sprite_set_svector(address_of(&angles), 0, 0, static_cast<s16>(16 * b));
  gpu_build_rotation_matrix(address_of(&angles), address_of(&m));
  ApplyMatrixLV(address_of(&m), address_of(&v), address_of(&r));
  s.speed_x = r.vx;
  s.speed_y = r.vy;
  s.speed_z = r.vz;
}

void scale_velocity(Sprite& s, s8 b) {
  const s32 k = 4 * b;
  s.speed_x = divide_down(product(s.speed_x, k), 8);
  s.speed_y = divide_down(product(s.speed_y, k), 8);
  s.speed_z = divide_down(product(s.speed_z, k), 8);
}

void aim_at_target(Sprite& s) {
  const s32 dx = s.target_x - whole(s.x), dy = s.target_y - whole(s.y);
  const s32 dz = s.target_z - whole(s.z);
  const VECTOR q = squares(dx, dy, dz);
  const s32 h = SquareRoot0(q.vx + q.vz);
  const s16 yaw = static_cast<s16>(-ratan2(dz, dx));
  const s16 pitch = static_cast<s16>(ratan2(dy, h));
  s.direction = yaw;
  fly_along(s, yaw, pitch, static_cast<s16>(product(s.speed, 512) >> 16), 7);
}

void face_target_on_ground(u32 sprite) {
  const Sprite& s = sprite_at(sprite);
  const u32 target = static_cast<u32>(s.target_z) << 16 | static_cast<u16>(s.target_x);
  const u32 here = static_cast<u32>(whole(s.z)) << 16 | static_cast<u16>(whole(s.x));
  const s16 direction = static_cast<s16>(sprite_get_ground_direction(target, here));
  sprite_set_direction(sprite, direction);
  sprite_set_facing(sprite, direction);
}

void place_at(Sprite& s, u32 block) {
  const auto part = [&](u32 n) {
    return static_cast<s32>(static_cast<u32>(folded<u8>(block + n)) << 16 |
                            static_cast<u32>(folded<u8>(block + n + 1)) << 24);
  };
  s.x = part(0);
  s.y = part(2);
  s.z = part(4);
}

// The axis velocity of a script byte in the sprite's unit, in whole units of 1/16.
s32 axis_speed(const Sprite& s, s8 b) {
  return divide_down(product(product(b, gravity_unit(s)), 16), 12);
}

void set_gravity(Sprite& s, s8 b) {
  const s32 g = divide_down(product(product(b, gravity_unit(s)), 2), 12) << 5;
  const s32 steps = at<s32>(kFrameSkip) + 1;
  s.gravity = product(product(g, steps), steps);
}

// A signed angle of one turn's twelve bits, -2048 to 2047, kept within the limit.
s32 turn_step(s32 angle, s32 limit) {
  const s32 e = static_cast<s32>((static_cast<u32>(angle) & 0xFFF) ^ 0x800) - 0x800;
  if (limit < (e < 0 ? -e : e)) return e < 0 ? -limit : limit;
  return e;
}

void steer_toward_target(Sprite& s, u8 n) {
  const s32 dx = static_cast<s16>(s.target_x - whole(s.x));
  const s32 dy = static_cast<s16>(s.target_y - whole(s.y));
  const s32 dz = static_cast<s16>(s.target_z - whole(s.z));
  const VECTOR d = squares(dx, dy, dz);
  const s32 h = static_cast<s16>(SquareRoot0(d.vx + d.vz));
  const s32 target_yaw = ratan2(dz, dx), target_pitch = ratan2(dy, h);
  const s32 vx = s.speed_x >> 7, vy = s.speed_y >> 7, vz = s.speed_z >> 7;
  const VECTOR v = squares(vx, vy, vz);
  const s16 speed = static_cast<s16>(SquareRoot0(v.vx + v.vy + v.vz));
  const s32 level = static_cast<s16>(SquareRoot0(v.vx + v.vz));
  const s32 yaw = ratan2(vz, vx), pitch = ratan2(vy, level);
  const s32 limit = 4 * n;
  const s32 e = turn_step(yaw - target_yaw, limit), f = turn_step(target_pitch - pitch, limit);
  fly_along(s, static_cast<s16>(e - yaw), static_cast<s16>(f + pitch), speed, 7);
}

void jump_beside_partner(u32 sprite, s8 k) {
  Sprite& s = sprite_at(sprite);
  s.y = product(s.ground - 1, 65536);
  const Sprite& p = sprite_at(s.partner);
  const u32 slot = slot_of(s.partner);
  // The home x is read unsigned, so a negative one lies beyond every partner.
  const s32 home = folded<u16>(battle::kArea + 4 + kSlotBytes * slot + kSlotX);
  const s32 px = static_cast<s16>(whole(p.x));
  const bool negative = px == home ? (s.motion & kMirror) == 0 : px < home;
  const s16 o = static_cast<s16>(product(k, s.scale) / 4096);
  s.target_x = static_cast<s16>(negative ? px - o : px + o);
  s.target_z = static_cast<s16>(whole(p.z));
  s.target_y = 0;
  battle_sprite_aim_jump_keep_rise(sprite);
}

// Raised every run, so that the script sleeps a frame whether it goes on or not; a run whose
// condition is unmet steps the script back onto the issuing opcode.
void wait_on(u32 sprite, bool met) {
  Sprite& s = sprite_at(sprite);
  s.countdown = static_cast<u16>(s.countdown + 1);
  if (!met) s.script -= kStreamBack;
}

bool hit_taken() {
  s16& pending = folded<s16>(game_globals::battle_pending_hit_count);
  if (pending == 0) return false;
  pending = static_cast<s16>(pending - 1);
  return true;
}

bool near(u32 wanted, u32 current) {
  const SVECTOR& a = folded<SVECTOR>(wanted);
  const SVECTOR& b = folded<SVECTOR>(current);
  const VECTOR q = squares(static_cast<s16>(a.vx - b.vx), static_cast<s16>(a.vy - b.vy),
                           static_cast<s16>(a.vz - b.vz));
  return SquareRoot0(q.vx + q.vy + q.vz) < kSettledDistance;
}

bool camera_settled() {
  return near(battle::kCamera + __builtin_offsetof(BattleCamera, eye), battle::kCameraViewEye) &&
         near(battle::kCamera + __builtin_offsetof(BattleCamera, target),
              battle::kCameraViewTarget);
}

}  // namespace

bool run_motion_command(u32 sprite, u32 command, u32 argument) {
  Sprite& s = sprite_at(sprite);
  const s8 b = signed_operand(argument, 0);
  switch (command) {
    case 9:
      reverse(s);
      return true;
    case 10:
      renderer_of(s).angle_z = static_cast<s16>(ratan2(s.speed_y >> 8, s.speed_x >> 8));
      mark_dirty(s);
      return true;
    case 11:
      renderer_of(s).angle_x = static_cast<s16>(ratan2(s.speed_z >> 8, s.speed_x >> 8));
      mark_dirty(s);
      return true;
    case 12:
      face_velocity(s);
      return true;
    case 13:
      rotate_velocity(s, b);
      return true;
    case 14:
      sprite_set_direction(sprite, static_cast<s16>(16 * b));
      return true;
    case 15:
      s.motion &= ~(kMirror | kFrameFlip);
      s.render &= ~(kRenderFlip | kRenderFlipY);
      sprite_set_direction(sprite, 0);
      return true;
    case 16: {
      const SVECTOR& t = folded<SVECTOR>(battle::kCameraViewTarget);
      s.x = product(t.vx, 65536);
      s.y = product(t.vy, 65536);
      s.z = product(t.vz, 65536);
      return true;
    }
    case 23:
      scale_velocity(s, b);
      return true;
    case 27: {
      const Sprite& parent = sprite_at(s.parent);
      s.speed_x = parent.speed_x;
      s.speed_y = parent.speed_y;
      s.speed_z = parent.speed_z;
      return true;
    }
    case 28:
      aim_at_target(s);
      return true;
    case 33:
      s.speed_z = axis_speed(s, b) << 12;
      return true;
    case 34:
      s.speed_z += axis_speed(s, b) << 8;
      return true;
    case 35:
      face_target_on_ground(sprite);
      return true;
    case 40:
      s.speed_x = axis_speed(s, b) << 8;
      return true;
    case 41:
      s.speed_x += axis_speed(s, b) << 8;
      return true;
    case 42:
      s.speed_y = axis_speed(s, b) << 12;
      return true;
    case 43:
      s.speed_y += axis_speed(s, b) << 8;
      return true;
    case 45:
      place_at(s, relative_block(argument));
      return true;
    case 46:
      battle_sprite_set_script_vector(sprite + __builtin_offsetof(Sprite, target_x), argument);
      return true;
    case 52:
      set_gravity(s, b);
      return true;
    default:
      return false;
  }
}

bool run_waiting_command(u32 sprite, u32 command, u32 argument) {
  switch (command) {
    case 62:
      battle_sprite_next_target(sprite);
      return true;
    case 64:
      steer_toward_target(sprite_at(sprite), operand(argument, 0));
      return true;
    case 80:
      wait_on(sprite, hit_taken());
      return true;
    case 97:
      jump_beside_partner(sprite, signed_operand(argument, 0));
      return true;
    case 103:
      wait_on(sprite, camera_settled());
      return true;
    default:
      return false;
  }
}

}  // namespace battle_sprite_commands
