#pragma once

// How long a case awaits a condition (a thread's answer, a window's event, a program's line): far
// longer than any takes, however loaded the machine, so that only a condition that never comes
// fails.

#include <chrono>

namespace qel_testkit {

inline constexpr std::chrono::seconds kPatience{60};

}  // namespace qel_testkit
