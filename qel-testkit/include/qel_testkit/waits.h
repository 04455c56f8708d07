#pragma once

// Waits a regression could make endless (a worker thread that never wakes, a child that hangs),
// each bounded far beyond what the awaited work needs on a loaded machine: the verdict is the
// awaited condition's, and the bound (`kPatience`) ends only a wait that would otherwise never
// end. Library `qel_testkit_waits`, on its own: it uses nothing of the rest of the kit.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "qel_testkit/patience.h"

namespace qel_testkit {

// Polls `condition` until it holds, for at most `limit`: whether it held.
template <class Condition>
bool awaited(Condition condition, std::chrono::seconds limit = kPatience) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs `body` on a thread of its own and waits for it at most `limit`. A body still running
// then ends the whole test program with `what`: its thread cannot be stopped.
template <class Body>
void within(const char* what, Body body, std::chrono::seconds limit = kPatience) {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::thread thread([&] {
    body();
    std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  if (!changed.wait_for(lock, limit, [&] { return done; })) {
    std::fprintf(stderr, "%s: still not done after %lld s\n", what,
                 static_cast<long long>(limit.count()));
    std::_Exit(1);
  }
  lock.unlock();
  thread.join();
}

// Runs `body` in a forked child, which exits with what it returns: that exit code, or none when
// the child was still running after `limit` (it is killed) or did not exit by itself.
template <class Body>
std::optional<int> in_child(Body body, std::chrono::seconds limit = kPatience) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) std::_Exit(body());
  int status = 0;
  const bool ended = awaited([&] { return waitpid(child, &status, WNOHANG) == child; }, limit);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace qel_testkit
