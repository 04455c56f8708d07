// The arena stage test module's entry: the measures one by one.
#include "arena/arena.h"
#include "arena_stage_ids.h"

using namespace arena_stage_test;

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32) {
  switch (entry) {
    case kDistance:
      return static_cast<u32>(arena_vector_get_distance(a, b));
    case kFlatDistance:
      return static_cast<u32>(arena_vector_get_flat_distance(a, b));
    case kFlatLength:
      return static_cast<u32>(arena_vector_get_flat_length(a));
    case kLength:
      return static_cast<u32>(arena_vector_get_length(a));
  }
  return 0xFFFFFFFF;
}
