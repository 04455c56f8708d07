// The field draw test module's entry: one case per routine under test, its arguments from the
// argument block, and the set-up of the draw blocks as the field starts them.
#include "field_draw_entries.h"

#include "dispatch/dispatchers.h"
#include "field/draw.h"
#include "field/script/script.h"
#include "field/view/screen.h"
#include "gte/gte.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_draw_test;

namespace {

// The three readers view the same argument word differently: as it is, as signed, or as its low 16
// bits signed. For example 0xFFFFFFF8 gives -8 through both sarg and harg, while 0x00010005 gives
// 5 through harg. The block holds ten words, so i must stay below 10.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
s16 harg(u32 i) { return static_cast<s16>(arg(i)); }

// Both blocks as the field's start leaves them: block b draws at row 256b and shows the other
// block's picture, dithering on, block 1 current.
void start_field() {
  for (u32 b = 0; b < 2; ++b) {
    FieldDrawBlock& block = field::draw_block(b);
    const s32 row = field::kBufferRowStep * static_cast<s32>(b);
    SetDefDrawEnv(address_of(&block.draw), row, 320, 224);
    SetDefDrawEnv(address_of(&block.draw2), row, 320, 224);
    SetDefDispEnv(address_of(&block.disp), field::kBufferRowStep - row, 320, 224);
    // This follows SetDefDrawEnv because that call writes its own default into the field. Only the
    // main environment is set here; draw2 keeps the default.
    block.draw.dtd = 1;
  }
  // This has to follow the loop, since SetDefDispEnv resets the screen rectangle that this call
  // fills in for both blocks.
  field_draw_set_display_areas();
  // The index and the block pointer are separate cells and must name the same block. Starting on
  // block 1 means the first switch or swap of a test lands on block 0, which the tests count on.
  field::draw_buffer_index() = 1;
  at<u32>(field::kCurrentDrawBlock) = field::kDrawBlocks + sizeof(FieldDrawBlock);
  SetDispMask(1);
}

// Runs the block and fade entries, those below kScreenCopyTo that qel_test has not already
// handled. Each case returns 0, and an entry without a case returns 0xFFFFFFFF, so an enumerator
// added without its case shows up in the result.
u32 routine(u32 entry) {
  switch (entry) {
    case kSwitchBlock:
      field_draw_switch_block();
      return 0;
    case kSwapAndClear:
      field_draw_swap_and_clear_ots();
      return 0;
    case kSetClipAreas:
      field_draw_set_clip_areas(harg(0), harg(1), harg(2), harg(3));
      return 0;
    case kSetDisplayAreas:
      field_draw_set_display_areas();
      return 0;
    case kPresentOverlay:
      field_draw_present_overlay();
      return 0;
    case kLinkOt:
      field_draw_link_ot(arg(0), arg(1), sarg(2));
      return 0;
    case kFadeStage:
      field_run_fade_stage();
      return 0;
    case kMenuDimmed:
      field_menu_present_dimmed(sarg(0));
      return 0;
    case kFadeInit:
      field_fade_init_channel(sarg(0));
      return 0;
    case kFadeIn:
      field_fade_in(sarg(0));
      return 0;
    case kFadeOut:
      field_fade_out(sarg(0));
      return 0;
    case kFadeUpdate:
      field_fade_update_channels(arg(0));
      return 0;
  }
  return 0xFFFFFFFF;
}

// Runs the screen, picture and pointer entries, from kScreenCopyTo up to but not including
// kMarkerProjectAndLink.
u32 screen_routine(u32 entry) {
  switch (entry) {
    case kScreenCopyTo:
      field_screen_copy_to(sarg(0));
      return 0;
    case kPiecesInit:
      field_screen_pieces_init(sarg(0), sarg(1));
      return 0;
    case kPiecesDraw:
      field_screen_pieces_draw();
      return 0;
    case kPiecesSetShade:
      field_screen_pieces_set_shade(sarg(0));
      return 0;
    case kPiecesShow:
      field_screen_pieces_show(sarg(0), sarg(1));
      return 0;
    case kSetStpBits:
      field_screen_set_stp_bits(sarg(0));
      return 0;
    case kConvert24:
      field_screen_convert_24bit_to_15bit();
      return 0;
    case kReadChannel:
      // The one case here that hands back the routine's own result, so its value is data and not a
      // status.
      return field_screen_read_24bit_channel();
    case kDarkenCorner:
      field_screen_grid_darken_corner(arg(0), sarg(1), sarg(2), arg(3));
      return 0;
    case kColumnSave:
      field_vram_column_save();
      return 0;
    case kColumnRestore:
      field_vram_column_restore();
      return 0;
    case kColumnRelocate:
      field_vram_column_relocate(sarg(0));
      return 0;
    case kMoveRectAndSync:
      field_vram_move_rect_and_sync(sarg(0), sarg(1));
      return 0;
    case kMoveOrClearRect:
      field_vram_move_or_clear_rect(sarg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kPictureDraw:
      field_picture_draw(sarg(0));
      return 0;
    case kPointerSetBounds:
      field_pointer_set_bounds(sarg(0), sarg(1), sarg(2));
      return 0;
    case kPointerSetPosition:
      field_pointer_set_position(sarg(0), sarg(1));
      return 0;
  }
  return 0xFFFFFFFF;
}

// Runs the remaining entries, from kMarkerProjectAndLink upwards: markers, matrices and the
// drawing helpers the tests use to get a picture. Numbers past the end of the enum also arrive
// here and return 0xFFFFFFFF.
u32 marker_routine(u32 entry) {
  switch (entry) {
    case kMarkerProjectAndLink:
      field_marker_project_and_link(arg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kMarkerStanding:
      field_marker_link_standing_sprite(arg(0), arg(1), arg(2), sarg(3));
      return 0;
    case kMatrixClearTranslation:
      field_matrix_clear_translation(arg(0));
      return 0;
    case kMatrixCopy:
      field_matrix_copy(arg(0), arg(1));
      return 0;
    case kMatrixCopyRotation:
      field_matrix_copy_rotation(arg(0), arg(1));
      return 0;
    case kMatrixCopyTranslation:
      field_matrix_copy_translation(arg(0), arg(1));
      return 0;
    case kMatrixSetIdentity:
      field_matrix_set_identity(arg(0));
      return 0;
    case kMatrixSetRotation:
      field_matrix_set_rotation(arg(0), harg(1), harg(2), harg(3), harg(4), harg(5));
      return 0;
    case kSetQuadUvs:
      // Word 0 is the quad's address and words 1 to 8 are the four u, v pairs in corner order.
      field_set_quad_uvs_clamped(arg(0), harg(1), harg(2), harg(3), harg(4), harg(5), harg(6),
                                 harg(7), harg(8));
      return 0;
    case kPanelPieceUv:
      field_status_panel_set_piece_uv(sarg(0), sarg(1), sarg(2));
      return 0;
    case kSetGeometry:
      // The offset is fixed at the centre of the 320 by 224 picture, so the caller passes only the
      // projection plane's distance.
      SetGeomOffset(160, 112);
      SetGeomScreen(sarg(0));
      return 0;
    case kLoadRotation:
      set_rotation(arg(0));
      qel_gte_SetTransMatrix(arg(0));
      return 0;
    case kDrawTable:
      DrawOTag(arg(0));
      // DrawOTag only queues the table. Waiting here means the drawing has finished before the
      // host looks at the picture.
      _sync();
      return 0;
    case kSync:
      _sync();
      return 0;
    case kDrawOverlay: {
      FieldDrawBlock& block = field::current_draw_block();
      PutDrawEnv(address_of(&block.draw));
      // The overlay table is cleared in reverse, each entry linking to the one below, so drawing
      // from the last entry reaches all of them. Starting at entry 0 would leave out whatever
      // hangs on the higher ones.
      DrawOTag(field::overlay_entry(FieldDrawBlock::kOverlayEntries - 1));
      _sync();
      return 0;
    }
    case kLoadImage:
      LoadImage(arg(0), arg(1));
      // The wait lets the host reuse the source data as soon as the entry returns.
      _sync();
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// The host's single way into the module. The other three parameters go unread because arguments
// come from the argument block, which must be filled before the call. Set-up entries and the
// interpreter step are handled here.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kStartField:
      start_field();
      return 0;
    case kStep:
      // The opcode byte at the pc picks a four-byte slot in the primary handler table: opcode 0x10
      // reads the word at kPrimaryHandlers + 0x40. The pc is not advanced here.
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
  }
  // The ranges depend on the order of the enum. A new entry has to be placed in the group whose
  // function holds its case, or it is sent to the wrong switch and returns 0xFFFFFFFF.
  if (entry < kScreenCopyTo) return routine(entry);
  if (entry < kMarkerProjectAndLink) return screen_routine(entry);
  return marker_routine(entry);
}
