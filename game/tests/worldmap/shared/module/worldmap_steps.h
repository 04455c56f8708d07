// The module side of what the world-map suites run as the world map's own routines will: the
// stream set up and an area selected as its main routine does them, and a camera move as the
// frame runs the terrain's part of it.
#pragma once

#include "system/system.h"
#include "worldmap/worldmap.h"

namespace worldmap_steps {

using namespace worldmap;

// The list block of the mode's kind and the drain buffer allocated, every count, slot and list
// pointer 0.
inline void stream_set_up() {
  if (host_file_mode()) {
    cell(worldmap_stream_host_buffer) = heap_alloc(kHostBufferBytes, heap::kFirstFit);
  } else {
    cell(worldmap_stream_disc_buffer) = heap_alloc(kDiscBufferBytes, heap::kFirstFit);
  }
  cell(worldmap_stream_drain_buffer) = heap_alloc(kDrainBufferBytes, heap::kFirstFit);
  const u32 zeroed[] = {worldmap_stream_request_count, worldmap_stream_read_slot,
                        worldmap_stream_write_slot, worldmap_stream_state};
  for (const u32 w : zeroed) cell(w) = 0;
  for (u32 k = 0; k < kListSlots; k++) {
    cell(worldmap_stream_disc_lists + 4 * k) = 0;
    cell(worldmap_stream_host_lists + 4 * k) = 0;
  }
}

// Area `index`'s file set copied into the ten file-number globals, the area's size and the
// loop's result, each sign-extended.
inline void select_area(s32 index) {
  word(worldmap_area_index) = index;
  const WorldmapArea& a =
      at<WorldmapArea>(worldmap_area_file_sets + sizeof(WorldmapArea) * static_cast<u32>(index));
  const u32 files[] = {worldmap_area_data_file,    worldmap_terrain_image_file,
                       worldmap_area_image_file,   worldmap_wave_bank_file,
                       worldmap_music_file,        worldmap_sound_bank_file,
                       worldmap_flight_music_file, worldmap_battle_music_file,
                       worldmap_terrain_row_file,  worldmap_terrain_column_file};
  for (u32 k = 0; k < 10; k++) word(files[k]) = a.file + 1 + static_cast<s32>(k);
  word(worldmap_area_blocks_x) = a.blocks_x;
  word(worldmap_area_blocks_z) = a.blocks_z;
  word(worldmap_loop_result) = a.default_result;
}

// The camera routines' addition to the origin and to the camera target (`camera`, a VECTOR kept
// wrapped), then the frame drawer's wrap, grid update, wait for a slot and edge loading.
// Returns the crossed edges.
inline u32 move(u32 camera, s32 dx, s32 dz) {
  origin().vx += dx;
  origin().vz += dz;
  VECTOR& target = at<VECTOR>(camera);
  target.vx += dx;
  target.vz += dz;
  worldmap_wrap_position(camera);
  worldmap_terrain_wrap_origin();
  const s16 crossed = crossed_edges();
  if (crossed != 0) {
    worldmap_terrain_update_grid(camera);
    worldmap_stream_wait_for_slot();
    worldmap_terrain_load_new_edges();
  }
  return static_cast<u16>(crossed);
}

}  // namespace worldmap_steps
