// The assist's frame along a long route: a field of 4,096 triangles (64 x 32 cells of 16 units)
// crossed by two raised slides only a leap passes, with six other actors about, walked end to end
// by the closed-loop test walker. A frame is what `Assist::step` does: the field read from game
// memory and the assist's frame over it (over the walker's snapshot, which holds the moved
// player). Aim: under 1/100 of a console frame (167 us) on average; the largest frame, in this
// thread's processor time, is reported beside it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>

#include "crossing_field.h"
#include "qel_core/readers/field/search.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"
#include "walker.h"

namespace {

using namespace qel_core;
using namespace qel_core::assist::testing;
namespace kit = qel_testkit::field;

// This thread's processor time in microseconds: a frame's own cost, whatever else the machine
// runs meanwhile.
double thread_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

struct Crossing {
  Crossing() {
    kit::SyntheticField field;
    bench::add_crossing(field);
    field.work.controlled = 0;
    field.work.map = kMap;
    if (!field.place(memory.memory(), qel_testkit::game_memory::kFreeRam)) std::abort();
    snapshot = *field::Field::read(memory.memory());
    goal = {1000, 0, 264};
    goal_triangle = *(*snapshot.layers)[0].locate(goal.x, goal.z);
  }

  qel_testkit::game_memory::ModuleMemory memory;
  field::Field snapshot;
  field::V3 goal;
  std::uint32_t goal_triangle = 0;
};

void BM_AssistFrameAlongALongRoute(benchmark::State& state) {
  static Crossing c;
  *field::Leaps::borrow() = field::Leaps{};
  Walker walker{c.snapshot};
  const assist::Assist fresh{.intent = assist::Walk{.to = c.goal, .triangle = c.goal_triangle},
                             .map = kMap};
  assist::Assist task = fresh;
  double largest = 0;
  std::uint64_t walks = 0, frames = 0, leaps = 0;
  for (auto _ : state) {
    const double started = thread_us();
    const std::uint16_t map = assist::map_word(c.memory.memory());
    benchmark::DoNotOptimize(field::Field::read(c.memory.memory()));
    const assist::Frame frame = task.advance(map, walker.field, context::Walk{});
    largest = std::max(largest, thread_us() - started);
    ++frames;
    if (!frame.outcome) {
      walker.move(frame.actions);
      continue;
    }
    state.PauseTiming();
    if (*frame.outcome != assist::Outcome::Arrived) {
      state.SkipWithError("the walk did not arrive");
      break;
    }
    ++walks;
    leaps += walker.landings.size();
    walker = Walker{c.snapshot};
    task = fresh;
    state.ResumeTiming();
  }
  state.counters["largest_us"] = largest;
  const double walked = walks ? static_cast<double>(walks) : 1;
  state.counters["frames_per_walk"] = static_cast<double>(frames) / walked;
  state.counters["leaps_per_walk"] = static_cast<double>(leaps) / walked;
}
BENCHMARK(BM_AssistFrameAlongALongRoute)->Unit(benchmark::kMicrosecond);

}  // namespace
