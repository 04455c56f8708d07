// The HUD lists test module's entries, each from the argument block.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle_hud_lists_ids.h"
#include "runtime/memory.h"

using namespace battle_hud_lists_test;

namespace {

// Arguments are consecutive 32-bit words, so arg(2) reads kArgs + 8; the index is not
// range-checked.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

constexpr u32 kFrameLimit = 4096;

}  // namespace

// The host must fill the argument block before calling, since the three unnamed parameters are
// ignored.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kAllocLists:
      battle_alloc_hud_lists();
      return 0;
    case kDrawLists:
      battle_draw_hud_lists();
      return 0;
    case kPanels:
      battle_panel_build_status_glyphs();
      return 0;
    case kClearRefresh:
      battle_clear_panel_refresh_flags();
      return 0;
    case kPublishRefresh:
      battle_publish_panel_refresh_flags();
      return 0;
    case kTint:
      battle_panel_tint_hp_warning(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kCondition:
      // Only the low byte picks the slot: 0x102 reads slot 2.
      return battle_status_get_shown_condition(static_cast<u8>(arg(0)));
    case kFormat:
      battle_format_decimal(sarg(0), arg(1));
      return 0;
    case kSplit:
      battle_split_decimal_digits(arg(0));
      return 0;
    case kGearShow:
      battle_gear_hud_show(sarg(0));
      return 0;
    case kFuel:
      battle_gear_hud_build_fuel_glyphs(sarg(0));
      return 0;
    case kSteppedLine:
      // The count is read again before each draw, and 5,000 would stop at 4,096.
      for (u32 k = 0; k < arg(0) && k < kFrameLimit; ++k) battle_stepped_line_draw();
      return 0;
    case kListsFrame:
      // This builds the panel glyphs without linking them; kLinkPanels does that afterwards.
      battle_panel_build_status_glyphs();
      battle_stepped_line_draw();
      battle_draw_hud_lists();
      return 0;
    case kLinkPanels: {
      const BattleUi& u = battle::hud::ui();
      const u32 panels = address_of(battle::hud::graphics().panel_glyphs);
      for (u32 s = 0; s < battle::kPartySlotCount; ++s) {
        // Each slot owns 800 bytes, ten parts of two 40-byte copies, and its buffer byte picks the
        // copy linked.
        battle_add_prims_to_ot(panels + 800 * s, u.panel_part_count[s], u.gauge_buffer[s]);
      }
      // The marker's buffer follows the three slots' at index 3. Linked last, it is drawn first,
      // beneath the panels.
      battle_add_prims_to_ot(address_of(battle::hud::graphics().marker_glyphs), u.marker_part_count,
                             u.gauge_buffer[3]);
      return 0;
    }
  }
  return 0xFFFFFFFF;
}
