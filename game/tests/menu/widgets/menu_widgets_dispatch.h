// The menu widget entries' dispatch inside a test module, for the modules that export it as
// their entry or build their own entries on it, and the view they draw under.
#pragma once

#include "runtime/types.h"

namespace menu_widgets_test {
// Runs widget entry `entry` (menu_widgets_entries.h); 0xFFFFFFFF for an entry it does not know.
u32 dispatch(u32 entry);
// The menu's view, rebuilt from its angles and offset as each frame does.
void load_view();
}  // namespace menu_widgets_test
