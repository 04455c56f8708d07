// The module side of what the world-map suites run as the world map's own routines will: the
// stream set up as its main routine sets it up, and a camera move as the frame runs the
// terrain's part of it.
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
