// The field actor movement test module's cells beyond those of the actor commands suite, whose
// fixture, entries and call log it shares (field_actor_commands_entries.h).
#pragma once

#include "tests/field/actor_commands/field_actor_commands_entries.h"

namespace field_actor_commands_test {

// The system layer's VectorNormal on the vector in the argument block (three words), its unit
// vector written back over it: the tests' oracle for the move commands' steps.
constexpr unsigned kVectorNormal = 50;

// The movement doubles' tags in the shared call log.
enum MoveCallTag : unsigned {
  kCallActorAnimation = 101,  // sprite, animation, descriptor
  kCallRecordDeparture,       // the map id at the call
  kCallRand,                  // the value answered
};
// What rand answers: the next of a list, the last one repeated (a count, then the values).
constexpr unsigned kRandValues = 0x80041E40;
constexpr unsigned kRandNext = 0x80041EF0;
constexpr unsigned kRandCapacity = 40;

}  // namespace field_actor_commands_test
