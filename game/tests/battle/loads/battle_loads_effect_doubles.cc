// The battle loads module's doubles of what the effect modules' drawing reaches: the sprite draw
// matrix and orientation and the deferred free, which these tests never come to (their strips
// draw nothing and their tiles never end).
#include "runtime/imports.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

extern "C" {
void sprite_set_draw_matrix(u32) {
  qel_missing(0xB130);
  __builtin_trap();
}
void sprite_update_orientation(u32) {
  qel_missing(0xB131);
  __builtin_trap();
}
void sprite_queue_free_later(u32) {
  qel_missing(0xB132);
  __builtin_trap();
}
}
