// The module side of the start and leave routines' shared doubles: the suite's log they write
// their calls to, which the suite's own doubles define (its place and capacity are the suite's).
#pragma once

#include "runtime/types.h"

namespace worldmap_start_leave {

void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0);

}  // namespace worldmap_start_leave
