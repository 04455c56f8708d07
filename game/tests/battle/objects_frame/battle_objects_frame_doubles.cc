// The battle objects' frame test module's doubles of what other battle parts build: each logs
// its arguments; heights, radii, tween results, the first selected slot, the triangle searches
// and the new sprite task answer what the host put in place. Keeping away moves the object to
// x + distance, so a later test sees the earlier push; a colour fade's stop writes its -1.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/turn/turn.h"
#include "battle_objects_frame_ids.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/geometry.h"

using namespace battle_objects_frame_test;

namespace {

// Each record is 24 words: the tag, then the arguments, with unused words set to 0 so nothing
// stale is read back. The assertion keeps the tag and the arguments within one record; the longest
// call here, the image start, has 19. The count keeps rising once 512 records are stored, so it
// can be larger than the number of records written.
template <u32 N>
void log_call(u32 tag, const u32 (&args)[N]) {
  static_assert(N < kCallWords);
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    u32* record = &at<u32>(kCalls + 4 + 4 * kCallWords * n);
    // The first 4 bytes hold the count and a record takes 96 bytes, so record 2 starts at kCalls +
    // 4 + 192.
    record[0] = tag;
    for (u32 i = 1; i < kCallWords; i++) record[i] = i - 1 < N ? args[i - 1] : 0;
  }
  at<u32>(kCalls) = n + 1;
}
// A call without arguments passes one zero word, because an array of length 0 is not allowed; its
// record looks the same as one whose arguments are all 0.
void log_call(u32 tag) { log_call(tag, {0u}); }
u32 w(s32 v) { return static_cast<u32>(v); }

}  // namespace

extern "C" {

// Both tables have 32 words, so an index of 32 or more answers 0 instead of reading into the words
// that follow.
s32 battle_get_object_height(u32 index) { return index < 32 ? at<s32>(kHeights + 4 * index) : 0; }
s32 battle_get_object_radius(u32 index) { return index < 32 ? at<s32>(kRadii + 4 * index) : 0; }

void battle_keep_object_away_from_point(s32 index, s32 px, s32 pz, s32 distance) {
  const u32 o = battle_objects::object_address(static_cast<u32>(index));
  ModelPart& root = battle_objects::part(folded<BattleObject>(o).hierarchy);
  // The log is written before the move. Only x changes below, so the logged y is the height the
  // object had when it was pushed.
  log_call(kCallKeepAway, {w(index), w(px), w(pz), w(distance), w(root.translation[1])});
  root.translation[0] = px + distance;
}

void battle_put_object_on_ground(u32 object) { log_call(kCallGround, {object}); }
void battle_pose_model_hierarchy(u32 h, s32 scale) { log_call(kCallPose, {h, w(scale)}); }
void battle_pose_model_hierarchy_scaled(u32 h, s32 scale) {
  log_call(kCallPoseScaled, {h, w(scale)});
}
u32 battle_step_part_tweens(u32 pool, u32 h, u32 tag, s32 scale) {
  log_call(kCallTweens, {pool, h, tag, w(scale)});
  // The call count picks the answer and wraps after four: calls 0 to 3 take words 0 to 3, and call
  // 4 takes word 0 again.
  const u32 n = at<u32>(kTweenCalls)++;
  return at<u32>(kTweenResults + 4 * (n % 4));
}
void battle_run_effect_script(u32 object, u32 pool, u32 tweens, s32 steps, s32 ticks) {
  log_call(kCallScript, {object, pool, tweens, w(steps), w(ticks)});
}

// Weak, as the two below: the objects-in-the-frame suite links the battle's own.
__attribute__((weak)) void battle_show_results_if_menu_open() { log_call(kCallResults); }
__attribute__((weak)) u8 battle_get_first_selected_slot() { return at<u8>(kFirstSelected); }
u32 battle_get_sound_bank_id(u32 object, u8 kind) {
  log_call(kCallBank, {object, u32{kind}});
  // The kind goes into the upper half, which leaves the lower half for the effect number: kind 1
  // with effect 5 is heard as 0x10005.
  return u32{kind} << 16;
}
void sound_play_effect(s32 id) { log_call(kCallPlay, {w(id)}); }
void sound_set_effect_volume(s32 id, s32 volume) { log_call(kCallVolume, {w(id), w(volume)}); }
void battle_stop_color_fade(u32 record) {
  log_call(kCallStopFade, {record});
  folded<s16>(record) = -1;
}
void battle_start_effect_script(u32 object, u32 source, u32 pool, u32 script) {
  // The selected index and mask are read at the moment of the call. The hit reaction event changes
  // both just while a script starts and puts them back, so reading them afterwards would miss the
  // values the script saw.
  log_call(kCallStartScript,
           {object, source, pool, script, u32{at<u16>(battle_objects::kSelectedObjectIndex)},
            u32{at<u16>(battle::kSelectedSlotMask)}});
}
void battle_start_slot_object_own_script(u32 slot, u32 mask, u32 script) {
  log_call(kCallOwnScript, {slot, mask, script});
}
void battle_start_image_anim(u32 anim, u32 target, u32 mode, u32 flags, u32 colors, s32 a1, s32 a2,
                             s32 a3, s32 b1, s32 b2, s32 b3, s32 x, s32 y, s32 width, s32 height,
                             s32 speed, s32 divisor, s32 base, u32 curve) {
  log_call(kCallStartImage,
           {anim, target, mode, flags, colors, w(a1), w(a2), w(a3), w(b1), w(b2), w(b3), w(x), w(y),
            w(width), w(height), w(speed), w(divisor), w(base), curve});
}
void battle_stop_image_anim(u32 anim) { log_call(kCallStopImage, {anim}); }

s32 battle_find_scene_triangle(u32 point) {
  // A point is three halfwords; offsets 0 and 4 are its x and z, and the y between them is left
  // out of the log.
  log_call(kCallFindTriangle, {w(folded<s16>(point)), w(folded<s16>(point + 4))});
  return at<s32>(kTriangleFound);
}
s32 battle_find_scene_triangle_near(u32 point, s32 start, s32 depth) {
  log_call(kCallFindNear, {w(folded<s16>(point)), w(folded<s16>(point + 4)), w(start), w(depth)});
  return at<s32>(kNearFound);
}
void battle_put_point_on_scene_triangle(u32 point, s32 triangle, u32) {
  log_call(kCallPutOnTriangle, {w(triangle)});
  // A negative triangle means none was found, and the point then keeps the height it had.
  if (triangle >= 0) folded<s16>(point + 2) = static_cast<s16>(at<s32>(kPointHeight));
}
void battle_free_effect_entry(u32 pool, u32 entry) {
  log_call(kCallFreeEntry, {pool, entry});
  folded<u8>(entry) = 0;
}

u32 sprite_get_header_kind(u32 header) { return folded<u8>(header); }
// Adding one makes the render kind differ from the header kind, so swapped arguments would show in
// the log of the task creation.
u32 sprite_get_render_kind(u32 kind) { return kind + 1; }
u32 sprite_task_create(u32 kind, u32 render, u32 source, u32 extra, u32 owner) {
  log_call(kCallSprite, {kind, render, source, extra, owner});
  // The same task address is returned on every call until the host changes it, so a second sprite
  // is built over the first.
  return at<u32>(kNewTask);
}
void sprite_apply_animation_header(u32 sprite, u32 header) {
  log_call(kCallSpriteHeader, {sprite, header});
}
void sprite_task_init_by_kind(u32 task) { log_call(kCallSpriteInit, {task}); }
void sprite_set_direction(u32 sprite, s16 d) { log_call(kCallSpriteDirection, {sprite, w(d)}); }
void sprite_set_facing(u32 sprite, s16 f) { log_call(kCallSpriteFacing, {sprite, w(f)}); }
void sprite_set_scale(u32 sprite, s16 s) { log_call(kCallSpriteScale, {sprite, w(s)}); }
void task_set_draw_callback(u32 task, u32 routine) {
  log_call(kCallDrawCallback, {task, routine});
  // The routine really is stored, replacing the task's old one in word 8. Code that wants to keep
  // the old routine has to read it before this call.
  folded<u32>(task + 8) = routine;
}

void console_output_char(s32) {}
// Weak: the battle frame's own double logs the block in the objects-in-the-frame suite.
__attribute__((weak)) void console_set_external_block(u32) {}
}
