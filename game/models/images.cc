// Model images: a list of TIM images uploaded last first, each upload after the GPU queue has
// drained; and a list of bare image records uploaded to positions their kind's placement
// gives, only queued.
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace models;

namespace {

struct Placement {
  s16 mode;
  u16 base_x, base_y;
};

// Mode 1 places at the base, mode 2 at the base plus the record's offset, any other at the
// offset alone; all sums 16-bit.
RECT place(const ImageRecord& r, const Placement& p) {
  RECT rect = {r.x, r.y, r.width, r.height};
  if (p.mode == 1 || p.mode == 2) {
    rect.x = static_cast<s16>(rect.x + p.base_x);
    rect.y = static_cast<s16>(rect.y + p.base_y);
  }
  if (p.mode != 1) {
    rect.x = static_cast<s16>(rect.x + r.offset_x);
    rect.y = static_cast<s16>(rect.y + r.offset_y);
  }
  return rect;
}

}  // namespace

extern "C" {

void model_load_tim_list(u32 list) {
  TimImage image = {};
  const s32 count = folded<s32>(list);
  for (s32 i = count; i >= 1; i--) {
    OpenTIM(list + (folded<u32>(list + 4 * static_cast<u32>(i)) & ~3u));
    ReadTIM(address_of(&image));
    if (image.caddr != 0) {
      _sync();
      LoadImage(image.crect, image.caddr);
    }
    _sync();
    LoadImage(image.prect, image.paddr);
    qel_loop_poll();
  }
}

void model_load_image_list(u32 list, s16 mode_a, u32 base_x_a, u32 base_y_a, s16 mode_b,
                           u16 base_x_b, u16 base_y_b) {
  const s32 count = folded<s32>(list);
  if (count <= 0) return;
  const Placement a = {mode_a, static_cast<u16>(base_x_a), static_cast<u16>(base_y_a)};
  const Placement b = {mode_b, base_x_b, base_y_b};
  u32 record = list + 4 + 4 * static_cast<u32>(count);
  for (s32 i = 0; i < count; i++) {
    const ImageRecord& r = folded<ImageRecord>(record);
    if (r.kind != kImageKindA && r.kind != kImageKindB) return;
    RECT rect = place(r, r.kind == kImageKindA ? a : b);
    LoadImage(address_of(&rect), record + sizeof(ImageRecord));
    record += sizeof(ImageRecord) + 2 * static_cast<u32>(r.width * r.height);
    qel_loop_poll();
  }
}

}  // extern "C"
