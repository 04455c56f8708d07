// The sprite-command test module's entries and the cells its doubles use; shared by the module
// and the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace sprite_commands_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kHeapCoalesce,
  kAllocQueues,    // size
  kStartFill,      // index
  kSetOt,          // table
  kSetViewMatrix,  // matrix
  kGpuStart,       // screen x, screen y, projection distance
  kScreenBounds,   // width, height
  kClearOt,        // table, entries
  kDrawOt,         // last entry
  kSync,
  kTaskCreate,    // kind, variant, source, extra, owner
  kInitByKind,    // task
  kRenderKind,    // kind
  kAllocEntries,  // sprite
  kGeneric,       // sprite, opcode, operand address
  kTick,          // sprite
  kRunMainList,
  kRunDrawList,
  kListsFrame,  // queue index: the queue started, the table cleared, both task lists run
  kTickAll,     // sprite list, count: one tick of every sprite
  kNothing,
};

constexpr unsigned kArguments = 0x80042000;  // u32[10]
// What the doubles were called with: a count, then per call a tag and seven words.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallCapacity = 200;
constexpr unsigned kCallWords = 8;
enum CallTag : unsigned {
  kCallRegister = 1,  // task
  kCallTmd,           // object, packet, ot, depth offset, blend
  kCallGround,        // sprite
  kCallBattleRun,     // sprite
};
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041100;
constexpr unsigned kConsoleText = 0x80041104;
constexpr unsigned kConsoleCapacity = 0x100;

}  // namespace sprite_commands_test
