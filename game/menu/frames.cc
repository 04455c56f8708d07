// The first and last steps every menu frame shares: the display buffers swapped with the new
// one's ordering table cleared, and the frame shown with the background copied into the half of
// video memory the next frame draws over. The index is set to 0 or 1 whatever it held, so a
// stray value cannot send the widgets' copies past their pairs.
#include "menu/menu.h"
#include "system/gpu.h"

namespace menu::frames {
namespace {
constexpr u32 kOtEntries = 16;
constexpr s32 kSecondBufferY = 224;
}  // namespace

void flip() {
  MenuState& s = state();
  const u32 first = address_of(&s.draw_buffers[0]);
  s.draw_buffer = s.draw_buffer == first ? address_of(&s.draw_buffers[1]) : first;
  s.buffer_index = s.buffer_index == 0 ? 1 : 0;
  ClearOTagR(ot_entry(0), kOtEntries);
}

// The index is the one this frame was built with, taken before the wait.
void show() {
  MenuState& s = state();
  const s32 built = s.buffer_index;
  MenuDisplayBuffer& db = folded<MenuDisplayBuffer>(s.draw_buffer);
  _sync();
  VSync(0);
  PutDrawEnv(address_of(&db.draw));
  PutDispEnv(address_of(&db.disp));
  MoveImage(s.screen_images + __builtin_offsetof(MenuScreenImages, background), 0,
            built == 0 ? kSecondBufferY : 0);
  DrawOTag(ot_entry(kOtEntries - 1));
}

}  // namespace menu::frames
