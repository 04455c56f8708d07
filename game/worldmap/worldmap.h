// The world map's shared records, units and globals: the terrain block grid, its blocks and
// wrap-around, and the read stream that fills the blocks. Globals sit at their console addresses
// (worldmap/globals.table); records are reached through game pointers, so through the fold.
#pragma once

#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/geometry.h"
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
}
