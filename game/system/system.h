// The game system layer's heap and kernel services, with their console globals.
#pragma once

#include "runtime/types.h"
#include "system/global_addresses.h"

namespace heap {
// Globals in console RAM.
constexpr u32 kNextClass = game_globals::heap_next_class;               // u16
constexpr u32 kOwnerTag = game_globals::heap_owner_tag;                 // u16
constexpr u32 kFirstBlock = game_globals::heap_first_block;             // pointer
constexpr u32 kNeedsCoalescing = game_globals::heap_needs_coalescing;   // s32
constexpr u32 kQuietFailures = game_globals::heap_quiet_failures;       // s32
constexpr u32 kSymbolData = game_globals::heap_symbol_data;             // pointer, always 0 here
constexpr u32 kSymbolDataEnd = game_globals::heap_symbol_data_end;      // pointer, always 0 here
constexpr u32 kLastRequestSize = game_globals::heap_last_request_size;  // s32
constexpr u32 kLastRequestCaller = game_globals::heap_last_request_caller;     // s32
constexpr u32 kTagClassNameTables = game_globals::heap_tag_class_name_tables;  // 10 pointers
constexpr u32 kDelayedFrees =
    game_globals::heap_delayed_frees;  // 3 list heads, only the first used
constexpr u32 kReportOutput =
    game_globals::console_heap_report_output;  // code address of the report's output routine
constexpr u32 kReportFile = game_globals::heap_report_file;  // s32 host file handle
constexpr u32 kTagNames = game_globals::heap_tag_names;      // 12 string pointers, by owner tag
constexpr u32 kClassNames = game_globals::heap_class_names;  // 20 string pointers, by class - 32

// The layout boot writes: one free block up to the end sentinel.
constexpr u32 kBootFirstBlock = game_globals::heap_boot_first_block;
constexpr u32 kBootSentinel = game_globals::heap_boot_sentinel;
constexpr u32 kBootEnd = game_globals::heap_boot_end;

// `info` fields.
constexpr u32 kCallerMask = 0x1FFFFF;
constexpr u32 kTagShift = 21;
constexpr u32 kTagMask = 0xF;
constexpr u32 kProtected = 0x02000000;
constexpr u32 kClassShift = 26;
constexpr u32 kClassMask = 0x3F;
constexpr u32 kFreeMark = 0x84000000;
constexpr u32 kTagFree = 0;
constexpr u32 kTagSentinel = 1;
constexpr u32 kClassUnclassified = 32;
constexpr u32 kClassFree = 33;
constexpr u32 kClassDelayedFree = 51;
constexpr u32 kDefaultOwnerTag = 10;

// Fatal system errors raised through the mode switch.
constexpr s32 kErrorAllocation = 130;
constexpr s32 kErrorBadFree = 131;

enum Policy : s32 { kFirstFit = 0, kFromTop = 1, kBestFit = 2 };
}  // namespace heap

struct HeapBlockHeader {
  u32 next;  // data address of the next block
  u32 info;
};

struct DelayedFree {
  u32 next;
  u32 data;
  s32 frames;
};

extern "C" {
void heap_init();
u32 heap_alloc(u32 size, s32 policy);
void heap_free(u32 block);
void heap_delay_free(u32 block, s32 frames);
void heap_update_delayed_frees();
void heap_flush_delayed_frees();
void heap_coalesce();
void heap_move_start(u32 address);
void heap_shrink_block(u32 block, u32 new_size);
s32 heap_get_block_size(u32 block);
void heap_protect_block(u32 block);
void heap_unprotect_block(u32 block);
void heap_set_next_class(u16 block_class);
void heap_set_owner_tag(u16 tag);
void heap_select_owner_tag(u16 tag, u32 class_names);
s32 heap_set_quiet_failures(s32 flag);
void heap_reset_defaults();
void heap_get_last_request(u32 caller_out, u32 size_out);
// The heap report.
void heap_print_report(s32 grouping, u32 skip, s32 rows, s32 columns);
void heap_report_printf(u32 format, u32 argument);
void heap_write_report_line(u32 piece);
// Exists only under its adapter's name.
void qel_adapt_heap_free_tag_void_i32(u32 tag) __asm__("qel.adapt.heap_free_tag.void_i32");

// Events, the interrupt mask and critical sections.
u32 OpenEvent(u32 event_class, u32 spec, u32 mode, u32 handler);
void CloseEvent(u32 handle);
void EnableEvent(u32 handle);
void DisableEvent(u32 handle);
u32 TestEvent(u32 handle);
void UnDeliverEvent(u32 spec);
void EnterCriticalSection();
void ExitCriticalSection();
void SetIntrMask(u32 mask);
u32 GetRCnt(u32 counter);
}
