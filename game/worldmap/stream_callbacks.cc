// The read stream's two CD callbacks: command completions move the disc reader through its
// states and its recovery from drive errors and an open lid; sector arrivals copy each wanted
// sector into its destination and move on through the list, reading through short gaps.
#include "dispatch/routines.h"
#include "system/cd.h"
#include "worldmap/stream.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

s32& state() { return word(worldmap_stream_state); }
s32& drive_sector() { return word(worldmap_stream_drive_sector); }
s32& wanted_sector() { return word(worldmap_stream_wanted_sector); }

bool lid_open(u32 result) { return (folded<u8>(result) & kDriveLidOpen) != 0; }

void seek_to(s32 sector) {
  CdIntToPos(sector, worldmap_stream_seek_position);
  CdControlF(cd::kSetloc, worldmap_stream_seek_position);
}

// A failed command or delivery: an open lid is polled until it closes; otherwise the drive is
// restarted, which ends with a Setloc at the first sector not yet taken.
void recover(u32 result) {
  if (lid_open(result)) {
    state() = kStreamLidOpen;
    word(worldmap_stream_status_error_count) += 1;
    CdControlF(cd::kNop, 0);
    return;
  }
  state() = kStreamRecoverTracks;
  CdControlF(cd::kGetTN, 0);
}

void list_ended() {
  state() = kStreamSettling;
  word(worldmap_stream_wait) = 1;
  CdSyncCallback(0);
}

void command_completed(u32 result) {
  switch (state()) {
    case kStreamSeeking:
      state() = kStreamReading;
      for (u32 k = 0; k < 3; k++) word(worldmap_stream_sector_header + 4 * k) = 0;
      CdReadyCallback(kDataReadyCode);
      CdControlF(cd::kReadS, 0);
      return;
    case kStreamPausing:
      if (wanted_sector() == 0) list_ended();
      return;
    case kStreamLidOpen:
      if (lid_open(result)) {
        CdControlF(cd::kNop, 0);
        return;
      }
      state() = kStreamRecoverTracks;
      CdControlF(cd::kGetTN, 0);
      return;
    case kStreamRecoverTracks:
      state() = kStreamRecoverPause;
      CdControlF(cd::kPause, 0);
      return;
    case kStreamRecoverPause:
      // A failed Pause at the list's end leaves nothing to read: a read restarted at the last
      // sector taken would wait for a wanted sector that never comes.
      if (wanted_sector() == 0) {
        list_ended();
        return;
      }
      state() = kStreamSeeking;
      seek_to(drive_sector());
      return;
  }
}

void delivery_failed(u32 result) {
  word(worldmap_stream_read_error_count) += 1;
  CdReadyCallback(0);
  recover(result);
}

// The wanted part of the sector at hand into the destination, the rest into the drain buffer.
void copy_sector() {
  const u32 destination = cell(worldmap_stream_destination);
  s32& left = word(worldmap_stream_bytes_left);
  if (left >= static_cast<s32>(kSectorBytes)) {
    CdGetSector(destination, kSectorBytes / 4);
    left -= kSectorBytes;
    return;
  }
  const s32 kept = left > 0 ? left : 0;
  CdGetSector(destination, kept / 4);
  CdGetSector(cell(worldmap_stream_drain_buffer), (static_cast<s32>(kSectorBytes) - kept) / 4);
}

void next_entry() {
  const u32 entry_address = cell(worldmap_stream_next_request);
  cell(worldmap_stream_next_request) = entry_address + sizeof(DiscReadRequest);
  const DiscReadRequest& entry = folded<DiscReadRequest>(entry_address);
  stream::take_entry(entry);
  if (entry.sector == 0) {
    state() = kStreamPausing;
    CdReadyCallback(0);
    CdControlF(cd::kPause, 0);
    return;
  }
  // The drive reads on through a short gap. An entry at or before the sector just taken (two
  // entries sharing a sector) is sought again, as reading on would never meet it.
  const s32 ahead = entry.sector - drive_sector();
  if (ahead > 0 && ahead <= kReadThroughLimit) {
    drive_sector() += 1;
    return;
  }
  drive_sector() = entry.sector;
  state() = kStreamSeeking;
  seek_to(entry.sector);
}

void sector_arrived(u32 result) {
  CdGetSector(worldmap_stream_sector_header, 3);
  const s32 delivered = CdPosToInt(worldmap_stream_sector_header);
  if (delivered != drive_sector()) return delivery_failed(result);
  if (delivered != wanted_sector()) {
    drive_sector() += 1;
    return;
  }
  copy_sector();
  u32& sectors_left = cell(worldmap_stream_sectors_left);
  sectors_left -= 1;
  if (sectors_left != 0) {
    wanted_sector() += 1;
    cell(worldmap_stream_destination) += kSectorBytes;
    drive_sector() += 1;
    return;
  }
  next_entry();
}

}  // namespace

extern "C" {

void worldmap_stream_on_command_done(u32 status, u32 result) {
  // An error reaches the data-ready callback first and then this one, by then with the status
  // of the recovery command that callback sent (0, under way): one recovery is enough, and a
  // second command would wait inside the interrupt for the first one's answer.
  if (status == kStatusUnderWay) return;
  if (status == kStatusComplete) return command_completed(result);
  recover(result);
}

void worldmap_stream_on_data_ready(u32 status, u32 result) {
  if (status == kStatusDataReady) return sector_arrived(result);
  delivery_failed(result);
}

}  // extern "C"
