// The module side of a test's disc: a table the test placed in memory, a count and then for each
// file its directory, number, address and size, from which the doubles of the CD file calls
// answer.
#pragma once

#include "runtime/memory.h"
#include "system/clib.h"

// The file's entry in the table, or 0 when the disc has none.
inline u32 disc_file_entry(u32 table, u32 capacity, u32 directory, s32 file) {
  const u32 n = at<u32>(table);
  for (u32 k = 0; k < n && k < capacity; k++) {
    const u32 e = table + 4 + 16 * k;
    if (at<u32>(e) == directory && at<s32>(e + 4) == file) return e;
  }
  return 0;
}

// The size a read of the file takes, rounded up to words; 0 for a file the disc lacks.
inline s32 disc_file_aligned_size(u32 entry) {
  return entry == 0 ? 0 : static_cast<s32>((at<u32>(entry + 12) + 3) & ~3u);
}

inline void disc_file_read(u32 entry, u32 destination) {
  if (entry == 0) return;
  libc_memmove(destination, at<u32>(entry + 8), static_cast<s32>(at<u32>(entry + 12)));
}
