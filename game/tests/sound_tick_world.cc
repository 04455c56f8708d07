// The tick test module's doubles for the driver routines built later: the output mode (mode 1
// and above switch stereo on), the reverb and the effect starts log what they are given; the CD
// volumes do nothing.
#include "runtime/memory.h"
#include "sound/sound.h"
#include "tests/sound_test_support.h"
#include "tests/sound_tick_entries.h"

using namespace sound_tick_test;

namespace {

constexpr u16 kStereo = 0x0100;

}  // namespace

extern "C" {

void sound_set_output_mode(s32 mode) {
  sound_test::log(kTagOutputMode);
  sound_test::log(static_cast<u32>(mode));
  at<s32>(kOutputMode) = mode;
  u16& flags = at<u16>(sound_driver::kFlags);
  flags = static_cast<u16>(mode >= 1 ? flags | kStereo : flags & ~kStereo);
}

s32 sound_get_output_mode() { return at<s32>(kOutputMode); }

void sound_set_reverb(s32 type, s32 depth, s32 delay, s32 feedback) {
  sound_test::log(kTagReverb);
  sound_test::log(static_cast<u32>(type));
  sound_test::log(static_cast<u32>(depth));
  sound_test::log(static_cast<u32>(delay));
  sound_test::log(static_cast<u32>(feedback));
}

void sound_play_effect_volume_pan(s32 effect, s32 volume, s32 pan) {
  sound_test::log(kTagPlayEffect);
  sound_test::log(static_cast<u32>(effect));
  sound_test::log(static_cast<u32>(volume));
  sound_test::log(static_cast<u32>(pan));
}

void sound_stop_effect(s32 effect) {
  sound_test::log(kTagStopEffect);
  sound_test::log(static_cast<u32>(effect));
}

void sound_set_cd_volume(s32, s32) {}
void sound_set_cd_mix_volume(s32) {}

}  // extern "C"
