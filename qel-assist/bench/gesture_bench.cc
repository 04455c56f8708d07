// The recogniser's frame step with both hands tracked, against its aim of 1 % of a 90 Hz headset
// frame (111 µs). The frames are the scripted gestures' steps with both hands present, placed in
// front of a turned head, so that fists, scales, palms together and pinches all take their turn.
#include <benchmark/benchmark.h>

#include <vector>

#include "qel_assist/gesture.h"
#include "qel_assist/synthetic.h"

namespace {

using namespace qel_assist;

std::vector<gesture::HandFrame> frames() {
  const Quat head = Quat::about({0, 1, 0}, 0.4f) * Quat::about({1, 0, 0}, -0.2f);
  const char* names[] = {"rest",  "pause",     "inspect-left", "prayer",   "spread",
                         "pinch", "scale-out", "tap",          "swipe-up", "fist-turn"};
  std::vector<gesture::HandFrame> out;
  for (const char* name : names) {
    const std::vector<synthetic::Step> steps = *synthetic::gesture(name);
    for (const synthetic::Step& step : steps) {
      const auto placed = synthetic::in_front(step, {0.1f, 1.6f, 0.3f}, head);
      if (!placed[0] || !placed[1]) continue;
      out.push_back(step.frame(out.size() / 90.0, placed, head.rotate({1, 0, 0}), true, true));
    }
  }
  return out;
}

void BM_RecognizerUpdateTwoHands(benchmark::State& state) {
  std::vector<gesture::HandFrame> played = frames();
  gesture::Recognizer recognizer;
  std::size_t next = 0;
  double time = 0;
  std::size_t gestures = 0;
  for (auto _ : state) {
    gesture::HandFrame& frame = played[next];
    frame.time = time;
    const auto reported = recognizer.update(frame);
    gestures += reported.size();
    benchmark::DoNotOptimize(reported.data());
    time += 1.0 / 90;
    if (++next == played.size()) next = 0;
  }
  state.counters["frames_cycled"] = static_cast<double>(played.size());
  state.counters["gestures"] =
      benchmark::Counter(static_cast<double>(gestures), benchmark::Counter::kAvgIterations);
  // Time per frame over the aim (1 % of 1/90 s), printed with an SI prefix: 2m is 0.002.
  state.counters["of_aim"] = benchmark::Counter(
      1.0 / 9000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecognizerUpdateTwoHands);

}  // namespace
