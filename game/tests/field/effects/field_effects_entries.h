// The field effects test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_effects_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,        // and the heap's first block taken up to the end of the field's globals
  kStep,            // one step of the interpreter: the handler of the opcode at the current pc
  kResetTemplates,  // actor
  kStart,           // owner
  kStop,            // owner, kill
  kRelease,         // slot
  kReleaseAll,
  kRandom,      // range
  kClampedAdd,  // value, delta
  kLight,       // light, position
  kStage,
  kStageFrames,  // frames, scene entry: runs the stage that often, the entry emptied before
                 // each; gives the frames in which the entry held a packet
  kSetGeometry,  // the depth averages' scales, the scene's offset (160, 112), the plane at 0
  kNothing,      // returns at once: the cost of a call into the module
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// What the doubles saw: the node matrix double's calls (count, then actor and node each), and
// the draw-and-vertical-sync count.
constexpr unsigned kNodeCalls = 0x80040000;
constexpr unsigned kNodeCallCapacity = 16;
constexpr unsigned kSyncCount = 0x80040100;
// The gear model actor whose node matrix the double writes (kNodeMatrix); for any other the
// double writes nothing, as the animator does for an actor that does not exist.
constexpr unsigned kNodeActor = 0x80040104;
constexpr unsigned kNodeMatrix = 0x80040120;  // MATRIX
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0xF00;

}  // namespace field_effects_test
