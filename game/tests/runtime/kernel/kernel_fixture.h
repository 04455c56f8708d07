// The host side of the kernel test module: one module, scripted imports, and readers of the
// log its stand-ins keep.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gte/gte.h"
#include "qel_game/native.h"
#include "qel_testkit/module_test.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "runtime/cells.h"
#include "runtime/global_addresses.h"

namespace kernel_test {

using u32 = std::uint32_t;

// The log is a count of words followed by the words themselves, with no marks between entries.
constexpr u32 kLogCount = 0x80001000;
constexpr u32 kLog = 0x80001004;
// Eight bytes wide: the hash fills 0x80000F00 to 0x80000F07, right up to the handler cell.
constexpr u32 kExpectedHash = 0x80000F00;
constexpr u32 kEventHandler = 0x80000F08;
constexpr u32 kUnmaskTo = 0x80000F0C;
// They end at 0x80000E2C, well below the hash cell.
constexpr u32 kAdapterArguments = 0x80000E00;  // eleven words
constexpr u32 kRecording = 0x80100000;
constexpr u32 kYieldingCallback = 0x80100400;
constexpr u32 kUnmaskingCallback = 0x80100404;
// The low 16 bits of each tag are zero, which leaves room for a number: callback 3 is logged as
// 0xCA110003.
constexpr u32 kTagCallback = 0xCA110000;
constexpr u32 kTagBoot = 0xB0070000;
constexpr u32 kTagModeDispatch = 0x30DE0000;
constexpr u32 kTagSpuTransferDone = 0x5B0D0000;
constexpr u32 kTagExternalBlock = 0xEB0C0000;
constexpr u32 kTagCoroutine = 0xC0400000;
constexpr u32 kTagFiberZero = 0xF0000000;
constexpr u32 kTagRoutine = 0x0A000000;

// Runtime cells.
constexpr u32 kIntrMask = cells::kIntrMask;
constexpr u32 kModeNotify = cells::kModeNotify;
constexpr u32 kStuckPolls = cells::kStuckPolls;
constexpr u32 kPollCount = cells::kPollCount;
constexpr u32 kCurrentTask = cells::kCurrentTask;
constexpr u32 kFibersSwapped = cells::kFibersSwapped;
constexpr u32 kArenaTask = cells::kArenaTask;
constexpr u32 kEvents = cells::kEvents;
constexpr u32 kCritical = cells::kCritical;
constexpr u32 kPadBuffers = cells::kPadBuffers;
constexpr u32 kPadLengths = cells::kPadLengths;
constexpr u32 kPadsStarted = cells::kPadsStarted;
constexpr u32 kCdIntrDepth = cells::kCdIntrDepth;
constexpr u32 kCdDmaDeferred = cells::kCdDmaDeferred;
constexpr u32 kVsyncCallback = cells::kVsyncCallback;
constexpr u32 kIntrCallbacks = cells::kIntrCallbacks;
constexpr u32 kDmaCallbacks = cells::kDmaCallbacks;
constexpr u32 kWaitCount = cells::kWaitCount;
constexpr u32 kIntrPending = cells::kIntrPending;
constexpr u32 kDmaPending = cells::kDmaPending;
constexpr u32 kInInterrupt = cells::kInInterrupt;
constexpr u32 kGteRegisters = gte::kData;
constexpr u32 kAlternativeActive = 0x70B00000;
constexpr u32 kSavedRangesHeld = cells::kSavedRangesHeld;
constexpr u32 kCaptureFlag = 0x70A00000;
constexpr u32 kVblankCount = game_globals::runtime_vblank_count;

// Entries of the test module.
enum Entry : u32 {
  // The values count up from 1 and must stay in step with the cases of qel_test. A name put in the
  // middle would shift all those after it onto the wrong routines.
  kHeapInit = 1,
  kHeapAlloc,
  kHeapFree,
  kHeapDelayFree,
  kHeapUpdateDelayed,
  kHeapFlushDelayed,
  kHeapCoalesce,
  kHeapMoveStart,
  kHeapShrink,
  kHeapBlockSize,
  kHeapProtect,
  kHeapUnprotect,
  kHeapSetNextClass,
  kHeapSetOwnerTag,
  kHeapSelectOwnerTag,
  kHeapSetQuiet,
  kHeapResetDefaults,
  kHeapGetLastRequest,
  kHeapFreeTag,
  kPolls,
  kSpins,
  kGpuWaitReady,
  kPauseStart,
  kBattlePauseStart,
  kFieldPauseStart,
  kArenaPauseStart,
  kCodeMatches,
  kDiv,
  kDivu,
  kRem,
  kRemu,
  kGetReturnAddress,
  kOpenEvent,
  kCloseEvent,
  kEnableEvent,
  kDisableEvent,
  kTestEvent,
  kUnDeliverEvent,
  kEnterCritical,
  kExitCritical,
  kSetIntrMask,
  kGetRCnt,
  kDispatch,
  kAdapter,
  kChurn,
  kUnwindArea,
  kPollsAtOnce,
  kSettledSpins,
};

// Tests call entries by number and compare log() with a list put together from callback() and
// join().
class Kernel : public qel_testkit::ModuleTest {
 protected:
  // A call that fails marks the test as failed but lets it run on with 0xDEADDEAD as the result. A
  // test that expects a trap must therefore use call_test directly.
  u32 call(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test(module, entry, a, b, c);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }

  // Reading leaves the log as it is, so a second read without clear_log() in between returns the
  // earlier words again.
  std::vector<u32> log() {
    std::vector<u32> words;
    // With a count of 2 this reads 0x80001004 and 0x80001008.
    for (u32 i = 0; i < word(kLogCount); ++i) words.push_back(word(kLog + 4 * i));
    return words;
  }
  // Only the count goes to zero. The old words stay in memory, but log() reads no further than the
  // count.
  void clear_log() { set(kLogCount, 0); }

  // Writes an open event entry directly.
  void open_event(u32 n, u32 event_class, u32 spec, u32 mode, u32 handler, u32 enabled = 1) {
    // An entry is seven words, so entry 2 starts 56 bytes into the table. The order here is the
    // layout in memory: the fifth word is set to 1, `enabled` lands at offset 20 and the last word
    // is cleared.
    const u32 fields[] = {event_class, spec, mode, handler, 1, enabled, 0};
    for (u32 i = 0; i < 7; ++i) set(kEvents + 28 * n + 4 * i, fields[i]);
  }

  // The log entry a recording callback leaves.
  static std::vector<u32> callback(u32 number, u32 address, u32 argument = 0,
                                   u32 in_interrupt = 1) {
    // The last word defaults to 1, so a callback expected to run outside an interrupt needs an
    // explicit 0.
    return {kTagCallback | number, address, argument, in_interrupt};
  }
};

// Concatenates log fragments.
inline std::vector<u32> join(std::initializer_list<std::vector<u32>> parts) {
  // The order of the parts is kept, as the comparison with the log depends on it; an empty part
  // adds nothing.
  std::vector<u32> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace kernel_test
