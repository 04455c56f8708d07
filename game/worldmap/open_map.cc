// The free-roaming map's start and leave handlers: the area loaded and every drawing resource
// built, the party placed, the actor slots filled (or restored from the resume snapshot after a
// battle) and the music started; and on leaving, the sound stopped, the snapshot written when
// the map will be resumed, and everything the start made freed.
#include "dialogue/dialogue.h"
#include "dispatch/routines.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/global_addresses.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/system.h"
#include "worldmap/effects.h"
#include "worldmap/party.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

// The mode kernel's snapshot block, which the field shares; the world map's resume snapshot at
// its start, each part at its offset.
constexpr u32 kSnapFollowTarget = field_snapshot::kArea + 8192;  // 12 written, 16 read
constexpr u32 kSnapFollowHeading = field_snapshot::kArea + 8208;
constexpr u32 kSnapEncounterPeriod = field_snapshot::kArea + 8212;
constexpr u32 kSnapEncounterCount = field_snapshot::kArea + 8216;
constexpr u32 kSnapEncounterReroll = field_snapshot::kArea + 8220;
constexpr u32 kSnapEncounterTimers = field_snapshot::kArea + 8224;  // s16[16]
constexpr u32 kSnapTrail = field_snapshot::kArea + 8256;            // TrailPoint[32]
constexpr u32 kSnapTrailIndex = field_snapshot::kArea + 8896;
constexpr u32 kSnapCameraAngle = field_snapshot::kArea + 8900;
constexpr u32 kSnapCameraDistance = field_snapshot::kArea + 8908;
constexpr u32 kSnapViewCenterY = field_snapshot::kArea + 8912;
constexpr u32 kSnapTerrainOrigin = field_snapshot::kArea + 8916;  // 12 written, 16 read
constexpr u32 kSnapBlockCell = field_snapshot::kArea + 8932;
constexpr u32 kSnapCamera = field_snapshot::kArea + 8940;  // 12 written, 16 read
// The room for each vector in the block is 16 bytes, but only the first 12 are saved, so the
// fourth word that comes back is whatever the block already held there.
constexpr s32 kVectorWritten = 12, kVectorRead = 16;
// Both sizes must match the gaps between the offsets above: 16 timers of 2 bytes make 32 (8224 to
// 8256), and 32 trail points of 20 bytes make 640 (8256 to 8896).
constexpr s32 kTimersBytes = 32, kTrailBytes = 640;

constexpr u32 kEntryWord = mode::kGameData + __builtin_offsetof(GameData, entry) + 4;
// The top bit lies outside the 15 bits of kWorldmapModeBits, so setting it leaves the rest of the
// entry word as it was.
constexpr u16 kResumeFlag = 0x8000;
constexpr u16 kPlaceAtFlyingVehicle = 0x2000;

// Code addresses of the routines the start hands to the slots and the cloud hook.
constexpr u32 kCloudsMoveCode = 0x80086700;
constexpr u32 kFinishAtOnceCode = 0x80071A50;
// One row for refilling a slot on resume: the routine at `start` is given to the fixed slot
// `slot`. Both area bounds are inclusive, and kEvery is tested in `first_area` alone.
struct Resume {
  s32 slot;
  u32 start;
  s32 first_area, last_area;  // the areas where the slot holds this actor; -1: every area
};
constexpr s32 kEvery = -1;
constexpr Resume kResumes[] = {
    {0, 0x800923A8, kEvery, kEvery},          // the screen fade
    {1, 0x8008A52C, kEvery, kEvery},          // the leader
    {2, 0x8008B498, kEvery, kEvery},          // the second member
    {3, 0x8008BD1C, kEvery, kEvery},          // the third member
    {4, 0x8008C6EC, kEvery, kEvery},          // the player's vehicle
    {5, 0x8008D520, kEvery, kEvery},          // the second vehicle
    {6, 0x8008DE9C, kEvery, kEvery},          // the third vehicle
    {7, 0x8008E4F4, kEvery, kEvery},          // the flying vehicle
    {8, 0x800907C4, kEvery, kEvery},          // its rotors
    {12, 0x80092BE4, kEvery, kEvery},         // the path window
    {13, 0x80092DF8, kEvery, kEvery},         // the destination window
    {14, kFinishAtOnceCode, kEvery, kEvery},  // the frame drawer, from the next frame
    {15, 0x80087F60, 3, 7},                   // the ferry
    {16, 0x8008868C, 3, 7},                   // the airship
    {17, 0x800879E0, 4, 8},                   // the rolling pair
    {19, 0x80088C90, 4, 4},                   // object 69
};

constexpr u32 kOpenMapListEntries = 16;
// Areas 0 to 8 have a list of their own; any other index must not reach the list table.
constexpr s32 kAreaLists = 9;
// An arrival list is area data: one without its end mark is read no further than this.
constexpr s32 kArrivalLimit = 1024;
constexpr s32 kAreaWithGroup14 = 0, kGroup14 = 14;
constexpr s32 kSaveScreenX = 704, kSaveScreenY = 256;
constexpr s32 kSpriteQueueSize = 5120;
constexpr u16 kSoundBusy = 0x10;
constexpr s32 kFadeOutTicks = 240;
constexpr s32 kMusicDirectory = 36;

WorldmapReturn& saved() { return at<WorldmapReturn>(party::kReturn); }
VECTOR& vector(u32 address) { return at<VECTOR>(address); }

void copy(u32 to, u32 from, s32 bytes) { libc_memcpy(to, from, bytes); }

// The snapshot, one direction or the other: `save` copies the world into the block.
void transfer_snapshot(bool save) {
  // Arguments come as block address, then live address, whichever way the copy goes; the lambda
  // swaps them for a restore. The two byte counts differ only for the three vectors.
  const auto move = [save](u32 block, u32 global, s32 bytes_saved, s32 bytes_restored) {
    if (save) {
      copy(block, global, bytes_saved);
    } else {
      copy(global, block, bytes_restored);
    }
  };
  // The slot table is reached through a pointer, so it must be allocated before a restore and
  // still be allocated at a save. The start allocates it ahead of place_party, and the leave
  // handler frees it after the save.
  move(field_snapshot::kArea, cell(worldmap_actor_slots), kActorTableBytes, kActorTableBytes);
  move(kSnapFollowTarget, worldmap_camera_follow_target, kVectorWritten, kVectorRead);
  move(kSnapEncounterPeriod, worldmap_encounter_period, 4, 4);
  move(kSnapEncounterCount, worldmap_encounter_timer_count, 4, 4);
  move(kSnapEncounterReroll, worldmap_encounter_reroll_timer, 4, 4);
  move(kSnapEncounterTimers, worldmap_encounter_timers, kTimersBytes, kTimersBytes);
  move(kSnapTrail, worldmap_trail_points, kTrailBytes, kTrailBytes);
  move(kSnapCameraAngle, worldmap_camera_angle, 8, 8);
  move(kSnapCameraDistance, worldmap_camera_distance, 4, 4);
  move(kSnapViewCenterY, worldmap_view_center_y, 4, 4);
  move(kSnapTerrainOrigin, worldmap_terrain_origin, kVectorWritten, kVectorRead);
  move(kSnapBlockCell, worldmap_camera_block_cell, 8, 8);
  move(kSnapCamera, worldmap_camera, kVectorWritten, kVectorRead);
  // The two halfwords are kept as words, sign-extended.
  if (save) {
    word(kSnapFollowHeading) = at<s16>(worldmap_camera_follow_heading);
    word(kSnapTrailIndex) = at<s16>(worldmap_trail_index);
  } else {
    // Taking the low 16 bits undoes the sign extension exactly: a heading of -1 is stored as
    // 0xFFFFFFFF and comes back as 0xFFFF.
    at<u16>(worldmap_camera_follow_heading) = static_cast<u16>(word(kSnapFollowHeading));
    at<s16>(worldmap_trail_index) = static_cast<s16>(word(kSnapTrailIndex));
    // The player's position has no place of its own in the block; the party resumes where the
    // camera's follow target stood.
    vector(worldmap_player_position) = vector(kSnapFollowTarget);
  }
}

void place_at_flying_vehicle() {
  worldmap_load_flying_vehicle_position(worldmap_player_position);
  word(worldmap_player_heading) = saved().vehicle_heading;
}

// Looks up the spot whose tag equals the entry index; the first match wins. Spots are in whole
// units and positions carry 12 fraction bits, so x = 100 becomes 409600. The position is zeroed
// first, so a list without a match leaves the party at the origin, and the height stays 0 either
// way. The heading is not touched.
void place_at_arrival() {
  VECTOR& p = vector(worldmap_player_position);
  p.vx = p.vy = p.vz = 0;
  const u32 list = cell(worldmap_arrival_points);
  for (s32 k = 0; k < kArrivalLimit; k++) {
    qel_loop_poll();
    const WorldmapSpot& s = folded<WorldmapSpot>(list + sizeof(WorldmapSpot) * static_cast<u32>(k));
    if (s.tag == -1) return;
    if (s.tag == word(worldmap_entry_index)) {
      p.vx = s.x << 12;
      p.vz = s.z << 12;
      return;
    }
  }
}

// The first rule that applies places the party.
void place_party(bool resuming) {
  // A pending reposition outranks a resume, and in that case the snapshot is not copied back at
  // all. The reposition mark and the flying vehicle flag are both cleared as they are used, so
  // each acts on one start only.
  WorldmapReturn& r = saved();
  if (r.reposition != 0) {
    r.reposition = 0;
    // Modes 4, 5 and kInFlight take the flying vehicle's position, modes 1 and 2 the saved spot.
    // Any other mode leaves position and heading as they are.
    const s32 mode = party::movement_mode();
    if (mode == 4 || mode == 5 || mode == party::kInFlight) {
      place_at_flying_vehicle();
    } else if (mode == 1 || mode == 2) {
      vector(worldmap_player_position).vx = static_cast<s32>(r.x) << 12;
      vector(worldmap_player_position).vz = static_cast<s32>(r.z) << 12;
      word(worldmap_player_heading) = r.heading;
    }
  } else if (resuming) {
    transfer_snapshot(false);
    // This must follow the restore: run earlier, it would work on slots that the snapshot then
    // overwrites.
    worldmap_apply_party_riding_changes();
  } else if ((r.flags & kPlaceAtFlyingVehicle) != 0) {
    r.flags = static_cast<u16>(r.flags & ~kPlaceAtFlyingVehicle);
    place_at_flying_vehicle();
  } else {
    place_at_arrival();
  }
}

// Rebuilds the terrain around the camera: an identity matrix (4096 is 1.0), an empty block table,
// then the grid, the queue of missing blocks and the drain that loads them. The grid is worked out
// from the camera, so the party must have been placed first. Entries are zeroed here without being
// freed, since the leave handler has already released the blocks.
void reset_terrain_for_resume() {
  MATRIX& m = at<MATRIX>(worldmap_terrain_matrix);
  for (s32 i = 0; i < 3; i++) {
    for (s32 j = 0; j < 3; j++) m.m[i][j] = static_cast<s16>(i == j ? 4096 : 0);
    m.t[i] = 0;
  }
  for (u32 n = 0; n < kBlockTableEntries; n++) {
    qel_loop_poll();
    block_buffer(static_cast<s32>(n)) = 0;
  }
  word(worldmap_wave_phase_x) = 0;
  word(worldmap_wave_phase_z) = 1024;
  worldmap_terrain_update_grid(worldmap_camera);
  worldmap_terrain_queue_missing_blocks();
  worldmap_stream_drain();
}

// The music file into the music buffer, kept to the buffer's size.
void copy_music() {
  // One test picks both the source and the file whose size is used; the two must stay paired, or
  // the copy would take one piece of music with the length of the other.
  const bool flight = party::movement_mode() == party::kInFlight;
  const u32 source = cell(flight ? worldmap_flight_music : worldmap_music);
  s32 size =
      cd_get_aligned_file_size(word(flight ? worldmap_flight_music_file : worldmap_music_file));
  if (size > static_cast<s32>(kMusicBufferBytes)) size = kMusicBufferBytes;
  copy(mode::kMusicBuffer, source, size);
}

void start_sound(bool resuming) {
  // Only a fresh start has loaded a wave bank, so only it waits. The wait must come before the
  // free below, which releases the memory the bank was loaded from.
  if (!resuming) {
    while ((at<u16>(sound_driver::kFlags) & kSoundBusy) != 0) qel_loop_spin();
  }
  heap_free(cell(worldmap_wave_bank));
  sound_add_effect_bank(cell(field_audio::kSoundEffectBank));
  copy_music();
  // The buffer has to be filled before either branch. A resume restarts the sequence that
  // worldmap_open_map_start took back from the cached handle; a fresh start creates a new one from
  // the buffer.
  if (resuming) {
    sound_restart_seq(static_cast<u32>(word(mode::kMusicSeq)));
  } else {
    word(mode::kMusicSeq) = static_cast<s32>(sound_create_seq(mode::kMusicBuffer));
    sound_play_seq(static_cast<u32>(word(mode::kMusicSeq)), kFullVolume);
  }
}

// Every pair of a spawn list in order, up to the first without a start routine.
void spawn_list(u32 list, u32 entries) {
  // `entries` bounds a list that has no closing entry of kind 0.
  for (u32 k = 0; k < entries; k++) {
    qel_loop_poll();
    const ActorSpawn& s = folded<ActorSpawn>(list + sizeof(ActorSpawn) * k);
    if (s.kind == 0) return;
    worldmap_actor_spawn(s.kind, s.update);
  }
}

void fill_slots() {
  const s32 resuming = word(worldmap_resuming);
  const s32 area = word(worldmap_area_index);
  // A fresh start spawns the common actors before the area's own, and an area outside 0 to 8 gets
  // the common ones alone. A resume instead assigns each routine to its fixed slot, matching the
  // records restored from the snapshot. Values other than 0 and 1 fill nothing.
  if (resuming == 0) {
    spawn_list(worldmap_open_map_actors, kOpenMapListEntries);
    if (area < 0 || area >= kAreaLists) return;
    const u32 list = cell(worldmap_area_actor_lists + 4 * static_cast<u32>(area));
    if (folded<ActorSpawn>(list).kind != 0) spawn_list(list, kActorSlots);
  } else if (resuming == 1) {
    for (const Resume& r : kResumes) {
      qel_loop_poll();
      // In area 5, for example, the ferry, the airship and the rolling pair pass and object 69
      // does not; in area 8 only the rolling pair does among the rows tied to areas.
      if (r.first_area == kEvery || (area >= r.first_area && area <= r.last_area)) {
        worldmap_actor_set_kind(r.start, r.slot);
      }
    }
  }
}

}  // namespace

extern "C" {

// Disc reads overlap the building work, so each sync below guards the steps after it. Moving a
// step above its sync would let it use data that has not arrived.
void worldmap_open_map_start() {
  const bool resuming = word(worldmap_resuming) != 0;
  worldmap_init_display();

  RECT screen{0, 0, kScreenWidth, kScreenHeight};
  // The picture is copied aside and the copy waited for before the fade, which shows the picture
  // from that place.
  MoveImage(address_of(&screen), kSaveScreenX, kSaveScreenY);
  _sync();
  worldmap_fade_saved_screen(64, 0, 4, 2);

  cd_sync_reads(0);
  worldmap_read_area_files();
  while (cd_get_pending_read_count() > 2) qel_loop_spin();
  worldmap_unpack_area_data();

  // The slots must exist before place_party, which may copy the saved table into them.
  worldmap_actor_alloc_slots();

  word(worldmap_menu_requested) = 0;
  word(worldmap_button_combo_held) = 0;
  word(worldmap_button_combo_held_last) = 0;
  word(worldmap_button_combo_pressed) = 0;
  word(worldmap_view_kind) = 0;
  word(sprite::kFrameSkip) = 1;
  word(worldmap_screen_fade_rate) = 2;
  word(worldmap_screen_fade_step) = 4;
  word(worldmap_screen_fade_active) = 1;
  cell(worldmap_cloud_draw_hook) = kCloudsMoveCode;
  worldmap_terrain_compute_cull_normals();

  if (resuming) {
    // The sequence that was playing is stopped before it is released. The cached handle then
    // becomes the current one and its old cell is cleared, so one cell alone holds it.
    sound_stop_all_seqs();
    sound_release_seq(static_cast<u32>(word(mode::kMusicSeq)));
    word(mode::kMusicSeq) = word(mode::kMusicCachedSeq);
    word(mode::kMusicCachedSeq) = 0;
  } else {
    mode_stop_music();
  }

  place_party(resuming);

  // Up to two reads may still be running since the unpacking above; the image uploads need them
  // finished.
  cd_sync_reads(0);
  worldmap_upload_area_image();
  worldmap_terrain_upload_image();
  worldmap_objects_build();
  worldmap_read_area_sound_files();
  worldmap_sky_init();

  worldmap_map_overlay_init();
  worldmap_billboards_resolve_lists();
  sprite_alloc_queues(kSpriteQueueSize);
  worldmap_footprints_alloc();

  worldmap_clouds_scatter();
  worldmap_texture_anim_create();
  worldmap_texture_anim2_create();
  worldmap_horizon_init();
  worldmap_effects_alloc_slots();
  // Waits for the sound files requested above, which the wave bank below is loaded from.
  cd_sync_reads(0);

  if (!resuming)
    word(mode::kMusicWaveBank) = static_cast<s32>(sound_load_wave_bank(cell(worldmap_wave_bank)));

  cd_select_directory(kMusicDirectory, 0);

  if (resuming) {
    reset_terrain_for_resume();
  } else {
    worldmap_terrain_reset_at();
    s32 queued = 0;
    // Steps the stream once a frame, at least once, until no more than one request is left in the
    // queue.
    do {
      worldmap_stream_step();
      VSync(0);
      queued = worldmap_stream_count_queued();
    } while (queued > 1);
  }

  start_sound(resuming);
  // This has to follow place_party, or the restored table would overwrite the routines set here.
  fill_slots();

  // The lock is cleared first, so a value left by another area does not linger; area 0 alone sets
  // it again.
  at<u8>(field_frame::kModeGearRidingLock) = 0;
  if (word(worldmap_area_index) == kAreaWithGroup14) {
    worldmap_effects_start_emitters(kGroup14, 0, 0);
    at<u8>(field_frame::kModeGearRidingLock) = 1;
  }

  worldmap_terrain_alloc_packets();
  worldmap_effects_alloc_quads();
  worldmap_clouds_alloc_quads();
  worldmap_billboards_alloc_quads();

  // On a resume the timers came back with the snapshot, and a reset would discard them.
  if (!resuming) worldmap_encounter_reset_timers();
  text_load_palette(304, 480);
}

void worldmap_open_map_leave() {
  // A result of 0 fades the music out, 1 keeps the map for a resume, and any other value does
  // neither.
  const s32 result = word(worldmap_loop_result);
  if (result == 0) sound_set_seq_fade(static_cast<u32>(word(mode::kMusicSeq)), 0, kFadeOutTicks);
  sound_stop_all_effects();
  // The bank is taken from the sound driver before its memory is freed.
  sound_remove_effect_bank(cell(field_audio::kSoundEffectBank));
  heap_free(cell(field_audio::kSoundEffectBank));

  for (s32 n = 0; n < kActorSlots; n++) {
    qel_loop_poll();
    WorldmapActor& a = actor_at(actor_record(n));
    if (a.sprite != 0) {
      sprite_destroy(a.sprite);
      // Cleared before the snapshot is taken, so the saved slots carry no address of a destroyed
      // sprite into the next start.
      a.sprite = 0;
    }
  }
  // The save has to come before the frees below, since it reads the slot table through its
  // pointer.
  if (result == 1) {
    transfer_snapshot(true);
    at<u16>(kEntryWord) = static_cast<u16>(at<u16>(kEntryWord) | kResumeFlag);
  }

  window_close(worldmap_path_window);
  window_close(worldmap_destination_window);

  // Reads each object's model to free its packets and owned block, so it must run while the model
  // data is still allocated.
  worldmap_objects_free();
  worldmap_billboards_free_quads();
  sprite_free_queues();
  worldmap_clouds_free();
  worldmap_clouds_free_quads();
  worldmap_footprints_free();
  worldmap_texture_anim_free();
  worldmap_texture_anim2_free();
  worldmap_effects_free_slots();
  worldmap_effects_free_quads();
  worldmap_terrain_free_blocks();

  heap_free(display_buffer(0).ot);
  heap_free(display_buffer(1).ot);
  heap_free(display_buffer(0).packets);
  heap_free(display_buffer(1).packets);
  heap_free(cell(worldmap_area_data));
  for (u32 k = 0; k < 3; k++) {
    qel_loop_poll();
    const u32 character = cell(worldmap_character_models + 4 * k);
    // A cell may be 0 for a member without a character or gear model, and is then skipped.
    if (character != 0) heap_free(character);
    const u32 gear = cell(worldmap_gear_models + 4 * k);
    if (gear != 0) heap_free(gear);
  }
  worldmap_actor_free_slots();

  // Only one of the two stream buffers is freed, chosen by the file mode.
  heap_free(cell(host_file_mode() ? worldmap_stream_host_buffer : worldmap_stream_disc_buffer));
  heap_free(cell(worldmap_stream_drain_buffer));
}

}  // extern "C"
