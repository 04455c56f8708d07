// What the arena fighters test module and its host share: the entries, their argument words.
#pragma once

namespace arena_fighters_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size, policy
  kSetScreen,  // x offset, y offset, distance
  kInit,       // actor, file, side
  kPlace,      // actor
  kDrawTree,   // node
  kClearOt,    // table, entries
  kDrawOt,     // first entry
  // For the benchmark: the file copied from its pristine bytes, the fighter set up, its tree
  // freed with the delayed frees done (actor, file, pristine, bytes, side).
  kSetUpAndFree,
  kDrawBoth,  // table, entries, view: the table cleared, both fighters' shadows and trees drawn
  kNodeAlloc,
  kAddChild,       // parent, child
  kModelNode,      // node, sprite model: a node model made, attached and built
  kCopyInstances,  // source, parent
  kRelocateGroup,  // group
  kAllocRig,       // layer
  kAimRig,         // rig
  kLightActor,     // rig, actor
  kFrameBout,
  kViewMode,    // mode
  kDrawShadow,  // actor, table, view
};

}  // namespace arena_fighters_test
