// The pointer fold every computed or read game pointer goes through, and typed access through it.
#pragma once

#include "runtime/types.h"

// RAM mirrors fold onto RAM, the low 8 MiB of each segment onto RAM, the rest of the segments
// onto their physical address; the module's own regions stay where they are.
constexpr u32 qel_fold(u32 address) {
  if (address < 0x20000000 || (address >= 0x80000000 && address <= 0xBFFFFFFF)) {
    const u32 physical = address & 0x1FFFFFFF;
    if (physical & 0x1F800000) return physical;
    return 0x80000000 | (address & 0x1FFFFF);
  }
  return address;
}

// Typed access to memory at a game pointer, after the fold.
template <class T>
inline T& folded(u32 address) {
  return at<T>(qel_fold(address));
}

// A copy of the record at a game pointer, a byte at a time through the fold, as the console
// reads its fields: a table entry the game's data places in the last bytes of RAM reads on from
// RAM's start instead of past the module's memory.
template <class T>
inline T folded_copy(u32 address) {
  T out;
  u8* bytes = reinterpret_cast<u8*>(&out);
  for (u32 k = 0; k < sizeof out; k++) bytes[k] = folded<u8>(address + k);
  return out;
}

// The record written back to a game pointer the same way, its bytes past RAM's last going on at
// RAM's start: what a folded_copy was taken from, changed, goes back through this.
template <class T>
inline void folded_store(u32 address, const T& value) {
  const u8* bytes = reinterpret_cast<const u8*>(&value);
  for (u32 k = 0; k < sizeof value; k++) folded<u8>(address + k) = bytes[k];
}
