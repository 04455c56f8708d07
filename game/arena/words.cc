// The arena's word copy, used by the task and the scene graph: at least one word, so the byte
// count must be a positive multiple of 4.
#include "arena/arena.h"
#include "runtime/memory.h"

extern "C" void arena_copy_words(u32 destination, u32 source, s32 bytes) {
  u32 k = 0;
  do {
    folded<u32>(destination + k) = folded<u32>(source + k);
    k += 4;
  } while (static_cast<s32>(k) < bytes);
}
