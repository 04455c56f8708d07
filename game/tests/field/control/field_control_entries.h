// The field control test module's entries, the cells its doubles answer from and the tags of
// the calls they log; shared by the module and the host-side tests.
#pragma once

namespace field_control_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kStep,  // one step of the interpreter: the handler of the opcode at the current pc
  kContactStage,
  kPositionStage,
  kTriggerStage,
  kSurfaceHeight,  // index, x, z; the normal goes to kNormal
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
constexpr unsigned kNormal = 0x80042040;     // VECTOR

// What the doubles were called with: a count, then per call a tag and four arguments.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallWords = 5;
constexpr unsigned kCallCapacity = 200;
enum CallTag : unsigned {
  kCallUpdatePosition = 1,  // index, ground, actor, mode
  kCallScratchAlloc,        // words
  kCallScratchFree,         // words
  kCallRand,
  kCallLoadOverlay,  // mode
  kCallDrawSteps,
  kCallPadClearQueue,
};

// The rand double's answers: a count, the next, then the answers; the last one repeats.
constexpr unsigned kRandAnswers = 0x80041E00;
constexpr unsigned kRandCapacity = 16;
// The scratchpad double's words in use.
constexpr unsigned kScratchUsed = 0x80041F00;
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0xE00;

}  // namespace field_control_test
