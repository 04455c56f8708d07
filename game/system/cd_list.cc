// File-list reads: the list is sorted into disc order and read in one pass, dropping short
// gaps between files and re-positioning over longer ones.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"

namespace {

using namespace cd;

// Reads several files with a single start of the drive. cd_read_file_list sorts the caller's list
// in place, sets the shared cursor and counts, and sends the first Setloc; from then on
// cd_copy_list_sector runs once per sector and take_next_entry picks the following file. The list
// is read again from memory at each file change, so it must stay valid and unchanged until the
// pending count is 0.
constexpr s32 kSectorBytes = 2048;
// Both numbers must match the states of cd_advance_command_state: 1 goes on to start the read, 6
// waits for a pause, restores the saved ready callback and sends Setloc.
constexpr u32 kReadSetlocState = 1;
constexpr u32 kRepositionState = 6;

FileRequest& entry(u32 list, u32 index) { return folded<FileRequest>(list + 8 * index); }

u32 count_entries(u32 list) {
  u32 n = 0;
  while (entry(list, n).file != 0) {
    n++;
    qel_loop_poll();
  }
  return n;
}

// Selection by file number; the first of equal numbers is taken.
void sort_entries(u32 list, u32 n) {
  for (u32 i = 0; i < n; i++) {
    u32 smallest = i;
    for (u32 j = i + 1; j < n; j++) {
      if (entry(list, j).file < entry(list, smallest).file) smallest = j;
      qel_loop_poll();
    }
    const FileRequest a = entry(list, i);
    entry(list, i) = entry(list, smallest);
    entry(list, smallest) = a;
  }
}

void end_list() {
  cd_int(kReadBytesLeft) = 0;
  // Removed before the drive is told to move, so sectors still arriving are not copied. The
  // pending count falls last, when the command state is already busy, so cd_sync_reads waits on
  // until the drive has settled.
  CdReadyCallback(0);
  cd_seek_or_pause(cd_int(kReadMode));
  cd_int(kRemainingListFileCount) = 0;
  cd_int(kPendingReadCount) = 0;
}

// An entry with nothing to copy would be checked against a stale header on every sector and
// never complete: it counts as read at once.
bool nothing_to_read(s32 file) { return cd_get_aligned_file_size_in_reading_directory(file) <= 0; }

void reposition(u32 start) {
  cd_int(kListSkippingGap) = 0;
  cd_int(kNextSector) = static_cast<s32>(start);
  // No sector may be taken while the head moves; the state machine puts this callback back after
  // the pause.
  cd_word(kSavedReadyCallback) = CdReadyCallback(0);
  CdIntToPos(static_cast<s32>(start), kSetlocParameter);
  cd_word(kCommandState) = kRepositionState;
  CdSyncCallback(kAdvanceCommandState);
  CdControlF(kPause, 0);
  cd_int(kRemainingListFileCount) -= 1;
}

// The current entry is complete: go on with the following one.
void take_next_entry() {
  const u32 list = cd_word(kCurrentFileList);
  for (;;) {
    const u32 k = static_cast<u32>(cd_int(kReadCursor));
    cd_int(kReadCursor) = static_cast<s32>(k + 1);
    const FileRequest& next = entry(list, k + 1);
    cd_word(kReadDestination) = next.destination;
    // A null destination ends the list just as file 0 does, even if more entries follow.
    if (next.file == 0 || next.destination == 0) return end_list();
    if (nothing_to_read(next.file)) {
      cd_int(kRemainingListFileCount) -= 1;
      continue;
    }
    const u32 start = file_sector_in(next.file, cd_int(kReadingDirectory));
    cd_int(kReadBytesLeft) = cd_get_aligned_file_size_in_reading_directory(next.file);
    const u32 head = static_cast<u32>(cd_int(kNextSector));
    if (head < start && head + cd_word(kMaxListGapSectors) >= start) {
      // The drive reads on; each dropped sector comes back here until the head reaches it.
      cd_int(kListSkippingGap) = 1;
      // With the head at 107 and the file at 110 this is -3 * 2048 = -6144. Being negative, it
      // brings each dropped sector straight back here, and the cursor step back makes the same
      // entry come up again until the head is at 110.
      cd_int(kReadBytesLeft) = static_cast<s32>(head - start) * kSectorBytes;
      cd_int(kReadCursor) -= 1;
      return;
    }
    if (head == start) {
      cd_int(kListSkippingGap) = 0;
      cd_int(kRemainingListFileCount) -= 1;
      return;
    }
    // Also taken when the head is already past the start, as when the same file is listed twice.
    return reposition(start);
  }
}

}  // namespace

extern "C" {

void cd_read_file_list(u32 list, s32 next) {
  if (list == 0 || entry(list, 0).file == 0) return;
  const u32 n = count_entries(list);
  if (n > 1) sort_entries(list, n);
  cd_sync_reads(0);
  // Fixed for the whole read, so selecting another directory meanwhile does not change where later
  // entries are looked up.
  cd_int(kReadingDirectory) = cd_int(kSelectedDirectory);
  clear_sector_header();
  cd_word(kCurrentFileList) = list;
  // Leading entries with nothing to read are complete already.
  u32 first = 0;
  while (first < n && entry(list, first).destination != 0 &&
         nothing_to_read(entry(list, first).file)) {
    first++;
  }
  cd_int(kReadCursor) = static_cast<s32>(first);
  cd_int(kRemainingListFileCount) = static_cast<s32>(n - first);
  cd_int(kPendingReadCount) = static_cast<s32>(n - first);
  cd_word(kReadDestination) = first < n ? entry(list, first).destination : 0;
  if (cd_word(kReadDestination) == 0) {
    cd_seek_or_pause(next);
    cd_int(kReadBytesLeft) = 0;
    cd_int(kPendingReadCount) = 0;
    return;
  }
  const s32 file = entry(list, first).file;
  cd_int(kFileBeingRead) = file;
  cd_int(kNextSector) = static_cast<s32>(cd_get_file_sector(file));
  cd_int(kReadBytesLeft) = cd_get_aligned_file_size_in_reading_directory(file);
  // Kept for the end of the list, where cd_seek_or_pause takes it as the file to move to, or
  // pauses for 0.
  cd_int(kReadMode) = next & 0xFFFF;
  cd_int(kListSkippingGap) = 0;
  cd_int(kStopRequested) = 0;
  cd_int(kErrorCount) = 0;
  CdIntToPos(cd_int(kNextSector), kSetlocParameter);
  if (host_mode()) {
    host_read_list(list);
    return;
  }
  // State and callbacks must be in place before the command goes out, since its answer drives the
  // next step.
  cd_word(kCommandState) = kReadSetlocState;
  CdDataCallback(kUpdatePendingReadCount);
  CdSyncCallback(kAdvanceCommandState);
  CdReadyCallback(kCopyListSector);
  cd_word(kStatSetlocCount) += 1;
  CdControlF(kSetloc, kSetlocParameter);
}

void cd_copy_list_sector(u8 status) {
  if (status != kReadyData) return read_error();
  if (cd_int(kStopRequested) > 0) {
    CdReadyCallback(0);
    CdDataCallback(0);
    cd_int(kReadBytesLeft) = 0;
    cd_seek_or_pause(cd_int(kReadMode));
    cd_int(kRemainingListFileCount) = 0;
    cd_int(kPendingReadCount) = 0;
    return;
  }
  const bool skipping = cd_int(kListSkippingGap) != 0;
  if (!skipping) {
    take_sector(cd_int(kReadBytesLeft));
    // The data is already copied, but destination, count and sector have not moved, so the retry
    // writes over the same place.
    if (CdPosToInt(kSectorHeader) != cd_int(kNextSector)) {
      cd_word(kListOutOfOrderCount) += 1;
      return read_error();
    }
  }
  cd_word(kReadDestination) += kSectorBytes;
  // A size of 5000 runs 2952, 904, -1144: three sectors, and zero or less marks the end.
  cd_int(kReadBytesLeft) -= kSectorBytes;
  cd_int(kNextSector) += 1;
  if (cd_int(kReadBytesLeft) > 0) return;
  take_next_entry();
}

// Within callback, the data callback waits for the sector handler to return, so it sees the count
// that take_next_entry has just lowered.
void cd_update_pending_read_count() { cd_int(kPendingReadCount) = cd_int(kRemainingListFileCount); }

}  // extern "C"
