// What the arena task test module and its host share: the entries, their argument words, the
// log the doubles write, and the staged files the disc doubles read.
#pragma once

namespace arena_task_test {

constexpr unsigned kArgs = 0x80000E00;  // u32[8]
constexpr unsigned kLogCount = 0x80001000;
constexpr unsigned kLog = 0x80001004;  // records of 5 words: call, then four arguments
constexpr unsigned kLogRecords = 400;
// The staged files: file n's address and size at kStagedFiles + 8 n, the bytes from kStage.
constexpr unsigned kStagedFiles = 0x80002E00;  // {u32 address, u32 size}[16]
constexpr unsigned kStagedFileCount = 16;
constexpr unsigned kStage = 0x8001D000, kStageEnd = 0x80030000;

enum Call : unsigned {
  kLightRig = 1,     // layer
  kAllocLayer,       // length
  kRelocateModel,    // model
  kReadList,         // list, next
  kSyncReads,        // mode
  kResolution,       // width
  kEnvmapMapping,    // u, v
  kVblankHook,       // code
  kFontCluts,        // background
  kLayoutPage,       // page
  kCreateEmitter,    // shape, emitter
  kAllocPool,        // emitter, count
  kFreeScreenCopy,   // keep
  kAddEffectBank,    // bank
  kCreateSeq,        // data, seq
  kPlaySeq,          // seq, level
  kWindowOpen,       // window, image x, image row, screen x
  kYield,            // -
  kRunCycles,        // rig
  kResetBackground,  // -
  kWinnerScreen,     // actor
  kGeomScreen,       // h
};

enum Entry : unsigned {
  kHeapInit = 1,
  kHeapAlloc,  // size, policy
  kRunTask,
  kSetState,   // state
};

}  // namespace arena_task_test
