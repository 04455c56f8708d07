// The Shortcuts section and the App keys and views card in the desktop's window: the key card
// in its flag sets, the app shortcuts table idle, capturing a row and showing a capture's note,
// wide and narrow.

#include "panel_window_fixture.h"

namespace qel_desktop::testing {
namespace {

using qel_ui::panel::Card;

class ShortcutsSectionWindow : public PanelWindowTest {
 protected:
  // Takes five positional bools, so a swapped pair still compiles: in_headset and headset go to
  // different panel properties, and touch sets the first-person touch flag. Each call writes all
  // five, leaving none at its earlier value.
  void set_flags(bool first_person, bool in_headset, bool headset, bool mouse, bool touch) {
    qel_ui::panel::SettingsPanel& p = panel().panel();
    p.set_first_person(first_person);
    p.set_in_headset(in_headset);
    p.set_first_person_headset(headset);
    p.set_mouse_camera(mouse);
    p.set_first_person_touch(touch);
  }
};

TEST_F(ShortcutsSectionWindow, AppKeysInFirstPersonWithMouseAndTouchWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, 2));
  // First person with the mouse camera and touch on, and both headset flags off.
  set_flags(true, false, false, true, true);
  expect_card(Card::AppKeysAndViews, "app_keys_first_person_wide", true);
}
TEST_F(ShortcutsSectionWindow, AppKeysInAHeadsetNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, 2));
  // The opposite set under first person: both headset flags on, mouse camera and touch off.
  set_flags(true, true, true, false, false);
  expect_card(Card::AppKeysAndViews, "app_keys_headset_narrow", true);
}

TEST_F(ShortcutsSectionWindow, AppShortcutsIdleWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, 3));
  expect_card(Card::AppShortcuts, "app_shortcuts_wide");
}
TEST_F(ShortcutsSectionWindow, AppShortcutsCapturingWide) {
  ASSERT_TRUE(open_panel(Arrangement::Wide, 3));
  ASSERT_TRUE(frame_after_a_period());
  start_capture("Save state");
  expect_card(Card::AppShortcuts, "app_shortcuts_capturing_wide");
  // Read after the card is compared, so a capture that ended during the comparison fails here even
  // if the picture matched. Row 0 is the one "Save state" listens on.
  EXPECT_EQ(panel().panel().get_listen_row(), 0) << "still capturing when captured";
}
TEST_F(ShortcutsSectionWindow, AppShortcutsNoteNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, 3));
  ASSERT_TRUE(frame_after_a_period());
  // The note is written straight into the panel, so no shortcut is rebound and the text stays
  // fixed for the picture.
  panel().panel().set_binding_note("Ctrl+S no longer does Load state.");
  expect_card(Card::AppShortcuts, "app_shortcuts_note_narrow", true);
}
TEST_F(ShortcutsSectionWindow, AppShortcutsCapturingNarrow) {
  ASSERT_TRUE(open_panel(Arrangement::Narrow, 3));
  ASSERT_TRUE(frame_after_a_period());
  start_capture("Toggle first-person view");
  expect_card(Card::AppShortcuts, "app_shortcuts_capturing_narrow", true);
  // Checks which list is listening, where the wide test checks the row.
  EXPECT_EQ(panel().panel().get_listen_list(), qel_ui::panel::kListenShortcuts);
}

}  // namespace
}  // namespace qel_desktop::testing
