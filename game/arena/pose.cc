// A fighter's frame opening, its pose written into the ring of the last 256 frames with the
// animation advanced by the frame's rate under the animation's rule (once, loop, hold, once
// and stay), and the playback of a recorded pose.
#include "arena/pose.h"

#include "arena/actor.h"
#include "arena/fighting.h"
#include "arena/menus.h"
#include "arena/scene.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

using namespace arena;

namespace {

// Opens a fighter's frame, records its place and animation while advancing that animation, and can
// repeat a recorded frame. arena_actor_start_frame belongs before the recorder, since it scales
// the rate unk15F2 from which the recorder derives an animation's advance unk4F. The recorder
// stores the whole frames and the blend it stepped with. Playback hands those stored numbers to
// the same player functions, so it needs neither rates nor rules.
constexpr u32 kClearedAtStart = 1u << 1 | 1u << 15;
constexpr u32 kRelease = 1u << 10;
constexpr u32 kAtEnd = 1u << 11;
constexpr u32 kPlaying = 1u << 12;
constexpr u32 kRestart = 1u << 28;
constexpr u16 kPoseStarted = 1u << 12;
constexpr s32 kTutorialState = 7;

enum RuleKind : u8 { kOnce, kLoop, kHold, kOnceAndStay };

// next is the animation to go on to, with -1 for none; kOnceAndStay ignores it and leaves kPlaying
// set.
struct AnimRule {
  u8 kind;
  s8 next;
};

const AnimRule& rule(u8 anim) { return at<AnimRule>(kAnimRules + 2u * anim); }

u32 player_of(const Actor& a, u8 anim) {
  const Node& n = folded<Node>(a.node);
  return folded<Skeleton>(n.data).players + anim * sizeof(AnimPlayer);
}

}  // namespace

extern "C" {

void arena_actor_start_frame(u32 actor) {
  Actor& a = folded<Actor>(actor);
  a.unk40 = 0;
  a.unk100 = 0;
  if (at<s32>(kModeState) != kTutorialState) a.flags &= ~kClearedAtStart;
  a.flags &= ~kActorSkidding;
  a.unk15F2 = static_cast<s16>((a.unk15F4 * at<s32>(kModeAnimSpeed)) >> 8);
  const bool second = (a.flags & kActorSecondSide) != 0;
  arena_text_move_cursor(second ? 240 : 40, 40);
  if (a.unk9C3 == 0) return;
  const u32 info = kSideMoveInfo + (second ? kMoveInfoBytes : 0);
  at<s32>(info) = at<s32>(kComboNames + 4u * a.unk9C3);
  // The share is a percentage: base 40 with share 75 gives 30. unk9C3 is at least 1 here, so the
  // first share is byte 10.
  const s32 base = folded<s16>(a.moves);
  const s32 share = folded<u8>(a.moves + 9 + a.unk9C3);
  at<u8>(info + 4) = static_cast<u8>(qel_mips_div(base * share, 100));
}

void arena_actor_record_pose_and_animate(u32 actor) {
  Actor& a = folded<Actor>(actor);
  Pose& pose = folded<Pose>(a.pose);
  pose.flags = static_cast<u16>((pose.flags & 0xF000) | (a.angle & 0xFFF));
  pose.x = static_cast<s16>(a.pos.vx);
  pose.y = static_cast<s16>(a.pos.vy);
  pose.z = static_cast<s16>(a.pos.vz);
  pose.unk8 = static_cast<u16>((pose.unk8 & 0xFF00) | a.anim);
  pose.flags = static_cast<u16>(pose.flags & ~kPoseStarted);

  u32 player = player_of(a, a.anim);
  if (a.anim != a.unk4E || (a.flags & kRestart) != 0) {
    const bool restart = (a.flags & kRestart) != 0;
    a.unk4E = a.anim;
    a.flags = (a.flags & ~kAtEnd) | kPlaying;
    const u8* pair = &folded<u8>(a.unk7C + 2u * a.anim);
    // With kRestart set the blend count carries on from its present value; only a plain change of
    // animation loads a new one.
    if (!restart) a.anim_speed = pair[0];
    if ((a.flags & kActorQuickBlend) != 0) {
      a.anim_speed = 1;
      a.flags &= ~kActorQuickBlend;
    }
    // The advance is in sixteenths of a frame: rate 256 with pair[1] 24 gives 24, one and a half
    // frames. It is worked out only on a start, so a changed mode speed waits until then.
    a.unk4F = static_cast<u8>(qel_mips_div(a.unk15F2 * pair[1], 256));
    arena_actor_apply_part_visibility(actor);
    arena_node_rewind_anim_player(player);
    a.unk99E = 0;
    a.event_frame = -1;
    a.flags &= ~kRestart;
    pose.flags = static_cast<u16>(pose.flags | kPoseStarted);
    a.hold_anim = rule(a.anim).kind == kHold ? a.anim : 0;
  }

  // Only whole frames crossed are stepped: from 12 with an advance of 24 the sum is 36, so 2 - 0 =
  // 2 frames pass and the remaining 4 sixteenths carry over.
  const s16 old = a.unk99E;
  a.unk99E = static_cast<s16>(old + a.unk4F + a.unk52);
  a.unk998 = folded<AnimPlayer>(player).time;
  const s32 n = (a.unk99E >> 4) - (old >> 4);
  a.unk99A = static_cast<s16>(n);
  for (s32 k = 0; k < n; k++) {
    a.anim_speed = static_cast<s16>(a.anim_speed - 1 < 1 ? 1 : a.anim_speed - 1);
    qel_loop_poll();
  }

  const u8 stepped = a.anim;
  const AnimRule r = rule(stepped);
  bool step = false;
  switch (r.kind) {
    case kOnce:
    case kOnceAndStay:
      step = (a.flags & kAtEnd) == 0;
      break;
    case kLoop:
      a.flags &= ~kPlaying;
      step = true;
      break;
    case kHold:
      a.flags &= ~kPlaying;
      step = (a.flags & kAtEnd) == 0;
      break;
    default:
      break;
  }
  u8 frames = 0, blend = 0;
  if (step) {
    const bool ended = (arena_node_step_anim_player(player, n, a.anim_speed) & 1) != 0;
    a.flags = ended ? a.flags | kAtEnd : a.flags & ~kAtEnd;
    frames = static_cast<u8>(n);
    blend = static_cast<u8>(a.anim_speed);
    if (ended && r.kind == kOnce) {
      if (r.next == -1) {
        a.flags &= ~kPlaying;
      } else {
        a.anim = static_cast<u8>(r.next);
      }
    } else if (ended && r.kind == kLoop) {
      // A loop without a successor keeps its number, so without kRestart the next call would see
      // no change and would not rewind it.
      a.flags |= kRestart;
      if (r.next != -1) a.anim = static_cast<u8>(r.next);
    }
  }
  // A release counts even before the end is reached, and is used up even when there is no next
  // animation.
  if (r.kind == kHold && (a.flags & kRelease) != 0) {
    a.flags &= ~kRelease;
    if (r.next != -1) a.anim = static_cast<u8>(r.next);
  }
  // A frame without a step stores blend 0, which tells playback to leave the player alone.
  pose.unk8 = static_cast<u16>((pose.unk8 & 0x00FF) | frames << 8);
  pose.unkA = static_cast<u16>((pose.unkA & 0xFF00) | blend);
}

void arena_actor_apply_recorded_pose(u32 actor) {
  Actor& a = folded<Actor>(actor);
  const Pose& p = folded<Pose>(a.pose);
  // Place and angle come from a.pose but the animation from a.move, which the replay points one
  // ring entry later.
  const Pose& m = folded<Pose>(a.move);
  a.pos.vx = p.x;
  a.pos.vy = p.y;
  a.pos.vz = p.z;
  a.anim = static_cast<u8>(m.unk8);
  // Sign-extends the 12 stored bits: 0xC00 comes back as -1024.
  a.angle = static_cast<s32>(static_cast<u32>(p.flags) << 20) >> 20;
  const u32 player = player_of(a, a.anim);
  if ((m.flags & kPoseStarted) != 0) {
    arena_actor_apply_part_visibility(actor);
    arena_node_rewind_anim_player(player);
  }
  const s32 frames = m.unk8 >> 8;
  arena_frame_event_run(actor, folded<AnimPlayer>(player).time, frames);
  const s32 blend = m.unkA & 0xFF;
  if (blend != 0) arena_node_step_anim_player(player, frames, blend);
}

}  // extern "C"
