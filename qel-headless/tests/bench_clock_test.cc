// The full-frame benchmarks' clocks: a split's processor time is every thread's of the process,
// its workers' beside the game's, and a whole program's run counts every thread it had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "qel_testkit/processor_time.h"
#include "splits.h"

namespace qel_headless::bench {
namespace {

// Work of so much of a thread's own processor time, however long it takes on a loaded machine.
void burn(double amount) { qel_testkit::spend_processor(amount); }

constexpr double kBurn = 0.15;

// Frames during which two other threads work as well as the timing one: the split counts all
// three, and its counters say so per frame and as a ratio to the console's frame.
TEST(BenchClock, ASplitCountsEveryThreadsProcessorTime) {
  Splits splits(3);
  constexpr int kFrames = 2;
  for (int frame = 0; frame < kFrames; ++frame) {
    const Instant from = Instant::now();
    std::thread a([] { burn(kBurn); });
    std::thread b([] { burn(kBurn); });
    burn(kBurn);
    a.join();
    b.join();
    splits.add(0, from, 1);
  }
  const Counters counters = splits.counters("x", 0, true);
  ASSERT_TRUE(counters.contains("x_cpu_ms"));
  const double per_frame = counters.at("x_cpu_ms") / 1e3;
  // Three threads' work a frame, and little more: the spinning loop is nearly all of it.
  EXPECT_GE(per_frame, 3 * kBurn * 0.98);
  EXPECT_LE(per_frame, 3 * kBurn * 1.5);
  EXPECT_NEAR(counters.at("x_cpu_x"), 1 / (per_frame * kConsoleRate), 1e-9);
  EXPECT_EQ(counters.at("x_frames"), kFrames);
  EXPECT_EQ(splits.counters("y", 1), (Counters{{"y_cpu_ms", counters.at("x_cpu_ms")},
                                               {"y_cpu_x", counters.at("x_cpu_x")},
                                               {"y_fps", counters.at("x_fps")},
                                               {"y_x", counters.at("x_x")}}))
      << "the whole split holds the same frames";
  EXPECT_TRUE(splits.counters("z", 2).empty()) << "a split without frames has no counters";
}

// A program of two threads, each working its share: its run counts both.
TEST(BenchClock, AProgramsRunCountsEveryThreadItHad) {
  std::fflush(nullptr);
  const double started = Instant::now().wall;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::thread other([] { burn(kBurn); });
    burn(kBurn);
    other.join();
    std::_Exit(0);
  }
  const ProcessRun run = ProcessRun::waited_for(child, started);
  EXPECT_TRUE(run.exited_well());
  EXPECT_GE(run.processor, 2 * kBurn * 0.98);
  EXPECT_LE(run.processor, 2 * kBurn * 1.5);
  const Counters counters = run.counters("p", 60);
  ASSERT_TRUE(counters.contains("p_cpu_x"));
  EXPECT_NEAR(counters.at("p_cpu_x"), 1 / run.processor, 1e-9);
  EXPECT_NEAR(counters.at("p_x"), 1 / run.wall, 1e-9);
  EXPECT_GE(run.wall, 0);
}

// A program that cannot be started, or that fails, is not a run that went well.
TEST(BenchClock, AFailedProgramIsNoRun) {
  EXPECT_FALSE(ProcessRun::of({"/nonexistent/program"}).exited_well());
  EXPECT_FALSE(ProcessRun::of({"/bin/sh", "-c", "exit 3"}).exited_well());
  EXPECT_TRUE(ProcessRun::of({"/bin/sh", "-c", "exit 0"}).exited_well());
}

}  // namespace
}  // namespace qel_headless::bench
