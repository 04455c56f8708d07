// What the arena stage test module and its host share: the entries.
#pragma once

namespace arena_stage_test {

enum Entry : unsigned {
  kDistance = 1,  // a, b
  kFlatDistance,  // a, b
  kFlatLength,    // v
  kLength,        // v
};

}  // namespace arena_stage_test
