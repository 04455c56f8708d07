// The read stream's lists and reader: request lists built and sorted in 16 slots, the disc
// reader's start and states stepped once a frame, host-file lists read whole, and the waits
// around it. The drive's answers arrive through the callbacks in stream_callbacks.cc.
#include "worldmap/stream.h"

#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

u32& disc_list(s32 slot) { return cell(worldmap_stream_disc_lists + 4 * static_cast<u32>(slot)); }
u32& host_list(s32 slot) { return cell(worldmap_stream_host_lists + 4 * static_cast<u32>(slot)); }
s32& write_slot() { return word(worldmap_stream_write_slot); }
s32& read_slot() { return word(worldmap_stream_read_slot); }
s32& request_count() { return word(worldmap_stream_request_count); }
s32& state() { return word(worldmap_stream_state); }

u32 disc_list_under_construction() {
  return cell(worldmap_stream_disc_buffer) + kDiscListBytes * static_cast<u32>(write_slot());
}
u32 host_list_under_construction() {
  return cell(worldmap_stream_host_buffer) + kHostListBytes * static_cast<u32>(write_slot());
}

// An entry goes in while the list has room and its slot is not still queued: adding into a
// queued slot would overwrite the list the reader is working through.
bool entry_fits(u32 slot_list) { return request_count() < kListEntries && slot_list == 0; }

// Entries before the list's end, at most the entries added; 0 when the end is not among them.
template <class Entry, class IsEnd>
s32 entries_before_end(u32 list, IsEnd is_end) {
  const s32 added = request_count() < kListEntries ? request_count() : kListEntries;
  for (s32 n = 0; n < added; n++) {
    if (is_end(folded<Entry>(list + sizeof(Entry) * static_cast<u32>(n)))) return n;
  }
  return 0;
}

// Gnome sort: walk forward while the next key is not smaller, else swap the pair and step back;
// equal keys keep their order.
template <class Entry, class Key>
void gnome_sort(u32 list, s32 count, Key key) {
  s32 i = 0;
  while (i + 1 < count) {
    qel_loop_poll();
    Entry& here = folded<Entry>(list + sizeof(Entry) * static_cast<u32>(i));
    Entry& next = folded<Entry>(list + sizeof(Entry) * static_cast<u32>(i + 1));
    if (key(next) >= key(here)) {
      i++;
      continue;
    }
    const Entry kept = here;
    here = next;
    next = kept;
    if (i > 0) i--;
  }
}

// Hands a sorted list to the reader; a list whose first entry ends it, or whose end is not
// among the entries added, or whose slot is still queued, is dropped.
template <class Entry, class IsEnd, class Key>
void submit(u32 list, u32& slot_list, IsEnd is_end, Key key) {
  const s32 entries = entries_before_end<Entry>(list, is_end);
  if (entries > 0 && slot_list == 0) {
    gnome_sort<Entry>(list, entries, key);
    slot_list = list;
    write_slot() = (write_slot() + 1) & static_cast<s32>(kSlotMask);
  }
  request_count() = 0;
}

void release_read_slot(u32& slot_list) {
  slot_list = 0;
  read_slot() = (read_slot() + 1) & static_cast<s32>(kSlotMask);
}

s32 start_disc_list() {
  const u32 list = disc_list(read_slot());
  if (list == 0) return kStepQuiet;
  state() = kStreamSeeking;
  cell(worldmap_stream_next_request) = list + sizeof(DiscReadRequest);
  word(worldmap_stream_read_error_count) = 0;
  word(worldmap_stream_status_error_count) = 0;
  const DiscReadRequest& first = folded<DiscReadRequest>(list);
  word(worldmap_stream_drive_sector) = first.sector;
  stream::take_entry(first);
  CdIntToPos(first.sector, worldmap_stream_seek_position);
  CdSyncCallback(kCommandDoneCode);
  CdControlF(cd::kSetloc, worldmap_stream_seek_position);
  return kStepQuiet;
}

s32 step_disc() {
  switch (state()) {
    case kStreamIdle:
      return start_disc_list();
    case kStreamSeeking:
    case kStreamReading:
    case kStreamPausing:
      return kStepBusy;
    case kStreamSettling:
      if (word(worldmap_stream_wait)-- == 1) state() = kStreamDone;
      return kStepBusy;
    case kStreamDone:
      state() = kStreamIdle;
      release_read_slot(disc_list(read_slot()));
      return kStepReleased;
  }
  return kStepRecovering;
}

// Up to eight attempts of a host call until `done` says it worked; each after the first behind
// a poll.
template <class Call, class Done>
bool attempt(Call call, Done done) {
  for (u32 n = 0; n < kHostAttempts; n++) {
    if (n > 0) qel_loop_poll();
    if (done(call())) return true;
  }
  return false;
}

// One whole host list in one step; an entry whose file does not open is skipped.
s32 step_host() {
  const u32 list = host_list(read_slot());
  if (list == 0) return kStepQuiet;
  word(worldmap_stream_read_error_count) = 0;
  word(worldmap_stream_status_error_count) = 0;
  for (s32 n = 0; n < kListEntries; n++) {
    const HostReadRequest& entry = folded<HostReadRequest>(list + sizeof(HostReadRequest) * n);
    if (entry.name == 0) break;
    if (!attempt([] { return PCopen(); }, [](s32 handle) { return handle != -1; })) continue;
    PClseek();
    attempt([] { return PCread(); }, [](s32 read) { return read != 0; });
    attempt([] { return PCclose(); }, [](s32 closed) { return closed == 0; });
  }
  release_read_slot(host_list(read_slot()));
  return kStepQuiet;
}

u32& write_slot_list() {
  return host_file_mode() ? host_list(write_slot()) : disc_list(write_slot());
}

}  // namespace

namespace worldmap::stream {

void take_entry(const DiscReadRequest& entry) {
  word(worldmap_stream_wanted_sector) = entry.sector;
  cell(worldmap_stream_sectors_left) = sectors_of(entry.size);
  word(worldmap_stream_bytes_left) = entry.size;
  cell(worldmap_stream_destination) = entry.destination;
}

}  // namespace worldmap::stream

extern "C" {

void worldmap_stream_add_disc_request(s32 sector, s32 size, u32 destination) {
  if (!entry_fits(disc_list(write_slot()))) return;
  DiscReadRequest& entry = folded<DiscReadRequest>(
      disc_list_under_construction() + sizeof(DiscReadRequest) * static_cast<u32>(request_count()));
  entry = {sector, size, destination};
  request_count()++;
}

void worldmap_stream_add_host_request(u32 name, s32 offset, s32 size, u32 destination) {
  if (!entry_fits(host_list(write_slot()))) return;
  HostReadRequest& entry = folded<HostReadRequest>(
      host_list_under_construction() + sizeof(HostReadRequest) * static_cast<u32>(request_count()));
  entry = {name, offset, size, destination};
  request_count()++;
}

void worldmap_stream_submit_disc_list() {
  submit<DiscReadRequest>(
      disc_list_under_construction(), disc_list(write_slot()),
      [](const DiscReadRequest& e) { return e.sector == 0; },
      [](const DiscReadRequest& e) { return e.sector; });
}

void worldmap_stream_submit_host_list() {
  submit<HostReadRequest>(
      host_list_under_construction(), host_list(write_slot()),
      [](const HostReadRequest& e) { return e.name == 0; },
      [](const HostReadRequest& e) { return e.offset; });
}

s32 worldmap_stream_step() { return host_file_mode() ? step_host() : step_disc(); }

s32 worldmap_stream_count_queued() {
  return (write_slot() - read_slot()) & static_cast<s32>(kSlotMask);
}

void worldmap_stream_wait_for_slot() {
  while (write_slot_list() != 0) {
    qel_loop_poll();
    VSync(0);
    worldmap_stream_step();
  }
}

void worldmap_stream_drain() {
  s32 queued;
  do {
    qel_loop_poll();
    VSync(0);
    worldmap_stream_step();
    queued = worldmap_stream_count_queued();
  } while (queued != 0);
}

void worldmap_sync_and_flush_cache() {
  _sync();
  VSync(0);
  EnterCriticalSection();
  _sync();
  VSync(0);
  ExitCriticalSection();
}

}  // extern "C"
