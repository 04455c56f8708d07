// The stop of the program on a broken calling contract.
#include <cstdio>
#include <cstdlib>

#include "qel_spu/spu.h"

namespace qel_spu {

void contract_violation(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace qel_spu
