// File reads and the drive command state machine: a read is started by the main line and
// carried sector by sector by the CD library's callbacks, which also recover from failures.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"

namespace {

using namespace cd;

constexpr s32 kSectorBytes = 2048;
constexpr u32 kSectorWords = 512;
constexpr u32 kHeaderWords = 3;
constexpr s32 kErrorLimit = 2;
constexpr u32 kLimitPauseRounds = 10000;
constexpr u32 kLimitPausePolls = 2001;
constexpr u32 kPreparedModeBits = 0xA0;

enum State : u32 {
  kIdle = 0,
  kReadSetloc = 1,
  kReadStart = 2,
  kSeekSetloc = 3,
  kSeek = 4,
  kPausing = 5,
  kRereadPause = 6,
  kStopping = 7,
  kModeSet = 9,
  kStatusPoll = 10,
  kTrackCount = 11,
};

enum Reason : u32 {
  kReasonSeek = 1,
  kReasonPause = 2,
  kReasonRead = 3,
  kReasonErrorLimit = 4,
  kReasonMode = 6,
};

void issue(u32 command) {
  u32 parameter = 0;
  if (command == kSetloc) parameter = kSetlocParameter;
  if (command == kSetmode) parameter = kSetmodeParameter;
  CdControlF(static_cast<u8>(command), parameter);
}

void enter(u32 state, u32 command) {
  cd_word(kCommandState) = state;
  issue(command);
}

// Every failure asks for the drive's status first; the reason says what to resume with.
void recover(u32 reason) {
  cd_word(kRetryReason) = reason;
  enter(kStatusPoll, kNop);
}

void count(u32 statistic) { cd_word(statistic) += 1; }

void read_failed() {
  count(kStatCommandFailCount);
  cd_word(kSavedReadyCallback) = CdReadyCallback(0);
  recover(kReasonRead);
}

void resume() {
  switch (cd_word(kRetryReason)) {
    case kReasonSeek:
      enter(kSeekSetloc, kSetloc);
      break;
    case kReasonPause:
      enter(kPausing, kPause);
      break;
    case kReasonRead:
      enter(kRereadPause, kPause);
      break;
    case kReasonErrorLimit:
      enter(kStopping, kStop);
      break;
    case kReasonMode:
      enter(kModeSet, kSetmode);
      break;
    default:
      break;
  }
}

void clear_setmode_parameter() {
  for (u32 i = 4; i-- > 0;) {
    cd_byte(kSetmodeParameter + i) = 0;
    qel_loop_poll();
  }
}

// Makes the ring at `ring` current; false for a ring without slots.
bool set_up_ring(u32 ring, bool prepared) {
  stream_select_ring(ring);
  const u32 current = cd_word(kStreamCurrentRing);
  const s32 slots = stream_ring_count(current);
  if (slots == 0) return false;
  cd_word(kReadDestination) = stream_ring_buffers(current);
  cd_word(kStreamSlots) = current + kRingSlotTable;
  cd_int(kStreamSlotCount) = slots;
  if (prepared) at<s16>(kStreamFrameSectorIndex) = 0;
  at<u16>(kStreamNextStoreSequence) = 0;
  at<u16>(kStreamNextCompleteSequence) = 0;
  at<u16>(kStreamNextChunkSequence) = 0;
  stream_reset_ring();
  return true;
}

void finish_read() {
  CdReadyCallback(0);
  cd_int(kReadBytesLeft) = 0;
  cd_seek_or_pause(cd_int(kReadMode));
  cd_int(kPendingReadCount) = 0;
}

}  // namespace

namespace cd {

// Last word first, a poll after each.
void clear_sector_header() {
  for (u32 i = 3; i-- > 0;) {
    cd_word(kSectorHeader + 4 * i) = 0;
    qel_loop_poll();
  }
}

bool host_mode() { return cd_word(kPcFileNames) != 0; }

// Installs a read's callbacks and sends the drive to its first sector.
void start_on_disc(u32 data_done, u32 data_ready) {
  cd_word(kCommandState) = kReadSetloc;
  CdDataCallback(data_done);
  CdSyncCallback(kAdvanceCommandState);
  CdReadyCallback(data_ready);
  count(kStatSetlocCount);
  issue(kSetloc);
}

void read_error() {
  cd_int(kErrorCount) += 1;
  retry_read();
}

// The drive goes back to the expected sector; the third error of a read stops it first.
void retry_read() {
  cd_word(kSavedReadyCallback) = CdReadyCallback(0);
  CdIntToPos(cd_int(kNextSector), kSetlocParameter);
  if (cd_int(kErrorCount) > kErrorLimit) {
    // The console stalled the main line here before stopping the drive.
    qel_loop_polls(kLimitPauseRounds * kLimitPausePolls);
    cd_int(kErrorCount) = 0;
    cd_word(kRetryReason) = kReasonErrorLimit;
    count(kStatErrorLimitCount);
  } else {
    cd_word(kRetryReason) = kReasonRead;
  }
  cd_word(kCommandState) = kStatusPoll;
  CdSyncCallback(kAdvanceCommandState);
  issue(kNop);
}

// A streamed read or image load ends: the drive pauses or moves to the next file.
void end_streamed_read() {
  cd_int(kReadBytesLeft) = 0;
  CdDataCallback(0);
  cd_seek_or_pause(cd_int(kReadMode));
  cd_int(kPendingReadCount) = 0;
}

// Takes the sector's header and up to `bytes` of its data; the rest of a last, partial sector
// goes to the scratch buffer so nothing past the rounded-up size is written.
void take_sector(s32 bytes) {
  if (bytes <= 0) return;
  CdGetSector(kSectorHeader, kHeaderWords);
  if (bytes >= kSectorBytes) {
    CdGetSector(cd_word(kReadDestination), kSectorWords);
    return;
  }
  const u32 words = static_cast<u32>(bytes + 3) / 4;
  CdGetSector(cd_word(kReadDestination), static_cast<s32>(words));
  CdGetSector(kSectorBuffer, static_cast<s32>(kSectorWords - words));
}

}  // namespace cd

extern "C" {

void cd_read_file(s32 file, u32 destination, s32 next, s32 flags) {
  if (file <= 0) return;
  if (cd_get_file_size(file) <= 0 || destination == 0) return;
  cd_sync_reads(0);
  cd_int(kReadingDirectory) = cd_int(kSelectedDirectory);
  cd_int(kNextSector) = static_cast<s32>(cd_get_file_sector(file));
  cd_int(kReadBytesLeft) = (cd_get_file_size(file) + 3) / 4 * 4;
  cd_start_read(file, destination, next, flags);
}

void cd_read_raw_sectors(s32 sector, u32 destination, s32 bytes) {
  if (host_mode()) return;
  cd_sync_reads(0);
  cd_int(kNextSector) = sector;
  cd_int(kReadBytesLeft) = bytes;
  cd_start_read(0, destination, 0, 0);
}

s32 cd_start_read(s32 file, u32 destination, s32 next, s32 flags) {
  cd_int(kFileBeingRead) = file;
  clear_sector_header();
  cd_int(kPendingReadCount) = 1;
  cd_word(kReadDestination) = destination;
  cd_int(kReadMode) = next & 0xFFFF;
  cd_int(kReadCursor) = 0;
  cd_word(kCurrentFileList) = 0;
  cd_int(kStopRequested) = 0;
  cd_int(kErrorCount) = 0;
  CdIntToPos(cd_int(kNextSector), kSetlocParameter);
  if (flags & kFlagStream) {
    if (!set_up_ring(destination, false)) return -4;
    if (host_mode()) {
      host_open_stream();
      return 0;
    }
    start_on_disc(kStreamMarkSectorComplete, kStreamStoreSector);
    return 0;
  }
  if (flags & kFlagPrepareRing) {
    if (!set_up_ring(destination, true)) return -4;
    clear_setmode_parameter();
    cd_byte(kSetmodeParameter) = static_cast<u8>((flags | kPreparedModeBits) & 0xFF);
    if (host_mode()) host_open_stream();
    return 0;
  }
  if (host_mode()) {
    host_read_whole_file();
    return 0;
  }
  start_on_disc(0, kCopyFileSector);
  return 0;
}

void cd_seek_or_pause(s32 file) {
  CdSyncCallback(kAdvanceCommandState);
  if (file <= 0) {
    enter(kPausing, kPause);
    return;
  }
  CdIntToPos(static_cast<s32>(cd_get_file_sector(file)), kSetlocParameter);
  enter(kSeekSetloc, kSetloc);
}

void cd_set_mode(u8 mode) {
  cd_word(kCommandState) = kModeSet;
  CdSyncCallback(kAdvanceCommandState);
  clear_setmode_parameter();
  cd_byte(kSetmodeParameter) = mode;
  issue(kSetmode);
}

void cd_stop_read() {
  cd_int(kStopRequested) = 1;
  cd_int(kReadMode) = 0;
  if (host_mode()) host_stop_read();
}

s32 cd_get_pending_read_count() {
  if (cd_int(kPendingReadCount) != 0) return cd_int(kPendingReadCount);
  if (!host_mode() && CdDataSync() != 0) return 1;
  return cd_word(kCommandState) != kIdle ? 1 : 0;
}

s32 cd_sync_reads(s32 mode) {
  if (mode != 0) return cd_get_pending_read_count();
  // The count moves only by the drive's interrupts, which come while the game waits.
  while (cd_get_pending_read_count() > 0) qel_loop_spin_settled();
  return cd_get_pending_read_count();
}

void cd_copy_file_sector(u8 status) {
  if (status != kReadyData) {
    read_error();
    return;
  }
  if (cd_int(kStopRequested) > 0) {
    finish_read();
    return;
  }
  const s32 left = cd_int(kReadBytesLeft);
  take_sector(left);
  if (CdPosToInt(kSectorHeader) != cd_int(kNextSector)) {
    cd_word(kFileOutOfOrderCount) += 1;
    read_error();
    return;
  }
  cd_int(kNextSector) += 1;
  cd_word(kReadDestination) += kSectorBytes;
  cd_int(kReadBytesLeft) = left - kSectorBytes;
  if (left > kSectorBytes) return;
  finish_read();
}

void cd_advance_command_state(u8 status, u32 response) {
  const bool ok = status == kStatusComplete;
  switch (cd_word(kCommandState)) {
    case kReadSetloc:
      if (!ok) return read_failed();
      count(kStatCommandOkCount);
      return enter(kReadStart, kReadN);
    case kReadStart:
      if (!ok) return read_failed();
      count(kStatCommandOkCount);
      CdSyncCallback(0);
      cd_word(kCommandState) = kIdle;
      return;
    case kSeekSetloc:
      if (!ok) return recover(kReasonSeek);
      return enter(kSeek, kSeekL);
    case kSeek:
    case kPausing:
      if (!ok) return recover(cd_word(kCommandState) == kSeek ? kReasonSeek : kReasonPause);
      CdSyncCallback(0);
      cd_word(kCommandState) = kIdle;
      return;
    case kRereadPause:
      if (!ok) {
        count(kStatRetryFailCount);
        return recover(kReasonRead);
      }
      cd_word(kCommandState) = kReadSetloc;
      count(kStatSetlocCount);
      count(kStatRetrySetlocCount);
      CdReadyCallback(cd_word(kSavedReadyCallback));
      return issue(kSetloc);
    case kStopping:
      if (!ok) {
        count(kStatStopFailCount);
        return recover(kReasonErrorLimit);
      }
      count(kStatStopOkCount);
      return enter(kRereadPause, kPause);
    case kModeSet:
      if (!ok) {
        count(kStatStopFailCount);
        return recover(kReasonMode);
      }
      return enter(kPausing, kPause);
    case kStatusPoll:
      // With the lid open the drive is asked again until it closes.
      if (!ok || (folded<u8>(response) & kShellOpen)) return issue(kNop);
      return enter(kTrackCount, kGetTN);
    case kTrackCount:
      if (!ok) return enter(kStatusPoll, kNop);
      return resume();
    default:
      return;
  }
}

}  // extern "C"
