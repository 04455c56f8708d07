// What the sky and the horizon share: the camera's view turned by the camera's own heading, in
// which their corner tables stand, and the ordering-table entry of a depth.
#include "gte/gte.h"
#include "models/models.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace worldmap {

void load_heading_view(u32 angles, u32 turn, u32 view) {
  SVECTOR& a = folded<SVECTOR>(angles);
  a.vx = 0;
  a.vy = at<SVECTOR>(worldmap_camera_angle).vy;
  a.vz = 0;
  RotMatrixYXZ(angles, turn);
  MATRIX& t = folded<MATRIX>(turn);
  t.t[0] = t.t[1] = t.t[2] = 0;
  CompMatrix(worldmap_camera_matrix, turn, view);
  set_rotation(view);
  qel_gte_SetTransMatrix(view);
}

// The current table's entry for a depth, or 0 for a depth past the table's end, where a link
// would write beyond it.
u32 depth_entry(s32 depth) {
  const s32 index = depth >> (at<u32>(models::kOtDepthShift) & 31);
  return index < kOtEntries ? ot_entry(index) : 0;
}

}  // namespace worldmap
