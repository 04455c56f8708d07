// The arena fighting test module's entry: the fighters' action, pad, status, shot, hit and
// frame-event routines one by one.
#include "arena/actor.h"
#include "arena/fighting.h"
#include "arena/global_addresses.h"
#include "arena/motion.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/separation.h"
#include "arena_fighting_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"

using namespace arena_fighting_test;

// Lets a host program run the arena fighters' routines one at a time or as a whole frame. The host
// writes argument words at kArgs and fills the two fighter records in the module's memory, then
// calls qel_test with an entry number, and the switch there passes the words to the matching
// routine. Results come back through the return value or through that same memory. Because the
// host reaches every field by a plain number, the asserts stop the build as soon as one of those
// numbers and the real layout disagree.
static_assert(__builtin_offsetof(arena::Actor, pos) == actor::pos);
static_assert(__builtin_offsetof(arena::Actor, velocity) == actor::velocity);
static_assert(__builtin_offsetof(arena::Actor, push) == actor::push);
static_assert(__builtin_offsetof(arena::Actor, unk40) == actor::unk40);
static_assert(__builtin_offsetof(arena::Actor, unk44) == actor::unk44);
static_assert(__builtin_offsetof(arena::Actor, state) == actor::state);
static_assert(__builtin_offsetof(arena::Actor, anim) == actor::anim);
static_assert(__builtin_offsetof(arena::Actor, unk4E) == actor::unk4E);
static_assert(__builtin_offsetof(arena::Actor, event_frame) == actor::event_frame);
static_assert(__builtin_offsetof(arena::Actor, unk52) == actor::unk52);
static_assert(__builtin_offsetof(arena::Actor, angle) == actor::angle);
static_assert(__builtin_offsetof(arena::Actor, target_angle) == actor::target_angle);
static_assert(__builtin_offsetof(arena::Actor, node) == actor::node);
static_assert(__builtin_offsetof(arena::Actor, move_slots) == actor::move_slots);
static_assert(__builtin_offsetof(arena::Actor, unk84) == actor::unk84);
static_assert(__builtin_offsetof(arena::Actor, unk88) == actor::unk88);
static_assert(__builtin_offsetof(arena::Actor, unk8C) == actor::unk8C);
static_assert(__builtin_offsetof(arena::Actor, unk90) == actor::unk90);
static_assert(__builtin_offsetof(arena::Actor, unk94) == actor::unk94);
static_assert(__builtin_offsetof(arena::Actor, accel) == actor::accel);
static_assert(__builtin_offsetof(arena::Actor, brake) == actor::brake);
static_assert(__builtin_offsetof(arena::Actor, floor_y) == actor::floor_y);
static_assert(__builtin_offsetof(arena::Actor, hp) == actor::hp);
static_assert(__builtin_offsetof(arena::Actor, charge) == actor::charge);
static_assert(__builtin_offsetof(arena::Actor, unkB8) == actor::unkB8);
static_assert(__builtin_offsetof(arena::Actor, unkBA) == actor::unkBA);
static_assert(__builtin_offsetof(arena::Actor, max_hp) == actor::max_hp);
static_assert(__builtin_offsetof(arena::Actor, unkBE) == actor::unkBE);
static_assert(__builtin_offsetof(arena::Actor, unkC0) == actor::unkC0);
static_assert(__builtin_offsetof(arena::Actor, unkC1) == actor::unkC1);
static_assert(__builtin_offsetof(arena::Actor, level) == actor::level);
static_assert(__builtin_offsetof(arena::Actor, unkC3) == actor::unkC3);
static_assert(__builtin_offsetof(arena::Actor, unkC4) == actor::unkC4);
static_assert(__builtin_offsetof(arena::Actor, unkC5) == actor::unkC5);
static_assert(__builtin_offsetof(arena::Actor, unkC8) == actor::unkC8);
static_assert(__builtin_offsetof(arena::Actor, unkCA) == actor::unkCA);
static_assert(__builtin_offsetof(arena::Actor, unkCC) == actor::unkCC);
static_assert(__builtin_offsetof(arena::Actor, unkCE) == actor::unkCE);
static_assert(__builtin_offsetof(arena::Actor, flags) == actor::flags);
static_assert(__builtin_offsetof(arena::Actor, unkD4) == actor::unkD4);
static_assert(__builtin_offsetof(arena::Actor, opponent) == actor::opponent);
static_assert(__builtin_offsetof(arena::Actor, unkE8) == actor::unkE8);
static_assert(__builtin_offsetof(arena::Actor, unkF0) == actor::unkF0);
static_assert(__builtin_offsetof(arena::Actor, unkFC) == actor::unkFC);
static_assert(__builtin_offsetof(arena::Actor, unk100) == actor::unk100);
static_assert(__builtin_offsetof(arena::Actor, trails) == actor::trails);
static_assert(__builtin_offsetof(arena::Actor, unk644) == actor::unk644);
static_assert(__builtin_offsetof(arena::Actor, unk648) == actor::unk648);
static_assert(__builtin_offsetof(arena::Actor, shots) == actor::shots);
static_assert(__builtin_offsetof(arena::Actor, nearest_dist) == actor::nearest_dist);
static_assert(__builtin_offsetof(arena::Actor, nearest_shot) == actor::nearest_shot);
static_assert(__builtin_offsetof(arena::Actor, header) == actor::header);
static_assert(__builtin_offsetof(arena::Actor, unk900) == actor::unk900);
static_assert(__builtin_offsetof(arena::Actor, model_id) == actor::model_id);
static_assert(__builtin_offsetof(arena::Actor, kind) == actor::kind);
static_assert(__builtin_offsetof(arena::Actor, hold_anim) == actor::hold_anim);
static_assert(__builtin_offsetof(arena::Actor, unk910) == actor::unk910);
static_assert(__builtin_offsetof(arena::Actor, unk914) == actor::unk914);
static_assert(__builtin_offsetof(arena::Actor, unk916) == actor::unk916);
static_assert(__builtin_offsetof(arena::Actor, glow) == actor::glow);
static_assert(__builtin_offsetof(arena::Actor, hit_point) == actor::hit_point);
static_assert(__builtin_offsetof(arena::Actor, unk92C) == actor::unk92C);
static_assert(__builtin_offsetof(arena::Actor, home) == actor::home);
static_assert(__builtin_offsetof(arena::Actor, core) == actor::core);
static_assert(__builtin_offsetof(arena::Actor, unk970) == actor::unk970);
static_assert(__builtin_offsetof(arena::Actor, hit_from) == actor::hit_from);
static_assert(__builtin_offsetof(arena::Actor, unk99E) == actor::unk99E);
// The queue takes the 32 bytes from 0x9A0 up to input_head at 0x9C0. Head, tail and count follow
// at 0x9C0, 0x9C1 and 0x9C2, one byte each, so the host must write them as bytes or it would spill
// into the neighbour.
static_assert(__builtin_offsetof(arena::Actor, inputs) == actor::inputs);
static_assert(__builtin_offsetof(arena::Actor, input_head) == actor::input_head);
static_assert(__builtin_offsetof(arena::Actor, input_tail) == actor::input_tail);
static_assert(__builtin_offsetof(arena::Actor, input_count) == actor::input_count);
static_assert(__builtin_offsetof(arena::Actor, unk9C3) == actor::unk9C3);
static_assert(__builtin_offsetof(arena::Actor, pose) == actor::pose);
static_assert(__builtin_offsetof(arena::Actor, move) == actor::move);
static_assert(__builtin_offsetof(arena::Actor, colour) == actor::colour);
static_assert(__builtin_offsetof(arena::Actor, unk15F0) == actor::unk15F0);
static_assert(__builtin_offsetof(arena::Actor, unk15F2) == actor::unk15F2);
static_assert(__builtin_offsetof(arena::Actor, moves) == actor::moves);
static_assert(__builtin_offsetof(arena::Actor, unk1654) == actor::unk1654);
static_assert(__builtin_offsetof(arena::Actor, unk1658) == actor::unk1658);
static_assert(__builtin_offsetof(arena::Actor, unk165C) == actor::unk165C);
static_assert(__builtin_offsetof(arena::Actor, unk1660) == actor::unk1660);
static_assert(__builtin_offsetof(arena::Actor, unk1668) == actor::unk1668);
static_assert(__builtin_offsetof(arena::Actor, unk7C) == actor::unk7C);
static_assert(__builtin_offsetof(arena::Actor, unk15F4) == actor::unk15F4);
static_assert(__builtin_offsetof(arena::Shot, pos) == shot::pos);
static_assert(__builtin_offsetof(arena::Shot, prev) == shot::prev);
static_assert(__builtin_offsetof(arena::Shot, velocity) == shot::velocity);
static_assert(__builtin_offsetof(arena::Shot, dir) == shot::dir);
static_assert(__builtin_offsetof(arena::Shot, active) == shot::active);
static_assert(__builtin_offsetof(arena::Shot, speed) == shot::speed);
static_assert(__builtin_offsetof(arena::Shot, look) == shot::look);
static_assert(__builtin_offsetof(arena::Shot, steer) == shot::steer);
static_assert(__builtin_offsetof(arena::Shot, dist) == shot::dist);
static_assert(__builtin_offsetof(arena::Shot, unk38) == shot::unk38);
static_assert(__builtin_offsetof(arena::Shot, unk3C) == shot::unk3C);
static_assert(__builtin_offsetof(arena::Shot, homing) == shot::homing);
static_assert(__builtin_offsetof(arena::Shot, life) == shot::life);
static_assert(__builtin_offsetof(arena::Trail, a) == trail::a);
static_assert(__builtin_offsetof(arena::Trail, a_prev) == trail::a_prev);
static_assert(__builtin_offsetof(arena::Trail, b) == trail::b);
static_assert(__builtin_offsetof(arena::Trail, b_prev) == trail::b_prev);
static_assert(__builtin_offsetof(arena::Trail, effect) == trail::effect);
static_assert(__builtin_offsetof(arena::Trail, unk44) == trail::unk44);
static_assert(__builtin_offsetof(arena::Trail, state) == trail::state);
static_assert(__builtin_offsetof(arena::Trail, unk46) == trail::unk46);
static_assert(__builtin_offsetof(arena::Trail, unk47) == trail::unk47);
static_assert(__builtin_offsetof(arena::Trail, frame) == trail::frame);
static_assert(__builtin_offsetof(arena::Trail, style) == trail::style);
// The tests find record k at the first record plus k times the size, so a wrong size would
// misplace every record after the first even with all offsets right. The spans agree with the
// sizes: trails from 0x104 to 0x644 are 1344 bytes, room for 16 of 84, and shots from 0x64C to
// 0x8F4 are 680 bytes, room for 10 of 68.
static_assert(sizeof(arena::Actor) == kActorSize && sizeof(arena::Shot) == kShotSize);
static_assert(sizeof(arena::Trail) == kTrailSize);
static_assert(__builtin_offsetof(arena::SceneHeader, unk13) == kHeaderRadius);
// The host builds a model by hand with these two offsets: the node's data word holds the
// skeleton's address, and the skeleton's parts word holds the address of a list of part nodes.
static_assert(__builtin_offsetof(arena::Node, data) == kNodeData);
static_assert(__builtin_offsetof(arena::Skeleton, parts) == kSkeletonParts);

namespace {
// The block holds eight words, so k must stay below 8. The largest used is 6, at 0x80000E18.
u32 arg(u32 k) { return at<u32>(kArgs + 4 * k); }

// These are addresses, not records: the routines take a u32, and at<T> views the memory there. The
// host's kActor and kOther are the same two globals, so what it sets is what runs here.
constexpr u32 kFirst = game_globals::arena_first_actor;
constexpr u32 kSecond = game_globals::arena_second_actor;

// Both measures and heading come from pos as the last frame left it, since bout_frame calls this
// before anything moves.
void pair_measures() {
  const VECTOR& a = at<VECTOR>(kFirst);
  const VECTOR& b = at<VECTOR>(kSecond);
  // The difference is first minus second with x before z, so the heading points from the second
  // fighter to the first and 0 lies along +z. In the fixture's stance, z 16256 against 16656, the
  // difference is (0, -400), half a turn.
  at<s32>(game_globals::arena_bout_pair_heading) = ratan2(a.vx - b.vx, a.vz - b.vz);
  at<s32>(game_globals::arena_bout_pair_flat_distance) =
      arena_vector_get_flat_distance(kFirst, kSecond);
  // The length routine takes an address like the others, so the difference needs a place in
  // memory. The local serves only for this call and is gone when the function returns.
  VECTOR d = {a.vx - b.vx, a.vy - b.vy, a.vz - b.vz, 0};
  at<s32>(game_globals::arena_bout_pair_distance) = arena_vector_get_length(address_of(&d));
}

// The body axis stands on the fighter, 300 high (the second 310, for the separation compares
// the two spans), its core half way.
void place_axis(u32 actor) {
  arena::Actor& a = at<arena::Actor>(actor);
  // The three points are copies and do not follow pos, so they must be set again after each move.
  // A stand frame event puts the fighter back at home, which is why home has to be current before
  // the events run.
  a.home = a.pos;
  a.unk92C = a.pos;
  // Height grows toward negative y. With pos.vy at 0 the top is at -300 for the first fighter and
  // -310 for the second, while both cores are at -150.
  a.unk92C.vy -= actor == kFirst ? 300 : 310;
  a.core = a.pos;
  a.core.vy -= 150;
}

// Up to the separation, each stage runs for both fighters before the next begins, so neither acts
// on a frame the other has not reached. Moving a call to another stage changes what both sides
// see.
void bout_frame() {
  pair_measures();
  arena_actor_update_shots(kFirst);
  arena_actor_update_shots(kSecond);
  arena_actor_start_frame(kFirst);
  arena_actor_start_frame(kSecond);
  arena_actor_test_hits(kFirst);
  arena_actor_test_hits(kSecond);
  // Copied once both hit tests are done and before the later stages, so the host can read the
  // value the tests left whatever happens to the field afterwards.
  at<s32>(kHitRecord) = at<arena::Actor>(kFirst).unk970;
  at<s32>(kHitRecord + 4) = at<arena::Actor>(kSecond).unk970;
  arena_actor_read_pad(kFirst);
  arena_actor_read_pad(kSecond);
  arena_actor_update_status(kFirst);
  arena_actor_update_status(kSecond);
  arena_actor_update_action(kFirst);
  arena_actor_update_action(kSecond);
  arena_actor_update_motion(kFirst);
  arena_actor_update_motion(kSecond);
  // The second fighter moves first here, the reverse of the other stages. Both must have moved
  // before the separation, which takes no argument and handles the pair together.
  arena_actor_apply_velocity(kSecond);
  arena_actor_apply_velocity(kFirst);
  arena_actors_push_apart();
  // Placed any earlier, the axes would trail the fighters by this frame's movement.
  place_axis(kFirst);
  place_axis(kSecond);
  const u32 sides[] = {kFirst, kSecond};
  // Here one fighter's pose and events are finished before the other's start. The events come
  // after the animation, so unk998 and unk99A are read as that call leaves them.
  for (const u32 actor : sides) {
    arena_actor_record_pose_and_animate(actor);
    const arena::Actor& a = at<arena::Actor>(actor);
    // The two fields go in as frame and count: frame 4 with count 3 covers frames 4 to 6.
    arena_frame_event_run(actor, a.unk998, a.unk99A);
  }
  // Counted last, so all the stages of one frame see the same number.
  at<u32>(game_globals::arena_mode_frame_counter) += 1;
}
// The same word read as signed: 0xFFFFFFEC comes out as -20.
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }
}  // namespace

// The export name is what the host looks up, so it must not change. Only the first parameter is
// used, since the arguments travel through kArgs. Entries whose routine gives no answer return 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kQueueInput:
      // Only the low byte of the word is kept as the command, so 0x101 would queue 1.
      arena_actor_queue_input(arg(0), static_cast<u8>(arg(1)));
      return 0;
    case kClearInputs:
      arena_actor_clear_inputs(arg(0));
      return 0;
    case kQueueBackDash:
      arena_actor_queue_back_dash(arg(0));
      return 0;
    case kUpdateAction:
      arena_actor_update_action(arg(0));
      return 0;
    case kMarkSkidding:
      arena_actor_mark_skidding(arg(0));
      return 0;
    case kReadPad:
      arena_actor_read_pad(arg(0));
      return 0;
    case kVibratePad:
      arena_actor_vibrate_pad(arg(0), sarg(1));
      return 0;
    case kUpdateStatus:
      arena_actor_update_status(arg(0));
      return 0;
    case kAddCharge:
      // A signed answer goes back as its bits, -5 as 0xFFFFFFFB, and the host has to read it as
      // signed again.
      return static_cast<u32>(arena_actor_add_charge(arg(0), sarg(1), sarg(2)));
    case kStartKnockdown:
      arena_actor_start_knockdown(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kFireShot:
      // The actor is the third word here, not the first as in the other entries that take one. The
      // two words before it are the addresses of the start and aim points.
      arena_actor_fire_shot(arg(0), arg(1), arg(2), sarg(3), sarg(4), sarg(5));
      return 0;
    case kUpdateShots:
      arena_actor_update_shots(arg(0));
      return 0;
    case kTestHits:
      arena_actor_test_hits(arg(0));
      return 0;
    case kFindCrossing:
      // Seven words, two for each of the three points in x, z order and then r; height plays no
      // part.
      return static_cast<u32>(arena_actor_find_segment_crossing(sarg(0), sarg(1), sarg(2), sarg(3),
                                                                sarg(4), sarg(5), sarg(6)));
    case kNearSegment:
      return static_cast<u32>(arena_actor_is_point_near_segment(sarg(0), sarg(1), sarg(2), sarg(3),
                                                                sarg(4), sarg(5), sarg(6)));
    case kFrameEvents:
      // The routine remembers the step it handled: frame 3 with count 0 runs once, and the same
      // call again runs nothing. A test that wants the frame again has to set up afresh.
      arena_frame_event_run(arg(0), sarg(1), sarg(2));
      return 0;
    case kNothing:
      return 0;
    case kBoutFrame:
      bout_frame();
      return 0;
    case kFixedTables:
      arena_install_fixed_tables();
      return 0;
    // A shorter frame than bout_frame's, with the shared stages in the same order. It reads no
    // pad, applies no velocity, places no axis and leaves the frame counter alone, so positions
    // and inputs set by the host are not overwritten by those stages.
    case kFightersStep: {
      constexpr u32 first = game_globals::arena_first_actor;
      constexpr u32 second = game_globals::arena_second_actor;
      arena_actor_update_shots(first);
      arena_actor_update_shots(second);
      arena_actor_test_hits(first);
      arena_actor_test_hits(second);
      arena_actor_update_status(first);
      arena_actor_update_status(second);
      arena_actor_update_action(first);
      arena_actor_update_action(second);
      return 0;
    }
  }
  // Reached only by a number without a case, so a new entry needs one here as well as its place in
  // the enum. Entries are numbered in order from 1, and inserting one shifts those after it, so
  // host and module must be built from the same list.
  return 0xFFFFFFFF;
}
