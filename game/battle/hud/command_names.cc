// The command-name strip: twenty-two battle messages rendered two to an image (one per plane)
// into video memory beside the ten digits, with the cell table that says where each text lies;
// and the upload that waits for the drawing queue so that its image can be freed at once.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace battle::hud;

constexpr u32 kImagePairs = 11;
constexpr u32 kFirstPlane0Message = 10, kFirstPlane1Message = 21;
constexpr s32 kImageSize = 27;  // 30 units, 120 texels by 13 rows
constexpr s32 kImageBytes = 780;
constexpr s16 kStripX = 990, kStripY = 256, kRowHeight = 13, kImageUnits = 30;
constexpr u8 kStripU = 120;
constexpr u32 kDigits = 10;
constexpr s16 kDigitUnits = 6, kDigitStepUnits = 2;

IconCell& cell(u32 k) { return at<IconCell>(kIconCells + sizeof(IconCell) * k); }

void upload(s16 x, s16 y, s16 w, u32 pixels) {
  RECT r{x, y, w, kRowHeight};
  battle_upload_image_and_wait(address_of(&r), pixels);
}

}  // namespace

extern "C" {

void battle_upload_image_and_wait(u32 rect, u32 image) {
  LoadImage(rect, image);
  _sync();
}

void battle_upload_command_name_images() {
  u32 images[kImagePairs] = {};
  for (u32 k = 0; k < kImagePairs; ++k) {
    const u32 image = battle_heap_alloc_text_image(kImageSize);
    images[k] = image;
    libc_memset(image, kImageBytes);
    IconCell& front = cell(k);
    IconCell& back = cell(kImagePairs + k);
    front.w = static_cast<u8>(window_render_text_line(
        text_get_battle_message(kFirstPlane0Message + k), image, kImageSize, 0));
    back.w = static_cast<u8>(window_render_text_line(
        text_get_battle_message(kFirstPlane1Message + k), image, kImageSize, 1));
    front.v = back.v = static_cast<u8>(kRowHeight + kRowHeight * k);
    front.alternate = 0;
    back.alternate = 1;
    front.u = back.u = kStripU;
    upload(kStripX, static_cast<s16>(kStripY + kRowHeight + kRowHeight * k), kImageUnits, image);
  }
  for (const u32 image : images) heap_free(image);
  // Increasing order: each digit covers the right part of the one before.
  for (u32 d = 0; d < kDigits; ++d) {
    upload(static_cast<s16>(kStripX + kDigitStepUnits * d), kStripY, kDigitUnits,
           at<u32>(battle::kDigitTextImages + 4 * d));
  }
}

}  // extern "C"
