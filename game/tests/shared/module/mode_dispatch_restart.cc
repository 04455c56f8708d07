// The mode switch for test modules without the mode kernel: the heap's fatal errors and the
// kernel's restarts reach it, and it hands the code to the host as the real switch's restart
// does, which stops the test's game.
#include "runtime/imports.h"

extern "C" void mode_dispatch(s32 code) { qel_restart(1, static_cast<u32>(code)); }
