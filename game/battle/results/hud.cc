// The results screen's HUD: the groups the show bytes select, linked from the member cards and
// the summary block into the HUD entry in a fixed order, copy by the buffer each was built for.
// Nothing is built here.
#include "battle/hud/hud.h"

#include "battle/results/results.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace battle;

namespace {

// A group of 40-byte double-buffered entries: where it starts, its count and buffer bytes, and
// the room up to the next group (a count past it is cut to it).
struct Group {
  u32 offset, count, buffer, room;
};
constexpr Group kCardGroups[] = {
    {0, 5600, 5601, 4},    {320, 5602, 5603, 20}, {2400, 5608, 5609, 3}, {2880, 5612, 5613, 2},
    {2640, 5610, 5611, 3}, {3040, 5614, 5615, 2}, {1920, 5604, 5605, 3}, {2160, 5606, 5607, 3},
    {3200, 5616, 5617, 8}, {3840, 5618, 5619, 8}, {4480, 5620, 5621, 7}, {5040, 5622, 5623, 7},
};
constexpr Group kSummaryGroups[] = {
    {0, 14928, 14929, 4},    {320, 14930, 14931, 67}, {5680, 14932, 14933, 3},
    {5920, 14936, 14937, 2}, {6080, 14934, 14935, 4}, {6400, 14938, 14939, 3},
};
constexpr u32 kSummaryRows = 7;
constexpr Group kRow1{6640, 14940, 14947, 3};  // row k at + 240k, its bytes at + k
constexpr u32 kRow1Step = 240;
constexpr Group kRow2{8320, 14954, 14961, 4};
constexpr u32 kRow2Step = 320;
// The single 36-byte entries B1 and B2 (72 bytes each, one buffer byte per k for both).
constexpr u32 kBar1 = 10560, kBar2 = 11064, kBarEntryBytes = 72, kBarCopyBytes = 36;
constexpr u32 kBarBuffer = 14968;
constexpr u32 kL0 = 11568, kL0Buffer = 14976, kL0Count = 7;
constexpr Group kL1{12128, 14977, 14978, 6};
constexpr Group kL2{12608, 14979, 14980, 9};
constexpr u32 kL3 = 13328, kL3Buffer = 14983;
constexpr u32 kHeader = 13488, kHeaderBuffers = 14984;
constexpr u32 kL4 = 13648, kL5 = 14288, kL45Count = 14981, kL45Buffer = 14982, kL45Room = 8;

u8 ui_show(u32 byte) { return folded<u8>(at<u32>(kUi) + byte); }
u32 copy_of(u8 buffer) { return kGlyphQuadBytes * (buffer & 1u); }

void link_group(u32 block, const Group& g, u32 step = 0, u32 k = 0) {
  const u8 count = folded<u8>(block + g.count + k);
  const u8 buffer = folded<u8>(block + g.buffer + k);
  battle_add_prims_to_ot(block + g.offset + step * k, count < g.room ? count : g.room, buffer & 1);
}

void link_entry(u32 entry) { AddPrim(area().ot + 4 * kHudEntry, entry); }

void link_summary(u32 s) {
  for (const Group& g : kSummaryGroups) link_group(s, g);
  for (u32 k = 0; k < kSummaryRows; ++k) {
    const u32 copy = kBarCopyBytes * (folded<u8>(s + kBarBuffer + k) & 1u);
    link_entry(s + kBar2 + kBarEntryBytes * k + copy);
    link_entry(s + kBar1 + kBarEntryBytes * k + copy);
    link_group(s, kRow1, kRow1Step, k);
    link_group(s, kRow2, kRow2Step, k);
    qel_loop_poll();
  }
}

// S0 is linked here only when the summary did not link it: linked twice in one frame, its
// entries would close the table's list on itself.
void link_header(u32 s, bool summary_linked) {
  if (!summary_linked) link_group(s, kSummaryGroups[0]);
  for (u32 k = 0; k < 2; ++k) {
    link_entry(s + kHeader + kGlyphCellBytes * k + copy_of(folded<u8>(s + kHeaderBuffers + k)));
    qel_loop_poll();
  }
}

void link_lists(u32 s) {
  battle_add_prims_to_ot(s + kL0, kL0Count, folded<u8>(s + kL0Buffer) & 1);
  link_group(s, kL1);
  link_group(s, kL2);
  const u8 pairs = folded<u8>(s + kL45Count);
  const u32 copy = copy_of(folded<u8>(s + kL45Buffer));
  for (u32 k = 0; k < pairs && k < kL45Room; ++k) {
    link_entry(s + kL4 + kGlyphCellBytes * k + copy);
    link_entry(s + kL5 + kGlyphCellBytes * k + copy);
    qel_loop_poll();
  }
  for (u32 k = 0; k < 2; ++k) {
    link_entry(s + kL3 + kGlyphCellBytes * k + copy_of(folded<u8>(s + kL3Buffer)));
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void battle_draw_results_hud() {
  battle_window_grow_opening();
  if (ui_show(kUiShowCards) != 0) {
    for (u32 i = 0; i < kCardCount; ++i) {
      const u32 card = at<u32>(kMemberCards + 4 * i);
      for (const Group& g : kCardGroups) link_group(card, g);
      qel_loop_poll();
    }
  }
  const u32 summary = at<u32>(kSummaryPrims);
  const bool summary_shown = ui_show(kUiShowSummary) != 0;
  if (summary_shown) link_summary(summary);
  if (ui_show(kUiShowHeader) != 0) link_header(summary, summary_shown);
  if (ui_show(kUiShowLists) != 0) link_lists(summary);
  battle_draw_gauge_bars_and_windows();
}

}  // extern "C"
