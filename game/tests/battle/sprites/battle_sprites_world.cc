// The battle sprites test module's doubles of what other subsystems build: each logs its call
// with its arguments. The scene ground is a plane over x (a height at x = 0 and a rise per 256
// units), or missing; frame requests set `frame`, animation starts set the animation number and
// a countdown of 1, the direction double answers a set direction.
#include "battle/sprites/sprites.h"
#include "battle_sprites_ids.h"
#include "battle_sprites_log.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"

using namespace battle_sprites_test;

namespace {
void log(u32 routine, u32 a = 0, u32 b = 0, u32 c = 0) { log_double_call(routine, a, b, c); }
s32 ground_at(s32 x) { return at<s32>(kGroundHeight) + x * at<s32>(kGroundSlope) / 256; }
}  // namespace

extern "C" {
void sprite_request_frame(u32 sprite, u16 frame) {
  folded<Sprite>(sprite).frame = frame;
  log(kRequestFrame, sprite, frame);
}
void sprite_show_indexed_frame(u32 sprite) { log(kShowIndexedFrame, sprite); }
u32 sprite_start_animation(u32 sprite, s32 animation) {
  Sprite& s = folded<Sprite>(sprite);
  s.motion = (s.motion & 0x00FFFFFFu) | static_cast<u32>(animation) << 24;
  s.countdown = 1;
  if (at<u32>(kAnimationScript) != 0) s.script = at<u32>(kAnimationScript);
  log(kStartAnimation, sprite, static_cast<u32>(animation));
  return 1;
}
void sprite_apply_animation_header(u32 sprite, u32 entry) { log(kApplyHeader, sprite, entry); }
void sprite_vm_run_generic_command(u32 sprite, u8 opcode, u32 operand) {
  log(kGenericCommand, sprite, opcode, operand);
}
void battle_sprite_command_run(u32 sprite, u32 command, u32 argument) {
  log(kSpriteCommand, sprite, command, argument);
}
void battle_show_results() { log(kShowResults); }
void battle_start_slot_object_own_script(u32 index, u32 mask, u32 script) {
  log(kObjectScript, index, mask, script);
}
void battle_screen_fade_start(s32 duration, u8 blend, u8 r, u8 g, u8 b) {
  log(kFadeStart, static_cast<u32>(duration), blend, r | g << 8 | b << 16);
}
void battle_quake_start(u32 amplitude, s32 duration) {
  const SVECTOR& a = folded<SVECTOR>(amplitude);
  log(kQuakeStart,
      static_cast<u32>(a.vx & 0xFF) | static_cast<u32>(a.vy & 0xFF) << 8 |
          static_cast<u32>(a.vz & 0xFF) << 16,
      static_cast<u32>(duration));
}
s32 cd_get_pending_read_count() { return at<s32>(kPendingReads); }
void sprite_set_facing(u32 sprite, s16 facing) {
  folded<Sprite>(sprite).facing = facing;
  log(kSetFacing, sprite, static_cast<u16>(facing));
}
// The direction from `from` toward `to`: the set answer plus `to`'s whole x, so that the two
// directions of a pair differ.
s32 battle_get_sprite_direction(u32 from, u32 to) {
  return at<s32>(kDirectionAnswer) + (folded<Sprite>(to).x >> 16);
}
s32 battle_find_scene_triangle(u32) { return at<u32>(kGroundMissing) != 0 ? -1 : 0; }
s32 battle_find_scene_triangle_near(u32, s32, s32) { return at<u32>(kGroundMissing) != 0 ? -1 : 0; }
void battle_put_point_on_scene_triangle(u32 point, s32 triangle, u32) {
  if (triangle < 0) return;
  SVECTOR& v = folded<SVECTOR>(point);
  v.vy = static_cast<s16>(ground_at(v.vx));
}
s32 battle_tmd_get_packet_size(u32) { return at<s32>(kPacketSize); }
void battle_tmd_build_packets(u32 object, u32 packets, s32 blend, s32 shading) {
  log(kBuildPackets, object, packets, static_cast<u32>(blend) | static_cast<u32>(shading) << 8);
}
void sprite_queue_free_later(u32 block) { log(kFreeLater, block); }
void sprite_draw(u32 sprite, u32 entry) { log(kDraw, sprite, entry); }
void sprite_remove_pending(u32 sprite) { log(kRemovePending, sprite); }
void battle_menu_set_state(s32 state) { log(kMenuState, static_cast<u32>(state)); }
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}
