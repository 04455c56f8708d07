// The console kernel's event table, interrupt mask and critical-section flag, kept in the
// module's own data region; delivery itself is qel_dispatch's.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/system.h"

namespace {

constexpr u32 kFirstHandle = 0xF1000000;
constexpr u32 kCardResultClass = 0xF4000001;
constexpr u32 kDmaKind = 3;

// The open entry a handle names, or none: invalid handles are ignored, not errors.
EventEntry* open_entry(u32 handle) {
  if (handle - kFirstHandle >= cells::kEventCount) return nullptr;
  EventEntry& event = qel_event(handle & 0xFFFF);
  return event.in_use ? &event : nullptr;
}

void deliver_pending_dma() {
  for (u32 channel = 0; channel < cells::kDmaChannels; channel++) {
    const u32 bit = 1u << channel;
    if ((qel_dma_pending() & bit) == 0) continue;
    qel_dma_pending() &= ~bit;
    const u32 outer = qel_in_interrupt();
    qel_in_interrupt() = 1;
    qel_run_dma_callback(channel);
    qel_in_interrupt() = outer;
  }
}

}  // namespace

extern "C" {

u32 OpenEvent(u32 event_class, u32 spec, u32 mode, u32 handler) {
  for (u32 n = 0; n < cells::kEventCount; n++) {
    EventEntry& event = qel_event(n);
    if (event.in_use) continue;
    event = {event_class, spec, mode, handler, 1, 0, 0};
    return kFirstHandle + n;
  }
  return 0xFFFFFFFF;
}

void CloseEvent(u32 handle) {
  if (EventEntry* event = open_entry(handle)) event->in_use = 0;
}

void EnableEvent(u32 handle) {
  if (EventEntry* event = open_entry(handle)) event->enabled = 1;
}

void DisableEvent(u32 handle) {
  if (EventEntry* event = open_entry(handle)) event->enabled = 0;
}

u32 TestEvent(u32 handle) {
  EventEntry* event = open_entry(handle);
  if (!event || !event->ready) return 0;
  event->ready = 0;
  return 1;
}

void UnDeliverEvent(u32 spec) {
  for (u32 n = 0; n < cells::kEventCount; n++) {
    EventEntry& event = qel_event(n);
    if (event.in_use && event.event_class == kCardResultClass && (event.spec & spec)) {
      event.ready = 0;
    }
  }
}

// Not nested: one Exit ends the section whatever the number of Enters.
void EnterCriticalSection() { qel_critical() = 1; }
void ExitCriticalSection() { qel_critical() = 0; }

void SetIntrMask(u32 mask) {
  qel_intr_mask() = mask;
  if ((mask & qel_intr_pending()) == 0) return;
  // Lowest kind first; both words read afresh, since a handler may change them.
  for (u32 kind = 0; kind < cells::kInterruptKinds; kind++) {
    const u32 bit = 1u << kind;
    if ((qel_intr_pending() & qel_intr_mask() & bit) == 0) continue;
    qel_intr_pending() &= ~bit;
    if (kind == kDmaKind) {
      deliver_pending_dma();
    } else {
      qel_dispatch(kind, 0);
    }
  }
}

u32 GetRCnt(u32 counter) { return qel_rcnt_read(counter & 3); }

}  // extern "C"
