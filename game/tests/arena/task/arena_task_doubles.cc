// The arena task test module's doubles: the disc read from the host's staged files, and the
// scene graph, menus, sparks, sound, window and the mode's neighbours logged; the emitters and
// the rig are heap blocks the set-up can write into.
#include "arena_task_ids.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/system.h"

using namespace arena_task_test;

namespace {
void log(u32 call, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
  const u32 n = at<u32>(kLogCount);
  if (n >= kLogRecords) return;
  const u32 r = kLog + 20 * n;
  at<u32>(r) = call;
  at<u32>(r + 4) = a;
  at<u32>(r + 8) = b;
  at<u32>(r + 12) = c;
  at<u32>(r + 16) = d;
  at<u32>(kLogCount) = n + 1;
}
u32 staged(u32 file) { return file < kStagedFileCount ? kStagedFiles + 8 * file : kStagedFiles; }
}  // namespace

extern "C" {
u32 arena_display_alloc_layer(s32 length) {
  log(kAllocLayer, static_cast<u32>(length));
  return heap_alloc(104, 0);
}
u32 arena_node_alloc_light_rig(u32 layer) {
  log(kLightRig, layer);
  return heap_alloc(652, 0);
}
void model_relocate_sprite_model(u32 model) { log(kRelocateModel, model); }
s32 cd_get_aligned_file_size(s32 file) {
  return static_cast<s32>((at<u32>(staged(static_cast<u32>(file)) + 4) + 2047) & ~2047u);
}
void cd_read_file_list(u32 list, s32 next) {
  log(kReadList, list, static_cast<u32>(next));
  for (u32 r = list;; r += sizeof(FileRequest)) {
    const FileRequest& q = folded<FileRequest>(r);
    if (q.file == 0) break;
    const u32 from = at<u32>(staged(q.file)), size = at<u32>(staged(q.file) + 4);
    for (u32 k = 0; k < size; k++) folded<u8>(q.destination + k) = folded<u8>(from + k);
  }
}
s32 cd_sync_reads(s32 mode) {
  log(kSyncReads, static_cast<u32>(mode));
  return 0;
}
void arena_display_set_resolution(s32 width) { log(kResolution, static_cast<u32>(width)); }
void model_set_envmap_mapping(s32 u, s32 v) {
  log(kEnvmapMapping, static_cast<u32>(u), static_cast<u32>(v));
}
void pad_set_vblank_hook(u32 code) { log(kVblankHook, code); }
void arena_menu_layout_page(u32 page) { log(kLayoutPage, page); }
u32 arena_spark_create_emitter(s16 shape) {
  const u32 e = heap_alloc(124, 0);
  for (u32 k = 0; k < 124; k += 4) at<u32>(e + k) = 0;
  log(kCreateEmitter, static_cast<u32>(shape), e);
  return e;
}
void arena_spark_alloc_pool(u32 emitter, s16 count) {
  log(kAllocPool, emitter, static_cast<u32>(count));
}
void arena_menu_free_screen_copy(s32 keep) { log(kFreeScreenCopy, static_cast<u32>(keep)); }
void sound_add_effect_bank(u32 bank) { log(kAddEffectBank, bank); }
u32 sound_create_seq(u32 data) {
  log(kCreateSeq, data, 0x5EC0);
  return 0x5EC0;
}
void sound_play_seq(u32 seq, s32 level) { log(kPlaySeq, seq, static_cast<u32>(level)); }
void window_open(u32 window, s32 x, s32 row, s32 sx, s32, s32, s32) {
  log(kWindowOpen, window, static_cast<u32>(x), static_cast<u32>(row), static_cast<u32>(sx));
}
// No sound transfers run here.
void qel_spu_transfer_done() {}
void arena_task_yield() { log(kYield); }
void arena_mode_run_match_cycles(u32 rig) { log(kRunCycles, rig); }
void arena_menu_reset_background() { log(kResetBackground); }
void arena_winner_open_screen(u32 actor) { log(kWinnerScreen, actor); }
}

void SetGeomScreen(s32 h) { log(kGeomScreen, static_cast<u32>(h)); }
