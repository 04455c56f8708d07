// Sprite alternatives: a second drawing of a sprite for the host alone. A private copy is drawn
// by the console's own part drawers into a private table and queue, its quads are captured with
// the projections of their corners through the vertex links, and everything the drawing touched
// is put back before the record is presented.
#include "hooks/scene.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"

namespace {

using namespace scene::alternative;

constexpr u32 kSpriteBytes = 180;
constexpr u32 kRendererBytes = 84;
constexpr u32 kEntriesBytes = 64;
constexpr u32 kPartBytes = 24;
constexpr u32 kPartSlots = 63;
constexpr u32 kSpriteRenderer = 0x20;
constexpr u32 kSpriteFlags = 0x40;
constexpr u32 kRendererParts = 44;  // two part-list addresses
constexpr u32 kRendererEntries = 52;
constexpr u32 kGteBytes = 256;
constexpr u32 kCornersBytes = 32;
constexpr u32 kSerials = 0x7000000C;  // projection header words 3 to 5
constexpr u32 kTableWords = 9;
constexpr u32 kEmpty = 0xFFFFFF;
constexpr u32 kPacketBytes = 40;
constexpr u32 kCaptureBytes = 196;
constexpr u32 kCaptureMax = 63;

void copy_bytes(u32 to, u32 from, u32 count) {
  for (u32 i = 0; i < count; i++) at<u8>(to + i) = at<u8>(from + i);
}
void zero_bytes(u32 to, u32 count) {
  for (u32 i = 0; i < count; i++) at<u8>(to + i) = 0;
}
// From game memory, through the fold, into the area.
void copy_in(u32 to, u32 from, u32 count) {
  for (u32 i = 0; i < count; i++) at<u8>(to + i) = folded<u8>(from + i);
}

u32& link_count() { return at<u32>(scene::kLinkCount); }
u32 link_entry(u32 n) { return scene::kLinks + (n & scene::kRingMask) * 16; }

void add_link(u32 address, u32 record) {
  const u32 link = link_entry(link_count());
  at<u32>(link) = address & 0xFFFFFF;
  at<u32>(link + 4) = scene::projection(record).sxy;
  at<u32>(link + 8) = at<u32>(scene::kProjectionCount);
  at<u32>(link + 12) = record + 1;
  link_count() += 1;
}

// The projection behind a vertex word: the newest link of this drawing that names it with the
// word as it still stands. kNone when there is none.
constexpr u32 kNone = 0;
u32 linked_record(u32 vertex_address, u32 vertex_word, u32 first_link) {
  const u32 newest = link_count();
  u32 span = newest - first_link;
  if (span > scene::kRingEntries) span = scene::kRingEntries;
  for (u32 k = 1; k <= span; k++) {
    const u32 link = link_entry(newest - k);
    if (at<u32>(link) == (vertex_address & 0xFFFFFF) && at<u32>(link + 4) == vertex_word &&
        at<u32>(link + 12) != 0) {
      return at<u32>(link + 12);
    }
  }
  return kNone;
}

// One packet of the private queue into the next capture slot; whether all four corners linked.
bool capture_packet(u32 p, u32 packet, u32 first_link) {
  const u32 slot = kCaptures + at<u32>(kCaptureCount) * kCaptureBytes;
  for (u32 w = 0; w < 9; w++) at<u32>(slot + 4 * w) = at<u32>(packet + 4 + 4 * w);
  for (u32 i = 0; i < 4; i++) {
    const u32 record = linked_record(p + 8 + 8 * i, at<u32>(packet + 8 + 8 * i), first_link);
    if (record == kNone) return false;
    copy_bytes(slot + 36 + 40 * i,
               scene::kProjections + ((record - 1) & scene::kRingMask) * scene::kProjectionBytes,
               scene::kProjectionBytes);
  }
  return true;
}

void capture(u32 first_link) {
  at<u32>(kCaptureCount) = 0;
  for (u32 t = kTableWords; t-- > 0;) {
    const u32 head = at<u32>(kTable + 4 * t) & 0xFFFFFF;
    // The queue holds 64 packets: a longer chain runs in a circle.
    u32 p = head;
    for (u32 steps = 0; p != kEmpty && steps < kQueueSlots; steps++) {
      if (at<u32>(kCaptureCount) >= kCaptureMax) return;
      const u32 packet = p | 0x70000000;
      if (packet < kQueue || packet >= folded<u32>(sprite::kQueueNextFree) ||
          (packet - kQueue) % kPacketBytes != 0) {
        break;
      }
      if (capture_packet(p, packet, first_link)) at<u32>(kCaptureCount) += 1;
      p = at<u32>(packet) & 0xFFFFFF;
    }
  }
}

void draw_copy(u32 mode, s32 cut) {
  constexpr u32 kEntry = kTable + 4 * (kTableWords - 1);
  qel_original_sprite_set_draw_matrix(kCopy);
  scene::draw_sprite_parts(kCopy, kEntry, mode, cut);
}

}  // namespace

namespace scene {

void draw_sprite_parts(u32 sprite, u32 ot_entry, u32 mode, s32 cut) {
  if (mode == 1) {
    qel_original_sprite_draw_parts_cut_below(sprite, ot_entry, cut);
  } else if (mode == 2) {
    qel_original_sprite_draw_parts_cut_above(sprite, ot_entry, cut);
  } else {
    qel_original_sprite_draw_parts(sprite, ot_entry);
  }
}

}  // namespace scene

extern "C" {

void qel_alternative_begin(u32 sprite, u32 copy_entries) {
  copy_in(kCopy, sprite, kSpriteBytes);
  const u32 renderer = at<u32>(kCopy + kSpriteRenderer);
  copy_in(kCopyRenderer, renderer, kRendererBytes);
  at<u32>(kCopy + kSpriteRenderer) = kCopyRenderer;
  const u32 parts = at<u32>(kCopyRenderer + kRendererParts + 4);
  at<u32>(kCopyRenderer + kRendererParts) = kCopyParts;
  at<u32>(kCopyRenderer + kRendererParts + 4) = kCopyParts;
  zero_bytes(kCopyParts, kPartSlots * kPartBytes);
  const u32 part_count = (at<u32>(kCopy + kSpriteFlags) >> 2) & 0x3F;  // at most 63
  copy_in(kCopyParts, parts, part_count * kPartBytes);
  const u32 entries = at<u32>(kCopyRenderer + kRendererEntries);
  if (copy_entries == 1 && entries != 0) {
    copy_in(kCopyEntries, entries, kEntriesBytes);
  } else {
    zero_bytes(kCopyEntries, kEntriesBytes);
  }
  at<u32>(kCopyRenderer + kRendererEntries) = kCopyEntries;
  copy_bytes(kSavedGte, scene::kGteRegisters, kGteBytes);
  copy_in(kSavedCorners, sprite::kQuadCorners, kCornersBytes);
  copy_bytes(kSavedSerials, kSerials, 12);
  at<u32>(kUploadCount) = 0;
  at<u32>(kPendingList) = 0;
  at<u32>(kActive) = 1;
}

void qel_alternative_end(u32 sprite, u32 first, u32 end, u32 mode, s32 cut, u32 kind) {
  const u32 next_free = folded<u32>(sprite::kQueueNextFree);
  const u32 block_end = folded<u32>(sprite::kQueueBlockEnd);
  folded<u32>(sprite::kQueueNextFree) = kQueue;
  folded<u32>(sprite::kQueueBlockEnd) = kQueueEnd;
  for (u32 t = 0; t < kTableWords; t++) at<u32>(kTable + 4 * t) = kEmpty;
  const u32 first_link = link_count();
  at<u32>(scene::kLinkWindowStart) = kQueue;
  at<u32>(scene::kLinkWindowEnd) = kQueueEnd;
  draw_copy(mode, cut);
  capture(first_link);
  at<u32>(scene::kLinkWindowStart) = 0;
  at<u32>(scene::kLinkWindowEnd) = 0;
  folded<u32>(sprite::kQueueNextFree) = next_free;
  folded<u32>(sprite::kQueueBlockEnd) = block_end;
  for (u32 i = 0; i < kCornersBytes; i++)
    folded<u8>(sprite::kQuadCorners + i) = at<u8>(kSavedCorners + i);
  copy_bytes(kSerials, kSavedSerials, 12);
  copy_bytes(scene::kGteRegisters, kSavedGte, kGteBytes);
  at<u32>(kActive) = 0;
  at<u32>(kHeader) = sprite;
  at<u32>(kHeader + 4) = first;
  at<u32>(kHeader + 8) = end;
  at<u32>(kHeader + 16) = kCaptures;
  at<u32>(kHeader + 24) = kUploads;
  qel_present(kind, kHeader, kHeaderBytes);
}

void qel_asm_link_9_words(u32 ot_entry, u32 packet) {
  const u32 old = folded<u32>(ot_entry);
  folded<u32>(ot_entry) = packet & 0xFFFFFF;
  folded<u32>(packet) = old | 0x09000000;
  if (at<u32>(scene::kRecordingFlag) == 0) return;
  const u32 count = at<u32>(scene::kProjectionCount);
  const u32 start = at<u32>(scene::kLinkWindowStart);
  const u32 stop = at<u32>(scene::kLinkWindowEnd);
  for (u32 i = 0; i < 4; i++) {
    const u32 vertex = packet + 8 + 8 * i;
    if ((vertex & 0x1FE00000) == 0 || (vertex >= start && vertex < stop))
      add_link(vertex, count - 4 + i);
  }
}

}  // extern "C"
