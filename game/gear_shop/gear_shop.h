// The gear shop's routines that every menu screen shares (the shop itself comes later).
#pragma once

#include "runtime/types.h"

extern "C" {
// Clears `count` shown bytes from `shown` (none for a count of 0 or less).
void gear_shop_label_clear_shown(s32 count, u32 shown);
}
