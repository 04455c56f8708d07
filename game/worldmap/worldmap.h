// The world map's shared records, units and globals: the terrain block grid, its blocks and
// wrap-around, the read stream that fills the blocks, and the area's files, images, data and
// texture animations. Globals sit at their console addresses (worldmap/globals.table); records
// are reached through game pointers, so through the fold.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "worldmap/global_addresses.h"

// One entry of a disc request list; a `sector` of 0 ends the list.
struct DiscReadRequest {
  s32 sector;
  s32 size;
  u32 destination;
};
static_assert(sizeof(DiscReadRequest) == 12);
static_assert(__builtin_offsetof(DiscReadRequest, size) == 4);
static_assert(__builtin_offsetof(DiscReadRequest, destination) == 8);

// One entry of a host-file request list; a `name` of 0 ends the list.
struct HostReadRequest {
  u32 name;
  s32 offset;
  s32 size;
  u32 destination;
};
static_assert(sizeof(HostReadRequest) == 16);
static_assert(__builtin_offsetof(HostReadRequest, offset) == 4);
static_assert(__builtin_offsetof(HostReadRequest, size) == 8);
static_assert(__builtin_offsetof(HostReadRequest, destination) == 12);

// The block numbers of the 9 x 9 grid around the camera, row-major: rows follow z, columns x.
struct BlockGrid {
  s16 cells[81];
};
static_assert(sizeof(BlockGrid) == 162);

// One area's file set: its files are `file` + 1 to `file` + 10.
struct WorldmapArea {
  s16 file;
  s16 blocks_x;
  s16 blocks_z;
  s16 default_result;
};
static_assert(sizeof(WorldmapArea) == 8);

// One image of a texture animation's frame list; a negative duration ends the list.
struct TexAnimFrame {
  s16 image;
  s16 duration;
};
static_assert(sizeof(TexAnimFrame) == 4);

// Where an animation's images go, and its frame list.
struct TexAnimSlot {
  RECT rect;
  u32 unread;
  u32 frames;
};
static_assert(sizeof(TexAnimSlot) == 16);

// One running texture animation: its images, its slot, the frame shown and the frames left.
struct TexAnim {
  u32 pixels;
  u32 slot;
  s16 frame;
  s16 countdown;
};
static_assert(sizeof(TexAnim) == 12);

namespace worldmap {

using namespace game_globals;

// World units in 20.12: a block is 2048 units, split in quarters of 1024.
constexpr s32 kBlockSpan = 0x800000;
constexpr s32 kInBlockMask = 0x7FFFFF;
constexpr u32 kBlockShift = 23;
constexpr s32 kWrapThreshold = 0x4000000;    // eight blocks
constexpr s32 kWorldWrapThreshold = 16384;   // the same in whole units
constexpr s32 kBlockUnits = 2048;

// The block table and the grid.
constexpr u32 kBlockTableEntries = 256;
constexpr u32 kBlockBytes = 1808;  // four quarters of 81 cell words and the attribute grid
constexpr u32 kSectorBytes = 2048;
constexpr s32 kGridSide = 9;
constexpr s32 kGridCells = 81;
constexpr s32 kGridCentre = 4;

// The read stream's lists: 16 slots of 88 entries, the last one all zero.
constexpr u32 kListSlots = 16;
constexpr u32 kSlotMask = 15;
constexpr s32 kListEntries = 88;
constexpr u32 kDiscListBytes = 1056;
constexpr u32 kHostListBytes = 1408;
constexpr u32 kDiscBufferBytes = 0x4200;
constexpr u32 kHostBufferBytes = 0x5800;
constexpr u32 kDrainBufferBytes = 2048;
constexpr s32 kReadThroughLimit = 18;  // a gap of up to 17 sectors is read, not sought
constexpr u32 kHostAttempts = 8;

// The reader's states (`worldmap_stream_state`).
enum StreamState : s32 {
  kStreamIdle = 0,
  kStreamSeeking = 1,
  kStreamReading = 2,
  kStreamPausing = 3,
  kStreamSettling = 4,
  kStreamDone = 5,
  kStreamLidOpen = 10,
  kStreamRecoverTracks = 11,
  kStreamRecoverPause = 12,
};

// What `worldmap_stream_step` reports.
enum StepResult : s32 {
  kStepQuiet = 0,
  kStepBusy = 1,
  kStepReleased = 2,
  kStepRecovering = 3,
};

// The CD library's callback statuses and the drive status's lid bit.
constexpr u32 kStatusUnderWay = 0;
constexpr u32 kStatusDataReady = 1;
constexpr u32 kStatusComplete = 2;
constexpr u8 kDriveLidOpen = 0x10;

// The stream callbacks' console code addresses, which the dispatch maps back to them.
constexpr u32 kCommandDoneCode = 0x80096A6C;
constexpr u32 kDataReadyCode = 0x80096C0C;

// Typed access to the globals.
inline s32& word(u32 address) { return at<s32>(address); }
inline u32& cell(u32 address) { return at<u32>(address); }
inline BlockGrid& grid() { return at<BlockGrid>(worldmap_terrain_grid); }
inline BlockGrid& previous_grid() { return at<BlockGrid>(worldmap_terrain_previous_grid); }
inline VECTOR& origin() { return at<VECTOR>(worldmap_terrain_origin); }
inline SVECTOR& camera_block_cell() { return at<SVECTOR>(worldmap_camera_block_cell); }
inline s16& crossed_edges() { return at<s16>(worldmap_terrain_crossed_edges); }
inline s32 blocks_x() { return word(worldmap_area_blocks_x); }
inline s32 blocks_z() { return word(worldmap_area_blocks_z); }

// Block numbers outside the table name no block: an area of more than 256 blocks reads none of
// the blocks it cannot hold.
inline bool in_block_table(s32 block) {
  return block >= 0 && block < static_cast<s32>(kBlockTableEntries);
}
inline u32& block_buffer(s32 block) {
  return at<u32>(worldmap_terrain_blocks + 4 * static_cast<u32>(block));
}

// Files come from a development host's file system when the name table is neither 0 nor -1.
inline bool host_file_mode() {
  const u32 names = at<u32>(cd::kPcFileNames);
  return names != 0 && names != 0xFFFFFFFF;
}

// The area's files, images, data and texture animations.
constexpr u32 kSoundEffectBank = 0x8006259C;  // the sound driver's current effect bank
constexpr u32 kMusicBufferBytes = 12800;      // `mode_music_buffer`
constexpr s32 kFullVolume = 127;
constexpr u32 kPaletteColours = 256;
constexpr u32 kPaletteBytes = 512;
constexpr u32 kEncounterSets = 16;
constexpr u32 kPathTableWords = 4;

}  // namespace worldmap

extern "C" {
// The read stream.
void worldmap_stream_add_disc_request(s32 sector, s32 size, u32 destination);
void worldmap_stream_add_host_request(u32 name, s32 offset, s32 size, u32 destination);
void worldmap_stream_submit_disc_list();
void worldmap_stream_submit_host_list();
s32 worldmap_stream_step();
s32 worldmap_stream_count_queued();
void worldmap_stream_wait_for_slot();
void worldmap_stream_drain();
void worldmap_sync_and_flush_cache();
// The CD library's callbacks, installed by their code addresses; widths as the dispatch map's.
void worldmap_stream_on_command_done(u32 status, u32 result);
void worldmap_stream_on_data_ready(u32 status, u32 result);

// The terrain block grid.
void worldmap_terrain_reset_at();
void worldmap_terrain_update_grid(u32 position);
void worldmap_terrain_wrap_origin();
void worldmap_terrain_load_new_edges();
void worldmap_terrain_queue_missing_blocks();
void worldmap_terrain_free_blocks();

// The wrap-around, in place on a VECTOR.
void worldmap_wrap_position(u32 position);
void worldmap_wrap_offset(u32 difference);
void worldmap_wrap_world_offset(u32 difference);

// The area's files and the party's models.
void worldmap_read_area_files();
void worldmap_read_area_sound_bank();
void worldmap_read_area_sound_files();
void worldmap_read_party_models();
void worldmap_replace_music(u32 source, s32 file);

// The area's images, palette fades, data and texture animations.
void worldmap_build_palette_fades(u32 source, u32 destination, s32 steps, u32 colour);
void worldmap_terrain_upload_image();
void worldmap_upload_area_image();
void worldmap_unpack_area_data();
void worldmap_unpack_scene_area_data();
void worldmap_texture_anim_create();
void worldmap_texture_anim2_create();
void worldmap_texture_anim_free();
void worldmap_texture_anim2_free();
}
