// The battle objects test module's entry: one case per routine under test, its arguments from
// the argument words.
#include "battle/objects/objects.h"
#include "battle_objects_ids.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace battle_objects_test;

// Runs one battle routine per call so that the host can test it from outside the module. The host
// writes the argument words at kArgs and calls qel_test with an entry number. The heap entries are
// handled there directly, and the rest are passed on by number range to models_and_surfaces, tmd,
// pool_and_tweens or battle_objects_services. Results come back as one word, or through memory
// whose address was among the arguments. Heap, pool and geometry state persists between calls, so
// setup entries must run before the entries that depend on them.
u32 battle_objects_services(u32 entry);

namespace {

// Word i of the argument block, so arg(3) reads 0x80000E0C. The block holds twenty words, which
// makes 19 the last valid index. The host's call() writes only the words it is given, so an
// omitted argument still holds the value of an earlier call.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// The same bits read as signed: 0xFFFFFFFF gives -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

u32 models_and_surfaces(u32 entry) {
  switch (entry) {
    case kBuildModelTable:
      battle_build_model_table(arg(0), arg(1));
      return 0;
    case kFreeModelTable:
      battle_free_model_table(arg(0), arg(1));
      return 0;
    case kBuildHierarchy:
      return battle_build_model_hierarchy(arg(0), arg(1), arg(2), arg(3), sarg(4), sarg(5),
                                          sarg(6));
    case kFreeHierarchy:
      battle_free_model_hierarchy(arg(0));
      return 0;
    case kPose:
      battle_pose_model_hierarchy(arg(0), sarg(1));
      return 0;
    case kPoseScaled:
      battle_pose_model_hierarchy_scaled(arg(0), sarg(1));
      return 0;
    case kBuildSurface:
      // Uses the whole argument block, words 0 to 19; a longer signature would need a larger kArgs
      // area.
      battle_build_surface(arg(0), arg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6), sarg(7),
                           sarg(8), sarg(9), sarg(10), sarg(11), sarg(12), sarg(13), arg(14),
                           arg(15), arg(16), arg(17), arg(18), arg(19));
      return 0;
    case kFreeSurface:
      battle_free_surface(arg(0));
      return 0;
    case kDotWithCrossNormal:
      return static_cast<u32>(battle_dot_with_cross_normal(arg(0), arg(1), arg(2), sarg(3)));
  }
  // Marks an entry without a case. A signed result of -1 has the same bits, so the value alone
  // does not prove that the entry was unknown.
  return 0xFFFFFFFF;
}

u32 tmd(u32 entry) {
  switch (entry) {
    case kTmdGetObject:
      return battle_tmd_get_object(arg(0));
    case kTmdPacketSize:
      return static_cast<u32>(battle_tmd_get_packet_size(arg(0)));
    case kTmdBuildPackets:
      battle_tmd_build_packets(arg(0), arg(1), sarg(2), sarg(3));
      return 0;
    case kTmdDrawObject:
      battle_tmd_draw_object(arg(0), arg(1), arg(2), sarg(3), sarg(4));
      return 0;
    case kTmdAddBlendTpage:
      battle_tmd_add_blend_tpage(arg(0));
      return 0;
    case kInitGeom:
      InitGeom();
      return 0;
    case kLoadTransform:
      // Both calls take the same MATRIX, and the loaded registers stay set for later entries that
      // use the geometry unit.
      qel_gte_SetRotMatrix(arg(0));
      qel_gte_SetTransMatrix(arg(0));
      return 0;
    case kSetGeomOffset:
      SetGeomOffset(sarg(0), sarg(1));
      return 0;
    case kSetGeomScreen:
      SetGeomScreen(sarg(0));
      return 0;
    case kLoadLights:
      SetLightMatrix(arg(0));
      SetColorMatrix(arg(1));
      qel_gte_SetBackColor(sarg(2), sarg(3), sarg(4));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 pool_and_tweens(u32 entry) {
  switch (entry) {
    case kCreatePool:
      battle_create_effect_pool(arg(0), sarg(1));
      return 0;
    case kAllocEntry:
      return battle_alloc_effect_entry(arg(0));
    case kFreeEntry:
      battle_free_effect_entry(arg(0), arg(1));
      return 0;
    case kFreePool:
      battle_free_effect_pool(arg(0));
      return 0;
    case kReleaseOfKind:
      battle_release_effects_of_kind(arg(0), arg(1), arg(2));
      return 0;
    case kReleasePart:
      battle_release_part_effects(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kReleaseTransient:
      battle_release_transient_effects(arg(0), arg(1));
      return 0;
    case kStepTweens:
      return battle_step_part_tweens(arg(0), arg(1), arg(2), sarg(3));
    case kStartTween:
      battle_start_part_tween(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), sarg(7),
                              sarg(8), sarg(9), sarg(10), sarg(11), sarg(12), sarg(13));
      return 0;
    case kTurnTo:
      battle_turn_part_to(arg(0), arg(1), sarg(2), sarg(3), sarg(4), sarg(5));
      return 0;
    case kStartHoming:
      battle_start_homing_turn(arg(0), arg(1), arg(2), sarg(3), sarg(4), sarg(5), sarg(6), sarg(7),
                               sarg(8));
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(sarg(0)));
    case kStepFrames: {
      // Frames of tween steps and plain posing over a list of hierarchies, as the battle frame
      // runs them; each frame's ORed status word into the output list.
      const u32 list = arg(1), count = arg(2), frames = arg(3), tag = arg(4), out = arg(5);
      // The list is read again for each frame, and zero frames or a zero count steps nothing.
      for (u32 f = 0; f < frames; f++) {
        u32 status = 0;
        for (u32 k = 0; k < count; k++) {
          const u32 h = at<u32>(list + 4 * k);
          // A scale of 4096 is 1.0 in 4.12, where kStepTweens takes its scale from the host.
          // Stepping comes before posing, so the pose follows this frame's step. Status words of 1
          // and 4 merge to 5, which no longer tells which hierarchy set which bit.
          status |= battle_step_part_tweens(arg(0), h, tag, 4096);
          battle_pose_model_hierarchy(h, 4096);
        }
        // A zero output address drops the statuses; otherwise the list needs one word per frame,
        // with frame 2 at out + 8.
        if (out != 0) at<u32>(out + 4 * f) = status;
      }
      return 0;
    }
  }
  return 0xFFFFFFFF;
}

}  // namespace

// Exported unmangled under a fixed name so the host can find it; the three unnamed parameters are
// ignored.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kHeapFree:
      heap_free(arg(0));
      return 0;
    case kHeapQuiet:
      return static_cast<u32>(heap_set_quiet_failures(sarg(0)));
  }
  // Must precede the last return, which would otherwise take the service entries, numbered from
  // 100, and answer 0xFFFFFFFF.
  if (entry >= kFirstService) return battle_objects_services(entry);
  if (entry <= kDotWithCrossNormal) return models_and_surfaces(entry);
  // The geometry setup entries, 30 to 34, are numbered amid the pool and tween entries, 19 to 36,
  // so they need their own range test.
  if (entry <= kTmdAddBlendTpage || (entry >= kInitGeom && entry <= kLoadLights)) return tmd(entry);
  return pool_and_tweens(entry);
}
