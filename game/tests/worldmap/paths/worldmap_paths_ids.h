// What the world-map paths test module and its host share: the entries, the argument words and
// the log of the message-window doubles.
#pragma once

namespace worldmap_paths_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
// The window doubles' log: a count, then per call its tag, window and two arguments.
constexpr unsigned kLog = 0x80010000;
constexpr unsigned kLogWords = 4;
constexpr unsigned kLogCapacity = 1024;

enum WindowCall : unsigned {
  kOpenCalled = 1,  // window, image x << 16 | image row, lines
  kQueueCalled,     // window, text
  kResetCalled,     // window
  kDrawCalled,      // window, ordering table, buffer
  kCloseCalled,     // window
};

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,     // size
  kSelectRegion,  // position, table
  kSelectActorRegion,
  kPathWindowOpen,
  kPathWindowUpdate,  // slot
  kDestinationOpen,
  kDestinationUpdate,  // slot
  kMoveWalking,        // position, direction, out, distance, mode
  kFootprintsAdd,      // kind, position
  kClearHeading,       // position
  kOverlayInit,
  kFootprintsAlloc,
  kFootprintsFree,
  kFootprintsDraw,
  kOverlayDraw,
  kWalkSteps,  // count, positions (VECTOR each, the first the start), directions (one
               // per step), distance, mode, results (first and final result, walker
               // object and face per step; then a slide VECTOR)
};

}  // namespace worldmap_paths_test
