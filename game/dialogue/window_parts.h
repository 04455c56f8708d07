// What the window routines share inside the dialogue subsystem: the record and its ring entries
// at game pointers, and the background tile's margins around the text.
#pragma once

#include "dialogue/dialogue.h"
#include "runtime/memory.h"

namespace window {

constexpr s16 kTileLeft = 7;
constexpr s16 kTileAbove = 5;
constexpr s16 kTileExtraWidth = 13;
constexpr s16 kTileExtraHeight = 10;

inline Window& record(u32 window) { return folded<Window>(window); }
inline WindowLine& ring_entry(const Window& w, s32 index) {
  return folded<WindowLine>(w.layout + sizeof(WindowLine) * static_cast<u32>(index));
}

}  // namespace window
