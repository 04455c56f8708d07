// The HUD primitive lists: the block a turn's gear HUD and stepped line build their glyphs into,
// taken fresh and cleared for each turn, and linked into the HUD entry once per battle frame in
// two groups, the gear HUD's warnings blinking.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "runtime/memory.h"
#include "system/clib.h"

namespace {

using namespace battle::hud;

constexpr s16 kMarkerStartX = 160;
constexpr s16 kMarkerStartY = 100;
constexpr s32 kLineQuadParts = 20;
// The warnings show while the counter is at most 14 and it wraps at 21: 14 frames on, 7 off.
constexpr s16 kWarningsShownUpTo = 14;
constexpr s16 kWarningCycle = 21;

template <u32 N>
void add(const u8 (&list)[N], s32 count, u8 buffer) {
  battle_add_prims_to_ot(address_of(list), count, buffer);
}

}  // namespace

extern "C" {

// The block of an earlier turn is not returned here: the turn code frees it when the member
// leaves its menu, and the battle's end releases every block of the battle's owner tag.
void battle_alloc_hud_lists() {
  const u32 block = battle_heap_alloc(sizeof(ListPrims), 0);
  at<u32>(kHudPrimitiveLists) = block;
  libc_memset(block, sizeof(ListPrims));
  ListPrims& l = at<ListPrims>(block);
  l.marker_x = kMarkerStartX;
  l.marker_y = kMarkerStartY;
}

void battle_draw_hud_lists() {
  BattleUi& u = ui();
  ListPrims& l = lists();
  if (u.fuel_lists_shown != 0) {
    add(l.gear_level, l.gear_level_count, l.gear_level_buffer);
    add(l.gear_fuel_digits, l.gear_fuel_digits_count, l.gear_fuel_digits_buffer);
    add(l.gear_max_fuel_digits, l.gear_max_fuel_digits_count, l.gear_max_fuel_digits_buffer);
    add(l.gear_level_back, l.gear_level_back_count, l.gear_level_back_buffer);
  }
  if (u.turn_lists_shown == 0) return;
  add(l.line_quads, kLineQuadParts, l.line_quads_buffer);
  add(l.gear_base, l.gear_base_count, l.gear_base_buffer);
  add(l.gear_emblem_front, l.gear_emblem_front_count, l.gear_emblem_front_buffer);
  l.warning_blink = static_cast<s16>(l.warning_blink + 1);
  if (l.warning_blink <= kWarningsShownUpTo) {
    add(l.gear_warnings, l.gear_warnings_count, l.gear_warnings_buffer);
  }
  if (l.warning_blink >= kWarningCycle) l.warning_blink = 0;
  add(l.gear_heat, l.gear_heat_count, l.gear_heat_buffer);
  add(l.gear_attack_digits, l.gear_attack_digits_count, l.gear_attack_digits_buffer);
  add(l.gear_boost_digits, l.gear_boost_digits_count, l.gear_boost_digits_buffer);
  add(l.gear_defense_digits, l.gear_defense_digits_count, l.gear_defense_digits_buffer);
  add(l.gear_speed_digits, l.gear_speed_digits_count, l.gear_speed_digits_buffer);
  add(l.gear_emblem_back, l.gear_emblem_back_count, l.gear_emblem_back_buffer);
  add(l.line_list_3, l.line_list_3_count, l.line_list_3_buffer);
  add(l.line_list_0, l.line_list_0_count, l.line_list_0_buffer);
  add(l.line_list_1, l.line_list_1_count, l.line_list_1_buffer);
  add(l.line_list_2, l.line_list_2_count, l.line_list_2_buffer);
}

}  // extern "C"
