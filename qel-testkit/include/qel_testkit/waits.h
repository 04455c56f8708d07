#pragma once

// Waits a regression could make endless (a worker thread that never wakes, a child that hangs),
// each bounded far beyond what the awaited work needs on a loaded machine: the verdict is the
// awaited condition's, and the bound (`kPatience`) ends only a wait that would otherwise never
// end. Library `qel_testkit_waits`, on its own: it uses nothing of the rest of the kit.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// How a forked child ended: `code` is its exit code when it exited, the signal when one ended it.
struct ChildEnd {
  enum class How { not_forked, lost, exited, signalled, timed_out };
  How how = How::not_forked;
  int code = 0;
};

// Runs `body` in a forked child, which exits with what it returns, and waits for it at most
// `limit`: a child still running then is killed. The child is a copy that shares nothing back.
template <class Body>
ChildEnd run_in_child(Body body, std::chrono::seconds limit = kPatience) {
  // What the parent has buffered is not written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return {ChildEnd::How::not_forked};
  if (child == 0) std::_Exit(body());
  int status = 0;
  bool lost = false;
  const bool ended = awaited(
      [&] {
        const pid_t got = waitpid(child, &status, WNOHANG);
        lost = got < 0 && errno != EINTR;
        return got == child || lost;
      },
      limit);
  if (lost) return {ChildEnd::How::lost};
  if (!ended) {
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {ChildEnd::How::timed_out};
  }
  if (WIFSIGNALED(status)) return {ChildEnd::How::signalled, WTERMSIG(status)};
  return {ChildEnd::How::exited, WEXITSTATUS(status)};
}

// Runs `body` as `run_in_child` does: the child's exit code, or none when it was still running
// after `limit` or did not exit by itself.
template <class Body>
std::optional<int> in_child(Body body, std::chrono::seconds limit = kPatience) {
  const ChildEnd end = run_in_child(body, limit);
  if (end.how != ChildEnd::How::exited) return std::nullopt;
  return end.code;
}

}  // namespace qel_testkit
