// Borrowed video memory: the column at (960, 256) saved to the heap and put back around the
// transitions that draw over it, the column move and the queued move-or-clear with its ring of
// rectangles, and the two script commands that upload pictures and move or clear rectangles.
#include "dispatch/routines.h"
#include "field/draw.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/screen.h"
#include "system/cd.h"
#include "system/system.h"

using namespace field;

namespace {

// Copies a 64 by 256 pixel piece of video memory to a heap block and later writes it back, and
// lets scripts load pictures and move or clear rectangles. A flag and a block address in fixed
// memory link save, restore and relocate, so a restore or relocate with nothing saved returns at
// once. The picture command spreads its work over separate script steps that share one loaded
// block: read, upload, then release.
constexpr RECT kColumn = {960, 256, 64, 256};
// 64 by 256 pixels at two bytes each make 32768 bytes, so this changes together with kColumn.
constexpr u32 kColumnBytes = 0x8000;
constexpr u16 kColumnOwnerTag = 8;
constexpr s32 kBusy = -1;
constexpr u32 kPictureFileBase = 2043;
constexpr u32 kPictureDirectory = 4;
constexpr s32 kPictureReadFlags = 128;
constexpr s32 kNoPalettePosition = 255;
constexpr s32 kPaletteRow = 232;
constexpr s32 kUploadColumnX = 704;
constexpr s32 kUploadColumnY = 256;
constexpr u32 kReadLength = 2;
constexpr u32 kUploadLength = 11;
constexpr u32 kReleaseLength = 2;
constexpr u32 kRectangleLength = 14;

s32& column_saved() { return at<s32>(kVramColumnSaved); }
u32& column_copy() { return at<u32>(kVramColumnCopy); }
u32& loaded_tim() { return at<u32>(kEventLoadedTim); }

s32 as_s16(u32 v) { return static_cast<s16>(v); }

void read_picture() {
  const u32 flags = field_script::operand_byte(13);
  const u32 file = field_event_read_selected_operand_80(5, flags) + kPictureFileBase;
  cd_select_directory(kPictureDirectory, 0);
  const s32 size = cd_get_aligned_file_size(static_cast<s32>(file));
  loaded_tim() = heap_alloc(static_cast<u32>(size), 0);
  cd_read_file(static_cast<s32>(file), loaded_tim(), 0, kPictureReadFlags);
}

void upload_picture() {
  const u32 flags = field_script::operand_byte(10);
  const s32 x = as_s16(field_event_read_selected_operand_40(4, flags));
  const s32 y = as_s16(field_event_read_selected_operand_20(6, flags));
  const s32 n = static_cast<s32>(field_event_read_selected_operand_10(8, flags));
  // Only the upper left corner is tested, so a picture that starts at x 704 but ends short of 960
  // still triggers the save. It has to come before the upload, which may draw over the column.
  if (y >= kUploadColumnY && x >= kUploadColumnX) field_vram_column_save();
  // 255 turns into -1 instead of a row; other values count from row 232, so 3 gives 235.
  const s32 palette_y = n == kNoPalettePosition ? -1 : as_s16(static_cast<u32>(n + kPaletteRow));
  field_load_tim_at(loaded_tim(), x, y, 0, palette_y, 0, 0);
}

// Frees only a held block and forgets it, so a release without a read, or a second one, never
// hands the heap a stale or null block.
void release_picture() {
  if (loaded_tim() == 0) return;
  heap_free(loaded_tim());
  loaded_tim() = 0;
}

}  // namespace

extern "C" {

void field_vram_column_save() {
  // A second save would replace the good copy with whatever has been drawn there since, and lose
  // the first block's address.
  if (column_saved() == 1) return;
  column_saved() = 1;
  heap_select_owner_tag(kColumnOwnerTag, 0);
  column_copy() = heap_alloc(kColumnBytes, 1);
  at<RECT>(kVramColumnRect) = kColumn;
  StoreImage(kVramColumnRect, column_copy());
  _sync();
}

void field_vram_column_restore() {
  if (column_saved() == 0) return;
  at<RECT>(kVramColumnRect) = kColumn;
  column_saved() = 0;
  LoadImage(kVramColumnRect, column_copy());
  // LoadImage reads from the heap block, so the sync comes before the block is freed.
  _sync();
  heap_free(column_copy());
}

void field_vram_column_relocate(s32 policy) {
  if (column_saved() != 1) return;
  heap_select_owner_tag(kColumnOwnerTag, 0);
  // The old block stays held until its 8192 words are copied, so the heap needs room for both at
  // once.
  const u32 block = heap_alloc(kColumnBytes, policy);
  for (u32 w = 0; w < kColumnBytes / 4; ++w) {
    folded<u32>(block + 4 * w) = folded<u32>(column_copy() + 4 * w);
  }
  heap_free(column_copy());
  column_copy() = block;
}

void field_vram_move_rect_and_sync(s32 x, s32 destination_x) {
  RECT column = {static_cast<s16>(x), 256, 64, 256};
  MoveImage(address_of(&column), destination_x, 0);
  _sync();
}

void field_vram_move_or_clear_rect(s32 x, s32 y, s32 w, s32 h, s32 destination_x, s32 destination_y,
                                   s32 clear) {
  u16& count = at<u16>(kVramRingCount);
  // The mask picks a valid slot only while kVramRingSlots is a power of two; the count can then
  // wrap from 65535 to 0 without upsetting the slot order. The rectangle goes on by address and
  // nothing syncs here, so each call writes a slot of its own.
  const u32 t = count & (kVramRingSlots - 1);
  const u32 rect = kVramRingRects + sizeof(RECT) * t;
  at<RECT>(rect) = {static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w),
                    static_cast<s16>(h)};
  s16& dx = at<s16>(kVramRingDestinationX + 2 * t);
  dx = static_cast<s16>(destination_x);
  at<s16>(kVramRingUnreadDestinationY + 2 * t) = static_cast<s16>(destination_y);
  if (clear != 0) {
    ClearImage(rect, 0, 0, 0);
  } else {
    MoveImage(rect, dx, static_cast<s16>(destination_y));
  }
  count = static_cast<u16>(count + 1);
}

void field_event_tim() {
  if (field_music_is_stream_or_disc_busy() == kBusy) {
    field_script::yield_requested() = 1;
    // The position steps back one byte before an action is chosen, so nothing is read, uploaded or
    // freed on a busy pass.
    field_script::advance(static_cast<u32>(-1));
    return;
  }
  u32 length = kReleaseLength;
  switch (field_script::operand_byte(1)) {
    case 0:
      read_picture();
      length = kReadLength;
      break;
    case 1:
      upload_picture();
      length = kUploadLength;
      break;
    default:
      release_picture();
      break;
  }
  field_script::advance(length);
  field_script::yield_requested() = 1;
}

void field_event_vram_rectangle() {
  const u32 flags = field_script::operand_byte(13);
  const s32 op1 = static_cast<s32>(field_event_read_selected_operand_80(1, flags));
  const s32 op2 = static_cast<s32>(field_event_read_selected_operand_40(3, flags));
  const s32 op3 = static_cast<s32>(field_event_read_selected_operand_20(5, flags));
  const s32 op4 = static_cast<s32>(field_event_read_selected_operand_10(7, flags));
  const s32 op5 = static_cast<s32>(field_event_read_selected_operand_08(9, flags));
  const s32 op6 = static_cast<s32>(field_event_read_selected_operand_04(11, flags));
  // Zeros in the first two operands select the clear, so a move cannot have (0, 0) as its source.
  // The operands 0, 0, 320, 0, 64, 32 clear 64 by 32 at (320, 0).
  if (op1 == 0 && op2 == 0) {
    field_vram_move_or_clear_rect(op3, op4, op5, op6, 0, 0, 1);
  } else {
    field_vram_move_or_clear_rect(op1, op2, op3, op4, op5, op6, 0);
  }
  field_script::advance(kRectangleLength);
}

}  // extern "C"
