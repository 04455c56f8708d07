// The battle HUD's draw pass: the two draw modes, the gauge bars and every shown window linked
// into the HUD's ordering-table entry, each window from the copy its last placement wrote, and
// window 0's run of primitives reported to the host while event scripts show messages in it.
#include "battle/hud/hud.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/gpu.h"

namespace {

using namespace battle::hud;

constexpr u32 kGaugeBars = 4;
constexpr u8 kModeGauges = 1;
constexpr u8 kModeMessages = 2;
constexpr u32 kLinkMask = 0x00FFFFFF;
constexpr u32 kWalkLimit = 256;
constexpr u32 kPresentDialogueSpan = 6;
constexpr u32 kLastBlockByte = sizeof(WindowBlock) - 1;

u32 hud_entry() { return battle::area().ot + 4 * battle::kHudEntry; }

// The edges in the order they are linked: left, right, top, bottom, each first half first.
constexpr u32 kEdgeLinkOrder[4] = {
    __builtin_offsetof(WindowBlock, left_edge), __builtin_offsetof(WindowBlock, right_edge),
    __builtin_offsetof(WindowBlock, top_edge), __builtin_offsetof(WindowBlock, bottom_edge)};

void add_window(u32 entry, u32 base, const WindowBlock& w) {
  const u32 p = w.placed_buffer & 1;
  battle_add_prims_to_ot(base, w.corner_part_count, static_cast<s32>(p));
  for (const u32 edge : kEdgeLinkOrder) {
    for (u32 half = 0; half < 2; ++half) {
      AddPrim(entry, base + edge + kPartPairBytes * half + sizeof(POLY_FT4) * p);
    }
  }
  AddPrim(entry, base + __builtin_offsetof(WindowBlock, background) + sizeof(POLY_G4) * p);
  AddPrim(entry, base + __builtin_offsetof(WindowBlock, draw_mode) + sizeof(DR_MODE) * p);
}

// From window 0's draw mode along the links while they stay inside its block.
void report_window_zero(u32 base, const WindowBlock& w) {
  const u32 block = base & kLinkMask;
  const u32 first = (base + __builtin_offsetof(WindowBlock, draw_mode) +
                     sizeof(DR_MODE) * (w.placed_buffer & 1)) &
                    kLinkMask;
  u32 last = first;
  for (u32 links = 0; links < kWalkLimit; ++links) {
    const u32 next = folded<u32>(last) & kLinkMask;
    if (next - block > kLastBlockByte) {
      const u32 record[2] = {first, last};
      qel_present(kPresentDialogueSpan, address_of(record), sizeof record);
      return;
    }
    last = next;
  }
}

}  // namespace

extern "C" void battle_draw_gauge_bars_and_windows() {
  const u32 entry = hud_entry();
  const u32 b = drawing_buffer();
  BattleUi& u = ui();
  BattleGraphics& g = graphics();
  const u8 mode = at<u8>(battle::kFrameMode);
  AddPrim(entry, address_of(&g.hud_draw_mode[b]));
  for (u32 k = 0; k < kGaugeBars; ++k) {
    if (u.gauge_shown[k] != 0 && mode == kModeGauges) {
      AddPrim(entry, address_of(&g.gauge_quads[2 * k + (u.gauge_buffer[k] & 1)]));
    }
  }
  AddPrim(entry, address_of(&g.gauge_draw_mode[b]));
  for (u32 s = 0; s < kWindowSlots; ++s) {
    if (u.window_shown[s] == 0) continue;
    const u32 base = at<u32>(kWindowBlocks + 4 * s);
    add_window(entry, base, at<WindowBlock>(base));
  }
  if (mode == kModeMessages && u.window_shown[0] != 0) {
    const u32 base = at<u32>(kWindowBlocks);
    report_window_zero(base, at<WindowBlock>(base));
  }
}
