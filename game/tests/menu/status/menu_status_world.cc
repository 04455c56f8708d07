// The menu status test module's doubles: the sound driver's output mode, kept in a cell the
// tests set and read, with the sets it was asked for counted.
#include "menu_status_entries.h"
#include "runtime/memory.h"
#include "sound/sound.h"

using namespace menu_status_test;

extern "C" {

s32 sound_get_output_mode() { return at<s32>(kOutputMode); }

void sound_set_output_mode(s32 mode) {
  at<u32>(kModeSets) += 1;
  at<s32>(kLastModeSet) = mode;
  at<s32>(kOutputMode) = mode;
}

}  // extern "C"
