// The gear shop (menu screen 5): after the set-up, the top command loop over the four commands
// with the strip's redraw and its restore after a command, the member switch keys, and the
// leaving: the camera's end, the model, the marks and every block released, MenuState last.
#include "gear_model/gear_model.h"
#include "gear_shop/gear_shop.h"
#include "item_shop/item_shop.h"
#include "member_change/member_change.h"
#include "menu/screens/gear_shop.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/system.h"

namespace menu::screens {
namespace {

constexpr u8 kGearLeave = 0, kLastCommand = kGearCommands - 1;

// The four commands again, the cursor's highlighted, with its label shown.
void redraw_strip() {
  MenuState& s = state();
  shop_draw_rows(command_lists(), kGearCommandImages, kGearCommands, s.command_cursor,
                 [] { qel_loop_poll(); });
  gear_shop_highlight_place(s.command_cursor);
  flags().highlight_sprite_shown = 1;
  gear_shop_label_place(kLabelEntries, window_labels(), kGearTopLabelXOffsets,
                        window_labels_shown(), s.command_cursor, 0, 0);
  s.command_cursor_shown = s.command_cursor;
}

// Circle on the strip; true when the shop is left.
bool confirm_command() {
  MenuState& s = state();
  name_entry_play_sound(kSoundConfirm);
  command_lists().dim_request = 1;
  member_change_highlight_hide();
  gear_shop_label_clear_shown(kLabelEntries, window_labels_shown());
  highlight().width = kChoosingHighlightWidth;
  const u8 command = s.command_cursor;
  if (command != kGearLeave && command <= kLastCommand) run_choice_window(command);
  restore_command_strip();
  return command == kGearLeave;
}

void run_top_loop() {
  MenuState& s = state();
  for (bool leave = false; !leave;) {
    gear_frame();
    switch (s.input_event) {
      case kActionDown:
        s.command_cursor =
            s.command_cursor == 0 ? kLastCommand : static_cast<u8>(s.command_cursor - 1);
        break;
      case kActionUp:
        s.command_cursor =
            s.command_cursor >= kLastCommand ? 0 : static_cast<u8>(s.command_cursor + 1);
        break;
      case kActionCircle:
        leave = confirm_command();
        break;
      case kActionCross:
        leave = true;
        break;
      case kActionR1:
        gear_shop_switch_member(0);
        break;
      case kActionL1:
        gear_shop_switch_member(1);
        break;
      default:
        break;
    }
    if (s.command_cursor != s.command_cursor_shown) redraw_strip();
    qel_loop_poll();
  }
}

void free_model_records() {
  MenuState& s = state();
  folded<GearModelFiles>(s.gear_model_files_spare).shown = 0;
  gear_model_files().shown = 0;
  heap_free(s.gear_model_files_spare);
  heap_free(s.gear_model_files);
}

}  // namespace

void gear_frame() { gear_shop_run_frame(); }

void gear_frame_and_poll() {
  gear_shop_run_frame();
  qel_loop_poll();
}

// The frames after the content is gone draw the fade from the primitive block and copy the
// background rectangle of the screen-image block, so both stay until the last frame has run; the
// data set is released while the table directory that lists it is still held.
void leave_gear_shop() {
  MenuState& s = state();
  at<u8>(kGearDebugValuesOn) = 0;
  while (s.view_zoom != kZoomStill) gear_frame_and_poll();
  at<u8>(kGearDebugValuesOn) = 0;
  flags().gear_model_shown = 0;
  gear_frame();
  gear_model_shut_down();
  free_model_records();
  flags().member_marks_shown = 0;
  gear_frame();
  heap_free(s.member_marks_block);
  gear_frame();
  gear_frame();
  s.screen_running = 0;
  gear_frame();
  for (s32 buffer = 1; buffer != 0;) {
    gear_shop_run_frame();
    buffer = s.buffer_index;
    qel_loop_poll();
  }
  item_shop_alloc_or_free_card_state(0);
  item_shop_alloc_or_free_flags(0);
  item_shop_alloc_or_free_sprite_lists(0);
  gear_shop_load_or_release_data_set(16);
  item_shop_alloc_or_free_table_directory(0);
  item_shop_alloc_or_free_shop_details(0);
  gear_shop_alloc_or_free_gear_screen(0);
  heap_free(s.sprite_sheet);
  heap_free(s.text_resource);
  heap_free(s.start_labels[0].image);
  if (debug_start() != 0) {
    sound_stop_bank_effects(s.effect_bank);
    gear_frame();
    sound_remove_effect_bank(s.effect_bank);
    gear_frame();
    heap_free(s.effect_bank);
  }
  item_shop_alloc_or_free_screen_images(0);
  item_shop_alloc_or_free_prims(0);
  item_shop_alloc_or_free_name_entry_block(0);
  heap_free(at<u32>(kStateCurrent));
}

}  // namespace menu::screens

extern "C" void gear_shop_main() {
  using namespace menu::screens;
  set_up_gear_shop();
  run_top_loop();
  leave_gear_shop();
}
