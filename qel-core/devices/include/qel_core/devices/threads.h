#pragma once

// The worker threads the devices start, the sound thread and the drawing thread, chosen once at
// start-up from the environment's QEL_SPU_THREAD and QEL_GPU_DRAWING_THREAD and the processors
// this process may run on: its affinity mask, which `taskset` or a container's share narrows,
// not the machine's count. The rule, measured (qel-core/devices/README.md): a thread starts only
// when asked for, and never where it can only slow the game down.

namespace qel_core::devices::threads {

// The processors in the calling thread's affinity mask now, at least 1.
unsigned processors_in_affinity();

// The workers a switch's value asks for: "1" to "8" so many, anything else (unset, "0") none.
// Each thread has one worker: more drawing workers sharing the draws by rows only waited on one
// another, so any number asks for the one.
unsigned asked(const char* value);

// The processors the drawing thread needs in the affinity mask before it starts.
inline constexpr unsigned kFewestForDrawing = 4;

struct Plan {
  bool sound = false;
  bool drawing = false;  // off: drawn on the game's thread
  bool operator==(const Plan&) const = default;
};
Plan plan_for(unsigned processors, unsigned sound_asked, unsigned drawing_asked);

// The processors read at start-up (the first call, made before main by the sound and GPU
// devices' units), whose plan then set the sound and drawing defaults.
unsigned processors_at_start();

}  // namespace qel_core::devices::threads
