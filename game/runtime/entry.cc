// The module's five exports: the host enters the game program only through these.
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "runtime/cells.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/geometry.h"

#ifdef QEL_BATTLE_STAGE_MARKS
#include "battle/stage_marks.h"
#include "runtime/imports.h"
#endif

namespace {

constexpr u32 kStartBoot = 0;
constexpr u32 kStartReset = 2;
constexpr u32 kDmaKind = 3;
// Words of the arena coroutine record read here.
constexpr u32 kTaskArgument = 16;
constexpr u32 kTaskEntry = 124;

// What the host's reset clears: the state the interrupt layer keeps between runs. Event
// classes, specs, modes and handlers stay, as do the counters, unwind areas and GTE registers.
void clear_runtime_cells() {
  for (u32 n = 0; n < cells::kEventCount; n++) {
    EventEntry& event = qel_event(n);
    event.in_use = 0;
    event.enabled = 0;
    event.ready = 0;
  }
  for (u32 kind = 0; kind < cells::kInterruptKinds; kind++) qel_intr_callback(kind) = 0;
  for (u32 channel = 0; channel < cells::kDmaChannels; channel++) qel_dma_callback(channel) = 0;
  qel_intr_mask() = 0xFFFFFFFF;
  qel_pad_buffer(0) = 0;
  qel_pad_buffer(1) = 0;
  qel_critical() = 0;
  qel_pad_length(0) = 0;
  qel_pad_length(1) = 0;
  qel_pads_started() = 0;
  qel_vsync_callback() = 0;
  qel_intr_pending() = 0;
  qel_in_interrupt() = 0;
  qel_dma_pending() = 0;
  qel_cd_intr_depth() = 0;
  qel_cd_dma_deferred() = 0;
}

}  // namespace

extern "C" {

__attribute__((export_name("qel_run"))) void qel_run(u32 start_kind, u32 argument) {
  qel_arena_task() = 0;
  qel_current_task() = 0;
  qel_fibers_swapped() = 0;
  // The fixed tables of module data, which no initialised data may place.
  geometry::install_tables();
  if (start_kind == kStartReset) clear_runtime_cells();
  if (start_kind == kStartBoot || start_kind == kStartReset) {
    // The one code digest known without the disc: the empty routine's.
    qel_dispatch_digests_init();
    boot_sequence();
  } else {
    // A restart into the mode loop: RAM is kept, the mode switch announces the mode again.
    qel_mode_notify() = 1;
    mode_dispatch(static_cast<s32>(argument));
  }
  // The mode loop never returns while the game runs.
  __builtin_trap();
}

__attribute__((export_name("qel_task_run"))) void qel_task_run() {
  // Started from the task's own fiber (the arena ended inside its task and the game came back
  // to the arena): the caller keeps its frames' area as the main line, the new task takes the
  // other, which the abandoned main line held.
  if (qel_current_task() == 1) qel_fibers_swapped() ^= 1;
  qel_current_task() = 1;
  const u32 record = qel_arena_task();
  qel_icall_void_i32_67cb7ab2(folded<u32>(record + kTaskEntry),
                              folded<u32>(record + kTaskArgument));
}

__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32 kind, u32 argument) {
  const u32 bit = 1u << (kind & 31);
  if ((qel_intr_mask() & bit) == 0) {
    // Held until SetIntrMask unmasks it; repeated arrivals count as one.
    qel_intr_pending() |= bit;
    if (kind == kDmaKind) qel_dma_pending() |= 1u << (argument & 31);
    return;
  }
#ifdef QEL_BATTLE_STAGE_MARKS
  qel_debug_break(battle_stage_marks::kBase + battle_stage_marks::kInterrupt + kind);
#endif
  qel_dispatch(kind, argument);
#ifdef QEL_BATTLE_STAGE_MARKS
  qel_debug_break(battle_stage_marks::kBase + battle_stage_marks::kInterruptEnd);
#endif
}

__attribute__((export_name("qel_call"))) void qel_call(u32 code_address) {
  qel_icall_void__aa9e61f5(code_address);
}

// The running fiber's area, handed out empty, so one suspension's frames never mix with an
// earlier one.
__attribute__((export_name("qel_unwind_area"))) u32 qel_unwind_area() {
  const u32 area = (qel_current_task() ^ qel_fibers_swapped()) & 1;
  const u32 header = cells::kUnwindAreas + area * cells::kUnwindAreaStride;
  at<u32>(header) = header + 8;
  at<u32>(header + 4) = header + 8 + cells::kUnwindAreaData;
  return header;
}

}  // extern "C"
