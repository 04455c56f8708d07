// What the sound test modules share inside the module: the log their doubles write, and the
// driver's queue started as the start-up leaves it.
#pragma once

#include "runtime/types.h"

namespace sound_test {

// Appends a word to the log (kLog), up to its limit.
void log(u32 value);
// The library started, then the driver's pool, sound memory map, ring, callbacks and reserve.
void start_queue();
// The queue started, the random seed set and the tick's event opened and enabled.
void start_driver();

}  // namespace sound_test
