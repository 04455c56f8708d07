// The menu items test module's doubles: the item- and art-name lookups (the kit's names are not
// in the game's system text, so the test writes one-byte names the text double renders by their
// byte).
#include "dialogue/dialogue.h"
#include "menu_items_entries.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"

extern "C" {

using namespace menu_items_test;

u32 qel_adapt_text_get_item_name_i32_i32(u32 n) { return kItemNames + (n & 0xFF); }
u32 text_get_character_art_name(u32 n) { return kArtNames + (n & 0x1FF); }
u32 text_get_gear_art_name(u32 n) { return kArtNames + kGearArtNames + (n & 0x1FF); }
u32 text_get_gear_fuel_art_name(u32 n) { return kArtNames + kFuelArtNames + (n & 0x1FF); }

}  // extern "C"
