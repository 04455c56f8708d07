// The stream ring's consumers: chunks one by one and movie frames as runs of slots, both in
// sequence order; and the drop of the frame that the movie stream's intake is assembling.
// Their host-file branches read from a development host, which this system never has.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"

namespace {

using namespace cd;

constexpr u32 kFrameHeaderBytes = 32;
constexpr u32 kSectorsField = 6;
constexpr u32 kFrameField = 8;
constexpr u8 kPeekAhead = 0x08;
constexpr u8 kSkipSector = 1;
constexpr s32 kNoDescriptor = -1;

u16& chunk_sequence() { return cd_half(kStreamNextChunkSequence); }
u16 frame_sectors(u32 header) { return folded<u16>(header + kSectorsField); }

bool host_stream_open() {
  return cd_int(kPcFileDescriptor) != kNoDescriptor && cd_int(kReadBytesLeft) >= 1;
}

// The slot of the current ring that holds the next chunk; the ring's count when none does.
u32 next_complete_slot(u32 ring) {
  const u32 count = static_cast<u32>(stream_ring_count(ring));
  return find_slot(ring + kRingSlotTable, count, kSlotComplete, chunk_sequence());
}

bool found(u32 index) { return static_cast<s32>(index) < cd_int(kStreamSlotCount); }

u32 buffer_of(u32 ring, u32 index) { return stream_ring_buffers(ring) + kRingBufferBytes * index; }

u32 slot_of(u32 ring, u32 buffer) {
  return (buffer - stream_ring_buffers(ring)) / kRingBufferBytes;
}

// The next file of a file list, or the end of the read.
void open_next_list_file() {
  const u32 list = cd_word(kCurrentFileList);
  if (list == 0) {
    cd_int(kPendingReadCount) = 0;
    return;
  }
  cd_int(kReadCursor) += 1;
  const FileRequest& next = folded<FileRequest>(list + 8 * static_cast<u32>(cd_int(kReadCursor)));
  cd_int(kFileBeingRead) = next.file;
  if (next.file == 0 || next.destination == 0) {
    cd_int(kReadBytesLeft) = 0;
    cd_int(kPendingReadCount) = 0;
    return;
  }
  cd_int(kPcFileDescriptor) = host_open_file();
  cd_int(kReadBytesLeft) = cd_get_aligned_file_size_in_reading_directory(next.file);
  cd_int(kPendingReadCount) -= 1;
}

u32 host_next_chunk() {
  if (!host_stream_open()) return 0;
  u32 index = 0;
  if (!take_free_slot(index)) return 0;
  stream_slot(index).state = kSlotComplete;
  const u32 chunk = cd_word(kReadDestination) + kRingBufferBytes * index;
  host_read_sector();
  cd_int(kReadBytesLeft) -= static_cast<s32>(kRingBufferBytes);
  if (cd_int(kReadBytesLeft) > 0) return chunk;
  cd_int(kReadBytesLeft) = 0;
  host_close_file();
  cd_int(kPcFileDescriptor) = kNoDescriptor;
  open_next_list_file();
  return chunk;
}

void give_host_sector(u32 index) {
  StreamSlot& slot = stream_slot(index);
  slot.sequence = cd_half(kStreamNextStoreSequence);
  slot.state = kSlotComplete;
  cd_half(kStreamNextStoreSequence) += 1;
}

void after_host_sector() {
  if (cd_byte(kSetmodeParameter) & kPeekAhead) host_seek();
  cd_int(kReadBytesLeft) -= static_cast<s32>(kRingBufferBytes);
  at<s16>(kStreamFrameSectorIndex) += 1;
}

// With peeking on, a sector whose first byte is 1 is skipped; true when this one was.
bool peeked_and_skipped() {
  if ((cd_byte(kSetmodeParameter) & kPeekAhead) == 0) return false;
  host_read_sector();
  if (cd_byte(kSectorBuffer) != kSkipSector) return false;
  host_seek();
  return true;
}

// The first free slot, walking the table by runs; false when the walk finds none.
bool first_free_run(u32& h) {
  const s32 count = cd_int(kStreamSlotCount);
  s32 i = 0;
  while (i < count && stream_slot(static_cast<u32>(i)).state != kSlotFree) {
    // A run of no length still moves the walk on, or the walk would never end.
    const s32 length = stream_slot(static_cast<u32>(i)).length;
    i += length > 0 ? length : 1;
    qel_loop_poll();
  }
  h = static_cast<u32>(i);
  return i < count;
}

void host_begin_frame() {
  u32 h = 0;
  if (!first_free_run(h)) return;
  if (peeked_and_skipped()) return;
  const u32 headers = cd_word(kReadDestination) + kRingBufferBytes * h;
  cd_word(kStreamFrameHeaders) = headers;
  host_read_sector();
  const u16 n = frame_sectors(headers);
  at<s16>(kStreamFrameSectorCount) = static_cast<s16>(n);
  cd_half(kStreamFrameNumber) = static_cast<u16>(folded<u32>(headers + kFrameField));
  StreamSlot& first = stream_slot(h);
  if (first.length < n) {
    host_seek();  // the frame waits for room
    return;
  }
  give_host_sector(h);
  const u16 spare = static_cast<u16>(first.length - n);
  if (spare >= 3) {
    first.length = static_cast<u16>(n + 1);
    StreamSlot& rest = stream_slot(h + n + 1);
    rest.length = static_cast<u16>(spare - 1);
    rest.state = kSlotFree;
    stream_merge_free_slots(static_cast<s32>(h + n + 1));
  }
  cd_word(kStreamFramePayloads) = headers + kFrameHeaderBytes * n;
  host_read_sector();
  cd_int(kReadCursor) = static_cast<s32>(h);
  after_host_sector();
}

void host_continue_frame() {
  if (peeked_and_skipped()) return;
  cd_int(kReadCursor) += 1;
  give_host_sector(static_cast<u32>(cd_int(kReadCursor)));
  host_read_sector();  // its header into the header area
  host_read_sector();  // its payload into the payload area
  after_host_sector();
  if (at<s16>(kStreamFrameSectorIndex) == at<s16>(kStreamFrameSectorCount)) {
    at<s16>(kStreamFrameSectorIndex) = 0;
  }
}

// Moves one sector of the host file into the ring.
void host_frame_step() {
  if (at<s16>(kStreamFrameSectorIndex) == 0) {
    host_begin_frame();
  } else {
    host_continue_frame();
  }
}

}  // namespace

extern "C" {

u32 stream_get_next_chunk() {
  if (host_mode()) return host_next_chunk();
  const u32 ring = cd_word(kStreamCurrentRing);
  if (ring == 0) return 0;
  const u32 i = next_complete_slot(ring);
  if (!found(i)) return 0;
  chunk_sequence() += 1;
  return buffer_of(ring, i);
}

s32 stream_get_next_movie_frame(u32 payload_out, u32 header_out) {
  if (host_mode() && host_stream_open()) host_frame_step();
  const u32 ring = cd_word(kStreamCurrentRing);
  if (ring == 0) return 1;
  folded<u32>(header_out) = 0;
  const u32 i = next_complete_slot(ring);
  if (!found(i)) return 1;
  const u32 header = buffer_of(ring, i);
  const u32 n = frame_sectors(header);
  folded<u32>(header_out) = header;
  folded<u32>(payload_out) = header + kFrameHeaderBytes * n;
  if (n == 0) return 0;
  // The frame is whole when its slots are complete, and never runs past the ring's end.
  for (u32 k = 0; k < n; k++) {
    if (!found(i + k) || stream_ring_slot(ring, i + k).state != kSlotComplete) return 1;
    qel_loop_poll();
  }
  chunk_sequence() = static_cast<u16>(chunk_sequence() + n);
  return 0;
}

void stream_release_movie_frame(u32 header) {
  const u32 ring = cd_word(kStreamCurrentRing);
  if (ring == 0 || header == 0) return;
  const u32 i = slot_of(ring, header);
  const u32 n = frame_sectors(header);
  for (u32 k = n; k-- > 0;) {
    stream_ring_slot(ring, i + k).state = kSlotFree;
    qel_loop_poll();
  }
  stream_merge_free_slots(static_cast<s32>(i));
}

void st_drop_frame() {
  at<u32>(kStCurrentFrame) = 0;
  at<s16>(kStSectorCount) = 0;
  const u32 start = at<u32>(kStFrameFirstSlot);
  const u32 write = at<u32>(kStWriteIndex);
  if (write != start) {
    for (u32 k = start; k < write; k++) {
      folded<u32>(at<u32>(kStRingHeaders) + kFrameHeaderBytes * k) = 0;
    }
    at<u32>(kStWriteIndex) = start;
  }
  folded<u16>(at<u32>(kStCurrentHeader)) = 0;
}

}  // extern "C"
