// Keeping the two fighters from standing inside each other.
#pragma once

#include "runtime/types.h"

extern "C" {
void arena_actors_push_apart();
void arena_actor_pick_anchor_across_line(u32 m, u32 p, u32 fighter, u32 out);
}
