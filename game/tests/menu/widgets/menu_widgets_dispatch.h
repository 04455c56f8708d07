// The menu widget entries' dispatch inside a test module, for the modules that export it as
// their entry or build their own entries on it.
#pragma once

#include "runtime/types.h"

namespace menu_widgets_test {
// Runs widget entry `entry` (menu_widgets_entries.h); 0xFFFFFFFF for an entry it does not know.
u32 dispatch(u32 entry);
}  // namespace menu_widgets_test
