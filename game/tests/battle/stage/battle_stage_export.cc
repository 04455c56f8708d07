// The battle stage unit module's test entry.
#include "runtime/types.h"

u32 battle_stage_entry(u32 entry);

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  return battle_stage_entry(entry);
}
