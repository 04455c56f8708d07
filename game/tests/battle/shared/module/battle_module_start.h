// What the battle test modules start before a battle, as the game's boot and the battle mode
// leave it: interrupts and graphics, the heap past the battle overlay, the drive with the file
// tables the executable carries.
#pragma once

#include "runtime/cells.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/boot.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

namespace battle_module {

// The heap starts past the battle overlay's code and data, as the battle mode leaves it.
constexpr u32 kHeapStart = 0x800E0000;

inline void start_graphics() {
  qel_intr_mask() = 0xFFFFFFFF;
  ResetCallback();
  ResetGraph(0);
  SetDispMask(1);
}

inline void start_drive() {
  while (CdInit() == 0) qel_loop_poll();
  CdDataCallback(0);
  CdSyncCallback(0);
  CdReadyCallback(0);
  libcd_control(cd::kStandby, 0, cd::kCommandResult, 0);
  cd_set_mode(cd::kDoubleSpeedRaw);
  cd_sync_reads(0);
  at<u32>(cd::kFileIndex) = boot::kFileIndexLoad;
  at<u32>(cd::kDirectoryTable) = boot::kDirectoryTableLoad;
  at<s32>(cd::kSelectedDirectory) = 0;
  at<s32>(cd::kPcFileDescriptor) = -1;
}

inline void start_heap() {
  heap_init();
  heap_move_start(kHeapStart);
}

}  // namespace battle_module
