// The sprites-on-screen test module's entries and the cells its world uses; shared by the
// module and the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace sprite_screen_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kHeapAlloc,  // size
  kHeapFree,   // block
  kHeapCoalesce,
  kCreate,          // resource, palette x, palette y, texture x, texture y
  kDestroy,         // sprite
  kReallocParts,    // sprite
  kSetScale,        // sprite, scale
  kStartAnimation,  // sprite, animation
  kAllocQueues,     // size
  kFreeQueues,
  kStartFill,  // index
  kFreeLater,  // block
  kUpload,     // pixels, x, y, w, h
  kRunUploads,
  kBuildFrame,    // sprite, frame, image
  kRequestFrame,  // sprite, frame
  kBuildPending,
  kDraw,             // sprite, entry
  kDrawCutAbove,     // sprite, entry, cut
  kDrawCutBelow,     // sprite, entry, cut
  kDrawParts,        // sprite, entry
  kPlainParts,       // sprite, entry: the inner drawer alone
  kPlainCutAbove,    // sprite, entry, cut
  kPlainCutBelow,    // sprite, entry, cut
  kSetDrawMatrix,    // sprite
  kPlainDrawMatrix,  // sprite
  kSetViewMatrix,    // matrix
  kSetOt,            // table
  kDrawShadow,       // sprite, entry
  kSetPartColor,     // sprite, red, green, blue
  kRecolorParts,     // sprite
  kSetBlendRate,     // sprite, mode
  kAddClampByte,     // value, delta (the value cut to 8 bits, as its adapter does)
  kDarkenPixels,     // count, level, destination, source
  kGpuStart,         // screen x, screen y, projection distance
  kClearOt,          // table, entries
  kDrawOt,           // last entry
  kSync,
  kFrame,  // sprite list, count, table, frame number: one frame of the benchmark's crowd
  kNothing,
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
// The draw and display environments kGpuStart puts in place.
constexpr unsigned kDrawEnv = 0x80042100;
constexpr unsigned kDispEnv = 0x80042180;
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041100;
constexpr unsigned kConsoleText = 0x80041104;
constexpr unsigned kConsoleCapacity = 0x100;

}  // namespace sprite_screen_test
