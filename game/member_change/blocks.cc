// The menu's blocks and set-up values that every screen starts with.
#include "member_change/member_change.h"
#include "menu/menu.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace menu;

// Freeing leaves the old address in the field, and allocating overwrites the field without freeing
// first, so each allocate call needs one matching free call before the next.
void alloc_or_free(u32& field, u32 size, s32 allocate) {
  if (allocate == 0) {
    heap_free(field);
    return;
  }
  field = alloc_zeroed(size);
}

constexpr u32 kSheetEntryCells[4] = {kCellEdgeTop, kCellEdgeBottom, kCellEdgeLeft, kCellEdgeRight};
constexpr u32 kDigitPlaces = 9;
constexpr u8 kBlankDigit = 255;
constexpr u16 kLabelWhite = 0x7FFF;
constexpr s16 kLabelPaletteY = 448;

}  // namespace

extern "C" {

void member_change_alloc_or_free_card_state(s32 allocate) {
  alloc_or_free(state().card_state, 20532, allocate);
}
void member_change_alloc_or_free_flags(s32 allocate) {
  alloc_or_free(state().flag_block, sizeof(MenuFlagBlock), allocate);
}
void member_change_alloc_or_free_prims(s32 allocate) {
  alloc_or_free(state().highlight_block, sizeof(MenuHighlight), allocate);
}
void member_change_alloc_or_free_screen_images(s32 allocate) {
  alloc_or_free(state().screen_images, 4500, allocate);
}
void member_change_alloc_or_free_sprite_lists(s32 allocate) {
  alloc_or_free(state().sprite_lists, 5132, allocate);
}
void member_change_alloc_or_free_table_directory(s32 allocate) {
  alloc_or_free(state().table_directory, 204, allocate);
}

void member_change_read_sheet_entries() {
  MenuState& s = state();
  for (u32 i = 0; i < 4; i++) {
    const u32 out = address_of(s.sheet_cell_textures[i]);
    sprite_sheet_get_texture(s.sprite_sheet, kSheetEntryCells[i], out, out + 4, out + 8, out + 12,
                             out + 16, out + 20);
  }
}

void member_change_reset_buffer_index() { state().buffer_index = 0; }

void member_change_upload_label_palette() {
  // The 32 bytes are one 16-colour palette of 2 bytes per entry. Entry 1, at offset 2, becomes
  // white; the zero entries count as transparent on the GPU.
  const u32 buffer = heap_alloc(32, heap::kFromTop);
  libc_memset(buffer, 32);
  folded<u16>(buffer + 2) = kLabelWhite;
  RECT rect = {0, kLabelPaletteY, 16, 1};
  LoadImage(address_of(&rect), buffer);
  // LoadImage only queues the transfer, so the buffer has to outlive this wait before it is freed.
  _sync();
  heap_free(buffer);
}

// Writes nine digits, highest place first: 1234 gives five blanks, then 1, 2, 3, 4. The value must
// stay below 1000000000, or the first cell holds more than one digit.
void member_change_split_digits(u32 value) {
  u8* digits = state().digit_buffer;
  u32 divisor = 100000000;
  for (u32 i = 0; i < kDigitPlaces; i++) {
    digits[i] = static_cast<u8>(value / divisor);
    value %= divisor;
    divisor /= 10;
  }
  // Stops before the last cell, so 0 still shows as eight blanks and a 0.
  for (u32 i = 0; i + 1 < kDigitPlaces && digits[i] == 0; i++) digits[i] = kBlankDigit;
}

}  // extern "C"
