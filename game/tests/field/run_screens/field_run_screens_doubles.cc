// The field run's screens scene: the menu mode's main routine stands in (the module links with
// --wrap=mode_run_menu). It records the screen it was asked for, the result code and draw block
// it found and the vertical blank it ran at, paints over the video memory the field saves across
// the menu (of the two columns, the rows below the saved picture, which the brightening shows),
// as a menu's own drawing would, and leaves the result the host chose.
#include "field/draw.h"
#include "field/frame.h"
#include "field_run_screens_ids.h"
#include "menu/menu.h"
#include "runtime/memory.h"
#include "system/gpu.h"

using namespace field_run_screens_test;

extern "C" void __wrap_mode_run_menu() {
  const u32 n = at<u32>(kMenuLog);
  at<u32>(kMenuLog + 4) = at<u8>(menu::kStateScreen);
  at<u32>(kMenuLog + 8) = at<u8>(field_frame::kModeResultCode);
  at<u32>(kMenuLog + 12) = static_cast<u32>(field::draw_buffer_index());
  at<u32>(kMenuLog + 16) = static_cast<u32>(VSync(-1));
  at<u32>(kMenuLog) = n + 1;
  const u32 blocks = kVramBlocks;
  for (u32 i = 0; i < 6; ++i) {
    RECT r = {at<s16>(blocks + 4 * i), at<s16>(blocks + 4 * i + 2), 64, 32};
    ClearImage(address_of(&r), 255, 0, 255);
  }
  const s16 columns[] = {704, 960};
  for (const s16 x : columns) {
    RECT r = {x, 480, 64, 32};
    ClearImage(address_of(&r), 0, 255, 0);
  }
  _sync();
  at<u8>(field_frame::kModeResultCode) = static_cast<u8>(at<u32>(kMenuResult));
}
