// Which overlay's code stands at a console code address: the FNV-1a 64 hash of its bytes.
#include "runtime/hash.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

extern "C" u32 qel_code_matches(u32 address, s32 count, u64 expected) {
  u64 hash = fnv::kOffsetBasis;
  // Byte by byte through the fold, so a range reaching into a mirror reads the same RAM.
  for (s32 i = 0; i < count; i++) hash = fnv::add(hash, folded<u8>(address + static_cast<u32>(i)));
  return hash == expected ? 1 : 0;
}
