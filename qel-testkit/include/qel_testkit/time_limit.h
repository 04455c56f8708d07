#pragma once

// A call that a wrong bound in the code under test would make endless (a script's jump to itself,
// a chain that comes back round) runs first in a forked child that an alarm ends; only once it
// has ended there does the case run it for its checks, so a hang fails that case instead of
// holding the suite. The child is a copy that shares nothing back, and holds only the calling
// thread: for calls that run on it alone, as the game suites' calls into their module do. With
// `kPatience` (patience.h), the bound on an awaited condition.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>

#include "qel_testkit/patience.h"

namespace qel_testkit {

// Far longer than a bounded call takes, short enough that a hang fails the case soon.
inline constexpr std::chrono::seconds kCallLimit{30};

inline ::testing::AssertionResult ends_within(const std::function<void()>& call,
                                              std::chrono::seconds limit = kCallLimit) {
  // What the parent has buffered is not written twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "no child to run the call in";
  if (child == 0) {
    ::alarm(static_cast<unsigned>(limit.count()));
    call();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return ::testing::AssertionFailure() << "the child was lost";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return ::testing::AssertionFailure() << "the call did not end within " << limit.count() << " s";
  if (WIFSIGNALED(status))
    return ::testing::AssertionFailure() << "the call ended by signal " << WTERMSIG(status);
  return ::testing::AssertionFailure() << "the call exited with " << WEXITSTATUS(status);
}

}  // namespace qel_testkit
