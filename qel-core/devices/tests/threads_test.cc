// The worker threads chosen for the processors a process may run on.
#include "qel_core/devices/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace qel_core::devices::threads {
namespace {

// The count is the affinity mask's, not the machine's: a thread narrowed to one processor, then
// to two where the machine has them, reads one, then two; put back, it reads its whole mask.
TEST(Threads, TheProcessorCountIsTheAffinityMasks) {
  std::thread([] {
    cpu_set_t whole;
    ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
    std::vector<int> usable;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &whole)) usable.push_back(cpu);
    }
    ASSERT_FALSE(usable.empty());
    for (std::size_t count = 1; count <= std::min<std::size_t>(2, usable.size()); ++count) {
      cpu_set_t narrowed;
      CPU_ZERO(&narrowed);
      for (std::size_t i = 0; i < count; ++i) CPU_SET(usable[i], &narrowed);
      ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
      EXPECT_EQ(processors_in_affinity(), count);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof whole, &whole), 0);
    EXPECT_EQ(processors_in_affinity(), usable.size());
  }).join();
}

// What each switch's value asks for.
TEST(Threads, ASwitchAsksForOneToEightWorkersOrNone) {
  struct Case {
    const char* value;
    unsigned workers;
  };
  const Case cases[] = {{nullptr, 0}, {"", 0},   {"0", 0},  {"1", 1},  {"3", 3}, {"8", 8},
                        {"9", 0},     {"12", 0}, {"on", 0}, {"-1", 0}, {"2 ", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(asked(c.value), c.workers) << (c.value ? c.value : "unset");
  }
}

// The rule: a thread only when asked for, none on one processor and the drawing thread on
// four at least; a drawing thread asked for with more workers has its one.
TEST(Threads, AThreadStartsOnlyWhenAskedAndWhereItCanPay) {
  struct Case {
    unsigned processors, sound, drawing;
    Plan plan;
  };
  const Case cases[] = {
      {15, 0, 0, {false, false}}, {15, 1, 0, {true, false}}, {15, 0, 1, {false, true}},
      {15, 1, 4, {true, true}},   {4, 0, 1, {false, true}},  {3, 1, 1, {true, false}},
      {2, 1, 1, {true, false}},   {2, 0, 3, {false, false}}, {1, 1, 1, {false, false}},
      {1, 0, 8, {false, false}},  {64, 0, 8, {false, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plan_for(c.processors, c.sound, c.drawing), c.plan)
        << c.processors << " processors, asked " << c.sound << " and " << c.drawing;
  }
  EXPECT_GE(processors_at_start(), 1u);
}

}  // namespace
}  // namespace qel_core::devices::threads
