#pragma once

// Misuse of the component's plans and sets is a programming error, never a condition of input.

#include <cstdio>
#include <cstdlib>

namespace qel_binaural {

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "qel-binaural: %s\n", what);
  std::abort();
}

}  // namespace qel_binaural
