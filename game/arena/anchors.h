// A fighter's three anchors (feet, top and core) and the effects that hang on them.
#pragma once

#include "runtime/types.h"

extern "C" {
void arena_actor_update_anchors(u32 actor);
}
