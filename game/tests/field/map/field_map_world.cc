// The field map test module's doubles: the routines of subsystems not built yet (models,
// sprites, the gear-model animator, the party, compass, music, the snapshot's return) and the
// dialogue's and disc's routines the loader only calls, each logging its arguments; sprites,
// morphs and packet buffers are small heap blocks so the loader's writes into them show.
#include "field/actors/actors.h"
#include "field/map_load.h"
#include "field/view/audio.h"
#include "field/view/distortion.h"
#include "field_map_entries.h"
#include "gear_model/gear_model.h"
#include "models/models.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/system.h"
#include "tests/shared/module/console_capture.h"

using namespace field_map_test;

namespace {

// Appends one entry of kCallWords words after the leading count; arguments not given are stored as
// 0, so tests can compare whole entries.
void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0) {
  const u32 n = at<u32>(kCalls);
  if (n < kCallCapacity) {
    const u32 entry = kCalls + 4 + 4 * kCallWords * n;
    const u32 words[kCallWords] = {tag, a, b, c, d, e, f};
    for (u32 i = 0; i < kCallWords; ++i) at<u32>(entry + 4 * i) = words[i];
  }
  // The count rises even when the log is full, so an overflow shows as a count above the capacity
  // instead of passing unnoticed.
  at<u32>(kCalls) = n + 1;
}

// Keeps the sign when widening: a halfword of -1 is logged as 0xFFFFFFFF, not 0xFFFF.
u32 widened(s32 v) { return static_cast<u32>(v); }

// Clears whole words, so the size should be a multiple of 4; a size of 10 would clear 12 bytes.
u32 zeroed_block(u32 size) {
  const u32 block = heap_alloc(size, 0);
  for (u32 k = 0; k < size; k += 4) at<u32>(block + k) = 0;
  return block;
}

constexpr u32 kSequencerBytes = 32;
constexpr u32 kMorphStateBytes = 20;
constexpr u32 kMorphChannelBytes = 32;

}  // namespace

extern "C" {

s32 model_relocate_group(u32 group) {
  log_call(kCallRelocateGroup, group);
  return 0;  // the loader takes no count
}

// Both halves of one block, each the model's packet byte count.
void model_alloc_packet_buffers(u32 mesh, u32 first_out, u32 second_out) {
  // The 4 extra bytes keep the request above zero even for a model with no packet bytes.
  const u32 bytes = at<u32>(mesh + field_model::kPacketBytes);
  const u32 block = heap_alloc(2 * bytes + 4, 0);
  at<u32>(first_out) = block;
  // The second buffer lies inside the first one's block, so only the first address is one the heap
  // handed out.
  at<u32>(second_out) = block + bytes;
  log_call(kCallAllocPackets, mesh, block);
}

// Packets that show their mode: every byte is the mode plus one.
void model_build_packets(u32 mesh, u32 packets, s32 mode) {
  const u32 bytes = at<u32>(mesh + field_model::kPacketBytes);
  // Mode 0 fills with 1, so built packets differ from zeroed memory.
  for (u32 k = 0; k < bytes; ++k) at<u8>(packets + k) = static_cast<u8>(mode + 1);
  log_call(kCallBuildPackets, mesh, packets, widened(mode));
}

// The channel count comes from a cell the test sets. With 3 channels the block is 20 + 3 * 32 =
// 116 bytes, and the channel pointer leads just past the 20-byte header.
u32 model_start_morph(u32 mesh, s32 start) {
  const u32 count = at<u32>(kMorphChannelCount);
  const u32 state = zeroed_block(kMorphStateBytes + kMorphChannelBytes * count);
  at<u32>(state + field_model::kMorphCount) = count;
  at<u32>(state + field_model::kMorphChannels) = state + kMorphStateBytes;
  log_call(kCallStartMorph, mesh, widened(start), state);
  return state;
}

void model_trim_group(u32 mesh) { log_call(kCallTrimGroup, mesh); }

void model_set_light(s32 index, u32 light) {
  // The light's first four words are logged by value, so a caller may reuse the record without
  // changing what the test sees.
  log_call(kCallSetLight, widened(index), light, at<u32>(light), at<u32>(light + 4),
           at<u32>(light + 8), at<u32>(light + 12) | 0);
}

void model_load_light_matrix(u32 matrix) { log_call(kCallLoadLightMatrix, matrix); }

void sprite_upload_images_side_by_side(u32 images, s32 x, s32 y) {
  log_call(kCallUploadSpriteImages, images, widened(x), widened(y));
}

void sprite_alloc_queues(s32 size) { log_call(kCallAllocQueues, widened(size)); }

void sprite_set_part_color(u32 sprite, s32 r, s32 g, s32 b) {
  log_call(kCallPartColor, sprite, widened(r), widened(g), widened(b));
}

// A zeroed sprite with its sequencer buffer and the image record of kSpriteImage.
u32 sprite_create(u32 resource, s16 palette_x, s16 palette_y, s16 x, s16 y) {
  const u32 sprite = zeroed_block(sizeof(Sprite));
  Sprite& s = at<Sprite>(sprite);
  // The sequencer needs a block of its own because sprite_vm_tick writes through this pointer.
  s.sequencer = zeroed_block(kSequencerBytes);
  s.image = at<u32>(kSpriteImage);
  s.scale = 4096;
  // A nonzero start value, against which a write by the loader shows.
  s.x = 0x11110000;
  // The last logged word is read from its address at the time of the call, so it shows what was in
  // force when this sprite was made.
  log_call(kCallSpriteCreate, resource, widened(palette_x), widened(palette_y), widened(x),
           widened(y), at<u32>(0x800591B8));
  return sprite;
}

// Only logs: the sprite and its sequencer stay allocated and can still be read afterwards.
void sprite_destroy(u32 sprite) { log_call(kCallSpriteDestroy, sprite); }
void sprite_realloc_parts_from_bottom(u32 sprite) { log_call(kCallReallocParts, sprite); }

void sprite_vm_tick(u32 sprite) {
  // Puts the test's chosen state at +12 of the sequencer, where the caller finds it after the
  // tick. The sprite must come from sprite_create, which sets the sequencer pointer.
  at<s16>(at<Sprite>(sprite).sequencer + 12) = at<s16>(kTickState);
  log_call(kCallVmTick, sprite);
}

void sprite_set_completion_callback(u32 sprite, u32 routine) {
  // The callback is recorded but never run by these doubles.
  log_call(kCallCompletion, sprite, routine);
}

u32 sprite_start_animation(u32 sprite, s32 animation) {
  log_call(kCallSpriteAnimation, sprite, widened(animation));
  return 0;
}

void sprite_set_direction(u32 sprite, s16 direction) {
  log_call(kCallSetDirection, sprite, widened(direction));
}

void sprite_set_facing(u32 sprite, s16 facing) {
  log_call(kCallSetFacing, sprite, widened(facing));
}

void gear_model_init(s32 tweens) { log_call(kCallGearInit, widened(tweens)); }

void gear_model_create_actor(s32 index, u32 script, u32 model, s16 image_x, s16 image_y,
                             s16 palette_y, u32 position) {
  // Points the actor table at a fixed 32-byte record, so actor 1 gets kGearActorRecords + 32. The
  // record's contents are left as the test filled them.
  at<u32>(gear_model::kActors + 4 * static_cast<u32>(index)) =
      kGearActorRecords + 32 * static_cast<u32>(index);
  // Both rows share one word: 256 and 252 give 0x00FC0100. This holds for image rows of 0 and up;
  // a negative one would fill the palette half with sign bits.
  log_call(kCallGearCreate, widened(index), script, model, widened(image_x),
           widened(image_y) | widened(palette_y) << 16, position);
}

void gear_model_select_and_call_entry(s32 actor, s32 zero, s32 entry) {
  log_call(kCallGearEntry, widened(actor), widened(zero), widened(entry));
}

void field_event_store_party_members() { log_call(kCallStorePartyMembers); }
void field_party_place_at_controlled() { log_call(kCallPlaceParty); }

void field_compass_build_grid_quad(u32 marker, s32 column, s32 row, s32 kind) {
  log_call(kCallCompassQuad, marker, widened(column), widened(row), widened(kind));
}

void field_music_wait_stream_and_disc_idle() { log_call(kCallMusicWait); }
// Always idle, so a loop waiting on this ends at its first check.
s32 field_music_is_stream_or_disc_busy() { return 0; }  // no music streams here
void field_sync_and_flush_cache() { log_call(kCallSyncAndFlush); }
void field_snapshot_restore_records() { log_call(kCallRestoreRecords); }
void field_snapshot_restore_after_layers() { log_call(kCallRestoreAfterLayers); }
void field_event_sync_actor_position() { log_call(kCallSyncActorPosition); }
void field_dialogue_reset_portrait_slots() { log_call(kCallPortraitSlots); }
void field_brighten_text_strip() { log_call(kCallBrightenStrip); }

u32 stream_create_ring(s32 count, s32 placement) {
  // The ring is 64 bytes whatever the count, which is enough because the image load below only
  // logs and writes nothing into it.
  const u32 ring = heap_alloc(64, placement);
  log_call(kCallCreateRing, widened(count), widened(placement), ring);
  return ring;
}

void stream_start_image_load(s32 file, u32 ring, s32 read_mode, s32 position_mode) {
  log_call(kCallStartImageLoad, widened(file), ring, widened(read_mode), widened(position_mode));
}

s32 cd_sync_reads(s32 mode) {
  // Reports no reads left at once, so nothing waits on the disc.
  log_call(kCallSyncReads, widened(mode));
  return 0;
}

void cd_select_directory(u32 group, u32 sub) { log_call(kCallSelectDirectory, group, sub); }

s32 cd_get_aligned_file_size(s32 file) {
  log_call(kCallAlignedSize, widened(file));
  // Every file has the same size, taken from one cell; tests tell the files apart by the logged
  // number.
  return at<s32>(kFileSize);
}

// Logs the list's address without reading any file, so the destination blocks keep their old
// contents. Tests look at the list itself in memory.
void cd_read_file_list(u32 list, s32 next) { log_call(kCallReadFileList, list, widened(next)); }

// Neither reads nor logs, so a single-file read leaves no trace in the call log.
void cd_read_file(s32, u32, s32, s32) {}

void qel_spu_transfer_done() {}

void console_output_char(s32 code) {
  capture_console_char(kConsoleCount, kConsoleText, kConsoleCapacity, code);
}

void console_set_external_block(u32) {}

}  // extern "C"
