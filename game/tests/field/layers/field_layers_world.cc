// The field layers test module's doubles: the sprite, actor, gear-model animator, disc,
// panorama, geometry and draw-sync routines the commands and the layer stage call, each logging
// its arguments; the stream test and the disc's pending reads answer from cells, a made gear
// model is a record of the suite's own in its slot, a vector's length is its exact root
// truncated (the emitter light's arithmetic is what the suite checks), and the debug console's
// output routine.
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/view/audio.h"
#include "field/view/effects.h"
#include "field_layers_entries.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "tests/field/shared/module/exact_vector_length.h"
#include "tests/shared/module/call_log_append.h"
#include "tests/shared/module/console_capture.h"

using namespace field_layers_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0,
              u32 g = 0) {
  append_call(kCalls, kCallCapacity, {tag, a, b, c, d, e, f, g});
}
u32 w(s32 v) { return static_cast<u32>(v); }

}  // namespace

void qel_gte_SetBackColor(s32 r, s32 g, s32 b) { log_call(kCallBackColor, w(r), w(g), w(b)); }

extern "C" {

void field_actor_create_sprite(s32 index, s32 slot, u32 resource, s32 kind, s32 bank, s32 source,
                               s32 deferred) {
  log_call(kCallCreateSprite, w(index), w(slot), resource, w(kind), w(bank), w(source),
           w(deferred));
}
void field_event_sync_actor_position() {
  log_call(kCallSyncPosition, w(at<s32>(field::kCurrentEventActorIndex)));
}
// The buffer lies at a place of the suite's own, its first position left as it was.
void sprite_alloc_sequencer_buffer(u32 sprite, s32 count) {
  log_call(kCallSequencerBuffer, sprite, w(count));
  folded<Sprite>(sprite).sequencer = kSequencer;
  at<SpriteSequencer>(kSequencer).page_positions = kPagePositions;
}
void sprite_set_blend_rate(u32 sprite, s32 rate) { log_call(kCallBlendRate, sprite, w(rate)); }
void field_descriptor_rebuild_matrix(s32 index) { log_call(kCallRebuildMatrix, w(index)); }

void gear_model_create_actor(s32 index, u32 script, u32 model, s16 image_x, s16 image_y,
                             s16 palette_y, u32 position) {
  log_call(kCallGearCreate, w(index), script, model, w(image_x), w(image_y), w(palette_y),
           position);
  const u32 record = kGearActorRecords + kGearActorStride * static_cast<u32>(index);
  GearModelActor& a = at<GearModelActor>(record);
  a.scale = at<s16>(kCreatedScale);
  a.nodes = record + kGearRootOffset;
  a.enabled = 1;
  at<u32>(gear_model::kActors + 4 * static_cast<u32>(index)) = record;
}
void gear_model_free_actor(s32 index) {
  log_call(kCallGearFree, w(index));
  at<u32>(gear_model::kActors + 4 * static_cast<u32>(index)) = 0;
}
void gear_model_select_and_call_entry(s32 actor, s32 mask, s32 entry) {
  log_call(kCallGearEntry, w(actor), w(mask), w(entry));
}
void gear_model_step_and_draw(u32 view, u32 lights, u32 ordering_table, u32 buffer_index,
                              s32 extra_half_frames) {
  log_call(kCallGearStepAndDraw, view, lights, ordering_table, buffer_index, w(extra_half_frames));
}

void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }
s32 cd_get_aligned_file_size(s32 file) {
  return static_cast<s32>(file_size(static_cast<u32>(file)));
}
void cd_read_file_list(u32 list, s32 next) { log_call(kCallReadFileList, list, w(next)); }
s32 cd_sync_reads(s32) { return at<s32>(kPendingReads); }
s32 field_music_is_stream_or_disc_busy() { return at<s32>(kStreamBusy); }

void gpu_draw_panorama(u32 panorama, u32 eye, u32 target, u32 view, u32 entry, s32 buffer) {
  log_call(kCallDrawPanorama, panorama, eye, target, view, entry, w(buffer));
  at<SVECTOR>(kPanoramaEye) = folded<SVECTOR>(eye);
  at<SVECTOR>(kPanoramaTarget) = folded<SVECTOR>(target);
}
void field_debug_mark_cpu_time() { log_call(kCallCpuTimeMark); }
s32 _sync() {
  log_call(kCallSync);
  return 0;
}

s32 field_compute_vector_length(s32 a, s32 b, s32 c) { return exact_vector_length(a, b, c); }

// The effect commands beside the emitter light reach the effect slots, which this suite leaves.
void field_effect_start(s32) {}
void field_effect_stop_by_owner(s32, s32) {}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleCount + 4, kConsoleCapacity, code);
}
void console_set_external_block(u32) {}

}  // extern "C"
