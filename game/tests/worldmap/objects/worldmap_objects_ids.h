// What the world-map objects test module and its host share: the entries, the argument words
// and the doubles' counters.
#pragma once

namespace worldmap_objects_test {

constexpr unsigned kArgs = 0x80000E00;         // u32[8]
constexpr unsigned kRevealCount = 0x80000E40;  // qel_reveal_model calls
constexpr unsigned kRevealLast = 0x80000E44;   // its model, packets, ot, mode
constexpr unsigned kPollTicks = 0x80000E60;

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size
  kHeapFree,   // block
  kBuild,
  kDraw,
  kFree,
  kLink,             // parent, child
  kGroundHeight,     // x, z (20.12)
  kQueueCylinder,    // slot, position, radius, height
  kFindHit,          // position, radius, height
  kProbeSolid,       // out
  kSquareRoot,       // value: the geometry library's integer root
  kPlacementStart,   // kind (0 ground, 1 raised, 2 object 75), slot
  kPlacementUpdate,  // kind, slot
  kObject69Start,    // slot
  kObject69Update,   // slot
  kObject69Resume,   // slot
};

}  // namespace worldmap_objects_test
