// The arena scene test module's hook into the rounds suite's entries.
#include "runtime/types.h"

extern "C" u32 arena_scene_entry(u32 entry);

extern "C" u32 arena_rounds_more_entries(u32 entry) { return arena_scene_entry(entry); }
