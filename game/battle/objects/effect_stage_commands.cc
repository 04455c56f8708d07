// Effect script commands 81 to 117: target points from slots, scene points, the ground and the
// formation group; radii; the script depth and its replay; jumps on position, facing, group
// and the saved targets; single object and part values; an event list written into the
// script; the camera channels' moves, the camera reset and the wait for a tag; waits on the
// disc and on another object; the single action handed to the sprite side; the hit count.
#include "battle/battle.h"
#include "battle/objects/effect_command.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/global_addresses.h"
#include "system/cd.h"
#include "system/geometry.h"

using namespace battle_objects;

namespace effect_script {
namespace {

// Bounds the reads of battle::area().slots; object indexes and resolved target codes can lie past
// it, so both are compared with it before a slot is read.
constexpr u32 kSlotCount = 11;
// Group g has its entry at 24 + g in the formation table, so groups 0 to 7 fit in the 32 entries.
constexpr u32 kGroupEntries = 32, kGroupAreaEntries = 24;
// Byte offsets into the scene record: group areas of four u16 values (x, z, x, z), a scale where
// 4096 stands for 1, and point pairs of 12 bytes.
constexpr u32 kSceneGroupAreas = 256, kSceneScale = 836, kScenePointPairs = 1148;
constexpr u32 kCameraValues = 7, kChannels = 9, kLookAtChannel = 7, kEyeChannel = 8;
constexpr u8 kCodePairSecond = 244, kCodePairFirst = 245, kCodeTargetPoint = 246, kCodeSelf = 249;
constexpr u32 kSearchedSlots = 13;
constexpr u8 kNoWait = 0xFF;
constexpr s32 kHeldCameraMode = 4;
constexpr u32 kObjectFromSprites = 11;

// Multiplies as unsigned, so a product past 32 bits wraps to its low half; signed overflow would
// be undefined.
s32 mul(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

ModelPart& root_of(const Command& c) { return part(c.hierarchy()); }
u32 scene() { return folded<u32>(battle::kSceneData); }
// Point pair n of the scene record: the first point, the second 6 bytes on.
u32 scene_point(u32 pair, bool second) {
  return scene() + kScenePointPairs + 12 * pair + (second ? 6 : 0);
}

// Element n of the object's hierarchy, or 0 past its count.
u32 element_within(const Command& c, u16 n) {
  // The root part's number field is the count that bounds n. Commands 93 and 107 take the 0 as "no
  // such part" and skip their write.
  return n < part(c.hierarchy()).number ? element(c.hierarchy(), n) : 0;
}

// The call wants the address of a 16-bit result as well; only the returned slot is used here, so
// that result goes to a local and is dropped.
u32 resolve(const Command& c, u32 code) {
  u16 scratch = 0;
  return battle_resolve_target_code(c.object(), code, address_of(&scratch));
}

void set_target_point(BattleObject& o, s32 x, s32 y, s32 z) {
  o.targetPoint[0] = static_cast<s16>(x);
  o.targetPoint[1] = static_cast<s16>(y);
  o.targetPoint[2] = static_cast<s16>(z);
}

void target_scene_point(Command& c, bool second) {
  c.o.targetCode = 0;
  const u32 q = scene_point(c.a, second);
  set_target_point(c.o, folded<s16>(q), folded<s16>(q + 2), folded<s16>(q + 4));
  c.go_on(1);
}

// Only the height is copied back from the triangle, so the target's x and z stay as they were.
void target_on_ground(Command& c) {
  SVECTOR q = {c.o.targetPoint[0], 0, c.o.targetPoint[2], 0};
  s32 work[4] = {};
  const s32 t = battle_find_scene_triangle(address_of(&q));
  battle_put_point_on_scene_triangle(address_of(&q), t, address_of(work));
  c.o.targetPoint[1] = q.vy;
  c.go_on(1);
}

// Both scales have 12 fraction bits. With w 300, root scale 4096 and object scale 2048 the
// combined scale is 2048 and the result 150.
s16 scaled_distance(const Command& c, s16 w) {
  return static_cast<s16>(mul(w, (root_of(c).scale[2] * c.o.scale) >> 12) >> 12);
}

// The target fields must be stored before the placing call, which receives nothing but the object.
// Code 0 stores them and places nothing. The length is the command's size in 16-bit words, its own
// first word included.
void aim_at(Command& c, u8 code, s16 target_part, s16 x, s16 y, s16 z, u32 length) {
  c.o.targetCode = code;
  c.o.targetPart = target_part;
  c.o.targetOffset[0] = x;
  c.o.targetOffset[1] = y;
  c.o.targetOffset[2] = z;
  if (code != 0) battle_place_object_at_target(c.object());
  c.go_on(length);
}

// An operand of 1 raises depth 0 to 1 and leaves a deeper value alone, 2 closes the depth and may
// replay, and any other operand, 0 included, is stored as the new depth.
void set_depth(Command& c) {
  if (c.a == 1) {
    if (c.o.scriptDepth <= 1) c.o.scriptDepth = 1;
    return c.go_on(1);
  }
  // The depth is read and cleared before the replay: a depth of 3 reaches replay_requests as 3
  // while the field already holds 0. Depths 0 and 1 have nothing to replay.
  if (c.a == 2) {
    const u32 d = c.o.scriptDepth;
    c.o.scriptDepth = 0;
    if (d <= 1) return c.go_on(1);
    return replay_requests(c, d);
  }
  c.o.scriptDepth = c.a;
  c.go_on(1);
}

// The object's formation group, or -1 for an object past the eleven slots.
s32 group_of(const BattleObject& o) {
  return o.index < kSlotCount ? battle::area().slots[o.index].group : -1;
}

// The target becomes the midpoint of the group's area at height 0: x values 100 and 300 give 200.
// An object without a group keeps its old point, and the script goes on either way.
void target_group_centre(Command& c) {
  const s32 g = group_of(c.o);
  if (g >= 0) {
    const u32 area = scene() + kSceneGroupAreas + 8 * static_cast<u32>(g);
    const u32 x0 = folded<u16>(area), z0 = folded<u16>(area + 2);
    const u32 x1 = folded<u16>(area + 4), z1 = folded<u16>(area + 6);
    set_target_point(c.o, static_cast<s32>((x0 + x1) >> 1), 0, static_cast<s32>((z0 + z1) >> 1));
  }
  c.go_on(1);
}

// The bound keeps the lookup inside the table: group 7 reads entry 31, while group 8 would read
// entry 32 and counts as empty.
bool group_has_members(const BattleObject& o) {
  const s32 g = group_of(o);
  if (g < 0 || kGroupAreaEntries + static_cast<u32>(g) >= kGroupEntries) return false;
  return at<GroupEntry>(battle::kFormationGroups + sizeof(GroupEntry) * (kGroupAreaEntries + g))
             .count != 0;
}

// The event list lies in the script itself, from the second word after the command, with its count
// in the operand. The cursor keeps pointing there, so the jump in word 1 has to lead past the
// list, or its data would run as commands.
void play_script_events(Command& c) {
  BattleObject& o = c.o;
  o.animFrame = 0;
  o.animLoopFrame = -1;
  o.animEvent = 0;
  o.animEventCount = c.a;
  o.animCursor = c.p + 4;
  c.jump(c.w(1));
}

// Tests bits 0 to 12 from the bottom: mask 0x0A00 has bits 9 and 11 set and gives 9. An empty mask
// gives 13, one past the last slot tested.
u8 lowest_selected_slot() {
  const u16 mask = folded<u16>(battle::kSelectedSlotMask);
  for (u32 k = 0; k < kSearchedSlots; k++) {
    if ((mask & (1u << k)) != 0) return static_cast<u8>(k);
    qel_loop_poll();
  }
  return kSearchedSlots;
}

void move_view_point(Command& c, u32 command) {
  const u32 channel = command == 101 ? kLookAtChannel : kEyeChannel;
  const SVECTOR& from =
      at<SVECTOR>(command == 101 ? battle::kCameraViewTarget : battle::kCameraViewEye);
  const u8 code = c.hi(1);
  const s16 dy = c.w(3);
  s32 to[3] = {};
  // Kind a + 2 goes with a destination given as coordinates. The last branch below replaces it
  // with plain a, and there the destination holds a slot number, a height and a second slot
  // instead.
  s32 kind = c.a + 2;
  if (code == kCodePairSecond || code == kCodePairFirst) {
    const u32 q = scene_point(c.lo(2), code == kCodePairSecond);
    to[0] = folded<s16>(q);
    to[1] = folded<s16>(q + 2) + dy;
    to[2] = folded<s16>(q + 4);
  } else if (code == kCodeTargetPoint) {
    to[0] = c.o.targetPoint[0];
    to[1] = c.o.targetPoint[1] + dy;
    to[2] = c.o.targetPoint[2];
  } else {
    const u32 slot = resolve(c, code);
    kind = c.a;
    to[0] = static_cast<s32>(slot);
    // For a slot with an object, dy is a fraction of its height in 4096ths: height 600 and dy 2048
    // give 300. Without an object there is no height to scale, and dy / 64 is used, here 32.
    if (object_in_slot(slot) != nullptr) {
      to[1] = mul(battle_get_object_height(slot), dy) / 4096;
      to[2] = code == kCodeSelf ? lowest_selected_slot() : -1;
    } else {
      to[1] = dy / 64;
      to[2] = -1;
    }
  }
  // The move starts from the view point the camera has now. Coordinates travel as their low 16
  // bits, so -1 is passed as 0xFFFF.
  battle_start_camera_channel(c.run.pool, static_cast<s32>(channel), static_cast<u8>(kind), c.lo(1),
                              static_cast<u16>(from.vx), static_cast<u16>(from.vy),
                              static_cast<u16>(from.vz), static_cast<u16>(to[0]),
                              static_cast<u16>(to[1]), static_cast<u16>(to[2]), c.hi(2));
  c.go_on(4);
}

// The camera value each of channels 0 to 6 moves.
constexpr u32 kCameraValueAddresses[kCameraValues] = {
    game_globals::battle_camera_orbit_yaw,     game_globals::battle_camera_look_yaw,
    game_globals::battle_camera_orbit_pitch,   game_globals::battle_camera_orbit_distance,
    game_globals::battle_camera_look_distance, game_globals::battle_camera_look_height,
    game_globals::battle_camera_orbit_height};

// The change from -2048 to 2047 that turns the shorter way round.
s32 shorter_turn(s32 d) { return (d & 0x800) != 0 ? (d & 0xFFF) - 4096 : d & 0xFFF; }

// Command 103. The channel table has nine entries: a channel past them starts nothing.
void move_camera_value(Command& c) {
  const u32 k = c.hi(1);
  // The command is five words long even when it starts nothing, so the script must still step over
  // all five.
  if (k >= kChannels) return c.go_on(5);
  const u8 flags = c.lo(2);
  const bool from_current = (flags & 0x20) != 0, relative_end = (flags & 0x40) != 0;
  const s32 a = c.w(3), b = c.w(4);
  // Angles of channels 0 and 1 count from the object's own yaw unless bit 0x20 of the operand is
  // set; the base is not used for the other channels.
  const s32 base = (c.a & 0x20) != 0 ? 0 : static_cast<u16>(root_of(c).rotation.vy);
  s32 from = 0, to = 0;
  // Channels 0 to 2 are angles with 4096 to the turn. With a 3840, b 256, base 0 and no flags, the
  // difference -3584 becomes 512, so the move runs from 3840 to 4352, across zero, and not 3584
  // back.
  if (k <= 2) {
    const s32 cur = folded<s16>(kCameraValueAddresses[k]) & 0xFFF;
    const s32 s = ((k < 2 ? base : 0) + a) & 0xFFF;
    // Both offsets count from the current value, not from each other: current 1000, a 100 and b
    // 300 with both flags give a move from 1100 to 1300.
    from = from_current ? a + cur : s;
    to = relative_end ? b + (from_current ? cur : s) : s + shorter_turn(b - a);
  } else {
    // The address table has seven entries, so channels 7 and 8 must not index it and take 0 as
    // current value. These distances follow the scene scale: 1000 at scale 2048 becomes 500.
    const s32 cur = k < kCameraValues ? folded<u16>(kCameraValueAddresses[k]) : 0;
    const s32 scale = folded<s16>(scene() + kSceneScale);
    const s32 as = static_cast<s16>(mul(a, scale) >> 12),
              bs = static_cast<s16>(mul(b, scale) >> 12);
    from = from_current ? as + cur : as;
    to = relative_end ? bs + (from_current ? cur : as) : bs;
  }
  // Only the low five bits of the operand select the kind, since bit 0x20 was used for the base
  // above. A single value travels in the first coordinate and the other two are 0.
  battle_start_camera_channel(c.run.pool, static_cast<s32>(k), static_cast<u8>((c.a & 31) + 2),
                              c.lo(1), static_cast<u16>(from), 0, 0, static_cast<u16>(to), 0, 0,
                              c.hi(2));
  c.go_on(5);
}

// The eye and target are copied out first, because the references point at live camera data and
// the yaw below has to come from the view as it stood before the release and the mode change.
void reset_camera(Command& c) {
  const SVECTOR& eye = at<SVECTOR>(battle::kCameraViewEye);
  const SVECTOR& target = at<SVECTOR>(battle::kCameraViewTarget);
  const s32 ex = eye.vx, ez = eye.vz, tx = target.vx, tz = target.vz;
  battle_release_camera_channels(c.run.pool);
  if (folded<u8>(battle_camera::kHeld) == 0) battle_camera_set_mode(kHeldCameraMode);
  folded<u8>(battle::kCameraChannelsActive) = 1;
  folded<u8>(game_globals::battle_camera_wait_kind) = kNoWait;
  // The mask turns a negative angle into 0 to 4095: -1024 becomes 3072. Orbit and look yaw get the
  // same value, the direction from the eye to the target.
  const s16 yaw = static_cast<s16>(ratan2(tx - ex, tz - ez) & 0xFFF);
  folded<s16>(game_globals::battle_camera_orbit_yaw) = yaw;
  folded<s16>(game_globals::battle_camera_look_yaw) = yaw;
  // Starts at 2 because entries 0 and 1 are the two yaws just set; the remaining five values
  // return to 0.
  for (u32 k = 2; k < kCameraValues; k++) folded<s16>(kCameraValueAddresses[k]) = 0;
  folded<u8>(game_globals::battle_camera_snap) = 0;
  c.go_on(1);
}

// Takes several runs of the same command. The first stores the tag and waits, later ones wait
// while bit 0 of the state is set, and the last puts 0xFF back so that the next wait can start. A
// tag of 0xFF is therefore reserved for "no wait".
void wait_camera(Command& c) {
  u8& kind = folded<u8>(game_globals::battle_camera_wait_kind);
  if (kind == kNoWait) {
    kind = c.a;
    return c.wait();
  }
  if ((folded<u8>(game_globals::battle_camera_wait_state) & 1) != 0) return c.wait();
  kind = kNoWait;
  c.go_on(1);
}

void count_hit(Command& c) {
  s16& hits = folded<s16>(game_globals::battle_effect_hit_count);
  hits = static_cast<s16>(hits + 1);
  s16& pending = folded<s16>(game_globals::battle_pending_hit_count);
  pending = static_cast<s16>(pending + 1);
  // Tests for exactly 2, so object 11 is freed on the second hit and not again on the third.
  if (hits == 2) battle_free_object(kObjectFromSprites);
  c.leave();
}

}  // namespace

// Word 0 holds the command and its operand, and c.w(n) reads the nth word after it. The number
// given to go_on is the whole length, so it must match the words a case reads. A case that waits
// is run again from its start and must stand being repeated.
void run_from_81(Command& c, u32 command) {
  BattleObject& o = c.o;
  ModelPart& root = root_of(c);
  switch (command) {
    case 81: {
      o.targetCode = 0;
      const u32 slot = resolve(c, c.a);
      // A slot past the eleven leaves the point as it is.
      if (slot < kSlotCount) {
        const BattleSlot& s = battle::area().slots[slot];
        set_target_point(o, s.x, s.y, s.z);
      }
      return c.go_on(1);
    }
    case 82:
      return aim_at(c, c.a, c.w(1), c.w(2), c.w(3), c.w(4), 5);
    case 83:
      return target_on_ground(c);
    case 84:
      o.radius = scaled_distance(c, c.w(1));
      return c.go_on(2);
    case 85:
      o.radius = static_cast<s16>(o.radius + scaled_distance(c, c.w(1)));
      return c.go_on(2);
    // Adds the word as it is, while commands 84 and 85 first scale it by the object and its root.
    case 86:
      o.radius = static_cast<s16>(o.radius + c.w(1));
      return c.go_on(2);
    // An empty slot has radius 0, so the sum then stays unchanged.
    case 87:
      o.radius = static_cast<s16>(o.radius + battle_get_object_radius(resolve(c, c.a)));
      return c.go_on(1);
    case 88:
      return aim_at(c, c.a, 0, 0, 0, 0, 1);
    case 89:
      return target_scene_point(c, true);
    case 90:
      return target_scene_point(c, false);
    case 91:
      return set_depth(c);
    case 92: {
      // Jumps only when all three coordinates match exactly; being near the target is not enough.
      bool equal = true;
      for (u32 k = 0; k < 3 && equal; k++) equal = root.translation[k] == o.targetPoint[k];
      if (equal) return c.jump(c.w(1));
      return c.go_on(2);
    }
    case 93:
      if (const u32 e = element_within(c, c.uw(1))) part(e).pad82 = c.a;
      return c.go_on(2);
    case 94:
      o.scale = c.w(1);
      return c.go_on(2);
    case 95:
      o.flags = c.uw(1);
      return c.go_on(2);
    case 96:
      return target_group_centre(c);
    case 97:
      if (group_has_members(o)) return c.jump(c.w(1));
      return c.go_on(2);
    case 98:
      battle_set_part_transform(c.object(), c.uw(1), c.a, c.w(2), c.w(3), c.w(4));
      return c.go_on(5);
    case 99:
      return play_script_events(c);
    case 100:
      o.surfaceGravity = c.w(1);
      return c.go_on(2);
    case 101:
    case 102:
      return move_view_point(c, command);
    case 103:
      return move_camera_value(c);
    case 104:
      return reset_camera(c);
    case 105:
      return wait_camera(c);
    case 106:
      folded<u8>(game_globals::battle_camera_snap) = 1;
      return c.go_on(1);
    case 107:
      if (const u32 e = element_within(c, c.uw(1))) part(e).rotationOrderYXZ = c.a;
      return c.go_on(2);
    case 108:
      if (cd_get_pending_read_count() != 0) return c.wait();
      return c.go_on(1);
    case 109:
      o.busy = c.a & 1;
      return c.go_on(1);
    case 110: {
      // Waits as long as the other's busy bit equals the one given: 1 waits for it to become idle,
      // 0 for it to become busy. An empty slot ends the wait, so a freed object cannot hold the
      // script.
      const BattleObject* other = object_in_slot(resolve(c, c.a));
      if (other != nullptr && other->busy == (c.uw(1) & 1)) return c.wait();
      return c.go_on(2);
    }
    case 111:
      // Operand 0 stores 0xFFFF, the same "nothing saved" value that battle_reset_object sets.
      o.savedTargetMask = c.a != 0 ? folded<u16>(battle::kSelectedSlotMask) : 0xFFFF;
      return c.go_on(1);
    case 112:
      // The saved mask is sign-extended and the current one is not. A saved 0xFFFF thus reads as
      // -1 and cannot equal a mask from 0 to 65535, so nothing saved means no jump. Making the two
      // casts alike would change that.
      if (static_cast<s16>(o.savedTargetMask) ==
          static_cast<s32>(folded<u16>(battle::kSelectedSlotMask))) {
        // The offset is signed and in bytes from the start of this command, so it can lead
        // backwards.
        return c.end_at(c.p + static_cast<u32>(static_cast<s32>(c.w(1))));
      }
      return c.go_on(2);
    case 113:
      // Only stores the number; command 115 hands it on to the sprite side. A nonzero operand
      // skips the store.
      if (c.a == 0) folded<u16>(game_globals::battle_requested_single_action) = c.uw(1);
      return c.go_on(2);
    case 114:
      // Follows command 115, which clears the done flag; waiting before that could pass on the
      // flag of an earlier action.
      if (folded<u8>(game_globals::sprite_single_action_done) == 0) return c.wait();
      return c.end_at(c.p + 2);
    case 115:
      folded<u16>(game_globals::sprite_single_action_request) =
          folded<u16>(game_globals::battle_requested_single_action);
      folded<u8>(game_globals::sprite_single_action_done) = 0;
      return c.end_at(c.p + 2);
    case 116:
      return count_hit(c);
    case 117: {
      // The angle runs from the target point to the object. Both sides are masked to one turn, so
      // yaw 4096 and yaw 0 count as equal, but the match has to be exact.
      const s32 heading =
          ratan2(root.translation[0] - o.targetPoint[0], root.translation[2] - o.targetPoint[2]);
      if ((root.rotation.vy & 0xFFF) == (heading & 0xFFF)) return c.jump(c.w(1));
      return c.go_on(2);
    }
  }
}

}  // namespace effect_script
