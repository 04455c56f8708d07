// The screen band, a stored copy of rows of video memory that a script darkens row by row (the
// frame end uploads the darkened copy), and the display-mode command: the 640-wide display, or
// the wide overlay's flag.
#include "dispatch/routines.h"
#include "field/draw.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "field/view/distortion.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_screen_band;

namespace {

constexpr s32 kBandCost = 32;
constexpr u32 kBandLength = 6;
constexpr u32 kShortLength = 2;
constexpr u32 kDisplayModeLength = 3;
constexpr s16 kWideWidth = 640;
constexpr s16 kWideClearWidth = 1280;
constexpr s16 kHeight = 224;
constexpr s32 kLowerBuffer = 256;

u32& saved_pixels() { return at<u32>(kSavedPixels); }
u32& work_pixels() { return at<u32>(field_frame::kScreenBandWorkPixels); }
RECT& band_rect() { return at<RECT>(field_frame::kScreenBandRect); }
s32 value_operand(u32 offset) { return field_event_read_imm_or_var(offset); }

void store_band() {
  const s32 y = value_operand(2), h = value_operand(4);
  const u32 bytes = static_cast<u32>(h) * kRowBytes;
  saved_pixels() = heap_alloc(bytes, 0);
  work_pixels() = heap_alloc(bytes, 0);
  band_rect() = {0, static_cast<s16>(y), kWidth, static_cast<s16>(h)};
  StoreImage(field_frame::kScreenBandRect, saved_pixels());
}

// Only a row of the stored band is darkened: a row outside it would write past both copies.
void darken_row() {
  const s32 row = value_operand(2), level = value_operand(4);
  if (row < 0 || row >= band_rect().h) return;
  const u32 offset = static_cast<u32>(row) * kRowBytes;
  sprite_darken_pixels(kWidth, level, work_pixels() + offset, saved_pixels() + offset);
  at<s32>(field::kScreenBandUploadPending) = 1;
}

// The band's height is forgotten with its copies, so no later darken or upload reaches them.
void free_band() {
  heap_free(saved_pixels());
  heap_free(work_pixels());
  band_rect().h = 0;
}

void wide_display() {
  RECT all = {0, 0, kWideClearWidth, 512};
  ClearImage(address_of(&all), 0, 0, 0);
  _sync();
  VSync(0);
  SetDefDrawEnv(address_of(&field::draw_block(0).draw), 0, kWideWidth, kHeight);
  SetDefDrawEnv(address_of(&field::draw_block(1).draw), kLowerBuffer, kWideWidth, kHeight);
  SetDefDispEnv(address_of(&field::draw_block(0).disp), kLowerBuffer, kWideWidth, kHeight);
  SetDefDispEnv(address_of(&field::draw_block(1).disp), 0, kWideWidth, kHeight);
  field_draw_set_display_areas();
}

}  // namespace

extern "C" {

void field_event_screen_band() {
  switch (field_script::operand_byte(1)) {
    case 0:
      field_script::batch_limit() += kBandCost;
      store_band();
      field_script::yield_requested() = 1;
      field_script::advance(kBandLength);
      return;
    case 1:
      field_script::batch_limit() += kBandCost;
      darken_row();
      field_script::advance(kBandLength);
      return;
    case 2:
      free_band();
      field_script::yield_requested() = 1;
      field_script::advance(kShortLength);
      return;
    case 3:
      field_script::yield_requested() = 1;
      field_script::advance(kShortLength);
      return;
    default:
      return;  // runs again at the machine's next step
  }
}

void field_event_display_mode() {
  switch (field_event_read_imm_or_var(1)) {
    case 0:
      wide_display();
      break;
    case 1:
      at<s16>(field::kWideOverlayShown) = 1;
      break;
    case 2:
      at<s16>(field::kWideOverlayShown) = 0;
      break;
    default:
      break;
  }
  field_script::advance(kDisplayModeLength);
}

}  // extern "C"
