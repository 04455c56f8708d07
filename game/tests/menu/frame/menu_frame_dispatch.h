// The menu frame entries' dispatch inside a test module, for the modules that export it as their
// entry or build their own entries on it.
#pragma once

#include "runtime/types.h"

namespace menu_frame_test {
// Runs frame entry `entry` (menu_frame_entries.h), or else a widget entry; 0xFFFFFFFF for an
// entry neither knows.
u32 dispatch(u32 entry);
}  // namespace menu_frame_test
