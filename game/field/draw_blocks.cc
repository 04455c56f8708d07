// The draw blocks: while the graphics processor draws one block's chain, the frame is built in
// the other; these routines switch between them, clear their tables, set their areas, present a
// frame of the overlay table alone and splice one table into another.
#include "field/draw.h"
#include "runtime/imports.h"
#include "system/gpu.h"

using namespace field;

namespace {

constexpr RECT kScreen = {0, 10, 256, 216};

u32 table_address(const u32* table) { return address_of(table); }

}  // namespace

extern "C" {

void field_draw_switch_block() {
  if (at<s32>(kMonitorAbsent) == 0) qel_debug_break(kDrawBlockSwitchBreak);
  draw_buffer_index() = (draw_buffer_index() + 1) % 2;
  at<u32>(kCurrentDrawBlock) =
      kDrawBlocks + sizeof(FieldDrawBlock) * static_cast<u32>(draw_buffer_index());
  ClearOTagR(table_address(current_draw_block().overlay_ot), FieldDrawBlock::kOverlayEntries);
}

void field_draw_swap_and_clear_ots() {
  field_draw_switch_block();
  FieldDrawBlock& block = current_draw_block();
  ClearOTagR(table_address(block.ot), FieldDrawBlock::kClearedEntries);
  if (at<s32>(kDrawSecondOtEnabled) != 0) {
    ClearOTagR(table_address(block.ot2), FieldDrawBlock::kClearedEntries);
  }
}

void field_draw_set_clip_areas(s16 x, s16 y, s16 w, s16 h) {
  draw_block(0).draw.clip = {x, y, w, h};
  draw_block(1).draw.clip = {x, static_cast<s16>(y + kBufferRowStep), w, h};
}

void field_draw_set_display_areas() {
  draw_block(0).disp.screen = kScreen;
  draw_block(1).disp.screen = kScreen;
}

void field_draw_present_overlay() {
  _sync();
  VSync(2);
  FieldDrawBlock& block = current_draw_block();
  ClearImage(address_of(&block.draw.clip), 0, 0, 0);
  PutDrawEnv(address_of(&block.draw));
  PutDispEnv(address_of(&block.disp));
  DrawOTag(address_of(&block.overlay_ot[FieldDrawBlock::kOverlayEntries - 1]));
}

void field_draw_link_ot(u32 entry, u32 table, s32 n) {
  AddPrims(entry, table + 4 * static_cast<u32>(n), table);
}

}  // extern "C"
