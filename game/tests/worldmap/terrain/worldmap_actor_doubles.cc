// The world-map terrain test module's doubles of actor routines and of the effect emitters: an
// actor start and an update routine at their rows' code addresses that log their calls, do
// their slot's action once and return the result the host gave their slot, a trivial update
// routine, and the emitters' start and stop, which only log.
#include "dispatch/routines.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap/effects.h"
#include "worldmap/worldmap.h"
#include "worldmap_queries_ids.h"
#include "worldmap_terrain_ids.h"

using namespace worldmap_queries_test;

namespace {

using namespace worldmap;

void log_call(u32 tag, u32 a, u32 b = 0, u32 c = 0) {
  const u32 words[worldmap_terrain_test::kLogWords] = {tag, a, b, c};
  append_call(worldmap_terrain_test::kLog, worldmap_terrain_test::kLogCapacity, words);
}

void act(u32 slot) {
  u32* action = &at<u32>(kActions + kActionBytes * (slot & 63));
  const u32 kind = action[0];
  action[0] = kNoAction;
  WorldmapActor& own = actor_at(actor_record(static_cast<s32>(slot)));
  switch (kind) {
    case kSpawnAction:
      worldmap_actor_spawn(action[1], action[2]);
      break;
    case kRequestAction:
      worldmap_actor_request(static_cast<s32>(action[1]), static_cast<s32>(action[2]));
      break;
    case kWriteState:
      own.state = static_cast<s16>(action[1]);
      break;
    case kWriteWait:
      own.wait = static_cast<s16>(action[1]);
      break;
  }
}

u32 called(u32 tag, u32 slot, u32 results) {
  const WorldmapActor& own = actor_at(actor_record(static_cast<s32>(slot)));
  log_call(tag, slot, static_cast<u32>(static_cast<s32>(own.state)),
           static_cast<u32>(static_cast<s32>(own.request)));
  act(slot);
  return at<u32>(results + 4 * (slot & 63));
}

}  // namespace

extern "C" {

u32 worldmap_leader_start(u32 slot) { return called(kStartCalled, slot, kStartResults); }
u32 worldmap_leader_update(u32 slot) { return called(kUpdateCalled, slot, kUpdateResults); }
u32 worldmap_follower_update(u32) { return 1; }

u32 worldmap_effects_start_emitters(s32 group, u32 position, u32 angles) {
  log_call(kEmittersStarted, static_cast<u32>(group), position, angles);
  return 0;
}
u32 worldmap_effects_stop_emitters(s32 group) {
  log_call(kEmittersStopped, static_cast<u32>(group));
  return 0;
}

}  // extern "C"
