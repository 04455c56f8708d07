// The field music test module's doubles: the CD file calls, the stream ring, the heap, the
// sound driver's routines, the tick event's hold, the vertical blank and the monitor's CPU-time
// mark, each logging its arguments and answering from a cell the test sets; and the debug
// console's output routine. The upload double keeps the driver's contract (at most the bytes
// left, to the stream address) and marks a transfer running until a waiting sync. The particle
// effect's reset and start log too: the reset fills the templates with a pattern, so that the
// start's record shows which fields the preset emitter set.
#include "field/view/effects.h"
#include "field_music_entries.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"
#include "tests/shared/module/console_capture.h"

using namespace field_music_test;

namespace {

constexpr u32 kConsoleCount = 0x80041000;
constexpr u32 kConsoleText = 0x80041004;
constexpr u32 kConsoleCapacity = 0xE00;

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
  append_call(kCalls, kCallCapacity, {tag, a, b, c, d, e});
}

u32 w(s32 v) { return static_cast<u32>(v); }

}  // namespace

extern "C" {

void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }
s32 cd_get_aligned_file_size(s32 file) {
  log_call(kCallAlignedSize, w(file));
  return at<s32>(kFileSize);
}
void cd_read_file(s32 file, u32 destination, s32 next, s32 mode) {
  log_call(kCallReadFile, w(file), destination, w(next), w(mode));
}
s32 cd_sync_reads(s32 mode) {
  log_call(kCallSyncReads, w(mode));
  if (mode == 0) at<s32>(kPendingReads) = 0;
  return 0;
}
s32 cd_get_pending_read_count() { return at<s32>(kPendingReads); }

u32 stream_create_ring(s32 count, s32 placement) {
  log_call(kCallCreateRing, w(count), w(placement));
  return at<u32>(kRingAddress);
}
u32 stream_get_next_chunk() {
  const u32 count = at<u32>(kChunkQueue);
  const u32 next = at<u32>(kChunkQueue + 4);
  if (next >= count || next >= kChunkQueueCapacity) return 0;
  at<u32>(kChunkQueue + 4) = next + 1;
  return at<u32>(kChunkQueue + 8 + 4 * next);
}
void stream_release_chunk(u32 chunk) { log_call(kCallReleaseChunk, chunk); }

u32 heap_alloc(u32 size, s32 policy) {
  const u32 block = at<u32>(kHeapNext);
  at<u32>(kHeapNext) = block + ((size + 3) & ~3u);
  log_call(kCallHeapAlloc, size, w(policy), block);
  return block;
}
void heap_free(u32 block) { log_call(kCallHeapFree, block); }

void sound_release_wave_bank(u32 bank) { log_call(kCallReleaseWaveBank, bank); }
u32 sound_find_wave_bank(s32 key) {
  log_call(kCallFindWaveBank, w(key));
  return at<u32>(kFoundBank);
}
u32 sound_alloc_wave_bank_spu_memory(u32 header) {
  log_call(kCallAllocSpu, header);
  return at<u32>(kSpuAddress);
}
u32 sound_alloc_memory_high(u32 size) {
  log_call(kCallAllocHigh, size);
  return at<u32>(kDriverBlock);
}
void sound_copy_memory(u32 destination, u32 source, u32 n) {
  log_call(kCallCopy, destination, source, n);
  for (u32 i = 0; i < n; ++i) folded<u8>(destination + i) = folded<u8>(source + i);
}
u32 sound_free_spu_memory(u32 address) {
  log_call(kCallFreeSpu, address);
  return address;
}
void sound_report_error(s32 code) { log_call(kCallError, w(code)); }
void sound_transfer_wave_bank_part(u32 source, u32 n) {
  s32& left = at<s32>(sound_driver::kWaveBankStreamBytesLeft);
  u32 sent = 0;
  if (left != 0) {
    sent = n < static_cast<u32>(left) ? n : static_cast<u32>(left);
    at<u32>(sound_driver::kWaveBankStreamAddress) += sent;
    left -= static_cast<s32>(sent);
  }
  log_call(kCallTransferPart, source, n, sent, at<u32>(kTransferRunning));
  if (sent != 0) at<u32>(kTransferRunning) = 1;
}
u32 sound_sync_transfer(u32 mode) {
  log_call(kCallSyncTransfer, mode);
  if (mode == sound_driver::kSyncWait) at<u32>(kTransferRunning) = 0;
  return 0;
}
u32 sound_load_wave_bank(u32 file) {
  log_call(kCallLoadWaveBank, file);
  return at<u32>(kLoadedBank);
}
void sound_stop_seq(u32 seq) { log_call(kCallStopSeq, seq); }
void sound_release_seq(u32 seq) { log_call(kCallReleaseSeq, seq); }
void sound_stop_effect_on_channel(s32 channel) { log_call(kCallStopEffect, w(channel)); }
void sound_set_effect_volume_on_channel(s32 channel, s32 volume) {
  log_call(kCallEffectVolume, w(channel), w(volume));
}
void sound_set_effect_pan_on_channel(s32 channel, s32 pan) {
  log_call(kCallEffectPan, w(channel), w(pan));
}
void qel_adapt_sound_play_effect_on_channel_volume_pan_void_i32i32i32i32(u32 sound, u32 channel,
                                                                         u32 volume, u32 pan) {
  log_call(kCallPlayEffect, sound, channel, volume, pan);
}
u32 sound_get_active_effect_mask(s32) { return at<u32>(kActiveMask); }
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  log_call(kCallSeqFade, seq, w(level), w(ticks));
}
void sound_set_seq_tempo(u32 seq, s32 tempo, s32 ticks) {
  log_call(kCallSeqTempo, seq, w(tempo), w(ticks));
}
void sound_request_seq_channel_updates(u32 mask, u32 seq) {
  log_call(kCallChannelUpdates, mask, seq);
}
void sound_request_key_off(u32 state, u32 voice) { log_call(kCallKeyOff, state, voice); }
void sound_key_on_voice(u32 state, u32 voice) { log_call(kCallKeyOn, state, voice); }

void DisableEvent(u32 handle) { log_call(kCallDisableEvent, handle); }
void EnableEvent(u32 handle) { log_call(kCallEnableEvent, handle); }
// A vertical blank finishes one queued disc read.
s32 VSync(s32 mode) {
  log_call(kCallVSync, w(mode));
  if (at<s32>(kPendingReads) > 0) at<s32>(kPendingReads) -= 1;
  return 0;
}

void field_debug_mark_cpu_time() { log_call(kCallCpuMark); }

void field_effect_reset_templates(s32 actor) {
  log_call(kCallResetTemplates, w(actor));
  u8* templates = &at<u8>(field_effects::kTemplates);
  for (u32 i = 0; i < field_effects::kBlockBytes; ++i) templates[i] = kTemplatePattern;
}
// Template 0 as the start finds it: word 0, emitted frames, count, flags, gear actor and node,
// and a field the emitter leaves alone.
void field_effect_start(s32 owner) {
  const EffectTemplate& t = field_effects::edited_template(0);
  const auto pair = [](s32 low, s32 high) { return (w(low) & 0xFFFF) | w(high) << 16; };
  log_call(kCallStartEffect, w(owner), pair(t.unused_00, t.emit_frames), pair(t.count, t.flags),
           pair(t.gear_actor, t.gear_node), w(t.speed));
}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}
void console_set_external_block(u32) {}

}  // extern "C"
