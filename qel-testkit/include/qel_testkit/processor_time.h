#pragma once

// Processor time and threads of this process, for suites that check a worker thread sleeps
// instead of spinning or that none was started: read by processor time, not a flag the worker
// sets, and by rounds of the caller's own processor time, not a wall-clock window, so that the
// verdict is the same on an idle or a loaded machine. With waits.h in `qel_testkit_waits`.

#include <ctime>
#include <filesystem>
#include <system_error>

namespace qel_testkit {

inline double processor_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The calling thread's own processor time, and every thread's of the process.
inline double thread_processor() { return processor_seconds(CLOCK_THREAD_CPUTIME_ID); }
inline double process_processor() { return processor_seconds(CLOCK_PROCESS_CPUTIME_ID); }

// Spins until the calling thread has had `amount` more seconds of processor time.
inline void spend_processor(double amount) {
  const double until = thread_processor() + amount;
  volatile unsigned sink = 0;
  while (thread_processor() < until) {
    for (unsigned i = 0; i < 10'000; ++i) sink = sink + i;
  }
}

// The processor time the other threads of the process took while the caller spent `amount` of
// its own.
inline double others_processor_while_spending(double amount) {
  const double process = process_processor(), own = thread_processor();
  spend_processor(amount);
  return (process_processor() - process) - (thread_processor() - own);
}

// Whether the process's other threads fall quiet: in one of `rounds` rounds in which the caller
// spends `amount` of its own processor time, they take less than a tenth of that. A thread that
// spins instead of sleeping takes about as much as the caller in every round, loaded machine or
// idle: the two have their turns on the processors alike.
inline bool others_fall_quiet(double amount = 0.05, int rounds = 40) {
  for (int k = 0; k < rounds; ++k) {
    if (others_processor_while_spending(amount) < amount / 10) return true;
  }
  return false;
}

// The threads the process has now.
inline int threads_of_process() {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

}  // namespace qel_testkit
