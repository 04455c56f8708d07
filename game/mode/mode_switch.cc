// The mode switch: every change of mode restarts the game program through the host, so that
// the mode is entered at the bottom of a fresh stack; there the switch prepares memory, loads
// and unpacks the mode's overlay and calls its entry. One packed overlay can wait in a heap
// block, fetched by the running mode before it leaves.
#include "dialogue/dialogue.h"
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

using namespace mode;

namespace {

// No zero-initialised area is larger than console RAM; a larger one in the table is corrupt.
constexpr u32 kLargestAreaWords = 0x80000;
// The heap starts this far above the mode's area while its overlay is loaded.
constexpr u32 kLoadingHeadroom = 2048;
constexpr u32 kRamEnd = 0x80200000;

s32& next_mode() { return at<s32>(kNextMode); }
u32& overlay_block() { return at<u32>(kOverlayBlock); }
s32& overlay_block_mode() { return at<s32>(kOverlayBlockMode); }

ModeEntry table_entry(s32 m) {
  return at<ModeEntry>(kTable + sizeof(ModeEntry) * static_cast<u32>(m));
}

// Every word after bss_start up to and including bss_end.
void clear_area(const ModeEntry& entry) {
  if (entry.bss_end <= entry.bss_start) return;
  u32 words = (entry.bss_end - entry.bss_start) / 4;
  if (words > kLargestAreaWords) words = kLargestAreaWords;
  for (u32 i = 1; i <= words; i++) folded<u32>(entry.bss_start + 4 * i) = 0;
}

// The unpacked code and data settle before anything runs them, partly with interrupts held.
void settle() {
  _sync();
  VSync(0);
  EnterCriticalSection();
  _sync();
  VSync(0);
  ExitCriticalSection();
}

// The bytes an overlay may unpack to: from the overlay area up to the heap's first header, which
// lies above the mode's area while the overlay is loaded; none when that is outside RAM.
u32 overlay_room(const ModeEntry& entry) {
  const u32 heap = qel_fold((entry.bss_end + kLoadingHeadroom) & ~3u);
  return heap > kOverlayArea && heap <= kRamEnd ? heap - kOverlayArea : 0;
}

void load_overlay(const ModeEntry& entry) {
  clear_area(entry);
  const u32 block = mode_load_overlay_block(next_mode());
  // Without a block there is nothing to unpack from: the heap's own screen for a failed
  // allocation, whose request this was.
  if (block == 0) {
    show_fatal_error(heap::kErrorAllocation);
    return;
  }
  cd_sync_reads(0);
  // A larger size word would unpack over the heap, or round all of RAM: nothing is written.
  if (folded<u32>(block) > overlay_room(entry)) {
    show_fatal_error(kErrorOverlayTooLarge);
    return;
  }
  text_unpack_lzss(block, kOverlayArea);
  settle();
}

void enter_mode(s32 m) {
  ResetGraph(1);
  DrawSyncCallback(0);
  pad_set_vblank_hook(0);
  _sync();
  VSync(2);
  const ModeEntry entry = table_entry(m);
  heap_move_start(entry.bss_end + kLoadingHeadroom);
  heap_select_owner_tag(kModeOwnerTag, 0);
  if (entry.loaded != 0) load_overlay(entry);
  heap_move_start(entry.bss_end + 4);
  heap_reset_defaults();
  pad_clear_queue();
  mode_select_next_mode(kKernelMenu);
  qel_icall_void__aa9e61f5(entry.entry);
}

}  // namespace

extern "C" {

void mode_dispatch(s32 code) {
  if (qel_mode_notify() == 0) {
    // The host abandons this stack and enters qel_run again, which comes back here.
    qel_restart(kRestartIntoModeLoop, static_cast<u32>(code));
    __builtin_trap();
  }
  qel_mode_notify() = 0;
  // Before the code is looked at, so a fatal error reports the mode that was about to start.
  qel_mode(static_cast<u32>(next_mode()));
  if (code != 0) {
    show_fatal_error(code);
    __builtin_trap();
  }
  enter_mode(next_mode());
  // A mode's entry that returns leaves through the host like any other.
  mode_dispatch(0);
  __builtin_trap();
}

void mode_select_next_mode(s32 mode) {
  next_mode() = mode;
  if (mode == overlay_block_mode()) return;
  if (overlay_block() != 0) {
    heap_free(overlay_block());
    overlay_block() = 0;
  }
  overlay_block_mode() = -1;
}

// The read is started, not waited for.
u32 mode_load_overlay_block(s32 mode) {
  if (mode == overlay_block_mode()) return overlay_block();
  overlay_block_mode() = mode;
  const u16 owner = at<u16>(heap::kOwnerTag);
  s32 group = 0;
  s32 sub = 0;
  cd_get_selected_directory(reinterpret_cast<u32>(&group), reinterpret_cast<u32>(&sub));
  heap_set_owner_tag(kOverlayOwnerTag);
  cd_select_directory(kOverlayGroup, kOverlaySub);
  const s32 quiet = heap_set_quiet_failures(1);
  const s32 file = at<s32>(kOverlayFiles + 4 * static_cast<u32>(mode));
  overlay_block() = heap_alloc(static_cast<u32>(cd_get_file_size(file)), heap::kFromTop);
  if (overlay_block() == 0) {
    overlay_block_mode() = -1;
  } else {
    cd_read_file(file, overlay_block(), 0, 0);
  }
  heap_set_quiet_failures(quiet);
  cd_select_directory(static_cast<u32>(group), static_cast<u32>(sub));
  heap_set_owner_tag(owner);
  return overlay_block();
}

void mode_set_arena_task() { at<s32>(kArenaTask) = 0; }

}  // extern "C"
