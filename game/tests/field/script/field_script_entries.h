// The field script test module's entries and the cells its doubles use; shared by the module and
// the host-side tests.
#pragma once

namespace field_script_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kRunAllActors,
  kRunInstructions,  // limit
  kRunActor0Event,   // entry
  kGetEntryPc,       // actor, entry
  kHasSlotTag,       // actor record, tag
  kReadU16,          // offset
  kReadS16,
  kReadImmOrVar,
  kReadVariable,
  kWriteVariable,  // offset, value
  kIsVariableUnsigned,
  kReadSelected,    // offset, flag byte, the reader's bit
  kReadActorIndex,  // offset
  kReadActorIndexOrLeader,
  kReadCodeHalf,  // code address
  kRunEach,       // count, case table: one instruction of the current actor per case
};

// A case of kRunEach, one word in and one out: in, the pc (low half) and a watched variable's
// byte offset (high half); out, the pc after the instruction and the watched variable's bits.
constexpr unsigned kCaseTable = 0x8003C000;
constexpr unsigned kCaseCapacity = 0x2000;

// The gear-model double: only this actor has a model; node k's world matrix turns a quarter
// turn about y (x' = z, z' = -x) and translates by (kGearX + k, kGearY, kGearZ).
constexpr int kGearModelActor = 3;
constexpr int kGearX = 1000, kGearY = -200, kGearZ = 30;

// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80030000;
constexpr unsigned kConsoleText = 0x80030004;
constexpr unsigned kConsoleCapacity = 0x1000;
// The exit flag the exit-request double clears (a console address).
constexpr unsigned kExitFlagCell = 0x80031000;

}  // namespace field_script_test
