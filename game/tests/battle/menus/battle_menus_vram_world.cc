// The video memory suite's texts: each lookup answers a slot of the host's pool, which holds
// real text for the real renderer.
#include "battle_menus_ids.h"
#include "dialogue/dialogue.h"
#include "runtime/memory.h"

using namespace battle_menus_test;

namespace {
u32 pool_text(u32 slot) { return kTextPool + 32 * (slot % kTextSlots); }
}  // namespace

extern "C" {
u32 text_get_character_art_name(u32 n) { return pool_text(n % 16); }
u32 text_get_gear_art_name(u32 n) { return pool_text(n % 16); }
u32 text_get_battle_message(u32 n) { return pool_text(16 + n % 22); }
u32 text_get_item_name(u32 n) { return pool_text(38 + n % 10); }
u32 text_get_weapon_name(u32 n) { return pool_text(48 + n % 8); }
u32 text_get_system_resource_entry(u32, u32 n) { return pool_text(56 + n % 8); }
// The interrupt dispatch's sound end, which this module never starts.
void qel_spu_transfer_done() {}
}  // extern "C"
