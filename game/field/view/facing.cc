// The camera phase's last pass: every actor's displayed facing turns toward its goal (or toward
// the direction its floor gives), and its sprite gets the facing relative to this frame's view
// angle, or as its own direction when the actor is marked for it.
#include "field/actors/actors.h"
#include "field/view/view.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

using namespace field_view;

namespace {

constexpr u16 kDescriptorShown = 0x0F40;  // any of these: the actor is turned
constexpr u16 kDescriptorDisabled = 0x20;
constexpr u32 kFlagFacingOnly = 0x8000;
constexpr u32 kFlagTurnRequested = 3u << 11;
constexpr u32 kLayerSpriteDirection = 1u << 24;  // the facing is the sprite's own direction
constexpr s32 kFloorTurnRate = 512;

bool skipped(const FieldDescriptor& d, const FieldActor& a) {
  if ((d.flags & kDescriptorShown) == 0 || (d.flags & kDescriptorDisabled) != 0) return true;
  return (a.layer_flags & FieldActor::kLayerRemoved) != 0 || ((a.layer_flags >> 9) & 3) == 1;
}

// A floor with a direction turns an actor that asks for no turn of its own.
void turn(FieldActor& a) {
  if ((a.flags & kFlagTurnRequested) == 0 &&
      (a.floor_attribute & field_actors::kAttributeSpecialFloor) != 0) {
    const s32 k = static_cast<s32>(a.floor_attribute >> 11) & 7;
    a.facing =
        static_cast<s16>(field_turn_angle_or_cut(a.facing, ((k - 2) & 7) * 512, kFloorTurnRate));
    return;
  }
  const s32 rate =
      (a.layer_flags & FieldActor::kLayerGearDriven) != 0 ? work().shared_turn_rate : a.turn_step;
  a.facing = static_cast<s16>(field_turn_angle_or_cut(a.facing, a.heading_goal, rate));
}

}  // namespace

namespace field_view {

void step_facing() {
  const s32 count = at<s32>(field::kEventActorCount);
  const bool hidden = at<u8>(field::kCharactersHidden) != 0;
  for (s32 i = 0; i < count; ++i) {
    qel_loop_poll();
    const FieldDescriptor& d = field_actors::descriptor(i);
    FieldActor& a = field_actors::actor_of(d.actor);
    if (skipped(d, a)) continue;
    if ((a.flags & kFlagFacingOnly) == 0) turn(a);
    if (hidden) continue;
    if (a.layer_flags & kLayerSpriteDirection) {
      sprite_set_direction(d.model, a.facing);
    } else {
      sprite_set_facing(d.model, static_cast<s16>(a.facing + view().view_angle));
    }
  }
}

}  // namespace field_view
