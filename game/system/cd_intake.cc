// The CD library's lowest layer: the drive's interrupts, sector transfers and positions.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"

namespace {

using namespace cd;

// Turns each answer of the drive into status bytes, result words and a small bit code. getintr
// takes one answer at a time; drain_interrupts, called from callback, loops on it until it returns
// 0 and runs the sync callback for bit 2 and the ready callback for codes of 4 and up. Sector
// copies report through complete_transfer, which holds the data callback back while callback is
// still running.
constexpr u32 kKindReady = 1;
constexpr u32 kKindComplete = 2;
constexpr u32 kKindAcknowledge = 3;
constexpr u32 kKindDataEnd = 4;
constexpr u32 kKindError = 5;
constexpr u32 kChannelBit = 1u << kCdChannel;
constexpr u32 kDmaKindBit = 1u << 3;
constexpr s32 kLeadIn = 150;
constexpr s32 kSectorsPerSecond = 75;
constexpr s32 kSectorsPerMinute = 4500;

// One u32 per command. CD_cw must store kCurrentCommand before it sends, or the answer would be
// judged by another command's entry.
u32 table_entry(u32 table) { return folded<u32>(table + 4 * cd_byte(kCurrentCommand)); }

void copy_response(u32 destination, const u32* response) {
  at<u32>(destination) = response[0];
  at<u32>(destination + 4) = response[1];
}

// The acknowledge of the current command: complete now, or with a completion to follow.
u32 acknowledge(const u32* response) {
  copy_response(kSyncResult, response);
  if (table_entry(kHasSecondResponse) == 0) {
    cd_byte(kSyncStatus) = kStatusComplete;
    return 2;
  }
  cd_byte(kSyncStatus) = kStatusAcknowledged;
  return 1;
}

void record_status(u8 status, u8 response1) {
  // Counts only the change from closed to open, so the old status is tested before it is
  // overwritten; repeated polls with the lid open add nothing.
  if (!(cd_word(kLastStatus) & kShellOpen) && (status & kShellOpen)) {
    cd_word(kShellOpenCount) += 1;
  }
  cd_word(kLastStatus) = status;
  cd_word(kLastResponse1) = response1;
}

// Held while transfer interrupts are masked, else the data callback runs as an interrupt.
void deliver_transfer_done() {
  if ((qel_intr_mask() & kDmaKindBit) == 0) {
    qel_intr_pending() |= kDmaKindBit;
    qel_dma_pending() |= kChannelBit;
    return;
  }
  // The previous value is put back, not 0, because the callback may be running inside an outer
  // interrupt.
  const u32 outer = qel_in_interrupt();
  qel_in_interrupt() = 1;
  qel_run_dma_callback(kCdChannel);
  qel_in_interrupt() = outer;
}

// Adds 6 for each ten: 59 becomes 59 + 30 = 89, which is 0x59. Two digits hold values up to 99.
u8 bcd(s32 value) { return static_cast<u8>(value + (value / 10) * 6); }
s32 from_bcd(u8 value) { return (value >> 4) * 10 + (value & 0x0F); }

}  // namespace

namespace cd {

void complete_transfer() {
  // The mark is a flag, not a count: several copies within one handler lead to a single data
  // callback.
  if (qel_cd_intr_depth() > 0) {
    // The handler completes it when it returns.
    qel_cd_dma_deferred() = 1;
    return;
  }
  deliver_transfer_done();
}

}  // namespace cd

extern "C" {

u32 getintr() {
  u32 response[2] = {0, 0};
  const u32 answer = qel_cd_interrupt(reinterpret_cast<u32>(response));
  const u32 kind = answer & 0xFF;
  const u32 count = answer >> 8;
  if (kind == 0) return 0;
  // For these commands the first response byte is not taken as a drive status, so the lid count
  // and last status stay untouched.
  if (kind == kKindAcknowledge && table_entry(kChecksStatus) == 0) return acknowledge(response);
  const u8 status = static_cast<u8>(response[0]);
  record_status(status, static_cast<u8>(response[0] >> 8));
  const bool ok = (status & kErrorMask) == 0;
  switch (kind) {
    case kKindReady:
      cd_byte(kReadyStatus) = (count == 1 || ok) ? kReadyData : kStatusError;
      copy_response(kReadyResult, response);
      return 4;
    case kKindComplete:
      cd_byte(kSyncStatus) = ok ? kStatusComplete : kStatusError;
      copy_response(kSyncResult, response);
      return 2;
    case kKindAcknowledge:
      if (ok) return acknowledge(response);
      cd_byte(kSyncStatus) = kStatusError;
      copy_response(kSyncResult, response);
      // A failed acknowledge ends the command, so it reports like a completion and the sync
      // callback runs.
      return 2;
    case kKindDataEnd:
      cd_byte(kDataEnd) = kReadyDataEnd;
      cd_byte(kReadyStatus) = kReadyDataEnd;
      copy_response(kDataEndResult, response);
      copy_response(kReadyResult, response);
      return 4;
    case kKindError:
      cd_byte(kReadyStatus) = kStatusError;
      cd_byte(kSyncStatus) = kStatusError;
      copy_response(kSyncResult, response);
      copy_response(kReadyResult, response);
      // 2 and 4 together: an error may concern the command or the read, so both callbacks hear of
      // it.
      return 6;
    default:
      return 0;
  }
}

void callback() {
  qel_cd_intr_depth() += 1;
  drain_interrupts();
  const u32 depth = qel_cd_intr_depth();
  qel_cd_intr_depth() = depth - 1;
  if (depth != 1 || (qel_cd_dma_deferred() & 1) == 0) return;
  // The depth is already 0 here, so a copy made by the data callback is delivered at once and not
  // deferred again.
  qel_cd_dma_deferred() = 0;
  deliver_transfer_done();
}

void CdGetSector(u32 destination, s32 words) {
  qel_cd_get_sector(destination, static_cast<u32>(words));
  complete_transfer();
}

void CdDataCallback(u32 routine) { qel_dma_callback(kCdChannel) = routine; }

// Sector copies finish at once here, so no transfer is ever in progress.
s32 CdDataSync() {
  arm_deadline();
  return 0;
}

s32 CdRead2(s32 mode) {
  u32 parameter = static_cast<u32>(mode) & 0xFF;
  libcd_control(kSetmode, reinterpret_cast<u32>(&parameter), 0, 0);
  if (mode & kFlagStream) {
    // With bit 0x20 clear, StCdInterrupt must not fetch the three position words ahead of the
    // stream header.
    cd_int(kStreamHeaderless) = (mode & 0x20) == 0 ? 1 : 0;
    qel_dma_callback(kCdChannel) = kMovieDataReady;
    cd_word(kReadyCallback) = kStCdInterrupt;
  }
  return libcd_control(kReadS, 0, 0, 0);
}

void CdIntToPos(s32 sector, u32 position) {
  // Sector 10000 gives m = 10150, stored as 02:15:25 in BCD; CdPosToInt returns (2 * 60 + 15) * 75
  // + 25 - 150 = 10000.
  const s32 m = sector + kLeadIn;
  CdlLOC& loc = folded<CdlLOC>(position);
  loc.sector = bcd(m % kSectorsPerSecond);
  loc.second = bcd((m / kSectorsPerSecond) % 60);
  loc.minute = bcd(m / kSectorsPerMinute);
}

s32 CdPosToInt(u32 position) {
  const CdlLOC& loc = folded<CdlLOC>(position);
  return (from_bcd(loc.minute) * 60 + from_bcd(loc.second)) * kSectorsPerSecond +
         from_bcd(loc.sector) - kLeadIn;
}

}  // extern "C"
