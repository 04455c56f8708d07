// The sprite-task test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace sprite_tasks_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,
  kHeapCoalesce,
  kHeapBlockSize,  // block
  kHeapAlloc,      // size
  kAllocQueues,    // size
  kFreeQueues,
  kStartFill,      // index
  kSetOt,          // table
  kSetViewMatrix,  // matrix
  kGpuStart,       // screen x, screen y, projection distance
  kClearOt,        // table, entries
  kDrawOt,         // last entry
  kSync,
  kRunUploads,
  kBuildPending,
  kTaskAlloc,    // owner, extra
  kTaskCreate,   // kind, variant, source, extra, owner
  kCreateChild,  // parent, header, source
  kInitByKind,   // task
  kRenderKind,   // kind
  kCallRow,      // code address, task or node: through the one-argument dispatcher
  kRunMainList,
  kRunDrawList,
  kDrawScaled,        // sheet, cell, area, buffer, x, y, scale
  kDrawFlip,          // sheet, cell, area, buffer, x, y
  kDrawRotated,       // sheet, cell, area, buffer, x, y, scale x, scale y, angle
  kFillParts,         // sheet, cell, parts, x, y
  kGetTexture,        // sheet, cell, out1 .. out6
  kUploadSideBySide,  // list, x, y
  kUploadPause,       // y
  kEffectFrame,       // task list, count: one frame of effect tasks updated and drawn
  kListsFrame,        // queue index: the queue started, the table cleared, both task lists run
  kNothing,
};

constexpr unsigned kArguments = 0x80042000;  // u32[10]
// What the doubles were called with: a count, then per call a tag and seven words.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallCapacity = 200;
constexpr unsigned kCallWords = 8;
enum CallTag : unsigned {
  kCallRegister = 1,  // task, sprite x, y, z at the call
  kCallTmd,           // object, packet, ot, depth offset, blend, depth shift, screen offset
  kCallModel,         // model, packet, ot, variant, TRX, TRY, TRZ
  kCallGeneric,       // sprite, opcode, operand
  kCallGround,        // sprite
  kCallBattleRun,     // sprite
};
// The camera registration double ends the task it is given (as a replaced marker's does) when
// this word is not 0.
constexpr unsigned kRegisterEnds = 0x80041000;
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80041100;
constexpr unsigned kConsoleText = 0x80041104;
constexpr unsigned kConsoleCapacity = 0x100;

}  // namespace sprite_tasks_test
