// Where the kernel test module's stand-ins report: a log of words in console RAM.
#pragma once

#include "runtime/types.h"

namespace kernel_test {
constexpr u32 kLogCount = 0x80001000;
constexpr u32 kLog = 0x80001004;
constexpr u32 kLogCapacity = 4096;

// Test cells the host sets before an entry.
constexpr u32 kExpectedHash = 0x80000F00;  // u64
constexpr u32 kEventHandler = 0x80000F08;
constexpr u32 kAdapterArguments = 0x80000E00;  // eleven words

// Code addresses the test dispatch answers.
constexpr u32 kRecordingCallbacks = 0x80100000;  // 64 routines, 4 bytes apart: log and return
constexpr u32 kRecordingCallbacksEnd = 0x80100100;
constexpr u32 kYieldingCallback = 0x80100400;   // logs, yields, logs
constexpr u32 kUnmaskingCallback = 0x80100404;  // SetIntrMask with the word at kUnmaskTo
constexpr u32 kUnmaskTo = 0x80000F0C;
constexpr u32 kCoroutineEntry = 0x80100500;
constexpr u32 kArenaRecord = 0x80002000;

// Log tags of the stand-ins.
enum Tag : u32 {
  kTagCallback = 0xCA110000,  // | dispatcher number; then address, argument, qel_in_interrupt
  kTagBoot = 0xB0070000,
  kTagModeDispatch = 0x30DE0000,  // then code, qel_mode_notify
  kTagSpuTransferDone = 0x5B0D0000,
  kTagExternalBlock = 0xEB0C0000,
  kTagCoroutine = 0xC0400000,  // | step
  kTagFiberZero = 0xF0000000,  // | step
  kTagRoutine = 0x0A000000,    // | routine index; then its arguments
};

// Scenario codes for mode_dispatch (qel_run kind 1).
enum Scenario : u32 { kScenarioReturn = 0x501, kScenarioArena = 0x502 };

// The boot stand-in stops with this routine code.
constexpr u32 kBootMissingCode = 0xB007;

inline void log(u32 word) {
  const u32 n = at<u32>(kLogCount);
  if (n < kLogCapacity) at<u32>(kLog + 4 * n) = word;
  at<u32>(kLogCount) = n + 1;
}
}  // namespace kernel_test
