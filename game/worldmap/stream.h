// What the read stream's list handling and its CD callbacks share.
//
// The files:
// - The read stream's lists, reader states and waits (`stream.cc`) and its two CD callbacks
//   (`stream_callbacks.cc`).
#pragma once

#include "runtime/types.h"
#include "worldmap/worldmap.h"

namespace worldmap::stream {

// The sectors an entry covers. An entry of no bytes still takes the one sector it names, drained
// whole, so that the reader always moves on to the next entry.
inline u32 sectors_of(s32 size) {
  const s32 sectors = (size + static_cast<s32>(kSectorBytes) - 1) >> 11;
  return sectors > 0 ? static_cast<u32>(sectors) : 1;
}

// Makes an entry the one being read: its first sector wanted, its sectors, bytes and
// destination.
void take_entry(const DiscReadRequest& entry);

}  // namespace worldmap::stream
