// The battle sprite commands test module's doubles of what other subsystems build: each logs
// its call with its arguments into the battle sprites suite's log. The scene ground is the
// battle sprites suite's plane; the single action request stores its sprite; the disc reports a
// set directory and file sizes of base + 16 x file. The GPU library and the image lists are
// real.
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/sprites/sprites.h"
#include "battle_sprite_commands_ids.h"
#include "models/models.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "tests/battle/sprites/battle_sprites_log.h"

using namespace battle_sprite_commands_test;

namespace {
void log(u32 routine, u32 a = 0, u32 b = 0, u32 c = 0) { log_double_call(routine, a, b, c); }
u32 pair(s32 a, s32 b) { return static_cast<u16>(a) | static_cast<u32>(static_cast<u16>(b)) << 16; }
}  // namespace

extern "C" {
void sound_stop_effect(s32 id) { log(kStopSound, static_cast<u32>(id)); }
void sound_play_effect(s32 id) { log(kPlaySound, static_cast<u32>(id)); }
void sound_play_effect_on_last_channels(s32 id) { log(kPlayOnLastChannels, static_cast<u32>(id)); }
void sound_play_effect_on_channel(s32 id, s32 channel) {
  log(kPlayOnChannel, static_cast<u32>(id), static_cast<u32>(channel));
}
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  log(kSeqFade, seq, static_cast<u32>(level), static_cast<u32>(ticks));
}
void battle_camera_start_move(s32 mask) { log(kCameraMove, static_cast<u32>(mask)); }
// The band and strip draws, which the suite never runs, take the sprite's matrices from these.
void sprite_set_draw_matrix(u32) {}
void sprite_update_orientation(u32) {}
void battle_show_slot_result(s32 slot) { log(kSlotResult, static_cast<u32>(slot)); }
void battle_set_object_drawing(u32 on) { log(kObjectDrawing, on); }
void sprite_bind_resource(u32 sprite, u32 resource) { log(kBindResource, sprite, resource); }
u32 sprite_start_animation(u32 sprite, s32 animation) {
  log(kAnimate, sprite, static_cast<u32>(animation));
  return 1;
}
void sprite_set_facing(u32 sprite, s16 facing) { log(kFacing, sprite, static_cast<u16>(facing)); }
void battle_request_single_action_start(u32 sprite) {
  at<u32>(game_globals::battle_single_action_start_request) = sprite;
  log(kSingleAction, sprite);
}
void battle_create_object_from_files(s32 index, s32 x, s32 y, s32 palette_y) {
  log(kCreateObject, static_cast<u32>(index), pair(x, y), static_cast<u32>(palette_y));
}
void battle_start_object_script_on_own_stack(u32 index, u32 mask, u32 script) {
  log(kObjectOwnScript, index, mask, script);
}
void battle_free_object(u32 index) { log(kFreeObject, index); }
// The adapter's narrowing, before the real image list upload.
void qel_adapt_model_load_image_list_void_i32i32i32i32i32i32i32(u32 list, u32 a, u32 b, u32 c,
                                                                u32 d, u32 e, u32 f) {
  log(kImageList, list, a | b | c | d | e | f);
  model_load_image_list(list, static_cast<s16>(a), b, c, static_cast<s16>(d), static_cast<u16>(e),
                        static_cast<u16>(f));
}
void cd_select_directory(u32 group, u32 sub) { log(kSelectDirectory, group, sub); }
void cd_get_selected_directory(u32 group_out, u32 sub_out) {
  folded<s32>(group_out) = at<s32>(kSelectedGroup);
  folded<s32>(sub_out) = at<s32>(kSelectedSub);
}
s32 cd_get_aligned_file_size(s32 file) { return at<s32>(kFileSizeBase) + 16 * file; }
void cd_read_file_list(u32 list, s32 next) { log(kReadFileList, list, static_cast<u32>(next)); }

// The ground of the motion routines: the battle sprites suite's plane.
s32 battle_find_scene_triangle(u32) { return at<u32>(kGroundMissing) != 0 ? -1 : 0; }
s32 battle_find_scene_triangle_near(u32, s32, s32) { return at<u32>(kGroundMissing) != 0 ? -1 : 0; }
void battle_put_point_on_scene_triangle(u32 point, s32 triangle, u32) {
  if (triangle < 0) return;
  SVECTOR& v = folded<SVECTOR>(point);
  v.vy = static_cast<s16>(at<s32>(kGroundHeight) + v.vx * at<s32>(kGroundSlope) / 256);
}
// What only the interpreter's other opcodes reach: logged as calls no command makes.
void battle_show_results() { log(kOutsideCall); }
s32 cd_get_pending_read_count() { return 0; }
void battle_start_slot_object_own_script(u32, u32, u32) { log(kOutsideCall); }
void battle_screen_fade_start(s32, u8, u8, u8, u8) { log(kOutsideCall); }
void battle_quake_start(u32, s32) { log(kOutsideCall); }
void sprite_apply_animation_header(u32, u32) { log(kOutsideCall); }
void sprite_queue_free_later(u32) { log(kOutsideCall); }
s32 battle_tmd_get_packet_size(u32) { return 0; }
void battle_tmd_build_packets(u32, u32, s32, s32) { log(kOutsideCall); }
s32 battle_get_sprite_direction(u32, u32) { return 0; }
void sprite_request_frame(u32, u16) { log(kOutsideCall); }
void sprite_show_indexed_frame(u32) { log(kOutsideCall); }
void sprite_vm_run_generic_command(u32, u8, u32) { log(kOutsideCall); }
// The sound library is not in the module: no transfer ever completes.
void qel_spu_transfer_done() {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}
