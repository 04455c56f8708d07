// Command 7, the sound mode window of the title screen's load menu: the player picks mono, wide
// or stereo; a confirmed row is applied to the sound driver at once, and the mode in effect
// (also after a cancel) is reported to the host so that its own audio setting follows.
#include "gear_shop/gear_shop.h"
#include "menu/commands/commands.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "sound/sound.h"

namespace {

using namespace menu;
using namespace menu::commands;

constexpr u32 kRows[kSoundModeRowCount] = {0, 2, 1};
constexpr u32 kLabels = 4;
constexpr s32 kChoiceRow = 7;

u32 mode_of_row(u32 row) { return folded<u32>(kSoundModeRows + 4 * row); }

// The rows' table at its place in the game program's data.
void install_rows() {
  for (u32 r = 0; r < kSoundModeRowCount; r++) folded<u32>(kSoundModeRows + 4 * r) = kRows[r];
}

void place_cursor_word() {
  MenuState& s = state();
  // Only the window's four shown bytes: the two after them are the gear command's.
  menu_label_place(kLabels, address_of(s.sound_mode_labels), kSoundModeLabelXOffsets,
                   address_of(flags().sound_mode_labels_shown), s.choice_cursor, kChoiceRow, 0);
  menu_choice_window_set_cursor(0);
  s.choice_cursor_shown = s.choice_cursor;
}

}  // namespace

extern "C" {

void menu_sound_mode_command_run() {
  install_rows();
  menu_run_frame();
  MenuState& s = state();
  menu_label_render_table(kLabels, address_of(s.sound_mode_labels), kSoundModeLabelIds);
  menu_choice_window_open(0);
  s.choice_cursor_shown = 255;
  const s32 mode = sound_get_output_mode();
  s.choice_cursor = static_cast<u8>(mode >= 0 && mode < static_cast<s32>(kSoundModeRowCount)
                                        ? mode_of_row(static_cast<u32>(mode))
                                        : 0);
  for (bool done = false; !done;) {
    if (s.choice_cursor != s.choice_cursor_shown) place_cursor_word();
    const u8 rows = s.choice_count;
    switch (s.input_event) {
      case kActionDown:
        if (rows != 0)
          s.choice_cursor = static_cast<u8>(s.choice_cursor == 0 ? rows - 1 : s.choice_cursor - 1);
        break;
      case kActionUp:
        if (rows != 0)
          s.choice_cursor = static_cast<u8>(s.choice_cursor + 1 >= rows ? 0 : s.choice_cursor + 1);
        break;
      case kActionCircle:
        // A row past the table stands for no mode: the mode is kept.
        if (s.choice_cursor < kSoundModeRowCount) {
          sound_set_output_mode(static_cast<s32>(mode_of_row(s.choice_cursor)));
        }
        done = true;
        continue;
      case kActionCross:
        done = true;
        continue;
      default:
        break;
    }
    qel_loop_poll();
    menu_run_frame();
  }
  MenuFlagBlock& f = flags();
  gear_shop_label_clear_shown(kLabels, address_of(f.sound_mode_labels_shown));
  f.highlight_sprite_shown = 0;
  f.highlight_shown = 0;
  qel_sound_mode_chosen(static_cast<u32>(sound_get_output_mode()));
}

}  // extern "C"
