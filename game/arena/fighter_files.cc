// A fighter's model file in its side's slot: the load starts the read of file model id + 2 of
// disc directory (48, 1) and returns with it running; the release waits for every read first,
// so that none still lands in the block it frees.
#include "arena/actor.h"
#include "runtime/memory.h"
#include "system/cd.h"
#include "system/system.h"

using namespace arena;

namespace {

constexpr s32 kFirstFighterFile = 2;

u32& slot(u32 side) { return at<u32>(kModelFiles + 4 * (side & 1)); }
u32 actor_of(u32 side) { return side == 0 ? kFirstActor : kSecondActor; }

void free_slot(u32 side) {
  if (slot(side) == 0) return;
  heap_free(slot(side));
  slot(side) = 0;
}

}  // namespace

extern "C" {

void arena_actor_load_model(u32 side, u32 model_id) {
  folded<Actor>(actor_of(side)).model_id = static_cast<u8>(model_id);
  free_slot(side);
  cd_select_directory(kArenaGroup, kFighterFiles);
  slot(side) = arena_load_whole_file(static_cast<s32>(model_id & 0xFF) + kFirstFighterFile);
  cd_select_directory(kArenaGroup, kArenaFiles);
}

void arena_actor_release_model(u32 side) {
  cd_sync_reads(0);
  free_slot(side);
}

}  // extern "C"
