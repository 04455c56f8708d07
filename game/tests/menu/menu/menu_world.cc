// The menu test module's own doubles, beside the mode suite's world: the mode selection, the
// screens' mains (each marks itself, may probe the heap, and frees MenuState and the resource
// file as a screen does) and the sound driver's effect start on the last channels, which keeps
// the effect words.
#include "menu/main/main.h"
#include "menu/menu.h"
#include "menu/screens/screens.h"
#include "menu_ids.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sound/sound.h"
#include "system/system.h"

using namespace menu_test;

namespace {

void note(Id id, u32 argument) {
  qel_debug_break(mode_test::kMark | id << 16 | (argument & 0xFFFF));
}

void screen_ran(u32 screen) {
  note(kScreenRan, screen);
  at<u32>(kScreenSawState) = at<u32>(menu::kStateCurrent);
  if (at<u32>(kProbeSize) != 0) {
    const u32 block = heap_alloc(at<u32>(kProbeSize), static_cast<s32>(at<u32>(kProbePolicy)));
    at<u32>(kProbeBlock) = block;
    heap_free(block);
  }
  heap_free(at<u32>(menu::kStateCurrent));
  // Cleared too, so that the runs of one test stay apart.
  if (at<u32>(menu::kStateResourceFile) != 0) heap_free(at<u32>(menu::kStateResourceFile));
  at<u32>(menu::kStateResourceFile) = 0;
}

}  // namespace

extern "C" {

void mode_select_next_mode(s32 mode) {
  note(kNextModeSelected, static_cast<u32>(mode));
  at<s32>(mode::kNextMode) = mode;
}

void menu_main() { screen_ran(at<u8>(menu::kStateScreen)); }
void member_change_main() { screen_ran(menu::kMemberChange); }
void name_entry_main() { screen_ran(menu::kNameEntry); }
void item_shop_main() { screen_ran(menu::kItemShop); }
void gear_shop_main() { screen_ran(menu::kGearShop); }

void sound_play_effect_on_last_channels(s32 effect) {
  const u32 n = at<u32>(kEffectCount);
  if (n < kEffectCapacity) at<s32>(kEffects + 4 * n) = effect;
  at<u32>(kEffectCount) = n + 1;
}

}  // extern "C"
