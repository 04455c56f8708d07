// The field distortion test module's entry: one case per routine under test, its arguments from
// the argument block, the draw blocks as the field starts them, and a frame's picture drawn out.
#include "field_distortion_entries.h"

#include "dispatch/dispatchers.h"
#include "field/draw.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/distortion.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_distortion_test;

namespace {

// The field's globals lie inside the heap's range in a test module: a first block up to their
// end keeps the blocks taken here above them.
constexpr u32 kFieldGlobalsEnd = 0x800C5000;

u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void init_heap() {
  heap_init();
  heap_alloc(kFieldGlobalsEnd - heap::kBootFirstBlock, 0);
}

// The sixteen texture-window modes of each buffer as the loader sets them: the whole page.
void set_texture_window_modes() {
  const u16 tpage = GetTPage(0, 0, 896, 256);
  for (u32 i = 0; i < 16; ++i) {
    const u32 window = field::kTextureWindows + sizeof(RECT) * i;
    at<RECT>(window) = {0, 0, 255, 255};
    for (u32 b = 0; b < 2; ++b) {
      SetDrawMode(field::kTextureWindowModes + sizeof(DR_MODE) * (16 * b + i), 0, 0, tpage, window);
    }
  }
}

// Both blocks as the field's start leaves them: block b draws at row 256b and shows the other
// block's picture, block 1 current; the texture windows' draw modes as the loader sets them.
void start_field() {
  for (u32 b = 0; b < 2; ++b) {
    FieldDrawBlock& block = field::draw_block(b);
    const s32 row = field::kBufferRowStep * static_cast<s32>(b);
    SetDefDrawEnv(address_of(&block.draw), row, 320, 224);
    SetDefDrawEnv(address_of(&block.draw2), row, 320, 224);
    SetDefDispEnv(address_of(&block.disp), field::kBufferRowStep - row, 320, 224);
  }
  field_draw_set_display_areas();
  field::draw_buffer_index() = 1;
  at<u32>(field::kCurrentDrawBlock) = field::kDrawBlocks + sizeof(FieldDrawBlock);
  field_draw_swap_and_clear_ots();
  field_draw_swap_and_clear_ots();
  set_texture_window_modes();
}

// The scene table handed over as the frame end hands it, drawn in the block's environment.
void draw_frame() {
  FieldDrawBlock& block = field::current_draw_block();
  PutDrawEnv(address_of(&block.draw));
  DrawOTag(address_of(&block.ot[FieldDrawBlock::kClearedEntries - 1]));
  _sync();
}

u32 routine(u32 entry) {
  switch (entry) {
    case kDistortionStart:
      field_distortion_start(sarg(0));
      return 0;
    case kSetTargets:
      field_distortion_set_targets(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kDistortionStop:
      field_distortion_stop();
      return 0;
    case kDistortionStage:
      field_run_distortion_stage();
      return 0;
    case kStatusPanelStage:
      field_run_status_panel_stage();
      return 0;
    case kCompassQuad:
      field_compass_build_grid_quad(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kSwitchBlock:
      field_draw_swap_and_clear_ots();
      return 0;
    case kDrawFrame:
      draw_frame();
      return 0;
    case kLoadImage:
      LoadImage(arg(0), arg(1));
      _sync();
      return 0;
    case kSync:
      _sync();
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      init_heap();
      return 0;
    case kStartField:
      start_field();
      return 0;
    case kStep:
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
  }
  return routine(entry);
}
