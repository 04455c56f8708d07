// The events of a fighter's animation frames, from its model file: attack swings that leave
// hit trails, shots and the special move, sounds, sparkles and bolts, parts hidden or shown,
// and the snap back to the standing pose. One call runs the frames the animation has just
// stepped through; a step already handled runs nothing.
#include "arena/actor.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/trails.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace arena;

namespace {

// For each frame just stepped through, the entry point scans the current animation's whole event
// list, and run_record carries out the records whose frame range covers it. Attack records depend
// on a live flag in the actor, raised on an entry's first frame and dropped after its last, so it
// spans several calls. Swings find their trail again from frame to frame by a key built from part,
// vertex and side. A memory that lasts one call keeps sounds and effects from repeating when
// several frames run at once.
constexpr u32 kSecondSideShift = 27;
constexpr u16 kSpecialFired = 1u << 15;
constexpr u8 kEndOfList = 255;
constexpr u32 kEffectMemory = 20;
constexpr s32 kReplayState = 4;
constexpr u8 kSpecialMode = 32;
constexpr u8 kFirstShotMode = 33;
constexpr u8 kLastShotMode = 38;
constexpr u8 kPlainShotMode = 4;
constexpr u8 kNoSparkle = 0x40;
constexpr u8 kLineSparkleCode = 16;
constexpr u8 kFirstTrailSparkleCode = 32;
constexpr s32 kRefusedSparkle = 9;
constexpr u8 kTrailFree = 0, kTrailLive = 1;
// The disc's lists end at a first frame of 255; one without its end stops where the table's
// 16-bit offsets stop reaching, 32 KiB on.
constexpr u32 kMostEntries = 0x8000 / 4;

enum Kind : u8 { kAttack, kSound, kEffect, kStand, kHidePart, kShowPart };

// Both frame bounds are inclusive, and record is a signed byte offset from a.header.
struct Entry {
  u8 first;
  u8 last;
  s16 record;
};

// The fields change meaning with the kind: a sound record keeps two sound numbers in part_a and
// part_b. For points, vertex 0 means the part's origin and other vertices count from 1, as
// arena_actor_get_part_point reads them.
struct Record {
  u8 kind;
  u8 code;  // attack mode, effect code or part index
  u8 part_a;
  u8 part_b;
  s16 vertex_a;
  s16 vertex_b;
};

// What one call remembers: the first sound played, the effect records already run.
struct CallMemory {
  bool sound_played = false;
  u32 effects[kEffectMemory] = {};
  u32 effect_count = 0;

  // Returns false for a record already run in this call and also when the memory is full, so a
  // 21st different effect in one call is dropped.
  bool take_effect(u32 record) {
    for (u32 i = 0; i < effect_count; i++) {
      if (effects[i] == record) return false;
    }
    if (effect_count >= kEffectMemory) return false;
    effects[effect_count++] = record;
    return true;
  }
};

struct Points {
  VECTOR a;
  VECTOR b;
  bool single;
};

// When both ends name the same part and vertex, the point is looked up once and copied, so b is
// valid either way.
Points points_of(u32 actor, const Record& r, bool want_b) {
  Points p{};
  p.single = r.part_a == r.part_b && r.vertex_a == r.vertex_b;
  arena_actor_get_part_point(actor, r.part_a, r.vertex_a, address_of(&p.a));
  if (p.single || !want_b) {
    p.b = p.a;
  } else {
    arena_actor_get_part_point(actor, r.part_b, r.vertex_b, address_of(&p.b));
  }
  return p;
}

VECTOR midpoint(const VECTOR& a, const VECTOR& b) {
  // The division rounds toward zero: coordinates 5 and -8 add to -3 and give -1.
  return {qel_mips_div(a.vx + b.vx, 2), qel_mips_div(a.vy + b.vy, 2), qel_mips_div(a.vz + b.vz, 2),
          a.pad};
}

s32 side_of(const Actor& a) { return static_cast<s32>((a.flags >> kSecondSideShift) & 1); }

// Part in bits 24 to 31, vertex in 8 to 23, side in bit 7: part 2, vertex 5 on side 1 gives
// 0x02000580. Bits 0 to 6 stay clear, which lets effect() set bit 0 and keep its keys apart from
// those of attacks. Only the first end counts.
s32 key_of(const Actor& a, const Record& r) {
  return static_cast<s32>(static_cast<u32>(r.part_a) << 24 |
                          (static_cast<u32>(r.vertex_a) & 0xFFFF) << 8 |
                          static_cast<u32>(side_of(a)) << 7);
}

u32 move_info(const Actor& a) { return kSideMoveInfo + kMoveInfoBytes * side_of(a); }

void swing_trail(u32 actor, Actor& a, const Points& p, u32 record, const Record& r, s32 key) {
  // The stamp is the low byte of the frame counter, so it repeats after 256 frames.
  const u8 stamp = static_cast<u8>(at<u32>(kFrameCounter));
  const s32 flip = p.single ? 1 : 0;
  for (Trail& t : a.trails) {
    // A trail already stamped in this game frame is passed over, so a second swing with the same
    // key takes a slot of its own.
    if (t.state == kTrailLive && t.style == key && t.frame != stamp) {
      arena_actor_record_trail(address_of(&p.a), address_of(&p.b), flip, record, address_of(&t),
                               r.part_a, actor);
      t.unk44 &= static_cast<u8>(~1u);
      t.frame = stamp;
      return;
    }
  }
  // With no trail to continue, the first free one is opened; if none is free, the swing leaves
  // nothing. Bit 0 of unk44 is set on opening and cleared by the next recorded frame.
  for (Trail& t : a.trails) {
    if (t.state == kTrailFree) {
      arena_actor_record_trail(address_of(&p.a), address_of(&p.b), flip, record, address_of(&t),
                               r.part_a, actor);
      t.style = key;
      t.unk44 |= 1;
      t.frame = stamp;
      return;
    }
  }
}

void attack(u32 actor, Actor& a, s32 f, const Entry& e, u32 record, const Record& r) {
  if (f == e.first) a.flags |= kActorAttackLive;
  Points p = points_of(actor, r, true);
  const s32 key = key_of(a, r);
  const s32 side = side_of(a);
  // Sparkles do not wait for the live flag. A code with bit 0x40 matches none of the shot modes
  // below, so it is a swing without sparkle.
  if (folded<MoveSlot>(a.unk84).unk2 != 0 && (r.code & kNoSparkle) == 0) {
    if (p.single) {
      arena_effect_start_trail_sparkle(side, address_of(&p.a), key, 0);
    } else {
      arena_effect_start_line_sparkle(side, address_of(&p.a), address_of(&p.b), key);
    }
  }
  // If the flag is dropped before the last frame, the remaining frames neither fire nor leave a
  // trail.
  if ((a.flags & kActorAttackLive) != 0) {
    const u32 info = move_info(a);
    if (r.code == kSpecialMode) {
      // The charge call is made in a replay too, but its answer is then replaced by bit 15 of the
      // pose at a.move, so the replay follows the recorded outcome.
      bool fire = arena_actor_add_charge(actor, a.unkBE, 1) != 0;
      if (at<s32>(kModeState) == kReplayState) {
        fire = (folded<Pose>(a.move).flags & kSpecialFired) != 0;
      }
      const u8 strength = folded<MoveList>(a.moves).special_strength;
      Pose& pose = folded<Pose>(a.pose);
      if (fire) {
        if (!p.single) p.a = midpoint(p.a, p.b);
        arena_actor_fire_shot(address_of(&p.a), 0, actor, 0, strength, key);
        arena_actor_clear_inputs(actor);
        // The outcome is written to bit 15 of the current pose on both branches, so a refusal also
        // clears an old mark.
        pose.flags |= kSpecialFired;
      } else {
        arena_effect_spawn_sparkle(address_of(&p.a), kRefusedSparkle);
        arena_actor_clear_inputs(actor);
        pose.flags &= static_cast<u16>(~kSpecialFired);
      }
      at<s32>(info + 16) = a.unk99E;
      at<s32>(info + 12) = a.unk99E;
      at<s32>(info + 8) = at<s32>(kEtherAttackName);
      at<s32>(info + 0) = at<s32>(kEtherAttackName);
      at<u8>(info + 4) = strength;
    } else {
      at<s32>(info + 16) = a.unk99E;
      // The word at 12 is refreshed only when the word at 0 differs from its copy at 8, while the
      // word at 16 is written every time.
      if (at<s32>(info + 8) != at<s32>(info + 0)) {
        at<s32>(info + 12) = a.unk99E;
        at<s32>(info + 8) = at<s32>(info + 0);
      }
      if (r.code >= kFirstShotMode && r.code <= kLastShotMode) {
        // Codes 33 to 38 become shot kinds 1 to 6; kind 0 is the special's. The plain mode below
        // also fires kind 1, but without an aim point.
        arena_actor_fire_shot(address_of(&p.a), p.single ? 0 : address_of(&p.b), actor,
                              r.code - kSpecialMode, a.unk644, key);
      } else if (r.code == kPlainShotMode) {
        arena_actor_fire_shot(address_of(&p.a), 0, actor, 1, a.unk644, key);
      } else {
        swing_trail(actor, a, p, record, r, key);
      }
    }
  }
  // Cleared after the work so that the last frame still counts; an entry with first equal to last
  // raises and drops the flag in one pass.
  if (static_cast<u16>(f) == e.last) a.flags &= ~kActorAttackLive;
}

void effect(u32 actor, Actor& a, const Record& r) {
  const s32 key = key_of(a, r) | 1;
  const s32 side = side_of(a);
  // Codes 16 to 31 use both points: 16 is a line sparkle, the rest are bolts. Other codes use one
  // point: below 16 a plain sparkle, from 32 a trail sparkle of type code - 32, so 35 gives type
  // 3.
  if ((r.code >> 4) == 1) {
    Points p = points_of(actor, r, true);
    if (r.code == kLineSparkleCode) {
      arena_effect_start_line_sparkle(side, address_of(&p.a), address_of(&p.b), key);
    } else {
      arena_effect_queue_bolt_by_type(address_of(&p.a), address_of(&p.b), r.code);
    }
    return;
  }
  Points p = points_of(actor, r, true);
  VECTOR at_point = p.single ? p.a : midpoint(p.a, p.b);
  arena_effect_set_sparkle2_color(address_of(&a.colour));
  if (r.code < kFirstTrailSparkleCode) {
    arena_effect_spawn_sparkle(address_of(&at_point), r.code);
  } else {
    arena_effect_start_trail_sparkle(side, address_of(&at_point), key,
                                     r.code - kFirstTrailSparkleCode);
  }
}

// The node's data is taken as a model without testing the node type, so the record must name a
// part that has one.
void show_part(Actor& a, u8 part, bool shown) {
  const Skeleton& s = folded<Skeleton>(folded<Node>(a.node).data);
  Node& n = folded<Node>(folded<u32>(s.parts + 4u * part));
  NodeModel& m = folded<NodeModel>(n.data);
  m.flags = shown ? m.flags & ~kNodeModelHidden : m.flags | kNodeModelHidden;
}

void run_record(u32 actor, Actor& a, s32 f, const Entry& e, u32 record, CallMemory& memory) {
  const Record& r = folded<Record>(record);
  switch (r.kind) {
    case kAttack:
      attack(actor, a, f, e, record, r);
      break;
    case kSound:
      // Only the first sound record of a call is heard, with both of its sounds.
      if (memory.sound_played) break;
      memory.sound_played = true;
      arena_sound_play_actor_effect(actor, r.part_a, actor);
      arena_sound_play_actor_effect(actor, r.part_b, actor);
      break;
    case kEffect:
      if (memory.take_effect(record)) effect(actor, a, r);
      break;
    case kStand:
      a.pos = a.home;
      // The event list was chosen before the frame loop, so frames left in this call still run the
      // old animation's events.
      a.anim = 0;
      a.unkC4 = 0;
      a.unkC5 = 0;
      a.flags |= kActorQuickBlend;
      break;
    case kHidePart:
      show_part(a, r.code, false);
      break;
    case kShowPart:
      show_part(a, r.code, true);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" {

void arena_frame_event_run(u32 actor, s32 frame, s32 count) {
  Actor& a = folded<Actor>(actor);
  const s16 first_frame = static_cast<s16>(frame);
  // A repeated frame number returns before the trails are aged, so they age once per handled step.
  if (a.event_frame == first_frame) return;
  a.event_frame = first_frame;
  // Offset 0 means the animation has no events; its trails still age below.
  const s16 offset = folded<s16>(a.unk900 + 2u * a.anim);
  if (offset != 0) {
    at<s32>(kAddedTrailCount) = 0;
    const u32 list = a.header + static_cast<u32>(static_cast<s32>(offset));
    u32 frames = static_cast<u16>(count);
    // A count of 0 still runs the current frame.
    if (frames == 0) frames = 1;
    CallMemory memory;
    for (u32 i = 0; i < frames; i++) {
      const s16 f = static_cast<s16>(first_frame + static_cast<s32>(i));
      for (u32 e_at = list; e_at != list + kMostEntries * sizeof(Entry); e_at += sizeof(Entry)) {
        const Entry e = folded<Entry>(e_at);
        if (e.first == kEndOfList) break;
        // A first of 128 to 254 reads as negative, which opens the range from frame 0. A negative
        // frame never matches, since as unsigned it is at least 32768 and last is at most 255.
        if (static_cast<s8>(e.first) <= f && static_cast<u16>(f) <= e.last) {
          run_record(actor, a, f, e, a.header + static_cast<u32>(static_cast<s32>(e.record)),
                     memory);
        }
        qel_loop_poll();
      }
      qel_loop_poll();
    }
  }
  arena_actor_age_trails(actor);
}

}  // extern "C"
