// The runtime cells of the module's data region, at their fixed module addresses.
#pragma once

#include "runtime/types.h"

namespace cells {
constexpr u32 kIntrMask = 0x10000FBC;
constexpr u32 kModeNotify = 0x10000FC0;
constexpr u32 kStuckPolls = 0x10000FC4;
constexpr u32 kPollCount = 0x10000FC8;
// qel_task_fiber: 0 while the main line runs, 1 while the arena task runs.
constexpr u32 kCurrentTask = 0x10000FCC;
// 1 while the arena task uses unwind area 0 and the main line area 1 (after a task started
// from the task's own fiber); 0, the arrangement of a boot, the other way round.
constexpr u32 kFibersSwapped = 0x10000FCD;
// qel_task_record: the ArenaThread the second fiber runs.
constexpr u32 kArenaTask = 0x10000FD0;
constexpr u32 kUnwindAreas = 0x10000FD4;
constexpr u32 kUnwindAreaStride = 0x40008;
constexpr u32 kUnwindAreaData = 0x40000;
constexpr u32 kFiberOneStackTop = 0x100C0FF0;
constexpr u32 kEvents = 0x100C0FF0;
constexpr u32 kCritical = 0x100C11B0;
constexpr u32 kPadBuffers = 0x100C11B4;
constexpr u32 kPadLengths = 0x100C11BC;
constexpr u32 kPadsStarted = 0x100C11C4;
// Saved ranges held by the presentation hooks, kept below 0x70000000 so states keep it.
constexpr u32 kSavedRangesHeld = 0x100C11C8;
constexpr u32 kCdIntrDepth = 0x100C11D0;
constexpr u32 kCdDmaDeferred = 0x100C11D4;
constexpr u32 kVsyncCallback = 0x100C11D8;
constexpr u32 kIntrCallbacks = 0x100C11DC;
constexpr u32 kDmaCallbacks = 0x100C1208;
constexpr u32 kVsyncSeenWaits = 0x100C1224;
constexpr u32 kWaitCount = 0x100C1228;
constexpr u32 kIntrPending = 0x100C122C;
constexpr u32 kDmaPending = 0x100C1230;
constexpr u32 kInInterrupt = 0x100C1234;
constexpr u32 kGteRegisters = 0x100C1238;
constexpr u32 kFiberZeroStackTop = 0x101C1340;
// Owned by the presentation hooks; the runtime only reads it.
constexpr u32 kAlternativeActive = 0x70B00000;
// Set while the wide view's model replay captures packets; a state keeps nothing of it.
constexpr u32 kCaptureFlag = 0x70A00000;

constexpr u32 kInterruptKinds = 11;
constexpr u32 kDmaChannels = 7;
constexpr u32 kEventCount = 16;
}  // namespace cells

inline u32& qel_intr_mask() { return at<u32>(cells::kIntrMask); }
inline u8& qel_mode_notify() { return at<u8>(cells::kModeNotify); }
inline u32& qel_stuck_polls() { return at<u32>(cells::kStuckPolls); }
inline u32& qel_poll_count() { return at<u32>(cells::kPollCount); }
inline u8& qel_current_task() { return at<u8>(cells::kCurrentTask); }
inline u8& qel_fibers_swapped() { return at<u8>(cells::kFibersSwapped); }
inline u32& qel_arena_task() { return at<u32>(cells::kArenaTask); }
inline u8& qel_critical() { return at<u8>(cells::kCritical); }
inline u32& qel_pad_buffer(u32 port) { return at<u32>(cells::kPadBuffers + 4 * port); }
inline u32& qel_pad_length(u32 port) { return at<u32>(cells::kPadLengths + 4 * port); }
inline u8& qel_pads_started() { return at<u8>(cells::kPadsStarted); }
inline u32& qel_cd_intr_depth() { return at<u32>(cells::kCdIntrDepth); }
inline u8& qel_cd_dma_deferred() { return at<u8>(cells::kCdDmaDeferred); }
inline u32& qel_vsync_callback() { return at<u32>(cells::kVsyncCallback); }
inline u32& qel_intr_callback(u32 kind) { return at<u32>(cells::kIntrCallbacks + 4 * kind); }
inline u32& qel_dma_callback(u32 channel) { return at<u32>(cells::kDmaCallbacks + 4 * channel); }
inline u32& qel_wait_count() { return at<u32>(cells::kWaitCount); }
inline u32& qel_intr_pending() { return at<u32>(cells::kIntrPending); }
inline u32& qel_dma_pending() { return at<u32>(cells::kDmaPending); }
inline u32& qel_in_interrupt() { return at<u32>(cells::kInInterrupt); }
inline u32 qel_alternative_active() { return at<u32>(cells::kAlternativeActive); }
inline u32 qel_capture_pending() { return at<u32>(cells::kCaptureFlag); }
inline u32& qel_saved_ranges_held() { return at<u32>(cells::kSavedRangesHeld); }

// One entry of qel_events.
struct EventEntry {
  u32 event_class;
  u32 spec;
  u32 mode;
  u32 handler;
  u32 in_use;
  u32 enabled;
  u32 ready;
};
static_assert(sizeof(EventEntry) == 28);

inline EventEntry& qel_event(u32 n) { return at<EventEntry>(cells::kEvents + 28 * n); }
