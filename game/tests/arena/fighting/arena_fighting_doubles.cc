// The arena fighting test module's doubles: the effects and sounds logged (a point the caller
// keeps on its stack by its coordinates), the model's points read from the world's table, the
// pad's controller kind from a word the host sets, and the brain's health test as the computer
// opponent defines it (weak: a module with the opponent's own takes that). In the bout's frame
// the model's points follow the fighter, and the parts' visibility and the text cursor are
// nobody's concern. The effects, sounds, points and text doubles are weak too, for a module with
// the real ones (the bout's benchmark over the arena view).
#include "arena/actor.h"
#include "arena/brain.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena_fighting_ids.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/pad.h"

using namespace arena_fighting_test;

namespace {
template <class... W>
void log(W... values) {
  const u32 words[] = {static_cast<u32>(values)...};
  for (const u32 w : words) {
    u32& n = at<u32>(kLog);
    if (n >= kLogLimit) return;
    at<u32>(kLog + 4 + 4 * n) = w;
    n++;
  }
}
void log_point(u32 point) {
  if (point == 0) {
    log(0, 0, 0);
    return;
  }
  const VECTOR& p = folded<VECTOR>(point);
  log(static_cast<u32>(p.vx), static_cast<u32>(p.vy), static_cast<u32>(p.vz));
}
}  // namespace

extern "C" {
__attribute__((weak)) void arena_effect_spawn_sparkle(u32 point, s32 kind) {
  log(kSparkle);
  log_point(point);
  log(static_cast<u32>(kind));
}
__attribute__((weak)) void arena_effect_start_line_sparkle(s32 side, u32 from, u32 to, s32 key) {
  log(kLineSparkle, static_cast<u32>(side));
  log_point(from);
  log_point(to);
  log(static_cast<u32>(key));
}
__attribute__((weak)) void arena_effect_start_trail_sparkle(s32 side, u32 point, s32 key,
                                                            s32 size) {
  log(kTrailSparkle, static_cast<u32>(side));
  log_point(point);
  log(static_cast<u32>(key), static_cast<u32>(size));
}
__attribute__((weak)) void arena_effect_set_sparkle2_color(u32 colour) {
  log(kSparkleColour, colour);
}
__attribute__((weak)) void arena_effect_queue_line(u32 from, u32 to, u32 colour) {
  log(kLine);
  log_point(from);
  log_point(to);
  log(folded<u8>(colour), folded<u8>(colour + 1), folded<u8>(colour + 2));
}
__attribute__((weak)) void arena_effect_queue_bolt_by_type(u32 from, u32 to, s32 type) {
  log(kBolt);
  log_point(from);
  log_point(to);
  log(static_cast<u32>(type));
}
__attribute__((weak)) void arena_sound_play_effect(s32 sound) {
  log(kEffectSound, static_cast<u32>(sound));
}
__attribute__((weak)) void arena_sound_play_actor_effect(u32 actor, s32 sound, u32 follow) {
  log(kActorEffect, actor, static_cast<u32>(sound), follow);
}
__attribute__((weak)) void arena_sound_play_command_sound(u32 actor, s32 command, u32 point,
                                                          s32 mode) {
  log(kCommandSound, actor, static_cast<u32>(command));
  log_point(point);
  log(static_cast<u32>(mode));
}
__attribute__((weak)) void arena_sound_stop_command_sound(u32 actor, s32 command) {
  log(kStopCommandSound, actor, static_cast<u32>(command));
}
__attribute__((weak)) void arena_actor_get_part_point(u32 actor, u32 part, s32 vertex, u32 out) {
  const arena::Actor& a = folded<arena::Actor>(actor);
  const bool relative = at<s32>(kPartPointsRelative) != 0;
  const u32 table =
      kPartPoints + (relative && (a.flags & arena::kActorSecondSide) != 0 ? kSidePartPoints : 0);
  const u32 from = table + 16 * ((part & 15) * kPartPointVertices +
                                 (static_cast<u32>(vertex) % kPartPointVertices));
  VECTOR p = folded<VECTOR>(from);
  if (relative) {
    p.vx += a.pos.vx;
    p.vy += a.pos.vy;
    p.vz += a.pos.vz;
  }
  folded<VECTOR>(out) = p;
}
__attribute__((weak)) void arena_actor_apply_part_visibility(u32) {}
__attribute__((weak)) void arena_text_move_cursor(s32, s32) {}
s32 pad_get_controller_kind(u32 port) { return at<s32>(kPadKinds + 4 * (port & 1)); }
u32 pad_get_dpad_stick_x(u32 buttons) {
  return at<u8>(pad::kDpadStickXTable + ((buttons >> 12) & 0xF));
}
u32 pad_get_dpad_stick_y(u32 buttons) {
  return at<u8>(pad::kDpadStickYTable + ((buttons >> 12) & 0xF));
}
__attribute__((weak)) s32 arena_brain_is_hp_above_fraction(u32 actor, s32 k) {
  at<s32>(kHealthTests) += 1;
  const arena::Actor& a = folded<arena::Actor>(actor);
  return a.hp > qel_mips_div(k * a.max_hp, 255) ? 1 : 0;
}
}  // extern "C"
