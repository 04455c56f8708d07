// Moving pixels between game memory and video memory, and the ordering tables and packet links
// that fix the order in which the GPU draws.
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/gpu.h"

namespace {

using namespace gpu;

// Queues image transfers and lists for the GPU and maintains the linked tags that set drawing
// order. A tag holds the packet's word count in its top 8 bits and the next packet's address in
// the low 24. ClearOTagR builds an empty table, AddPrim and its relatives hang packets on its
// entries, and DrawOTag sends the chain.
constexpr u32 kLink = 0xFFFFFF;
constexpr u32 kDmaOff = 0x04000000;

u32& tag(u32 packet) { return folded<u32>(packet); }
u32 length(u32 packet) { return tag(packet) >> 24; }

}  // namespace

extern "C" {

// The 8-byte rectangle is copied if the call waits in the queue, but the pixels are passed by
// address and must stay unchanged until the transfer is done.
s32 LoadImage(u32 rect, u32 data) {
  _addque2(kDws, rect, 8, data);
  return 0;
}

void StoreImage(u32 rect, u32 data) { _addque2(kDrs, rect, 8, data); }

void MoveImage(u32 rect_address, s32 x, s32 y) {
  const RECT& rect = folded<RECT>(rect_address);
  // The GPU reads a zero size as the largest one, so an empty move is dropped.
  if (rect.w == 0 || rect.h == 0) return;
  // The first two words of the packet are not written here and must already be in place.
  at<u32>(kMovePacket + 8) = rect_first_word(rect);
  at<u32>(kMovePacket + 12) = static_cast<u32>(y) << 16 | (static_cast<u32>(x) & 0xFFFF);
  at<u32>(kMovePacket + 16) = rect_second_word(rect);
  _addque2(kCwc, kMovePacket, 20, 0);
}

void ClearImage(u32 rect, u32 r, u32 g, u32 b) {
  _addque2(kClr, rect, 8, (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}

// Size 0 means nothing is copied: the list must stay intact until it has been sent.
void DrawOTag(u32 list) { _addque2(kCwc, list, 0, 0); }

void DrawPrim(u32 primitive) {
  const u32 n = length(primitive);
  // The words below bypass the queue, so earlier work has to finish first to keep the order.
  _sync();
  qel_gpu_projections(kProjections, kVertexLinks, kWideViewSettings);
  qel_gpu_gp1(kDmaOff);
  for (u32 i = 1; i <= n; i++) qel_gpu_gp0(folded<u32>(primitive + 4 * i));
}

void ClearOTagR(u32 ot, s32 n) {
  // A table in one run of memory is written through its first entry's fold, not one an entry.
  const u32 run = n > 1 && n <= 0x80000 ? folded_run(ot, 4 * static_cast<u32>(n)) : 0;
  if (run != 0) {
    // Each entry links to the one below it, so drawing starts at the highest. With ot 0x80100000
    // and n 4, entry 3 holds 0x00100008. Links come from ot, not run, so both loops store the same
    // values.
    for (s32 k = n - 1; k >= 1; k--) at<u32>(run + 4 * k) = (ot + 4 * (k - 1)) & kLink;
  } else {
    for (s32 k = n - 1; k >= 1; k--) tag(ot + 4 * k) = (ot + 4 * (k - 1)) & kLink;
  }
  if (n > 0) tag(ot) = kLink;
  tag(ot) = kOtEnd & kLink;
}

void AddPrim(u32 entry, u32 primitive) {
  // The primitive must take over the entry's link before the entry is changed, or the rest of the
  // chain is lost. Adding A and then B draws B first.
  tag(primitive) = length(primitive) << 24 | (tag(entry) & kLink);
  tag(entry) = length(entry) << 24 | (primitive & kLink);
}

void AddPrims(u32 entry, u32 first, u32 last) {
  tag(last) = length(last) << 24 | (tag(entry) & kLink);
  tag(entry) = length(entry) << 24 | (first & kLink);
}

void TermPrim(u32 primitive) { tag(primitive) |= kLink; }

void MargePrim(u32 first, u32 second) {
  // The second tag becomes a data word, zeroed to a no-op, hence the extra 1: lengths 5 and 5 give
  // 11. The second packet must directly follow the first in memory.
  const u32 total = length(first) + length(second);
  if (total > 15) return;
  tag(first) = (total + 1) << 24 | (tag(first) & kLink);
  tag(second) = 0;
}

void gpu_ot_link_sprt(u32 entry, u32 primitive) {
  const u32 old = tag(entry);
  tag(entry) = primitive & kLink;
  // The length 4 is merged into the old tag by OR, which works when the entry's own length is 0,
  // as ClearOTagR leaves it.
  tag(primitive) = old | 0x04000000;
}

void gpu_ot_link_tile(u32 entry, u32 primitive) {
  const u32 old = tag(entry);
  tag(entry) = primitive & kLink;
  tag(primitive) = old | 0x03000000;
}

}  // extern "C"
