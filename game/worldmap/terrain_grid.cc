// The terrain block grid: the 9 x 9 block numbers around the camera, the table of held block
// buffers, the origin's wrap as the camera crosses block edges, and the reads of the blocks that
// enter the grid, queued on the read stream from the row- or column-ordered block file.
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kUnitsPerBlockEighth = 256;  // a block in whole units / 8
constexpr s32 kCentreFirst = 3;            // the centre 3 x 3: rows and columns 3 to 5
constexpr s32 kCentreLast = 5;
constexpr s32 kEdgeFirst = 1;  // an edge row or column without its corners
constexpr s32 kEdgeLast = 7;
constexpr s32 kEdges[2] = {0, kGridSide - 1};
constexpr u32 kCornerCount = 4;

s16 grid_block(s32 row, s32 column) { return grid().cells[kGridSide * row + column]; }

// Nine grid columns (or rows) along one axis: the first from the position's coordinate and the
// window's place, the rest one block on each, around the wrap.
void grid_axis(s32 coordinate, s32 window, s32 blocks, s32 (&out)[kGridSide]) {
  const s32 units = (coordinate >> 12) / 8;
  s32 a = units - kUnitsPerBlockEighth * window - 2 * kUnitsPerBlockEighth;
  if (a < 0) {
    a += kUnitsPerBlockEighth * blocks;
  } else if (a > kUnitsPerBlockEighth * blocks) {
    a -= kUnitsPerBlockEighth * blocks;
  }
  s32 first = a >> 8;
  // One correction leaves areas under four blocks wide below column 0 near their low edge; the
  // column is taken around the area as every other (an area one block wide gives nine 0s).
  if (first < 0 && blocks > 0) first = first % blocks + blocks;
  if (first >= blocks) first = 0;
  out[0] = first;
  for (s32 j = 1; j < kGridSide; j++) {
    qel_loop_poll();
    const s32 next = out[j - 1] + 1;
    out[j] = next >= blocks ? 0 : next;
  }
}

// Where a block lies in one of the two block files, and how its read is requested.
struct BlockFile {
  bool host;
  s32 first_sector;  // disc: the file's first sector
  u32 name;          // host-file mode: the file's name record

  static BlockFile of(s32 file) {
    if (host_file_mode()) return {true, 0, cd_get_pc_file_name(file)};
    return {false, static_cast<s32>(cd_get_file_sector(file)), 0};
  }

  void request(s32 position, u32 buffer) const {
    if (host) {
      worldmap_stream_add_host_request(name, position * static_cast<s32>(kSectorBytes), kBlockBytes,
                                       buffer);
    } else {
      worldmap_stream_add_disc_request(first_sector + position, kBlockBytes, buffer);
    }
  }
};

BlockFile row_file() { return BlockFile::of(word(worldmap_terrain_row_file)); }
BlockFile column_file() { return BlockFile::of(word(worldmap_terrain_column_file)); }

// A block's place in the column file: the area's columns one after the other, each z first.
s32 column_position(s32 block) {
  return qel_mips_rem(block, blocks_x()) * blocks_z() + qel_mips_div(block, blocks_x());
}

// Gives a grid block without a buffer its buffer at once; false for a block held already, or
// one that names no entry of the table.
bool take_missing(s32 block, u32& buffer) {
  if (!in_block_table(block) || block_buffer(block) != 0) return false;
  buffer = heap_alloc(kBlockBytes, heap::kFirstFit);
  block_buffer(block) = buffer;
  return true;
}

void end_list(const BlockFile& file) {
  if (file.host) {
    worldmap_stream_add_host_request(0, 0, 0, 0);
    worldmap_stream_submit_host_list();
  } else {
    worldmap_stream_add_disc_request(0, 0, 0);
    worldmap_stream_submit_disc_list();
  }
}

// Queues the read of the grid cell's block from the row file, when the block is missing.
void queue_from_rows(const BlockFile& rows, s32 row, s32 column) {
  const s32 block = grid_block(row, column);
  u32 buffer = 0;
  if (take_missing(block, buffer)) rows.request(block, buffer);
}

bool in_grid(s32 block) {
  for (s32 k = 0; k < kGridCells; k++) {
    if (grid().cells[k] == block) return true;
  }
  return false;
}

// Releases the blocks of the previous grid that the grid no longer holds.
void release_departed() {
  for (s32 k = 0; k < kGridCells; k++) {
    qel_loop_poll();
    const s32 block = previous_grid().cells[k];
    if (!in_block_table(block) || block_buffer(block) == 0 || in_grid(block)) continue;
    heap_free(block_buffer(block));
    block_buffer(block) = 0;
  }
}

// The axis of one origin coordinate: a step back into the centre block when it left it, the
// window's place after.
s32 wrap_axis(s32& coordinate, s16 below, s16 above) {
  s32 crossed = 0;
  if (coordinate < -kBlockSpan) {
    coordinate += kBlockSpan;
    crossed = below;
  } else if (coordinate > kBlockSpan) {
    coordinate -= kBlockSpan;
    crossed = above;
  }
  return crossed;
}

}  // namespace

extern "C" {

void worldmap_terrain_reset_at() {
  for (u32 k = 0; k < sizeof(MATRIX); k += 4) {
    cell(worldmap_terrain_matrix + k) = cell(worldmap_identity_matrix + k);
  }
  for (u32 n = 0; n < kBlockTableEntries; n++) {
    qel_loop_poll();
    block_buffer(static_cast<s32>(n)) = 0;
  }
  const VECTOR& start = at<VECTOR>(worldmap_player_position);
  origin().vx = start.vx & kInBlockMask;
  origin().vy = 0;
  origin().vz = start.vz & kInBlockMask;
  word(worldmap_wave_phase_x) = 0;
  word(worldmap_wave_phase_z) = 1024;
  camera_block_cell().vx = 2;
  camera_block_cell().vy = 0;
  camera_block_cell().vz = 2;
  worldmap_terrain_update_grid(worldmap_player_position);
  worldmap_terrain_queue_missing_blocks();
}

void worldmap_terrain_update_grid(u32 position) {
  previous_grid() = grid();
  const VECTOR& p = folded<VECTOR>(position);
  s32 columns[kGridSide];
  s32 rows[kGridSide];
  grid_axis(p.vx, camera_block_cell().vx, blocks_x(), columns);
  grid_axis(p.vz, camera_block_cell().vz, blocks_z(), rows);
  for (s32 r = 0; r < kGridSide; r++) {
    for (s32 c = 0; c < kGridSide; c++) {
      qel_loop_poll();
      grid().cells[kGridSide * r + c] = static_cast<s16>(columns[c] + blocks_x() * rows[r]);
    }
  }
}

void worldmap_terrain_wrap_origin() {
  VECTOR& o = origin();
  const s32 crossed = wrap_axis(o.vx, 4, 8) | wrap_axis(o.vz, 1, 2);
  crossed_edges() = static_cast<s16>(crossed);
  camera_block_cell().vx = static_cast<s16>((o.vx >> kBlockShift) + 2);
  camera_block_cell().vz = static_cast<s16>((o.vz >> kBlockShift) + 2);
}

void worldmap_terrain_queue_missing_blocks() {
  const BlockFile rows = row_file();
  // On disc the centre 3 x 3 goes first, in a list of its own.
  if (!rows.host) {
    for (s32 r = kCentreFirst; r <= kCentreLast; r++) {
      for (s32 c = kCentreFirst; c <= kCentreLast; c++) {
        qel_loop_poll();
        queue_from_rows(rows, r, c);
      }
    }
    end_list(rows);
  }
  for (s32 r = 0; r < kGridSide; r++) {
    for (s32 c = 0; c < kGridSide; c++) {
      qel_loop_poll();
      queue_from_rows(rows, r, c);
    }
  }
  end_list(rows);
}

void worldmap_terrain_load_new_edges() {
  release_departed();
  const BlockFile rows = row_file();
  const BlockFile columns = column_file();
  u32 buffer = 0;
  bool row_requested = false;
  for (const s32 r : kEdges) {
    for (s32 c = kEdgeFirst; c <= kEdgeLast; c++) {
      qel_loop_poll();
      const s32 block = grid_block(r, c);
      if (!take_missing(block, buffer)) continue;
      rows.request(block, buffer);
      row_requested = true;
    }
  }
  for (const s32 c : kEdges) {
    for (s32 r = kEdgeFirst; r <= kEdgeLast; r++) {
      qel_loop_poll();
      const s32 block = grid_block(r, c);
      if (take_missing(block, buffer)) columns.request(column_position(block), buffer);
    }
  }
  // The corners come with the rows when a row was read, else with the columns.
  for (u32 k = 0; k < kCornerCount; k++) {
    qel_loop_poll();
    const s32 corner = at<s16>(worldmap_terrain_grid_corner_cells + 2 * k);
    if (corner < 0 || corner >= kGridCells) continue;
    const s32 block = grid().cells[corner];
    if (!take_missing(block, buffer)) continue;
    if (row_requested) {
      rows.request(block, buffer);
    } else {
      columns.request(column_position(block), buffer);
    }
  }
  end_list(rows);
}

void worldmap_terrain_free_blocks() {
  for (u32 n = 0; n < kBlockTableEntries; n++) {
    qel_loop_poll();
    const u32 buffer = block_buffer(static_cast<s32>(n));
    if (buffer != 0) heap_free(buffer);
  }
}

}  // extern "C"
