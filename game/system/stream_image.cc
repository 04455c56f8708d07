// Streamed image loading: an image file goes from the disc into video memory strip by strip
// as its sectors arrive, through a stream ring of at least two slots. Each group of the file is
// a header sector, whose height table stays in its slot, and the strip sectors it announces.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"

namespace {

using namespace cd;

constexpr u32 kKind1200 = 0x1200;
constexpr u32 kKind1201 = 0x1201;
constexpr s32 kMinimumSlots = 2;
constexpr u32 kHeightTable = 28;

// The first bytes of a header sector.
struct ImageHeader {
  u32 kind;
  s16 x_offset;
  s16 y_offset;
  s16 x;
  s16 y;
  s16 width;
  u16 unread[3];
  s32 groups;  // read from the first header of a load only
  s32 strips;
};
static_assert(sizeof(ImageHeader) == kHeightTable);

s16& strip_x() { return at<s16>(kStreamImageStripX); }
s16& strip_y() { return at<s16>(kStreamImageStripY); }
s16& strip_width() { return at<s16>(kStreamImageStripWidth); }
u32& strip_heights() { return cd_word(kStreamImageStripHeights); }
s32& remaining_groups() { return cd_int(kStreamImageRemainingCount); }
s32& remaining_strips() { return cd_int(kStreamImageRemainingStripCount); }
u16& complete_sequence() { return cd_half(kStreamNextCompleteSequence); }

// Where a coordinate of a group lands, by the position mode of its kind; sums on 16 bits.
s16 place(s16 mode, u16 base, s16 offset, s16 value) {
  switch (mode) {
    case 1:
      return static_cast<s16>(value + base);
    case 2:
      return static_cast<s16>(base + offset + value);
    default:
      return static_cast<s16>(value + offset);
  }
}

// Groups of kind 0x1201 are placed by offsets alone: the load clears their mode and bases.
void place_group(const ImageHeader& header) {
  const bool first_kind = header.kind == kKind1200;
  const s16 mode = at<s16>(first_kind ? kStreamImage1200Mode : kStreamImage1201Mode);
  const u16 base_x = cd_half(first_kind ? kStreamImage1200BaseX : kStreamImage1201BaseX);
  const u16 base_y = cd_half(first_kind ? kStreamImage1200BaseY : kStreamImage1201BaseY);
  strip_x() = place(mode, base_x, header.x_offset, header.x);
  strip_y() = place(mode, base_y, header.y_offset, header.y);
  strip_width() = header.width;
}

void reset_loader(s32 position_mode) {
  at<s16>(kStreamImage1200Mode) = static_cast<s16>(position_mode);
  at<s16>(kStreamImage1201Mode) = 0;
  const u32 bases[] = {kStreamImage1200BaseX, kStreamImage1200BaseY, kStreamImage1201BaseX,
                       kStreamImage1201BaseY};
  for (u32 base : bases) cd_half(base) = 0;
  remaining_groups() = 0;
  strip_x() = 0;
  strip_y() = 0;
  strip_width() = 0;
  strip_heights() = 0;
  remaining_strips() = 0;
}

// Returns true when the load ended at this header.
bool take_header(StreamSlot& slot, u32 buffer) {
  const ImageHeader& header = folded<ImageHeader>(buffer);
  if (header.kind != kKind1200 && header.kind != kKind1201) {
    end_streamed_read();
    return true;
  }
  place_group(header);
  if (remaining_groups() == 0) remaining_groups() = header.groups;
  remaining_strips() = header.strips;
  strip_heights() = buffer + kHeightTable;
  // A group of no strips is finished at its header: its slot holding on would leave a ring of
  // two slots no room for the next group's strips, and the read would wait for ever.
  if (remaining_strips() == 0) slot.state = kSlotFree;
  complete_sequence() += 1;
  return false;
}

// The end of a group frees its header's slot with all the others.
// A sector stored while an upload was awaited is still to be handled: it keeps its slot.
void clear_slots() {
  const s32 count = cd_int(kStreamSlotCount);
  for (s32 i = 0; i < count; i++) {
    StreamSlot& slot = stream_slot(static_cast<u32>(i));
    if (slot.state != kSlotStored) {
      slot.state = kSlotFree;
      slot.sequence = 0;
    }
    qel_loop_poll();
  }
}

bool upload_waiting() { return at<u32>(gpu::kQueueRead) != at<u32>(gpu::kQueueWrite); }

// Returns true when the load ended with this strip.
bool take_strip(StreamSlot& slot, u32 buffer) {
  RECT rect{strip_x(), strip_y(), strip_width(), folded<s16>(strip_heights())};
  LoadImage(reinterpret_cast<u32>(&rect), buffer);
  // A load from the host waits for each upload. From the disc, an upload that a busy GPU
  // queue holds back reads the pixels only when the queue reaches it: the slot is kept until
  // then, or the next sector could be stored in it first.
  if (host_mode() || upload_waiting()) _sync();
  strip_heights() += 2;
  strip_y() = static_cast<s16>(strip_y() + rect.h);
  remaining_strips() -= 1;
  if (remaining_strips() > 0) {
    slot.state = kSlotFree;
    complete_sequence() += 1;
    return false;
  }
  remaining_strips() = 0;
  remaining_groups() -= 1;
  clear_slots();
  if (remaining_groups() < 1) {
    end_streamed_read();
    return true;
  }
  complete_sequence() += 1;
  return false;
}

// Handles the stored sector in slot `index`; true when the load ended with it.
bool handle_sector(u32 index) {
  StreamSlot& slot = stream_slot(index);
  slot.state = kSlotHeader;
  const u32 buffer = cd_word(kReadDestination) + kRingBufferBytes * index;
  if (remaining_strips() == 0) return take_header(slot, buffer);
  return take_strip(slot, buffer);
}

// The development host's synchronous load: every sector is read, then handled at once.
void load_from_host() {
  cd_int(kStreamImagePcFileDescriptor) = host_open_file();
  u32 index = 0;
  while (cd_int(kReadBytesLeft) >= 1 && take_free_slot(index)) {
    StreamSlot& slot = stream_slot(index);
    slot.state = kSlotStored;
    slot.sequence = cd_half(kStreamNextStoreSequence);
    cd_half(kStreamNextStoreSequence) += 1;
    host_read_sector();
    cd_int(kReadBytesLeft) -= static_cast<s32>(kRingBufferBytes);
    cd_int(kNextSector) += 1;
    handle_sector(index);
  }
  host_close_file();
  cd_int(kPendingReadCount) = 0;
  cd_int(kReadBytesLeft) = 0;
}

}  // namespace

extern "C" {

void stream_start_image_load(s32 file, u32 ring, s32 read_mode, s32 position_mode) {
  if (ring == 0 || stream_ring_count(ring) < kMinimumSlots) return;
  if (file <= 0 || cd_get_file_size(file) <= 0) return;
  cd_sync_reads(0);
  cd_int(kReadingDirectory) = cd_int(kSelectedDirectory);
  clear_sector_header();
  stream_select_ring(ring);
  cd_int(kFileBeingRead) = file;
  cd_int(kNextSector) = static_cast<s32>(cd_get_file_sector(file));
  cd_int(kReadBytesLeft) = cd_get_aligned_file_size(file);
  cd_int(kPendingReadCount) = 1;
  cd_word(kReadDestination) = stream_ring_buffers(ring);
  cd_word(kStreamSlots) = ring + kRingSlotTable;
  cd_int(kReadMode) = read_mode & 0xFFFF;
  cd_int(kReadCursor) = 0;
  cd_int(kStreamSlotCount) = stream_ring_count(ring);
  cd_half(kStreamNextStoreSequence) = 0;
  complete_sequence() = 0;
  cd_word(kCurrentFileList) = 0;
  cd_int(kStopRequested) = 0;
  cd_int(kErrorCount) = 0;
  reset_loader(position_mode);
  stream_reset_ring();
  CdIntToPos(cd_int(kNextSector), kSetlocParameter);
  if (host_mode()) return load_from_host();
  start_on_disc(kStreamLoadImageStrip, kStreamStoreImageSector);
}

// Handles the stored sectors in order. There is one as a rule; while an upload was awaited the
// drive may have delivered several, and a single call follows them all.
void stream_load_image_strip() {
  const u32 count = static_cast<u32>(cd_int(kStreamSlotCount));
  for (;;) {
    const u32 index = find_slot(cd_word(kStreamSlots), count, kSlotStored, complete_sequence());
    if (index >= count) break;
    if (handle_sector(index)) return;
  }
  // A file that ends with groups or strips still announced ends the load at its last sector,
  // or the read would stay pending for ever.
  if (cd_int(kReadBytesLeft) <= 0) end_streamed_read();
}

}  // extern "C"
