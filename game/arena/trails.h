// A fighter's weapon trails: a segment recorded, and the once-a-frame ageing that frees trails
// no segment extended.
#pragma once

#include "arena/global_addresses.h"
#include "runtime/types.h"

namespace arena {
constexpr u32 kAddedTrailCount = game_globals::arena_actor_unread_added_trail_count;
}  // namespace arena

extern "C" {
void arena_actor_record_trail(u32 point_a, u32 point_b, s32 flip, u32 event_data, u32 trail,
                              s32 tag, u32 actor);
void arena_actor_age_trails(u32 actor);
}
