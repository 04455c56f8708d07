// Small services every menu screen uses: menu sounds from the effect bank the menu started
// with, the start of the view's zoom-in, and the bit tests through the screen program's masks.
#include "menu/menu.h"
#include "sound/sound.h"

using namespace menu;

extern "C" {

// The effect word carries the bank number in its upper half, the effect in its low byte.
void menu_play_sound(s32 sound) {
  const MenuState& s = state();
  if (s.sounds_on == 0) return;
  const u32 bank = folded<u16>(s.effect_bank + kEffectBankNumber);
  sound_play_effect_on_last_channels(
      static_cast<s32>(bank << 16 | (static_cast<u32>(sound) & 0xFF)));
}

// The frame loop animates the zoom from here; it starts even with the sounds off.
void menu_view_start_zoom_in() {
  state().view_zoom = kStartZoomIn;
  menu_play_sound(kSoundZoomIn);
}

// Callers pass indices within the tables; they are not checked.
s32 menu_test_bit(s32 value, u32 index) {
  return value & static_cast<s32>(folded<u16>(kBitMasks + 2 * index));
}
s32 menu_test_bit_msb_first(s32 value, u32 index) {
  return value & static_cast<s32>(folded<u16>(kBitMasksMsbFirst + 2 * index));
}
s32 menu_test_bit32(s32 value, u32 index) {
  return value & static_cast<s32>(folded<u32>(kBitMasks32 + 4 * index));
}

}  // extern "C"
