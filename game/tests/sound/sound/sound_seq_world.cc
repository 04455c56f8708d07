// The sequence test module's doubles for the driver routines built later: the reverb and the
// instrument selection log what they are given and whether the tick is held off meanwhile.
#include "runtime/cells.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "sound_seq_entries.h"
#include "sound_test_support.h"

using namespace sound_seq_test;

namespace {

u32 tick_held() {
  return qel_event(at<u32>(sound_driver::kTickEvent) & 0xFFFF).enabled != 0 ? 0 : 1;
}

}  // namespace

extern "C" {

void sound_set_reverb(s32 type, s32 depth, s32 delay, s32 feedback) {
  sound_test::log(kTagReverb);
  sound_test::log(static_cast<u32>(type));
  sound_test::log(static_cast<u32>(depth));
  sound_test::log(static_cast<u32>(delay));
  sound_test::log(static_cast<u32>(feedback));
  sound_test::log(tick_held());
}

void sound_select_instrument(u8 instrument, u32 channel) {
  sound_test::log(kTagInstrument);
  sound_test::log(instrument);
  sound_test::log(channel);
  sound_test::log(tick_held());
}

}  // extern "C"
