// Interrupt delivery inside the game program: what the console's BIOS and the SDK's handler
// did when the hardware raised an interrupt.
#include "dispatch/dispatchers.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"

namespace {

constexpr u32 kReadyOnlyMode = 0x2000;
constexpr u32 kRootCounterClass = 0xF2000000;
constexpr u32 kRootCounterSpec = 0x2;
constexpr u32 kCardHardwareClass = 0xF0000011;
constexpr u32 kCardSoftwareClass = 0xF4000001;
constexpr u32 kSpuChannel = 4;

void call_if_set(u32 address) {
  if (address) qel_icall_void__aa9e61f5(address);
}

bool listening(const EventEntry& event, u32 event_class) {
  return event.in_use && event.enabled && event.event_class == event_class;
}

void fire(EventEntry& event) {
  if (event.mode == kReadyOnlyMode) {
    event.ready = 1;
  } else if (event.handler) {
    qel_icall_i32__6bba4b70(event.handler);
  }
}

// Every open, enabled entry of the class whose spec shares a bit with the cause, in table order.
void deliver_events(u32 event_class, u32 cause) {
  for (u32 n = 0; n < cells::kEventCount; n++) {
    EventEntry& event = qel_event(n);
    if (listening(event, event_class) && (event.spec & cause) != 0) fire(event);
  }
}

void vertical_blank() {
  vblank_count() += 1;
  if (qel_pads_started()) {
    for (u32 port = 0; port < 2; port++) {
      if (qel_pad_buffer(port)) qel_pad_read(port, qel_pad_buffer(port), qel_pad_length(port));
    }
  }
  call_if_set(qel_intr_callback(0));
  call_if_set(qel_vsync_callback());
}

}  // namespace

extern "C" {

void qel_deliver_class_events(u32 event_class) {
  for (u32 n = 0; n < cells::kEventCount; n++) {
    EventEntry& event = qel_event(n);
    if (listening(event, event_class)) fire(event);
  }
}

void qel_run_dma_callback(u32 channel) {
  if (channel == kSpuChannel && qel_dma_callback(channel) == globals::kSpuTransferCompletion) {
    qel_spu_transfer_done();
    return;
  }
  if (channel >= cells::kDmaChannels) return;
  call_if_set(qel_dma_callback(channel));
}

void qel_dispatch(u32 kind, u32 argument) {
  const u32 outer = qel_in_interrupt();
  qel_in_interrupt() = 1;
  switch (kind) {
    case 0:
      vertical_blank();
      break;
    case 1:
    case 2:
    case 8:
    case 9:
    case 10:
      call_if_set(qel_intr_callback(kind));
      break;
    case 3:
      qel_run_dma_callback(argument);
      break;
    case 4:
    case 5:
    case 6:
      // Root counters reach the game through events (the sound driver's tick among them).
      deliver_events(kRootCounterClass + (kind - 4), kRootCounterSpec);
      call_if_set(qel_intr_callback(kind));
      break;
    case 7:
      deliver_events(kCardHardwareClass, argument);
      deliver_events(kCardSoftwareClass, argument);
      call_if_set(qel_intr_callback(kind));
      break;
    default:
      break;
  }
  qel_in_interrupt() = outer;
}

}  // extern "C"
