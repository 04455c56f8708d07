// Small routines the battle frame and the HUD share: a run of double-buffered cells linked into
// the HUD's entry, a colour channel brightened and capped, and whether an animation event may
// run for a slot given the slot's code in the current result event.
#include "battle/battle.h"
#include "runtime/memory.h"
#include "system/gpu.h"

namespace {

using namespace battle;

constexpr u8 kNoCurrentEvent = 255;
constexpr u8 kLastRunnableCode = 5;
// The flag bit that blocks each result code from 0 to 5.
constexpr u8 kBlockingBits[kLastRunnableCode + 1] = {0x01, 0x01, 0x08, 0x08, 0x04, 0x02};

// The slot's code in the current event; with no current event (index 0) it reads as 255.
u8 current_code(u32 slot) {
  const s32 index = at<s32>(kAreaEventIndex);
  if (index == 0) return kNoCurrentEvent;
  const u32 event = area_field(__builtin_offsetof(BattleArea, events)) +
                    sizeof(BattleEvent) * static_cast<u32>(index - 1);
  return folded<u8>(event + __builtin_offsetof(BattleEvent, codes) + slot);
}

}  // namespace

extern "C" {

// Linked in order, so the last cell's quad is drawn first within the entry.
void battle_add_prims_to_ot(u32 cells, s32 count, s32 buffer) {
  const u32 entry = area().ot + 4 * kHudEntry;
  for (s32 i = 0; i < count; ++i) {
    AddPrim(entry, cells + kGlyphCellBytes * static_cast<u32>(i) +
                       kGlyphQuadBytes * static_cast<u32>(buffer));
  }
}

u8 battle_add_scaled_capped(s32 a, u32 b) {
  const s16 v = static_cast<s16>(a * 32 / 256 + static_cast<s32>(b));
  return v >= 256 ? 255 : static_cast<u8>(v);
}

u32 battle_can_animation_event_run_for_slot(u32 slot, u8 flags) {
  if (flags == 0) return 1;
  const u8 c = current_code(slot);
  return c <= kLastRunnableCode && (flags & kBlockingBits[c]) == 0 ? 1 : 0;
}

}  // extern "C"
