// The arena's fixed tables in the game program's own data, at their module addresses inside the
// fixed area below the compiled data: the scene scripts' four spots, the ground friction by
// ground kind and the HUD factor. Written by the code, since no initialised data may place them.
#include "arena/arena.h"
#include "runtime/memory.h"

using namespace arena;

namespace {
constexpr s32 kSpotX[4] = {16384, 24576, 8192, 16384};
constexpr s32 kSpotZ[4] = {16384, 24576, 8192, 9216};
constexpr s32 kFriction[4] = {255, 0, 128, 0};
constexpr s32 kHudFactorValue = 4;
}  // namespace

extern "C" void arena_install_fixed_tables() {
  for (u32 k = 0; k < 4; k++) {
    at<s32>(kSceneSpotX + 4 * k) = kSpotX[k];
    at<s32>(kSceneSpotZ + 4 * k) = kSpotZ[k];
    at<s32>(kGroundFriction + 4 * k) = kFriction[k];
  }
  at<s32>(kHudFactor) = kHudFactorValue;
}
