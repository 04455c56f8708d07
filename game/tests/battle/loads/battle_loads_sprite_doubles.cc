// The battle loads module's doubles of the sprite drawing: the view and table the frame sets,
// and the texture writer the real sheet code reaches on paths these tests never take.
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

extern "C" {
void sprite_set_view_matrix(u32) {}
void sprite_set_ot(u32) {}
}

namespace sprite {
// Weak, as a module whose tests draw glyphs from a sheet puts its own in place.
__attribute__((weak)) void write_texture(u32, u32, u32, u32, u32) {
  qel_missing(0xB115);
  __builtin_trap();
}
}  // namespace sprite
