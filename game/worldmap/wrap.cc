// The area's wrap-around: positions kept inside the area, and differences taken the short way
// across its edges. Each corrects x and z by one area width at most and leaves y alone.
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

void wrap_into(s32& v, s32 extent) {
  if (v >= extent) v -= extent;
  if (v < 0) v += extent;
}

// A difference beyond the threshold either way was measured the long way round.
void shorten(s32& v, s32 threshold, s32 extent) {
  if (v < -threshold) {
    v += extent;
  } else if (v > threshold) {
    v -= extent;
  }
}

}  // namespace

extern "C" {

void worldmap_wrap_position(u32 position) {
  VECTOR& p = folded<VECTOR>(position);
  wrap_into(p.vx, blocks_x() << kBlockShift);
  wrap_into(p.vz, blocks_z() << kBlockShift);
}

void worldmap_wrap_offset(u32 difference) {
  VECTOR& d = folded<VECTOR>(difference);
  shorten(d.vx, kWrapThreshold, blocks_x() << kBlockShift);
  shorten(d.vz, kWrapThreshold, blocks_z() << kBlockShift);
}

void worldmap_wrap_world_offset(u32 difference) {
  VECTOR& d = folded<VECTOR>(difference);
  shorten(d.vx, kWorldWrapThreshold, blocks_x() * kBlockUnits);
  shorten(d.vz, kWorldWrapThreshold, blocks_z() * kBlockUnits);
}

}  // extern "C"
