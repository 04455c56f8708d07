// The field layers test module's entries and the cells its doubles use; shared by the module and
// the host-side tests. Every entry takes its arguments from the argument block.
#pragma once

namespace field_layers_test {

enum Entry : unsigned {
  kInitDigests = 1,
  kHeapInit,  // and the heap's first block taken up to the end of the field's globals
  kStep,      // one step of the interpreter: the handler of the opcode at the current pc
  kStage,     // the frame's layer stage
  kLight,     // light, position: the emitter light of one light
  kAlloc,     // size: a heap block, its address
};

constexpr unsigned kArguments = 0x80042000;  // u32[8]

// The doubles' call log: a count, then per call a tag and seven argument words.
constexpr unsigned kCalls = 0x80040000;
constexpr unsigned kCallWords = 8;
constexpr unsigned kCallCapacity = 64;
enum CallTag : unsigned {
  kCallCreateSprite = 1,  // index, slot, resource, kind, bank, source, deferred
  kCallSyncPosition,      // the running actor's index
  kCallSequencerBuffer,   // sprite, count
  kCallBlendRate,         // sprite, rate
  kCallRebuildMatrix,     // index
  kCallGearCreate,        // slot, script file, model file, image x, image y, palette row, position
  kCallGearFree,          // slot
  kCallGearEntry,         // slot, mask, entry
  kCallGearStepAndDraw,   // view, lights, ordering table, buffer, extra half frames
  kCallSelectDirectory,   // group, sub
  kCallReadFileList,      // list, next
  kCallDrawPanorama,      // panorama, eye, target, view, entry, buffer
  kCallBackColor,         // r, g, b
  kCallCpuTimeMark,
  kCallSync,
};

// Cells the doubles answer from or fill.
constexpr unsigned kStreamBusy = 0x80041000;        // s32: the stream-or-disc test's answer
constexpr unsigned kPendingReads = 0x80041004;      // s32: the disc's pending reads
constexpr unsigned kCreatedScale = 0x80041008;      // s16: the size word a made model starts with
constexpr unsigned kPanoramaEye = 0x80041010;       // SVECTOR the panorama double was given
constexpr unsigned kPanoramaTarget = 0x80041018;    // SVECTOR
constexpr unsigned kGearActorRecords = 0x80045000;  // per slot 0x400 bytes: actor, then its root
constexpr unsigned kGearActorStride = 0x400;
constexpr unsigned kGearRootOffset = 0x200;
constexpr unsigned kSequencer = 0x80046000;      // the sequencer the buffer double hangs
constexpr unsigned kPagePositions = 0x80046100;  // the buffer it hangs there
// What the debug console's output routine received: a count, then the characters.
constexpr unsigned kConsoleCount = 0x80044000;
constexpr unsigned kConsoleCapacity = 0xF00;
// A file's aligned size as the disc double gives it: 2048 x (1 + file % 4).
constexpr unsigned file_size(unsigned file) { return 2048 * (1 + file % 4); }

}  // namespace field_layers_test
