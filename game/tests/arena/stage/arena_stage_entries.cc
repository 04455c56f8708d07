// The arena stage test module's entry: the measures and the floor's routines one by one.
#include "arena/arena.h"
#include "arena/camera.h"
#include "arena/stage.h"
#include "arena_stage_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"

using namespace arena_stage_test;

// Dispatches one host call to one arena routine and hands the result back as a word. Signed
// results are cast, so the host casts them back; routines without a result return 0, and their
// effect has to be read from memory. An unknown entry gives 0xFFFFFFFF, the same word as a
// routine's own -1.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  // The entry passes only three words, so a routine with four arguments takes them from kArgs,
  // which the host fills before the call.
  const auto arg = [](u32 k) { return at<s32>(kArgs + 4 * k); };
  switch (entry) {
    case kDistance:
      return static_cast<u32>(arena_vector_get_distance(a, b));
    case kFlatDistance:
      return static_cast<u32>(arena_vector_get_flat_distance(a, b));
    case kFlatLength:
      return static_cast<u32>(arena_vector_get_flat_length(a));
    case kLength:
      return static_cast<u32>(arena_vector_get_length(a));
    case kGroundHeight:
      return static_cast<u32>(arena_stage_get_ground_height(a, static_cast<s32>(b)));
    case kGroundSquare:
      return arena_stage_get_ground_square(a);
    case kKeepInside:
      arena_stage_keep_step_inside(a, b, static_cast<s32>(c));
      return 0;
    case kWidenSpans:
      arena_stage_widen_row_spans(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kDrawShadow:
      arena_stage_draw_shadow(a, b, c);
      return 0;
    case kHeights: {
      u32 sum = 0;
      for (u32 k = 0; k < a; k++) {
        // Scatters the points over 4000 to 27999 on both axes, the same ones on each run: k = 1
        // gives x = 11919 and z = 12729.
        VECTOR p = {static_cast<s32>(4000 + (k * 7919) % 24000), -300,
                    static_cast<s32>(4000 + (k * 104729) % 24000), 0};
        sum += static_cast<u32>(arena_stage_get_ground_height(address_of(&p), 1));
      }
      return sum;
    }
    case kEaseStep:
      return static_cast<u32>(
          arena_camera_ease_step(static_cast<s32>(a), static_cast<s32>(b), static_cast<s32>(c)));
    case kViewMode:
      arena_camera_apply_view_mode(static_cast<s32>(a));
      return 0;
    case kFrameBout:
      arena_camera_frame_actors_for_bout();
      return 0;
    case kOrbit:
      arena_camera_update_orbit(static_cast<s32>(a));
      return 0;
    case kVictory:
      arena_camera_update_victory_view(a);
      return 0;
    case kSetScreen:
      // InitGeom sets defaults of its own, so it has to come before the two setters.
      InitGeom();
      SetGeomOffset(static_cast<s32>(a), static_cast<s32>(b));
      SetGeomScreen(static_cast<s32>(c));
      return 0;
  }
  return 0xFFFFFFFF;
}
