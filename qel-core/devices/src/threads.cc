#include "qel_core/devices/threads.h"

#include <sched.h>

#include <cstdlib>

#include "qel_gpu/pixels.h"
#include "qel_spu/worker.h"

namespace qel_core::devices::threads {

unsigned processors_in_affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

unsigned asked(const char* value) {
  if (value == nullptr || value[0] < '1' || value[0] > '8' || value[1] != '\0') return 0;
  return static_cast<unsigned>(value[0] - '0');
}

// Measured on the slice's whole run and the arena's match side by side with the threads off
// (the README): neither thread paid on a machine other programs kept busy, so each starts only
// when asked for; and never on one processor, where it only adds its hand-overs and wakes to the
// game's own work. The drawing thread needs kFewestForDrawing: on two beside a busy loop the
// game's thread lost its turns to the worker's, and every split ran at 0.66 to 1.06 of none's
// speed (the whole run 0.79); on four beside two, the whole run 1.2 times as fast.
Plan plan_for(unsigned processors, unsigned sound_asked, unsigned drawing_asked) {
  if (processors < 2) return {};
  return {.sound = sound_asked > 0,
          .drawing = drawing_asked > 0 && processors >= kFewestForDrawing};
}

unsigned processors_at_start() {
  static const unsigned at_start = [] {
    const unsigned processors = processors_in_affinity();
    const Plan plan = plan_for(processors, asked(std::getenv("QEL_SPU_THREAD")),
                               asked(std::getenv("QEL_GPU_DRAWING_THREAD")));
    qel_spu::set_sound_thread_default(plan.sound);
    qel_gpu::raster::set_drawing_thread_default(plan.drawing);
    return processors;
  }();
  return at_start;
}

}  // namespace qel_core::devices::threads
