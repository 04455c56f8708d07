// The member change screen's frame: the pad read into the input code, the soft reset, the
// buffer flip, the panels, markers, labels and status panels while the screen is up, the fade,
// and the show.
#include "member_change/member_change.h"
#include "menu/screens/screens.h"
#include "runtime/runtime.h"
#include "system/boot.h"

namespace menu::screens {
namespace {

void draw_member_change() {
  const MenuState& s = state();
  member_change_panel_grow_opening();
  menu_draw_markers();
  member_change_draw_command_labels();
  member_change_draw_list_labels();
  member_change_draw_row_labels();
  if (flags().target_panels_shown != 0) {
    for (u32 row = 0; row < kCandidateRows; row++) {
      member_change_draw_status_panel(s.reserve_status_panels[row]);
    }
    for (u32 slot = 0; slot < kPartySlots; slot++) {
      member_change_draw_status_panel(s.target_panels[slot]);
    }
  }
  member_change_draw_panels();
}

}  // namespace
}  // namespace menu::screens

using namespace menu;
using namespace menu::screens;

extern "C" {

void member_change_run_frame() {
  name_entry_read_input();
  boot_check_soft_reset();
  frames::flip();
  if (state().screen_running != 0) draw_member_change();
  member_change_draw_fade();
  frames::show();
}

}  // extern "C"
