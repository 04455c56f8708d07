// Doubles of what scenes 10, 13 and 16 call beyond the scenes suite's doubles: the matrix scale
// (its arithmetic, and its call logged), the water's height (from a word the host sets) and the
// emitters' stop. Weak, so another suite's doubles of the same routines may take their place.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "tests/shared/module/call_log_append.h"
#include "tests/worldmap/scenes/worldmap_scenes_ids.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"
#include "worldmap_scenes_10_13_16_ids.h"

using namespace worldmap_scenes_10_13_16_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[worldmap_scenes_test::kLogWords] = {tag, a, b, c};
  append_call(worldmap_scenes_test::kLog, worldmap_scenes_test::kLogCapacity, words);
}
u32 w(s32 v) { return static_cast<u32>(v); }

}  // namespace

// Column j scaled by v[j] / 4096, as the geometry library does.
__attribute__((weak)) void ScaleMatrix(u32 m, u32 v) {
  MATRIX& r = folded<MATRIX>(m);
  const VECTOR& s = folded<VECTOR>(v);
  log_call(kScaleMatrix, w(s.vx), w(s.vy), w(s.vz));
  const s32 k[3] = {s.vx, s.vy, s.vz};
  for (s32 i = 0; i < 3; i++) {
    for (s32 j = 0; j < 3; j++) r.m[i][j] = static_cast<s16>((r.m[i][j] * k[j]) >> 12);
  }
}

extern "C" {

__attribute__((weak)) s32 worldmap_terrain_get_wave_height(s32 x, s32 z) {
  log_call(kWaveHeight, w(x), w(z));
  return at<s32>(kWaveHeightResult);
}

__attribute__((weak)) u32 worldmap_effects_stop_emitters(s32 group) {
  log_call(kStopEmitters, w(group));
  return 0;
}

}  // extern "C"
