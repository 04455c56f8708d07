// The field drawing test module's doubles: the sprite routines, task lists, model drawing and
// lighting, the instance test, the gear model's node matrix, the camera's octant and look-at and
// the graphics queue, each logging its arguments (with the geometry unit's matrix where the call
// draws with it) and answering from the cells the tests set.
#include "field/frame/drawing.h"
#include "field_drawing_entries.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "runtime/not_yet_built.h"
#include "tests/shared/module/call_log_append.h"
#include "tests/shared/module/console_capture.h"

using namespace field_drawing_test;

namespace {

// Appends one fixed-size record: the tag, then up to eleven arguments. Arguments a caller leaves
// out are logged as 0, so records compare equal whatever the unused slots would have held.
void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0, u32 g = 0,
              u32 h = 0, u32 i = 0, u32 j = 0, u32 k = 0) {
  const u32 words[kCallWords] = {tag, a, b, c, d, e, f, g, h, i, j, k};
  append_call(kCalls, kCallCapacity, words);
}

u32 gte_control(u32 n) { return static_cast<u32>(gte::control(n)); }
// Read at the moment of the draw, because one actor can be drawn twice with different values: the
// double-draw test expects 0xEF in the first record and 0xF7 in the second.
u32 render_byte(u32 sprite) { return folded<u8>(sprite + 61); }
// Logged by the stage doubles so that a test can tell which steps ran with the word raised; by the
// end of the stage it is 0 again.
u32 pass_word() { return at<u32>(field_drawing::kActorSpritePass); }

void copy_matrix(u32 to, u32 from) { folded<MATRIX>(to) = folded<MATRIX>(from); }

}  // namespace

extern "C" {

void sprite_vm_tick(u32 sprite) { log_call(kCallVmTick, sprite); }
void sprite_draw(u32 sprite, u32 entry) {
  log_call(kCallSpriteDraw, sprite, entry, render_byte(sprite));
}
// The cut row comes before the render byte, which is therefore args[3] here but args[2] in a plain
// draw.
void sprite_draw_cut_above(u32 sprite, u32 entry, s32 cut) {
  log_call(kCallSpriteDrawCutAbove, sprite, entry, static_cast<u32>(cut), render_byte(sprite));
}
void sprite_draw_cut_below(u32 sprite, u32 entry, s32 cut) {
  log_call(kCallSpriteDrawCutBelow, sprite, entry, static_cast<u32>(cut), render_byte(sprite));
}
void sprite_set_part_color(u32 sprite, s32 r, s32 g, s32 b) {
  log_call(kCallSetPartColor, sprite, static_cast<u32>(r), static_cast<u32>(g),
           static_cast<u32>(b));
}
void sprite_queue_start_fill(s32 index) { log_call(kCallQueueStartFill, static_cast<u32>(index)); }
void sprite_set_ot(u32 ot) { log_call(kCallSetOt, ot); }
void sprite_set_view_matrix(u32 matrix) { log_call(kCallSetViewMatrix, matrix); }
void sprite_build_pending_frames() { log_call(kCallBuildPendingFrames, pass_word()); }
void task_run_draw_list() { log_call(kCallDrawList, pass_word()); }
void task_run_main_list() { log_call(kCallMainList, pass_word()); }
void field_run_actor_view_step() { log_call(kCallActorView, pass_word()); }
void field_run_wide_actor_redraw() { log_call(kCallWideRedraw, pass_word()); }

void model_set_color(s32 r, s32 g, s32 b) {
  log_call(kCallModelSetColor, static_cast<u32>(r), static_cast<u32>(g), static_cast<u32>(b));
}
// The nine 16-bit elements fill 18 bytes, so the fifth word holds only the last element; the mask
// drops the padding above it, which could otherwise differ between equal matrices.
void model_load_light_matrix(u32 m) {
  log_call(kCallLoadLightMatrix, folded<u32>(m), folded<u32>(m + 4), folded<u32>(m + 8),
           folded<u32>(m + 12), folded<u32>(m + 16) & 0xFFFF);
}
// Takes the translation and rotation from the geometry unit's registers, since the matrix is not
// an argument. These seven words and the four arguments use up all eleven slots of a record.
void model_draw_sprite_model(u32 model, u32 packet, u32 ot, s32 variant) {
  log_call(kCallDrawModel, model, packet, ot, static_cast<u32>(variant), gte_control(gte::TRX),
           gte_control(gte::TRY), gte_control(gte::TRZ), gte_control(gte::R11R12),
           gte_control(gte::R13R21), gte_control(gte::R22R23), gte_control(gte::R31R32));
}

u32 field_test_instance_visibility(u32 instance) {
  log_call(kCallOffScreenTest, instance, gte_control(gte::TRX), gte_control(gte::TRY),
           gte_control(gte::TRZ));
  // Tested before the off-screen list, so it wins for an instance in both. A cell of 0 means none,
  // and the first condition keeps instance 0 from matching it.
  if (instance != 0 && instance == at<u32>(kDrawnAlreadyInstance)) {
    return field_drawing::kInstanceDrawnAlready;
  }
  const u32 n = at<u32>(kOffScreenCount);
  // The list has four cells: a count of 6 still reads only offsets 0 to 12.
  for (u32 k = 0; k < n && k < 4; ++k) {
    if (at<u32>(kOffScreenInstances + 4 * k) == instance) return field_drawing::kInstanceOffScreen;
  }
  return field_drawing::kInstanceVisible;
}

void gear_model_get_node_matrix(u32 matrix, s32 actor, s32 node) {
  log_call(kCallNodeMatrix, matrix, static_cast<u32>(actor), static_cast<u32>(node));
  copy_matrix(matrix, kNodeMatrix);
}

s32 field_camera_get_octant() { return at<s32>(kOctant); }

// The eye and target are references into memory, so they are logged before the copy; an output
// overlapping them would change the recorded values.
void field_camera_build_lookat_matrix(u32 out, u32 eye, u32 target) {
  const VECTOR& e = folded<VECTOR>(eye);
  const VECTOR& t = folded<VECTOR>(target);
  log_call(kCallLookat, out, static_cast<u32>(e.vx), static_cast<u32>(e.vy), static_cast<u32>(e.vz),
           static_cast<u32>(t.vx), static_cast<u32>(t.vy), static_cast<u32>(t.vz));
  copy_matrix(out, kLookatMatrix);
}

// The worker is not run. The argument must point at a RECT, whose fields are logged by value,
// sign-extended: an x of -1 is recorded as 0xFFFFFFFF.
void _addque2(u32 worker, u32 argument, u32 size, u32 parameter) {
  const RECT& r = folded<RECT>(argument);
  log_call(kCallQueue, worker, argument, size, parameter, static_cast<u32>(r.x),
           static_cast<u32>(r.y), static_cast<u32>(r.w), static_cast<u32>(r.h));
}
s32 _sync() { return 0; }

// What the landed routines of these sources reach and the stages never call.
void field_actor_create_sprite(s32, s32, u32, s32, s32, s32, s32) {}
void field_event_sync_actor_position() {}
// The capture's cells start 0x8000 bytes after the call log's base, so the log's records must end
// before that offset.
void console_output_char(s32 code) {
  capture_console_char(kCalls + 0x8000, kCalls + 0x8004, 0x100, code);
}
void console_set_external_block(u32) {}

}  // extern "C"
