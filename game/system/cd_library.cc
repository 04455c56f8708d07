// The CD library's commands, waits and callbacks: every drive command of the game goes through
// CD_cw to the host's drive, and the drive's answers come back through getintr.
#include "dispatch/dispatchers.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"

namespace {

using namespace cd;

// Sends commands to the drive and waits for their outcome by watching the status bytes that
// getintr fills. CD_cw sends one command, CD_sync waits for its completion, and libcd_control adds
// the retries and the positioning step. A wait outside an interrupt yields so that the drive's
// interrupts can arrive; inside one, libcd_wait has to run the drive's events itself. The waits
// share one deadline, restarted by each CD_sync and each waiting CD_cw. CdInit replaces the sync,
// ready and read callbacks, so a game's own must be set after it.
constexpr u32 kCdEventClass = 0xF0000003;
constexpr u32 kSpecReady = 0x40;
constexpr u32 kSpecSync = 0x20;
constexpr u32 kReadyOnlyMode = 0x2000;
constexpr u32 kInitAttempts = 4;
constexpr u32 kControlAttempts = 4;

// Sound register image offsets that CdInit sets.
constexpr u32 kSpuWindow = 0x1F801C00;
constexpr u32 kMainVolumeLeft = 0x180;
constexpr u32 kMainVolumeRight = 0x182;
constexpr u32 kSpuControl = 0x1AA;
constexpr u32 kCdVolumeLeft = 0x1B0;
constexpr u32 kCdVolumeRight = 0x1B2;
constexpr u32 kCurrentVolumeLeft = 0x1B8;
constexpr u32 kCurrentVolumeRight = 0x1BA;
constexpr u16 kFullVolume = 0x3FFF;
constexpr u16 kSoundOnCdAudio = 0xC001;
// Left to left and right to right full, no crossing: bytes 0x80, 0, 0x80, 0.
constexpr u32 kCdMixStraight = 0x00800080;

u16& spu_register(u32 offset) { return at<u16>(kSpuWindow + offset); }
u32 table_entry(u32 table, u32 command) { return folded<u32>(table + 4 * command); }

void start_deadline() {
  cd_int(kTimeoutDeadline) = static_cast<s32>(vblank_count()) + static_cast<s32>(kWaitVblanks);
  cd_int(kTimeoutPollCount) = 0;
  // The name the console library kept here is never read; none is kept.
  cd_word(kTimeoutName) = 0;
}

// Strictly past: armed at count 100 with a wait of W, this first holds at 101 + W.
bool deadline_passed() { return cd_int(kTimeoutDeadline) < static_cast<s32>(vblank_count()); }

// Drops what the drive still has queued and releases the next command.
s32 time_out() {
  // Without the flush, a late answer to the abandoned command would be taken for the next one's.
  // The complete status set below lets the next CD_cw get through its opening CD_sync at once.
  qel_cd_flush();
  cd_byte(kDataEnd) = 0;
  cd_byte(kReadyStatus) = 0;
  cd_byte(kSyncStatus) = kStatusComplete;
  return -1;
}

// Serves the kernel events of the CD class whose spec shares the cause.
void deliver_cd_events(u32 cause) {
  for (u32 n = 0; n < cells::kEventCount; n++) {
    EventEntry& event = qel_event(n);
    if (!event.in_use || !event.enabled || event.event_class != kCdEventClass) continue;
    if ((event.spec & cause) == 0) continue;
    // An event of this mode is only marked for a later test; with another mode its handler, if
    // there is one, runs here.
    if (event.mode == kReadyOnlyMode) {
      event.ready = 1;
    } else if (event.handler) {
      qel_icall_i32__6bba4b70(event.handler);
    }
  }
}

u32 swap_callback(u32 address, u32 routine) {
  const u32 previous = cd_word(address);
  cd_word(address) = routine;
  return previous;
}

}  // namespace

namespace cd {

// Takes every interrupt the drive has queued, running the library's callbacks for each.
void drain_interrupts() {
  // The callback cells are read afresh for each answer, since a callback may replace or clear
  // itself. For code 6 the ready callback runs first, and a sync callback it installs is already
  // called in the same round.
  for (u32 r = getintr(); r != 0; r = getintr()) {
    if (r >= 4 && cd_word(kReadyCallback)) {
      qel_icall_void_i32i32_76f1fa1f(cd_word(kReadyCallback), cd_byte(kReadyStatus), kReadyResult);
    }
    if ((r & 2) && cd_word(kSyncCallback)) {
      qel_icall_void_i32i32_76f1fa1f(cd_word(kSyncCallback), cd_byte(kSyncStatus), kSyncResult);
    }
  }
}

void arm_deadline() { start_deadline(); }

}  // namespace cd

extern "C" {

void libcd_copy_result(u32 destination, u32 source) {
  if (destination == 0) return;
  for (u32 i = 0; i < 8; i++) folded<u8>(destination + i) = folded<u8>(source + i);
}

s32 libcd_wait() {
  // A return of 0 means that the drive has no further event to run, so callers give up at once
  // instead of looping until the deadline.
  if (!qel_in_interrupt()) {
    qel_wait_step(kYieldPoll);
    return 1;
  }
  // Inside an interrupt nothing arrives by itself: run the drive's next event here.
  if (!qel_cd_poll_now()) return 0;
  drain_interrupts();
  return 1;
}

s32 CD_sync(s32 mode, u32 result) {
  start_deadline();
  for (;;) {
    if (deadline_passed()) return time_out();
    if (qel_in_interrupt()) drain_interrupts();
    const u32 status = cd_byte(kSyncStatus);
    if (status == kStatusComplete || status == kStatusError) {
      // An error is reported once: resetting the status keeps the next CD_sync from returning it
      // again.
      cd_byte(kSyncStatus) = kStatusComplete;
      libcd_copy_result(result, kSyncResult);
      return static_cast<s32>(status);
    }
    // With a nonzero mode this is a single poll, and 0 means that the command is still running.
    if (mode != 0) return 0;
    if (libcd_wait() == 0) return time_out();
  }
}

s32 CD_cw(u8 command, u32 parameter, u32 result, s32 no_wait) {
  const u32 count = table_entry(kParameterCount, command);
  if (parameter == 0 && count != 0) return -2;
  // The status byte and kCurrentCommand describe one command at a time, so the one before must
  // finish first. Its outcome is dropped here.
  CD_sync(0, 0);
  if (command == kSetloc) {
    for (u32 i = 0; i < 4; i++) cd_byte(kLastPosition + i) = folded<u8>(parameter + i);
  } else if (command == kSetmode) {
    cd_byte(kLastMode) = folded<u8>(parameter);
  }
  // Must be cleared before sending, because the wait below takes a nonzero value as the answer.
  cd_byte(kSyncStatus) = 0;
  if (table_entry(kClearsReady, command) != 0) cd_byte(kReadyStatus) = 0;
  cd_byte(kCurrentCommand) = command;
  qel_cd_command(command, parameter, count);
  // Here 0 says only that the command was sent; its outcome reaches the sync callback.
  if (no_wait) return 0;
  start_deadline();
  for (;;) {
    const u32 status = cd_byte(kSyncStatus);
    // A mere acknowledge ends this wait too. For a command with a second response, CD_sync has to
    // wait for the completion.
    if (status != 0) {
      libcd_copy_result(result, kSyncResult);
      return status == kStatusError ? -1 : 0;
    }
    if (deadline_passed() || libcd_wait() == 0) return time_out();
  }
}

s32 CD_init() {
  cd_byte(kCurrentCommand) = 0;
  cd_byte(kLastMode) = 0;
  cd_word(kReadyCallback) = 0;
  cd_word(kSyncCallback) = 0;
  cd_word(kLastResponse1) = 0;
  cd_word(kLastStatus) = 0;
  ResetCallback();
  qel_intr_callback(kCdInterrupt) = kCallbackCode;
  // Called for its effects: it empties the queue and marks the drive free for the first command.
  // The -1 is ignored.
  time_out();
  CD_cw(kNop, 0, 0, 0);
  if (cd_word(kLastStatus) & kShellOpen) CD_cw(kNop, 0, 0, 0);
  if (CD_cw(kInit, 0, 0, 0) != 0) return -1;
  if (CD_cw(kDemute, 0, 0, 0) != 0) return -1;
  return CD_sync(0, 0) == static_cast<s32>(kStatusComplete) ? 0 : -1;
}

s32 CdInit() {
  u32 attempt = 0;
  while (CD_init() != 0) {
    if (++attempt == kInitAttempts) return 0;
  }
  // The main volume is raised only when both current volumes are zero, so a level already in use
  // is kept.
  if (spu_register(kCurrentVolumeLeft) == 0 && spu_register(kCurrentVolumeRight) == 0) {
    spu_register(kMainVolumeLeft) = kFullVolume;
    spu_register(kMainVolumeRight) = kFullVolume;
  }
  spu_register(kCdVolumeLeft) = kFullVolume;
  spu_register(kCdVolumeRight) = kFullVolume;
  spu_register(kSpuControl) = kSoundOnCdAudio;
  u32 volumes = kCdMixStraight;
  qel_cd_mix(reinterpret_cast<u32>(&volumes));
  // Set only now, as CD_init clears the sync and ready cells on each attempt.
  cd_word(kSyncCallback) = kDefCbsync;
  cd_word(kReadyCallback) = kDefCbready;
  cd_word(kReadCallback) = kDefCbread;
  cd_word(kInitCleared) = 0;
  return 1;
}

s32 libcd_control(u8 command, u32 parameter, u32 result, s32 no_wait) {
  const u32 saved = cd_word(kSyncCallback);
  if (no_wait) result = 0;
  for (u32 attempt = 0; attempt < kControlAttempts; attempt++) {
    // Only the command itself reports to the game's completion callback.
    cd_word(kSyncCallback) = 0;
    if (command != kNop && (cd_word(kLastStatus) & kShellOpen)) CD_cw(kNop, 0, 0, 0);
    // For these commands the parameter is a position, so a Setloc goes first. If it fails, the
    // attempt is used up and the command itself is not sent.
    if (parameter != 0 && table_entry(kPositionFirst, command) != 0) {
      if (CD_cw(kSetloc, parameter, result, 0) != 0) continue;
    }
    cd_word(kSyncCallback) = saved;
    if (CD_cw(command, parameter, result, no_wait) == 0) return 1;
  }
  cd_word(kSyncCallback) = saved;
  return 0;
}

s32 CdControlB(u8 command, u32 parameter, u32 result) {
  if (libcd_control(command, parameter, result, 0) == 0) return 0;
  // The completion's response overwrites the acknowledge's in the same result buffer.
  return CD_sync(0, result) == static_cast<s32>(kStatusComplete) ? 1 : 0;
}

void CdControlF(u8 command, u32 parameter) { libcd_control(command, parameter, 0, 1); }

u32 CdSyncCallback(u32 routine) { return swap_callback(kSyncCallback, routine); }
u32 CdReadyCallback(u32 routine) { return swap_callback(kReadyCallback, routine); }
u32 CdReadCallback(u32 routine) { return swap_callback(kReadCallback, routine); }

void def_cbsync() { deliver_cd_events(kSpecSync); }
void def_cbready() { deliver_cd_events(kSpecReady); }

}  // extern "C"
