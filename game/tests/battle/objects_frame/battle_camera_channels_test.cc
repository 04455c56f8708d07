// The camera channels: approach and timed line, combatant targets, the view target's look
// offset, the orbit eye kept clear of the combatants and above the scene's ground, snap and the
// wait state; a host model written from the rules agrees with the module over random channels.
#include <optional>
#include <random>

#include "battle_objects_frame_fixture.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace battle_objects_frame_test {
namespace battle_camera_channels_test {
namespace {

using gear_model_test::HostGte;

// Host copy of the entry fields the camera uses. Parameters 0 to 2 are the start or current value.
// Parameters 3 to 5 are either the target itself or combatant slot, lift and second slot,
// depending on the kind.
struct Channel {
  u8 kind = 0, tag = 0;
  std::array<s16, 6> params{};
  u16 time = 0, duration = 0;
};

// Writes channels directly into emulated memory, runs the module's step, and reads the results
// back. Channel i always uses entry i, so the tests can find an entry again without asking an
// allocator.
class Channels : public ObjectsFrameTest {
 protected:
  u32 channel_entry(u32 i) const { return kEntries + 20 * i; }
  void put(u32 i, const Channel& c) {
    const u32 e = channel_entry(i);
    // The bytes are used, repeat, kind and tag; the entry must be complete before its address goes
    // into the channel table, which is what makes the channel run.
    set_bytes(e, {1, 0, c.kind, c.tag});
    for (u32 k = 0; k < 6; k++) set_shalf(e + 4 + 2 * k, c.params[k]);
    set_half(e + 16, c.time);
    set_half(e + 18, c.duration);
    set(kCameraChannels + 4 * i, e);
  }
  Channel get(u32 i) const {
    const u32 e = channel_entry(i);
    Channel c;
    c.kind = byte(e + 2);
    c.tag = byte(e + 3);
    for (u32 k = 0; k < 6; k++) c.params[k] = shalf(e + 4 + 2 * k);
    c.time = half(e + 16);
    c.duration = half(e + 18);
    return c;
  }
  // Only the table word tells whether a channel runs. The entry's bytes stay readable after the
  // channel has ended.
  bool running(u32 i) const { return word(kCameraChannels + 4 * i) != 0; }
  std::array<s16, 3> svector(u32 a) const { return {shalf(a), shalf(a + 2), shalf(a + 4)}; }
  void set_svector(u32 a, std::array<s16, 3> v) {
    for (u32 k = 0; k < 3; k++) set_shalf(a + 2 * k, v[k]);
  }
  // The count is passed in one call, so several steps share a single clearing of the wait state
  // and a single snap.
  void step(u32 steps = 1) { call(kStepChannels, {steps}); }
};

// Bit 0 of a kind chooses approach over timed line; bits 1 to 3 choose the target, where 0 means
// combatants and anything else the given parameters. So 3 is the given target of 2 with the
// approach bit added.
constexpr u8 kGivenLine = 2, kGivenApproach = 3, kCombatantLine = 0;

TEST_F(Channels, AFrameWithoutAStepClearsOnlyTheWaitAndSnap) {
  // One step would move the yaw to 25, so the zeros checked below show that no channel ran.
  put(0, {kGivenLine, 0, {0, 0, 0, 100, 0, 0}, 0, 4});
  set_byte(kWaitState, 3);
  set_byte(kSnap, 1);
  step(0);
  EXPECT_EQ(byte(kWaitState), 0);
  EXPECT_EQ(byte(kSnap), 0);
  EXPECT_EQ(get(0).time, 0);
  EXPECT_EQ(shalf(kOrbitYaw), 0);
}

TEST_F(Channels, AnApproachEndsShortOnceEveryStepIsZero) {
  // The gap of 10 divided by 16 gives 0 on every axis, so the channel ends at 90 and never writes
  // its target of 100. Its tag equals the wait kind, which turns the end into wait state 2.
  put(0, {kGivenApproach, 5, {90, 0, 0, 100, 0, 0}, 0, 16});
  set_byte(kWaitKind, 5);
  step();
  EXPECT_EQ(shalf(kOrbitYaw), 90);
  EXPECT_FALSE(running(0));
  EXPECT_EQ(byte(kWaitState), 2);
  ASSERT_EQ(calls(kCallFreeEntry).size(), 1u);
  EXPECT_EQ(calls(kCallFreeEntry)[0].args[1], channel_entry(0));
  // One still far enough takes its step and runs on.
  put(1, {kGivenApproach, 5, {0, 0, 0, 100, 0, 0}, 3, 16});
  // 100 / 16 = 6. An approach that moved resets its time to 0 before counting the step, so the 3
  // put in becomes 1: the time does not measure its progress.
  step();
  EXPECT_EQ(shalf(kLookYaw), 6);
  EXPECT_EQ(get(1).time, 1);
  EXPECT_EQ(byte(kWaitState), 1);
}

TEST_F(Channels, ATimedLineWritesItsFourStepsThenEndsOrHolds) {
  // Channel 3 is the orbit distance and ends with its line, leaving the value behind. Channel 7 is
  // the view target and must go on: it holds its time at duration - 1 = 3, so every later step
  // writes the full target again.
  put(3, {kGivenLine, 0, {0, 0, 0, 100, 0, 0}, 0, 4});
  put(7, {kGivenLine, 0, {0, 0, 0, 100, 40, -100}, 0, 4});
  std::vector<s16> distances;
  std::vector<std::array<s16, 3>> targets;
  for (u32 k = 0; k < 5; k++) {
    step();
    distances.push_back(shalf(kOrbitDistance));
    targets.push_back(svector(kViewTarget));
  }
  EXPECT_EQ(distances, (std::vector<s16>{25, 50, 75, 100, 100}));
  EXPECT_FALSE(running(3));
  EXPECT_TRUE(running(7));
  EXPECT_EQ(get(7).time, 3);
  EXPECT_EQ(targets[0], (std::array<s16, 3>{25, 10, -25}));
  EXPECT_EQ(targets[4], (std::array<s16, 3>{100, 40, -100}));
}

TEST_F(Channels, BetweenTwoStandPositionsLiftedAndSnapped) {
  set_stand(5, 100, 50, 200);
  set_stand(6, 300, 70, 400);
  // The midpoint of the stands is (200, 60, 300) and the lift of 10 is subtracted, since up is
  // negative y. Snap copies that into the start, so the first of two steps already shows it;
  // without snap it would show (100, 25, 150).
  put(7, {kCombatantLine, 0, {0, 0, 0, 5, 10, 6}, 0, 2});
  set_byte(kSnap, 1);
  step();
  EXPECT_EQ(get(7).params[0], 200);
  EXPECT_EQ(get(7).params[1], 50);
  EXPECT_EQ(get(7).params[2], 300);
  EXPECT_EQ(svector(kViewTarget), (std::array<s16, 3>{200, 50, 300}));
  EXPECT_EQ(byte(kSnap), 0);
  // Slot b negative: slot a alone; an object stands for its slot; past the slots, the origin.
  make_object(5, {-40, 30, 70});
  put(7, {kCombatantLine, 0, {0, 0, 0, 5, 10, -1}, 0, 1});
  step();
  EXPECT_EQ(svector(kViewTarget), (std::array<s16, 3>{-40, 20, 70}));
  // Slot 12 counts as the origin, and the lift applies to it too: (0, -10, 0) and (-40, 20, 70)
  // average to (-20, 5, 35).
  put(7, {kCombatantLine, 0, {0, 0, 0, 12, 10, 5}, 0, 1});
  step();
  EXPECT_EQ(svector(kViewTarget), (std::array<s16, 3>{-20, 5, 35}));
}

TEST_F(Channels, TheWidestCombatantInTheWayMovesTheEye) {
  // Orbit straight back by 1000 from the target (0, 0, 0): the eye at (0, 0, -1000).
  set_shalf(kOrbitDistance, 1000);
  for (u32 k : {1u, 2u, 3u}) {
    // The third combatant stands 50 to the side, so choosing it would move the eye off x = 0 and
    // be seen in the result.
    make_object(k, {k == 3 ? 50 : 0, 0, -1000});
    set_s(kHeights + 4 * k, 100);
  }
  // The reach is the radius plus 128: 328 for the first, which the second replaces with 428. The
  // third also reaches 428 and must not replace it.
  set_s(kRadii + 4 * 1, 200);
  set_s(kRadii + 4 * 2, 300);
  set_s(kRadii + 4 * 3, 300);  // as wide as the choice: not tested
  // Y grows downward and the eye is held at or above the ground height, so 1000 keeps that rule
  // out of this test.
  set_shalf(kGroundHeight, 1000);
  put(8, {kGivenLine, 0, {0, 0, 0, 0, 0, 0}, 0, 1});
  step();
  // Pushed from C = (0, -1000 - 511 / 6) out to 428 along +z, the distances by the console's
  // square root.
  const s32 ahead = HostGte::div(1000 * 512, HostGte::square_root(1000 * 1000) + 1);
  const s32 cz = -1000 - ahead / 6;
  const s32 q = HostGte::square_root((-1000 - cz) * (-1000 - cz)) + 1;
  EXPECT_EQ(svector(kViewEye),
            (std::array<s16, 3>{0, 0, static_cast<s16>(cz + HostGte::div(428 * (-1000 - cz), q))}));
  // The eye above every combatant's top is left alone.
  for (u32 k : {1u, 2u, 3u}) set_s(kHeights + 4 * k, -1);
  put(8, {kGivenLine, 0, {0, 0, 0, 0, 0, 0}, 0, 1});
  step();
  EXPECT_EQ(svector(kViewEye), (std::array<s16, 3>{0, 0, -1000}));
}

TEST_F(Channels, TheEyeNeverGoesBelowTheGroundAhead) {
  set_shalf(kOrbitDistance, 1000);
  // The ground is looked up ahead of the stored eye, the one from before the step, so it has to be
  // set for the first search to have a known position.
  set_svector(kViewEye, {0, 0, -1000});
  for (u32 k : {844u, 846u, 848u, 850u}) set_shalf(kScene + k, 0);
  // The four bounds are x high, x low, z low and z high, and the point ahead must lie strictly
  // inside them for a search to happen.
  set_shalf(kScene + 844, 2000);
  set_shalf(kScene + 846, -2000);
  set_shalf(kScene + 848, -2000);
  set_shalf(kScene + 850, 2000);
  set(kBuffer, 1);
  // A negative result from the near search makes the module take the triangle of the full search,
  // here 17.
  set_s(kNearFound, -1);
  set_s(kTriangleFound, 17);
  set_s(kPointHeight, -50);
  put(8, {kGivenLine, 0, {0, 0, 0, 0, 0, 0}, 0, 1});
  step();
  EXPECT_EQ(svector(kViewEye), (std::array<s16, 3>{0, -50, -1000}));
  EXPECT_EQ(shalf(kGroundTriangle), 17);
  EXPECT_EQ(shalf(kGroundKey), 1);
  const auto near = calls(kCallFindNear);
  ASSERT_EQ(near.size(), 1u);
  // The point searched lies nearly 512 from the stored eye towards the target, about z = -489. The
  // added 1 in the divisor keeps it just short.
  EXPECT_EQ(near[0].arg(1),
            -1000 + HostGte::div(1000 * 512, HostGte::square_root(1000 * 1000) + 1));
  EXPECT_EQ(near[0].arg(3), 5);
  // Searched once a frame: the same buffer keeps the height; an eye above it stays.
  set_s(kPointHeight, 80);
  clear_log();
  put(8, {kGivenLine, 0, {0, 0, 0, 0, 0, 0}, 0, 1});
  step();
  EXPECT_TRUE(calls(kCallFindNear).empty());
  EXPECT_EQ(svector(kViewEye)[1], -50);
  set(kBuffer, 0);
  // No channel is put again: the eye channel holds after its end and computes its target anew. The
  // changed buffer allows another search, and the height of 80 lies below the eye at 0, so the eye
  // is not lifted.
  step();
  EXPECT_EQ(svector(kViewEye)[1], 0);
  EXPECT_EQ(shalf(kGroundHeight), 80);
}

// ---- the host model ----

struct Combatant {
  // The two flags act separately. An existing combatant gives its place even when hidden, but only
  // a shown one can push the eye.
  bool exists = false, shown = false;
  std::array<s32, 3> root{};
  s32 radius = 0, height = 0;
};

// Everything the model carries between rounds, together with the inputs drawn for each round. The
// values follow channel numbers 0 to 6; channels 7 and 8 write the target and the eye. near_found,
// found and point_height are the answers the module's ground calls are set to give.
struct CameraState {
  std::array<std::optional<Channel>, 9> channels;
  std::array<s16, 7> values{};  // by channel
  std::array<s16, 3> eye{}, target{};
  u8 snap = 0, wait_kind = 0, wait_state = 0;
  s16 ground_triangle = 0, ground_height = 0, ground_key = 0;
  std::array<Combatant, 11> combatants;
  std::array<std::array<s16, 3>, 11> stands{};
  std::array<s16, 4> rect{};  // x high, x low, z low, z high
  s32 buffer = 0, near_found = -1, found = -1, point_height = 0;
};

using P = std::array<s32, 3>;
// The mask wraps any angle into one turn of 4096, negative ones too: -1 becomes 4095.
s32 sine(s32 a) { return qel_testkit::geometry_tables::sine(static_cast<unsigned>(a) & 4095); }
s32 cosine(s32 a) { return qel_testkit::geometry_tables::cosine(static_cast<unsigned>(a) & 4095); }

// An object's root comes before the stand position, and a slot outside 0 to 10 gives the origin.
// The root is cut to 16 bits here, while the blocking test in eye_of uses it whole.
P place_of(const CameraState& s, s32 k) {
  if (k >= 0 && k < 11 && s.combatants[k].exists) {
    const auto& r = s.combatants[k].root;
    return {static_cast<s16>(r[0]), static_cast<s16>(r[1]), static_cast<s16>(r[2])};
  }
  if (k >= 0 && k < 11) return {s.stands[k][0], s.stands[k][1], s.stands[k][2]};
  return {0, 0, 0};
}

// Places the eye on its orbit around t, pushes it out of the widest blocking combatant, then lifts
// it to the ground height. It takes the state by reference because the ground search stores its
// result and key there.
P eye_of(CameraState& s, P t) {
  const s32 yaw = s.values[0], pitch = s.values[2], d = s.values[3], h = s.values[6];
  // The pitch splits the distance: its cosine part is the horizontal radius m, which the yaw then
  // divides between x and z.
  const s32 m = cosine(pitch) * d / 4096;
  P e{t[0] + (-(sine(yaw) * m)) / 4096, t[1] - h - sine(pitch) * d / 4096,
      t[2] + (-m * cosine(yaw)) / 4096};
  // The view line runs to the stored target, not to t. Channel 7 is stepped before channel 8, so a
  // running view target is already this step's.
  const s32 dx = s.target[0] - e[0], dz = s.target[2] - e[2];
  const s32 n = HostGte::square_root(dx * dx + dz * dz) + 1;
  const s32 ddx = HostGte::div(dx * 512, n), ddz = HostGte::div(dz * 512, n);
  std::optional<s32> best;
  s32 px = 0, pz = 0;
  for (u32 k = 0; k < 11; k++) {
    const Combatant& c = s.combatants[k];
    // A combatant whose top is level with the eye or below it is skipped; y grows downward, hence
    // the >=.
    if (!c.exists || !c.shown || c.root[1] - c.height >= e[1]) continue;
    const s32 reach = c.radius + 128;
    // Only a strictly greater reach replaces the choice, so of two equal ones the lower slot wins.
    if (best && reach <= *best) continue;
    // The circle's centre lies a sixth of the view vector behind the root, about 85 units away
    // from the target. An eye exactly on the root is therefore off the centre and has a direction
    // to be pushed in.
    const s32 cx = c.root[0] - ddx / 6, cz = c.root[2] - ddz / 6;
    const s32 ex = e[0] - cx, ez = e[2] - cz;
    const s32 q = HostGte::square_root(ex * ex + ez * ez) + 1;
    if (q < reach) {
      best = reach;
      px = cx + HostGte::div(reach * ex, q);
      pz = cz + HostGte::div(reach * ez, q);
    }
  }
  // The push is applied after the loop so that every combatant is tested against the original eye,
  // not one already moved.
  if (best) {
    e[0] = px;
    e[2] = pz;
  }
  // The line for the ground search starts from the eye of the previous step. Its horizontal parts
  // wrap to 16 bits and the height counts for a quarter.
  const s32 lx = static_cast<s16>(s.target[0] - s.eye[0]);
  const s32 lz = static_cast<s16>(s.target[2] - s.eye[2]);
  const s32 ly = (s.target[1] - s.eye[1]) / 4;
  const s32 ln = HostGte::square_root(lx * lx + ly * ly + lz * lz) + 1;
  const s16 ax = static_cast<s16>(s.eye[0] + HostGte::div(lx * 512, ln));
  const s16 az = static_cast<s16>(s.eye[2] + HostGte::div(lz * 512, ln));
  if (s.rect[1] < ax && ax < s.rect[0] && s.rect[2] < az && az < s.rect[3] &&
      s.ground_key != static_cast<s16>(s.buffer)) {
    // The key is stored before the results are looked at. If both searches fail, the old height
    // stays and no further search is made until the buffer changes.
    s.ground_key = static_cast<s16>(s.buffer);
    s32 tri = s.near_found;
    // Bit 15 marks a failed search, so -1 falls through to the second result and, if that fails
    // too, changes nothing.
    if (tri & 0x8000) tri = s.found;
    if (!(tri & 0x8000)) {
      s.ground_triangle = static_cast<s16>(tri);
      s.ground_height = static_cast<s16>(s.point_height);
    }
  }
  const s16 y = static_cast<s16>(e[1]);
  // The smaller y is the higher one, so the minimum lifts an eye that is under the ground and
  // leaves a higher one alone.
  return {e[0], std::min(y, s.ground_height), e[2]};
}

// Steps the channels in ascending order, which matters: the orbit and look values come first, then
// the target that uses the look values, then the eye that uses both.
void model_step(CameraState& s, s32 steps) {
  // Cleared once per call and even for zero steps; the steps of one call then collect their wait
  // bits together.
  s.wait_state = 0;
  for (s32 k = 0; k < steps; k++) {
    for (u32 i = 0; i < 9; i++) {
      if (!s.channels[i]) continue;
      Channel& e = *s.channels[i];
      P t;
      if ((e.kind >> 1 & 7) != 0) {
        t = {e.params[3], e.params[4], e.params[5]};
      } else {
        P a = place_of(s, e.params[3]);
        a[1] -= e.params[4];
        t = a;
        if (e.params[5] >= 0) {
          P b = place_of(s, e.params[5]);
          b[1] -= e.params[4];
          // Both places are lifted before they are averaged, and the division cuts towards zero,
          // so -5 / 2 gives -2.
          for (u32 c = 0; c < 3; c++) t[c] = (a[c] + b[c]) / 2;
        }
      }
      if (i == 7) {
        // The view target is moved back along the look yaw by the look distance and raised by the
        // look height.
        t[0] += -(sine(s.values[1]) * s.values[4]) / 4096;
        t[1] -= s.values[5];
        t[2] += -(cosine(s.values[1]) * s.values[4]) / 4096;
      } else if (i == 8) {
        t = eye_of(s, t);
      }
      // Snap makes the start equal to the target, so either kind of movement lands there at once.
      // It applies to the target and eye channels only and lasts for every step of the call.
      if (s.snap && i >= 7) {
        for (u32 c = 0; c < 3; c++) e.params[c] = static_cast<s16>(t[c]);
      }
      std::array<s16, 3> v;
      if (e.kind & 1) {
        P d;
        for (u32 c = 0; c < 3; c++) d[c] = HostGte::div(t[c] - e.params[c], e.duration);
        // Once all three divided gaps are 0 the approach can move no further; setting the time to
        // the duration makes the shared end test below finish it. A gap smaller than the duration
        // is left over.
        if (d == P{0, 0, 0}) {
          e.time = e.duration;
        } else {
          for (u32 c = 0; c < 3; c++) e.params[c] = static_cast<s16>(e.params[c] + d[c]);
          e.time = 0;
        }
        v = {e.params[0], e.params[1], e.params[2]};
      } else {
        for (u32 c = 0; c < 3; c++) {
          // The factor is time + 1, so the first step already moves and the step with time =
          // duration - 1 lands exactly on the target.
          v[c] = static_cast<s16>(e.params[c] +
                                  HostGte::div((t[c] - e.params[c]) * (e.time + 1), e.duration));
        }
      }
      const s32 taken = e.time + 1;
      e.time = static_cast<u16>(taken);
      const bool tagged = e.tag == s.wait_kind;
      bool freed = false;
      if (taken < e.duration) {
        if (tagged) s.wait_state |= 1;
      } else if (i >= 7) {
        // Target and eye channels never end here. With the time held at duration - 1, a line
        // repeats its last step and so follows a target that moves, and no wait bit is set.
        e.time = static_cast<u16>(e.duration - 1);
      } else {
        if (tagged) s.wait_state |= 2;
        freed = true;
      }
      if (i < 7) {
        s.values[i] = v[0];
      } else {
        (i == 7 ? s.target : s.eye) = v;
      }
      // The reset comes last because e refers to the value inside the optional.
      if (freed) s.channels[i].reset();
    }
  }
  s.snap = 0;
}

// Ordered by channel number, to match the model's values array.
constexpr u32 kValueAddresses[7] = {kOrbitYaw,     kLookYaw,    kOrbitPitch, kOrbitDistance,
                                    kLookDistance, kLookHeight, kOrbitHeight};

TEST_F(Channels, AgreeWithAHostModelOverRandomSteps) {
  // The fixed seed makes a failing round repeatable. Adding or removing a draw changes every round
  // after it.
  std::mt19937 rng(181);
  auto pick = [&](s32 lo, s32 hi) { return std::uniform_int_distribution<s32>(lo, hi)(rng); };
  CameraState s;
  // The buffer is drawn as 0 or 1, so a key of -1 matches neither and the first point inside the
  // bounds causes a search.
  s.ground_key = -1;
  set_svector(kViewEye, s.eye);
  set_svector(kViewTarget, s.target);
  set_shalf(kGroundHeight, 0);
  for (u32 round = 0; round < 1000; round++) {
    // Fresh channels now and then, combatants and ground moved every round.
    for (u32 i = 0; i < 9; i++) {
      // Three times in four a channel is left as it is, so lines and approaches run on over
      // several rounds and their ends and holds are reached.
      if (pick(0, 3) != 0) continue;
      if (pick(0, 4) == 0) {
        s.channels[i].reset();
        set(kCameraChannels + 4 * i, 0);
        continue;
      }
      Channel c;
      c.kind = static_cast<u8>(pick(0, 1) | (pick(0, 2) == 0 ? 0 : pick(0, 7)) << 1);
      c.tag = static_cast<u8>(pick(0, 3));
      for (u32 k = 0; k < 3; k++) c.params[k] = static_cast<s16>(pick(-3000, 3000));
      if ((c.kind >> 1 & 7) == 0) {
        // Slots are drawn from outside 0 to 10 as well, to reach the origin rule and, for the
        // second slot, the negative case with a single place.
        c.params[3] = static_cast<s16>(pick(-1, 13));
        c.params[4] = static_cast<s16>(pick(-200, 200));
        c.params[5] = static_cast<s16>(pick(-2, 13));
      } else {
        for (u32 k = 3; k < 6; k++) c.params[k] = static_cast<s16>(pick(-3000, 3000));
      }
      // Duration 0 and a time equal to the duration are drawn too, so division by zero and
      // channels that are already over are compared as well.
      c.duration = static_cast<u16>(pick(0, 8));
      c.time = static_cast<u16>(pick(0, c.duration));
      s.channels[i] = c;
      put(i, c);
    }
    for (u32 k = 0; k < 11; k++) {
      Combatant& c = s.combatants[k];
      c.exists = pick(0, 2) != 0;
      c.shown = pick(0, 3) != 0;
      c.root = {pick(-2500, 2500), pick(-300, 300), pick(-2500, 2500)};
      c.radius = pick(0, 400);
      c.height = pick(0, 500);
      set(kObjects + 4 * k, 0);
      if (c.exists) {
        const u32 o = make_object(k, c.root, 1);
        set_byte(o + obj::kShown, c.shown ? 1 : 0);
      }
      set_s(kRadii + 4 * k, c.radius);
      set_s(kHeights + 4 * k, c.height);
      s.stands[k] = {static_cast<s16>(pick(-2000, 2000)), static_cast<s16>(pick(-200, 200)),
                     static_cast<s16>(pick(-2000, 2000))};
      set_stand(k, s.stands[k][0], s.stands[k][1], s.stands[k][2]);
    }
    // Between these rounds the seven values change only through their channels, so the test also
    // shows that they persist. The distance is drawn again without negatives.
    if (round % 50 == 0) {
      for (u32 i = 0; i < 7; i++) {
        s.values[i] = static_cast<s16>(pick(-4096, 4096));
        set_shalf(kValueAddresses[i], s.values[i]);
      }
      s.values[3] = static_cast<s16>(pick(0, 3000));
      set_shalf(kOrbitDistance, s.values[3]);
    }
    s.rect = {static_cast<s16>(pick(0, 3000)), static_cast<s16>(pick(-3000, 0)),
              static_cast<s16>(pick(-3000, 0)), static_cast<s16>(pick(0, 3000))};
    for (u32 k = 0; k < 4; k++) set_shalf(kScene + 844 + 2 * k, s.rect[k]);
    s.buffer = pick(0, 1);
    set_s(kBuffer, s.buffer);
    // Each search fails in about half of the rounds, which covers a near hit, the fallback and a
    // double failure.
    s.near_found = pick(0, 1) ? -1 : pick(0, 50);
    s.found = pick(0, 1) ? -1 : pick(0, 50);
    s.point_height = pick(-400, 400);
    set_s(kNearFound, s.near_found);
    set_s(kTriangleFound, s.found);
    set_s(kPointHeight, s.point_height);
    s.snap = static_cast<u8>(pick(0, 3) == 0);
    set_byte(kSnap, s.snap);
    s.wait_kind = static_cast<u8>(pick(0, 3));
    set_byte(kWaitKind, s.wait_kind);
    const s32 steps = pick(0, 3);

    model_step(s, steps);
    clear_log();
    step(static_cast<u32>(steps));
    for (u32 i = 0; i < 9; i++) {
      // Stops at the first difference, since both sides carry their state into the next round and
      // everything after it would differ too.
      ASSERT_EQ(running(i), s.channels[i].has_value()) << "round " << round << " channel " << i;
      // An ended channel has no entry left in the model, so only whether it runs is compared.
      if (!s.channels[i]) continue;
      const Channel got = get(i);
      ASSERT_EQ(got.params, s.channels[i]->params) << "round " << round << " channel " << i;
      ASSERT_EQ(got.time, s.channels[i]->time) << "round " << round << " channel " << i;
    }
    for (u32 i = 0; i < 7; i++) {
      ASSERT_EQ(shalf(kValueAddresses[i]), s.values[i]) << "round " << round << " value " << i;
    }
    ASSERT_EQ(svector(kViewTarget), s.target) << "round " << round;
    ASSERT_EQ(svector(kViewEye), s.eye) << "round " << round;
    ASSERT_EQ(byte(kWaitState), s.wait_state) << "round " << round;
    ASSERT_EQ(byte(kSnap), 0) << "round " << round;
    ASSERT_EQ(shalf(kGroundHeight), s.ground_height) << "round " << round;
    ASSERT_EQ(shalf(kGroundTriangle), s.ground_triangle) << "round " << round;
    ASSERT_EQ(shalf(kGroundKey), s.ground_key) << "round " << round;
  }
}

}  // namespace
}  // namespace battle_camera_channels_test
}  // namespace battle_objects_frame_test
