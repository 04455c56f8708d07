#pragma once

// A call that a wrong bound in the code under test would make endless (a script's jump to itself,
// a chain that comes back round) runs first in a forked child (`run_in_child`, waits.h) that is
// killed past its limit; only once it has ended there does the case run it for its checks, so a
// hang fails that case instead of holding the suite. The child is a copy that shares nothing
// back, and holds only the calling thread: for calls that run on it alone, as the game suites'
// calls into their module do. With `kPatience` (patience.h), the bound on an awaited condition.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "qel_testkit/waits.h"

namespace qel_testkit {

// Far longer than a bounded call takes, short enough that a hang fails the case soon.
inline constexpr std::chrono::seconds kCallLimit{30};

inline ::testing::AssertionResult ends_within(const std::function<void()>& call,
                                              std::chrono::seconds limit = kCallLimit) {
  const ChildEnd end = run_in_child(
      [&] {
        call();
        return 0;
      },
      limit);
  switch (end.how) {
    case ChildEnd::How::not_forked:
      return ::testing::AssertionFailure() << "no child to run the call in";
    case ChildEnd::How::lost:
      return ::testing::AssertionFailure() << "the child was lost";
    case ChildEnd::How::timed_out:
      return ::testing::AssertionFailure()
             << "the call did not end within " << limit.count() << " s";
    case ChildEnd::How::signalled:
      return ::testing::AssertionFailure() << "the call ended by signal " << end.code;
    case ChildEnd::How::exited:
      break;
  }
  if (end.code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the call exited with " << end.code;
}

}  // namespace qel_testkit
