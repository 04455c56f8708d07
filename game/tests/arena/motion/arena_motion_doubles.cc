// The arena motion test module's doubles: the command sounds, the pad vibration, the text
// cursor, the frame events and the effects on a fighter's anchors logged. A point the caller
// keeps on its stack is logged by its coordinates.
#include "arena/effects.h"
#include "arena_motion_ids.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/geometry.h"

using namespace arena_motion_test;

namespace {
// Appends to the words after the count at kLog. The count goes up word by word, so once 60 are
// stored the rest are dropped and a record can end part way. Nothing here resets it; the host
// zeroes the count.
template <u32 N>
void log(const u32 (&words)[N]) {
  for (const u32 w : words) {
    // A reference into the module's memory, so n++ below is what the host reads as the count.
    u32& n = at<u32>(kLog);
    if (n >= kLogLimit) return;
    at<u32>(kLog + 4 + 4 * n) = w;
    n++;
  }
}
// Reads the coordinates during the call, while the caller's stack slot still holds them. The
// optional word goes in by a second log call, yet lands right behind z, so the host sees one
// five-word record.
void log_point(u32 tag, u32 point, u32 more, bool with_more) {
  const VECTOR& p = folded<VECTOR>(point);
  const u32 words[] = {tag, static_cast<u32>(p.vx), static_cast<u32>(p.vy), static_cast<u32>(p.vz)};
  log(words);
  if (with_more) {
    const u32 tail[] = {more};
    log(tail);
  }
}
}  // namespace

extern "C" {
void arena_effect_spawn_sparkle(u32 point, s32 kind) {
  log_point(kSparkle, point, static_cast<u32>(kind), true);
}
void arena_effect_spawn_ground_particles(u32 point) {
  // With the flag false the 0 is not logged, and the record stays at four words.
  log_point(kGroundParticles, point, 0, false);
}
void arena_effect_set_sparkle2_color(u32 colour) {
  const u32 words[] = {kSparkleColour, colour};
  log(words);
}
void arena_effect_start_line_sparkle(s32 side, u32 from, u32 to, s32 key) {
  // Unlike the point effects, from and to are logged as the raw words passed, not as coordinates.
  const u32 words[] = {kLineSparkle, static_cast<u32>(side), from, to, static_cast<u32>(key)};
  log(words);
}
void arena_sound_play_actor_effect(u32 actor, s32 id, u32 follow) {
  const u32 words[] = {kActorEffect, actor, static_cast<u32>(id), follow};
  log(words);
}
void arena_sound_stop_command_sound(u32 actor, s32 command) {
  const u32 words[] = {kStopCommandSound, actor, static_cast<u32>(command)};
  log(words);
}
void arena_sound_play_command_sound(u32 actor, s32 command, u32 follow, s32 mode) {
  const u32 words[] = {kCommandSound, actor, static_cast<u32>(command), follow,
                       static_cast<u32>(mode)};
  log(words);
}
void arena_text_move_cursor(s32 x, s32 y) {
  const u32 words[] = {kTextCursor, static_cast<u32>(x), static_cast<u32>(y)};
  log(words);
}
void arena_frame_event_run(u32 actor, s32 frame, s32 frames) {
  const u32 words[] = {kFrameEvents, actor, static_cast<u32>(frame), static_cast<u32>(frames)};
  log(words);
}
void arena_actor_vibrate_pad(u32 actor, s32 strength) {
  const u32 words[] = {kVibrate, actor, static_cast<u32>(strength)};
  log(words);
}
}
