// The battle stage test modules' entries: one case per routine under test, its arguments from
// the argument words. Each module's export hands its entries here.
#include "battle/battle.h"
#include "battle/stage/stage.h"
#include "battle_stage_ids.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace battle_stage_test;

namespace {
// Reads argument word i from memory at the moment of the call. The area holds eight words, so i
// stays below 8.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
}  // namespace

u32 battle_stage_entry(u32 entry) {
  switch (entry) {
    case kInitGeom:
      InitGeom();
      return 0;
    case kSetFrame:
      battle::area().ot = arg(0);
      battle::area().buffer = static_cast<s32>(arg(1));
      return 0;
    case kApplyLights:
      battle_apply_stage_lights();
      return 0;
    case kDrawScenery:
      battle_draw_stage_scenery();
      return 0;
    case kDrawSky:
      battle_draw_stage_sky();
      return 0;
    case kFrames:
      // The frame count is read again from the argument words before every frame, so it holds only
      // while the drawing leaves that area alone.
      for (u32 f = 0; f < arg(0); f++) {
        battle_apply_stage_lights();
        battle_draw_stage_scenery();
        battle_draw_stage_sky();
        // Flipping after the drawing lets the first frame use the buffer chosen through kSetFrame.
        // The sum only alternates between 0 and 1, so any other starting value breaks it.
        battle::area().buffer = 1 - battle::area().buffer;
      }
      return 0;
    case kRatan2:
      return static_cast<u32>(ratan2(static_cast<s32>(arg(0)), static_cast<s32>(arg(1))));
    case kRotMatrixYXZ:
      RotMatrixYXZ(arg(0), arg(1));
      return 0;
    case kBuildRotation:
      gpu_build_rotation_matrix(arg(0), arg(1));
      return 0;
    case kVectorNormalS:
      VectorNormalS(arg(0), arg(1));
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(static_cast<s32>(arg(0))));
  }
  // An entry without a case gives all ones.
  return 0xFFFFFFFF;
}
