// The call guard: a call that ends passes, one that spins past its limit, dies or exits fails
// with what happened, and the child's work stays in the child.
#include "qel_testkit/time_limit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qel_testkit {
namespace {

TEST(EndsWithin, TellsHowTheCallEnded) {
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* failure;  // none when the call ends
  };
  const Case cases[] = {
      {"a call that returns", [] {}, nullptr},
      {"a call that spins",
       [] {
         for (volatile bool on = true; on;) {
         }
       },
       "the call did not end within 1 s"},
      {"a call that aborts", [] { std::abort(); }, "the call ended by signal 6"},
      {"a call that exits", [] { std::_Exit(3); }, "the call exited with 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ended = ends_within(c.call, std::chrono::seconds(c.failure ? 1 : 30));
    if (!c.failure) {
      EXPECT_TRUE(ended) << ended.message();
    } else {
      EXPECT_FALSE(ended);
      EXPECT_EQ(std::string(ended.message()), c.failure);
    }
  }
}

TEST(EndsWithin, TheCallRunsOnACopy) {
  int runs = 0;
  ASSERT_TRUE(ends_within([&] { ++runs; }));
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace qel_testkit
