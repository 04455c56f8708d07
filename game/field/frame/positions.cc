// The other actors' position pass: every moved actor but the controlled one takes its step with
// no ground imposed, and drops its jump request once its sprite's sequencer says so.
#include "field/actors/actors.h"
#include "field/frame.h"
#include "field/frame/stages.h"
#include "runtime/runtime.h"

using namespace field_actors;

namespace {

constexpr u16 kKindBits = 0x0F80;  // descriptor flags bits 7-11: the kind
constexpr u16 kMovedKind = FieldDescriptor::kKindMoved << FieldDescriptor::kKindShift;
constexpr u32 kLayerStillBits = 0x0600;  // bits 9-10 reading 1 hold the actor still
constexpr u32 kLayerStill = 0x0200;
constexpr u32 kFlagsNotMoved = FieldActor::kFlagScriptSuspended | FieldActor::kFlagPlaced;
constexpr s32 kNoGround = 0x7FFFFFFF;

bool moved_here(s32 i, const FieldDescriptor& d, const FieldActor& a) {
  return (d.flags & FieldDescriptor::kScriptRuns) != 0 &&
         (a.layer_flags & kLayerStillBits) != kLayerStill && (d.flags & kKindBits) == kMovedKind &&
         (a.flags & kFlagsNotMoved) == 0 && !is_controlled(i);
}

}  // namespace

extern "C" void field_run_position_stage() {
  for (s32 i = 0; i < at<s32>(field::kEventActorCount); ++i) {
    const FieldDescriptor& d = descriptor(i);
    FieldActor& a = actor_of(d.actor);
    if (moved_here(i, d, a)) {
      field_actor_update_position(i, kNoGround, d.actor, 0);
      if (field_stages::sequencer_word(d) == 1) a.flags &= ~FieldActor::kFlagJumpRequested;
    }
    qel_loop_poll();
  }
}
