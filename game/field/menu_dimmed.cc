// The dimmed field around the menu: the saved picture copied into the current buffer and
// darkened by a tile that subtracts its colour (the draw mode's rate 2).
#include "field/draw.h"
#include "runtime/not_yet_built.h"
#include "system/gpu.h"

using namespace field;

extern "C" void field_menu_present_dimmed(s32 level) {
  field_draw_swap_and_clear_ots();
  const u32 b = static_cast<u32>(draw_buffer_index());
  TILE& tile = at<TILE>(kMenuFadeTiles + sizeof(TILE) * b);
  const u8 shade = static_cast<u8>(level * 4);
  tile.r0 = tile.g0 = tile.b0 = shade;
  FieldDrawBlock& block = current_draw_block();
  AddPrim(address_of(&block.ot[0]), address_of(&tile));
  AddPrim(address_of(&block.ot[0]), kMenuFadeDrawModes + sizeof(DR_MODE) * b);
  field_sync_draw_and_vsync();
  MoveImage(kMenuFadeSourceRect, 0, kBufferRowStep * static_cast<s32>(b));
  PutDispEnv(address_of(&block.disp));
  PutDrawEnv(address_of(&block.draw));
  DrawOTag(address_of(&block.ot[1]));
}
