// The field actor commands test module's entries and the cells its doubles use; shared by the
// module and the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_actor_commands_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kStep,             // one step of the interpreter: the handler of the opcode at the current pc
  kRunInstructions,  // limit
  kPlaceOnFloor,     // x, z
  kSyncPosition,
  kFacingOctant,
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]
// What the doubles were called with: a count, then per call a tag and three arguments.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallCapacity = 200;
enum CallTag : unsigned {
  kCallPlayEffect = 1,   // effect, channel
  kCallSelectDirectory,  // group, sub
  kCallFileSize,         // file
  kCallReadFile,         // file, destination, flags
  kCallSyncReads,        // mode
};
// What the doubles answer: the music stream's busy test (-1 busy), the aligned file size, and
// the running actor's own dialogue window (-1 none).
constexpr unsigned kStreamBusy = 0x80041F00;
constexpr unsigned kFileSize = 0x80041F04;
constexpr unsigned kOwnWindow = 0x80041F08;
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041000;
constexpr unsigned kConsoleText = 0x80041004;
constexpr unsigned kConsoleCapacity = 0xE00;

}  // namespace field_actor_commands_test
