// The stage's pace: a battle frame stands for frameTicks + 1 console frames, and the stage moves
// in steps of two, an odd frame carried to the next battle frame; then the surface wind, which
// moves by steps, and the highlight pulse, which moves once a frame and brightens the ambient
// colour of highlighted combatants.
#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace battle;

constexpr s32 kConsoleFramesPerStep = 2;
constexpr s32 kMostTicksCarried = 5;  // from here on the frame takes three steps and keeps none
constexpr s32 kMostRemainder = 6;
constexpr s32 kWindTurnPerStep = 56;
constexpr u32 kStepCountBits = 0x1FFF;
constexpr s32 kWindDivisor = 800;
constexpr s32 kWindLeast = 4;
constexpr s32 kPulseTurnPerFrame = 128;
constexpr s32 kPulseDivisor = 32;
constexpr s32 kUnit = 4096;

s32& remainder() { return at<s32>(kStageFrameRemainder); }
s16& global16(u32 address) { return at<s16>(address); }

// 0 to 2 * 4096 from the cosine of a 4096-per-turn angle.
s32 raised_cosine(s16 angle) { return gpu_get_cos(angle) + kUnit; }

}  // namespace

extern "C" {

s32 battle_count_stage_steps() {
  const s32 t = area().frameTicks + remainder();
  remainder() = t >= kMostTicksCarried ? kMostRemainder : t + 1;
  s32 steps = 0;
  while (remainder() >= kConsoleFramesPerStep) {
    remainder() -= kConsoleFramesPerStep;
    steps += 1;
    qel_loop_poll();
  }
  return steps;
}

u32 battle_update_stage_pulses(s32 steps) {
  s16& wind = global16(kSurfaceWindPhase);
  wind = static_cast<s16>(wind + kWindTurnPerStep * static_cast<s32>(steps & kStepCountBits));
  global16(kSurfaceWindStrength) =
      static_cast<s16>(raised_cosine(wind) / kWindDivisor + kWindLeast);
  s16& pulse = global16(kHighlightPulsePhase);
  pulse = static_cast<s16>(pulse + kPulseTurnPerFrame);
  const s32 level = raised_cosine(pulse) / kPulseDivisor;
  global16(kHighlightPulseLevel) = static_cast<s16>(level);
  const u32 scene = at<u32>(kSceneData);
  u32 pulsed = 0;
  for (u32 channel = 0; channel < 3; ++channel) {
    const u8 ambient = folded<u8>(scene + kSceneAmbient + channel);
    pulsed |= u32{battle_add_scaled_capped(level, ambient)} << (8 * channel);
  }
  return pulsed;
}

}  // extern "C"
