// The gamelib test module's entries and the cells, code addresses and log tags its stand-ins
// use; shared by the module and the host-side tests.
#pragma once

namespace gamelib_test {

enum Entry : unsigned {
  kPadVblank = 1,
  kPadReadButtons,
  kPadRemap,
  kPadSwap,
  kPadStepActuator,
  kPadKind,
  kPadStickX,
  kPadStickY,
  kPadDequeue,
  kPadMerge,
  kPadClear,
  kPadSetHook,
  kHeapInit,
  kTaskAllocMain,
  kTaskAllocTwoNode,  // size, owner, update; draw and destroy from kArguments
  kTaskLinkMain,
  kTaskLinkDraw,
  kTaskUnlinkMain,
  kTaskUnlinkDraw,
  kTaskDestroyMain,
  kTaskDestroyDraw,
  kTaskDestroyOwnedBy,
  kTaskDestroyAll,
  kTaskClear,
  kTaskRunMain,
  kTaskRunDraw,
  kTaskSetDraw,
  kTaskSetDestroy,
  kTaskFindOwned,
  kTaskFindByUpdate,
  kMemcpy,
  kMemmove,
  kMemset,
  kStrcpy,
  kStrcat,
  kStrlen,
  kRand,
  kSprintf,
  kSpuSetCommonAttr,
  kSpuSetIrq,
  kSpuSetIrqCallback,
  kSpuSetTransferCallback,
  kSpuSetNoiseClock,
  kSpuSetReverbType,
  kSpuSetReverbDepth,
  kSpuSetReverbDelay,
  kSpuSetReverbFeedback,
  kSpuReadDecoded,
  kDecDctReset,
  kMdecInSync,
  kDecDctOut,
  kDecDctOutCallback,
  kInitCard,
  kStartCard,
  kOpen,
  kRead,
  kWrite,
  kClose,
  kRename,
  kFormat,
  kDelete,
  kCardInfo,
  kFirstFile,
  kNextFile,
  kDispatch,  // interrupt delivery: kind, argument
};

// The log the stand-ins keep: a count, then words.
constexpr unsigned kLogCount = 0x80001000;
constexpr unsigned kLog = 0x80001004;
constexpr unsigned kLogCapacity = 4096;
// Arguments beyond the entry's three.
constexpr unsigned kArguments = 0x80000E00;

// Code addresses the test dispatch answers besides the game's own task routines.
constexpr unsigned kRecording = 0x80100000;  // 64 routines, 4 apart: log and return
constexpr unsigned kRecordingEnd = 0x80100100;
constexpr unsigned kUnlinkTarget = 0x80100400;   // unlinks the main task named at task + 28
constexpr unsigned kCascadeTarget = 0x80100404;  // destroys what the task at task + 28 owns
constexpr unsigned kYielding = 0x80100408;       // logs, yields, logs
constexpr unsigned kStubborn = 0x8010040C;       // logs and leaves its task where it is

// Every dispatched call logs its address and argument; the mode switch stand-in logs this tag
// and its code; a yielding routine logs its address with this step mark after the yield.
constexpr unsigned kTagModeDispatch = 0x30DE0000;
constexpr unsigned kTagResumed = 0x00000001;

}  // namespace gamelib_test
