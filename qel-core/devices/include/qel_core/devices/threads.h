#pragma once

// The worker threads the devices start, the sound thread and the drawing thread, chosen once at
// start-up from the environment's QEL_SPU_THREAD and QEL_GPU_DRAWING_THREAD (unset or "0": the
// work stays on the game's thread) and the processors this process may run on: its affinity
// mask, which `taskset` or a container's share narrows, not the machine's count. A thread starts
// only when asked for, and never where it can only slow the game down: neither on one
// processor, where it only adds its hand-overs and wakes to the game's work, and the drawing
// thread not on fewer than four (on two beside a busy loop the game's thread lost its turns to
// the worker's and every split ran at 0.66 to 1.06 of none's speed, the whole run 0.79, in nine
// alternated runs at load 60 to 75).
//
// Whether handing the draws over pays is tried as the frames go rather than guessed (qel-gpu's
// `HandOverTrial`: a cycle's first four windows of 30 frames hand over and draw on the game's
// thread in turn, and the rest of it keeps the faster, the game's thread unless handing over won
// by 3 %; a cycle is 900 frames after a trial handing over won and twice the last, up to 7,200,
// after one it lost), so that where it cannot pay it stays off; and a game thread that needs what
// it handed over does what is left itself instead of waiting for a worker that may have lost its
// processor. Measured side by side with `bench_slice` and `bench_arena` (medians of five
// alternated runs on a shared machine at load 65 to 90, busy loops on half the processors in
// use): on all 15 the drawing thread played the slice's whole run 1.6 times as fast as none (its
// world map 1.8, the arena's bout 1.04), on four 1.2 times (by split 0.73 to 1.52), and the
// processor time a frame stayed within 0.96 to 1.09 of none's in every split; at that load two
// runs alike differ by as much.
//
// A forked process keeps its sessions: before the fork every thread finishes what it was handed,
// and in the child, where only the forking thread goes on, each starts again at its next job.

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
