// The mode test module's doubles for what the mode kernel reaches outside it: the CD file system
// over a "disc" of staged bytes, the sound driver and the dispatchers. Each double that stands
// for a call the tests follow marks itself in the import trace, so the host sees one ordered
// record.
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "mode_ids.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/cd.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace mode_test;

namespace {

constexpr u32 kReportToFile = 0x80032DCC;
constexpr u32 kReportToConsole = 0x800379C8;

// Packs the mark into one word: the id from bit 16 up, the argument in the low half, where
// anything above 16 bits is dropped.
void note(Id id, u32 argument = 0) { qel_debug_break(kMark | id << 16 | (argument & 0xFFFF)); }

// The trap keeps the noreturn promise should qel_bad_call come back, so callers need no return
// after it.
[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

// Disc table entries are 8 bytes, address then size, and only the low 8 bits of the file number
// pick one: file 12 is at offset 96, and so is 0x10C.
u32 file_address(s32 file) { return at<u32>(kDiscTable + 8 * (static_cast<u32>(file) & 0xFF)); }
s32 file_size(s32 file) { return at<s32>(kDiscTable + 8 * (static_cast<u32>(file) & 0xFF) + 4); }

void copy_file(s32 file, u32 destination) {
  const u32 from = file_address(file);
  for (s32 i = 0; i < file_size(file); i++) {
    folded<u8>(destination + static_cast<u32>(i)) = folded<u8>(from + static_cast<u32>(i));
  }
}

// The count goes on rising once the text is full, so it can exceed the bytes stored; setting it to
// 0 starts the text over.
void record_char(u32 code) {
  const u32 count = at<u32>(kOutputCount);
  if (count < kOutputCapacity) at<u8>(kOutputText + count) = static_cast<u8>(code);
  at<u32>(kOutputCount) = count + 1;
}

}  // namespace

extern "C" {

void cd_select_directory(u32 group, u32 sub) {
  note(kCdSelect, group << 8 | sub);
  at<u32>(kSelectedGroup) = group;
  at<u32>(kSelectedSub) = sub;
}
void cd_get_selected_directory(u32 group_out, u32 sub_out) {
  folded<u32>(group_out) = at<u32>(kSelectedGroup);
  folded<u32>(sub_out) = at<u32>(kSelectedSub);
}
s32 cd_get_file_size(s32 file) { return file_size(file); }
// Rounds up to a whole word: 5 gives 8, 8 stays 8.
s32 cd_get_aligned_file_size(s32 file) { return (file_size(file) + 3) & ~3; }
// Reads arrive at once.
void cd_read_file(s32 file, u32 destination, s32, s32 flags) {
  // File and flags share the 16-bit argument, so flags must stay below 256: file 12 with flags 0
  // is 0x0C00.
  note(kCdRead, static_cast<u32>(file) << 8 | static_cast<u32>(flags));
  copy_file(file, destination);
}
// A file number of 0 ends the list, and the whole list leaves a single mark carrying its length.
void cd_read_file_list(u32 list, s32) {
  u32 n = 0;
  for (; folded<FileRequest>(list + 8 * n).file != 0; n++) {
    const FileRequest& entry = folded<FileRequest>(list + 8 * n);
    copy_file(entry.file, entry.destination);
  }
  note(kCdReadList, n);
}
s32 cd_sync_reads(s32 mode) {
  note(kCdSync, static_cast<u32>(mode));
  return 0;
}
// Returns the count from before the decrement, so a staged 2 reads as 2, 1, 0 and then stays 0.
s32 cd_get_pending_read_count() {
  const u32 pending = at<u32>(kPendingReads);
  if (pending != 0) at<u32>(kPendingReads) = pending - 1;
  return static_cast<s32>(pending);
}

void sound_stop_seq(u32 sequence) { note(kStopSeq, sequence); }
void sound_release_seq(u32 sequence) { note(kReleaseSeq, sequence); }
void sound_release_wave_bank(u32 bank) { note(kReleaseWaveBank, bank); }
void qel_spu_transfer_done() {}

// Any address sharing the upper half of kRecordingEntries counts as a mode's entry: it is marked
// by its low half and returns at once.
void qel_icall_void__aa9e61f5(u32 address) {
  if (address == gpu::kExeque) {
    _exeque();
    return;
  }
  if ((address & 0xFFFF0000) == kRecordingEntries) {
    note(kEntered, address);
    return;
  }
  unmapped(address, 9u);
}

void qel_icall_void_i32_67cb7ab2(u32 address, u32 a) {
  switch (address) {
    case kRecordingChar:
      record_char(a);
      return;
    case kReportToFile:
      heap_write_report_line(a);
      return;
    case kReportToConsole:
      console_printf(a, 0);
      return;
  }
  unmapped(address, 10u);
}

void qel_icall_i32__6bba4b70(u32 address) { unmapped(address, 0u); }

}  // extern "C"
