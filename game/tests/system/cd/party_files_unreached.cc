// What the party files call beyond the CD file system and the heap, in the CD modules that run
// their wait for the disc: never reached there; they stop the game if they are.
#include "dialogue/dialogue.h"
#include "mode/mode.h"

extern "C" {

u8 mode_get_character_gear_id(u32) { __builtin_trap(); }
void text_unpack_lzss(u32, u32) { __builtin_trap(); }

}  // extern "C"
