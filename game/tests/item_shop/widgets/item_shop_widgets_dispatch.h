// The item shop widget entries' dispatch inside a test module, for the modules that export it as
// their entry or build their own entries on it.
#pragma once

#include "runtime/types.h"

namespace item_shop_widgets_test {
// Runs item shop widget entry `entry` (item_shop_widgets_entries.h), or a menu widget entry;
// 0xFFFFFFFF for an entry neither knows.
u32 dispatch(u32 entry);
}  // namespace item_shop_widgets_test
