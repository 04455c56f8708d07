// What the animator's own files share and no caller needs.
#pragma once

#include "runtime/types.h"

namespace gear_model {
// The lowest of slots 0..7 whose bit the mask sets; 8 when none is.
u32 lowest_named_slot(u32 mask);
}  // namespace gear_model
