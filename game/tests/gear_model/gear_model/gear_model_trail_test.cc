// Trail emitters against a host model of their step (the phase ring, the two histories, the
// counter and the quads taken from the particle pool), in both forms with intervals 0 and 3,
// switched off by frame events 3 and 4, delayed by a counter of -1 and with the pool exhausted.
#include <cmath>
#include <optional>

#include "gear_model_frame_fixture.h"

namespace gear_model_test {
namespace gear_model_trail_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;
using Vec = HostGte::Vec;

// The exhaustion test rests on this number: with one quad a frame and none freed, frames 0 to 15
// fill the pool and the next one finds it full.
constexpr u32 kPoolRecords = 16;

// One particle record as the host sees it. Corners 0 and 2 are the older ends of points a and b,
// corners 1 and 3 the newer ends. An age of -1 marks the record free.
struct HostQuad {
  std::array<std::array<s16, 3>, 4> corners{};
  s16 projected = 0, age = -1, lifetime = 0;
};

// The particle pool as its allocator and drawer leave it, and the trails that draw from it.
struct HostPool {
  std::array<HostQuad, kPoolRecords> quads{};
  u32 next = 0;
  // The search starts at next and never wraps. That is enough because no free record lies below
  // next: alloc moves it just past the record it took, and age pulls it back when a lower one is
  // freed. A full pool gives nullopt and leaves next as it was.
  std::optional<u32> alloc() {
    for (u32 k = next; k < kPoolRecords; ++k) {
      if (quads[k].age != -1) continue;
      next = k + 1;
      return k;
    }
    return std::nullopt;
  }
  void age(s32 ticks) {
    for (u32 k = 0; k < kPoolRecords; ++k) {
      HostQuad& q = quads[k];
      if (q.age == -1) continue;
      q.age = static_cast<s16>(q.age + ticks);
      // A quad started at age 0 is aged in that same frame, so lifetime 6 frees it at the end of
      // its sixth frame, when its age reaches 6.
      if (q.age >= q.lifetime) {
        q.age = -1;
        if (next > k) next = k;
      }
    }
  }
};

// The state one trail carries between frames. A negative node means switched off, and an empty
// current means there is no quad to extend.
struct HostTrail {
  bool world = true;
  s16 node = 3;
  std::array<s16, 3> a{}, b{};
  u32 phase = 0;
  s16 counter = 0, interval = 0, lifetime = 0;
  std::optional<u32> current;
  // The world form uses each history as two slots of four words, x, y and z with the fourth
  // unused. The screen form uses it as a ring of eight words, each a packed x and y.
  std::array<u32, 8> history_a{}, history_b{};

  // Reads one corner out of a history: slot matters only to the world form, entry only to the
  // screen form, where x is the low half of the word and y the high half.
  void corner(HostQuad& q, u32 c, const std::array<u32, 8>& h, u32 slot, u32 entry) const {
    if (world) {
      for (u32 i = 0; i < 3; ++i) q.corners[c][i] = static_cast<s16>(h[4 * slot + i]);
    } else {
      q.corners[c][0] = static_cast<s16>(h[entry]);
      q.corners[c][1] = static_cast<s16>(h[entry] >> 16);
    }
  }
  void step(HostGte& gte, HostPool& pool, const HostMatrix& root_local, const HostMatrix& pose,
            const HostMatrix& screen) {
    if (node < 0) return;
    // Adding 7 modulo 8 steps the ring back by one, 0 to 7 to 6, so the previous frame's entry is
    // always phase + 1. The lowest bit flips each frame and picks the world slot.
    phase = (phase + 7) & 7;
    const u32 slot = phase & 1;
    if (world) {
      gte.load(gte.compose(root_local, pose));
      const Vec pa = gte.rt(a[0], a[1], a[2]);
      const Vec pb = gte.rt(b[0], b[1], b[2]);
      for (u32 i = 0; i < 3; ++i) {
        history_a[4 * slot + i] = static_cast<u32>(pa[i]);
        history_b[4 * slot + i] = static_cast<u32>(pb[i]);
      }
    } else {
      gte.load(gte.compose(screen, pose));
      history_a[phase] = gte.rtps(a[0], a[1], a[2]).first;
      history_b[phase] = gte.rtps(b[0], b[1], b[2]).first;
    }
    // The points are recorded before this test, so a counter of -1 becomes 0 and skips the quad
    // but still leaves a history for the next frame to start from.
    const s16 old = counter;
    counter = static_cast<s16>(old + 1);
    if (old == -1) return;
    // The test uses the counter after its increment. With interval 3 a quad starts at counter 1,
    // is extended at 2 and 3, and at 4 a new one replaces it. Intervals 0 and 1 both start one
    // every frame. A failed allocation leaves current empty, which forces another try next frame.
    if (interval < counter || !current) {
      counter = 1;
      current = pool.alloc();
      if (current) {
        HostQuad& q = pool.quads[*current];
        q.projected = world ? 1 : 0;
        q.age = 0;
        q.lifetime = lifetime;
        // The counter was just set to 1, so this is the previous frame's entry; phase 7 gives
        // entry 0. The new quad therefore begins where the last frame's points were, or at zero if
        // no frame has written them.
        const u32 entry = (phase + static_cast<u32>(counter)) & 7;
        corner(q, 0, history_a, slot ^ 1, entry);
        corner(q, 2, history_b, slot ^ 1, entry);
      }
    }
    if (!current) return;
    HostQuad& q = pool.quads[*current];
    // Rewritten every frame, the current one included, so the quad's newer edge follows the points
    // while corners 0 and 2 stay where it began.
    corner(q, 1, history_a, slot, phase);
    corner(q, 3, history_b, slot, phase);
  }
};

class Trails : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // Some tests call SetUp again in mid-test, so the host's pool has to be emptied along with the
    // module's.
    pool = HostPool{};
    gte.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, kZsf3);
    kit::ModelFile m = model_file();
    m.header.trail_count = 2;
    actor_address = make_actor(0, m);
    set_byte(actor_address + kAttached, 1);
    set_half(actor_address + kFlags, 0x0001);
    trails = word(actor_address + kTrails);
    records = word(kParticlePool);
  }
  u32 trail(u32 k) const { return trails + trail_off::kBytes * k; }
  // Trail k switched on with the host's configuration.
  void switch_on(u32 k, const HostTrail& h, u8 blend = 1) {
    const u32 t = trail(k);
    set_half(t + trail_off::kNode, static_cast<u16>(h.node));
    set_byte(t + trail_off::kWorld, h.world ? 1 : 0);
    set_byte(t + trail_off::kBlend, blend);
    set(t + trail_off::kPool, kParticlePool);
    set(t + trail_off::kCurrent, 0);
    // Each channel gets its own colour and fade, but the host does not model them, nor the blend
    // byte, and expect_agrees does not check them.
    for (u32 i = 0; i < 3; ++i) {
      set_half(t + trail_off::kPointA + 2 * i, static_cast<u16>(h.a[i]));
      set_half(t + trail_off::kPointB + 2 * i, static_cast<u16>(h.b[i]));
      set_half(t + trail_off::kColor + 2 * i, static_cast<u16>(4096 * (i + 1)));
      set_half(t + trail_off::kFade + 2 * i, static_cast<u16>(50 * (i + 1)));
    }
    // Sixteen words clear both histories. The host's start at zero and expect_agrees also compares
    // entries that no step has written yet, so stale words would fail on the first frame.
    for (u32 i = 0; i < 16; ++i) set(t + trail_off::kHistoryA + 4 * i, 0);
    set_half(t + trail_off::kPhase, static_cast<u16>(h.phase));
    set_half(t + trail_off::kCounter, static_cast<u16>(h.counter));
    set_half(t + trail_off::kInterval, static_cast<u16>(h.interval));
    set_half(t + trail_off::kLifetime, static_cast<u16>(h.lifetime));
  }
  // One frame of motion: the root swings and turns, record 3's parent turns.
  void move(u32 f) {
    set(node(0, 0) + n_off::kTranslation, static_cast<u32>(std::lround(200 * std::sin(f / 6.0))));
    set(node(0, 0) + n_off::kTranslation + 8, static_cast<u32>(5 * f));
    set_half(node(0, 0) + n_off::kAngles + 2, static_cast<u16>(40 * f));
    set_byte(node(0, 0) + n_off::kAnglesDirty, 1);
    set_half(node(0, 2) + n_off::kAngles + 4,
             static_cast<u16>(std::lround(700 * std::sin(f / 4.0))));
    set_byte(node(0, 2) + n_off::kAnglesDirty, 1);
  }
  // The host's step of every trail and the pool's ageing, after the module's frame.
  void host_frame(std::vector<HostTrail*> hosts) {
    // The matrices are read back from the module, so call this after frame(). The comparison then
    // covers the trail step alone and not how nodes build their matrices.
    const HostMatrix local = matrix_at(node(0, 0) + n_off::kLocal);
    const HostMatrix screen = gte.compose(matrix_at(kView), local);
    // Trails share one pool, so the order of the hosts decides which record each gets and must be
    // the order of the module's trails.
    for (HostTrail* h : hosts) {
      // A switched-off trail has node -1; clamping it keeps the matrix address valid, and step
      // returns before using the matrix.
      h->step(gte, pool, local,
              matrix_at(node(0, static_cast<u32>(std::max<s16>(h->node, 0))) + n_off::kPose),
              screen);
    }
    pool.age(1);
  }
  // Element k of hosts is compared with trail k. A failed ASSERT leaves only this helper, so the
  // calling test goes on to its next frame.
  void expect_agrees(const std::vector<HostTrail*>& hosts) {
    for (u32 k = 0; k < hosts.size(); ++k) {
      const HostTrail& h = *hosts[k];
      const u32 t = trail(k);
      ASSERT_EQ(shalf(t + trail_off::kNode), h.node) << "trail " << k;
      if (h.node < 0) continue;
      ASSERT_EQ(half(t + trail_off::kPhase), h.phase) << "trail " << k;
      ASSERT_EQ(shalf(t + trail_off::kCounter), h.counter) << "trail " << k;
      ASSERT_EQ(word(t + trail_off::kCurrent),
                h.current ? records + sprite_off::kBytes * *h.current : 0u)
          << "trail " << k;
      for (u32 i = 0; i < 8; ++i) {
        // The fourth word of a world slot is never written by the host's step, so it is not
        // compared.
        if (h.world && i % 4 == 3) continue;
        ASSERT_EQ(word(t + trail_off::kHistoryA + 4 * i), h.history_a[i])
            << "trail " << k << " a " << i;
        ASSERT_EQ(word(t + trail_off::kHistoryB + 4 * i), h.history_b[i])
            << "trail " << k << " b " << i;
      }
    }
    for (u32 q = 0; q < kPoolRecords; ++q) {
      const HostQuad& want = pool.quads[q];
      const u32 r = records + sprite_off::kBytes * q;
      ASSERT_EQ(shalf(r + sprite_off::kAge), want.age) << "quad " << q;
      // Of a free record only the age is compared, since its other fields are leftovers.
      if (want.age == -1) continue;
      ASSERT_EQ(shalf(r + sprite_off::kProjected), want.projected) << "quad " << q;
      ASSERT_EQ(shalf(r + sprite_off::kLifetime), want.lifetime) << "quad " << q;
      for (u32 c = 0; c < 4; ++c) {
        for (u32 i = 0; i < (want.projected ? 3u : 2u); ++i) {
          ASSERT_EQ(shalf(r + 8 * c + 2 * i), want.corners[c][i])
              << "quad " << q << " corner " << c << " " << i;
        }
      }
    }
  }

  HostGte gte;
  HostPool pool;
  u32 actor_address = 0, trails = 0, records = 0;
};

TEST_F(Trails, BothFormsWithIntervalsZeroAndThreeFollowTheHostModel) {
  struct Case {
    bool world;
    s16 interval;
  };
  for (const Case c : {Case{true, 0}, Case{true, 3}, Case{false, 0}, Case{false, 3}}) {
    SCOPED_TRACE(std::string(c.world ? "world" : "screen") + " interval " +
                 std::to_string(c.interval));
    // The fixture has already set up once; this pair gives every case a fresh module, actor and
    // pool.
    TearDown();
    SetUp();
    HostTrail h0, h1;
    h0.world = h1.world = c.world;
    h0.interval = c.interval;
    h1.interval = static_cast<s16>(c.interval + 1);
    h0.a = {0, 0, 0}, h0.b = {0, -80, 0};
    // Starting from phase 5, this trail first writes slot 0 while the other, going from 0 to 7,
    // writes slot 1, so both parities are covered.
    h1.node = 1, h1.a = {30, 10, 0}, h1.b = {-30, 10, 5}, h1.phase = 5;
    // In the interval 0 case both trails start a quad every frame, so at most 6 + 9 = 15 are live
    // at once, one fewer than the pool holds.
    h0.lifetime = 6, h1.lifetime = 9;
    switch_on(0, h0);
    switch_on(1, h1, 0);
    for (u32 f = 0; f < 40; ++f) {
      SCOPED_TRACE(f);
      move(f);
      frame();
      host_frame({&h0, &h1});
      expect_agrees({&h0, &h1});
    }
  }
}

TEST_F(Trails, QuadsSpanTheirIntervalOfMotion) {
  for (const s16 interval : {s16{0}, s16{3}}) {
    SCOPED_TRACE(interval);
    TearDown();
    SetUp();
    HostTrail h;
    h.interval = interval;
    h.b = {0, -50, 0};
    // Longer than the 12 frames run, so no record is freed and reused, and each new quad shows up
    // as a new address in current.
    h.lifetime = 40;
    switch_on(0, h);
    std::vector<u32> quads;
    for (u32 f = 0; f < 12; ++f) {
      move(f);
      frame();
      const u32 q = word(trail(0) + trail_off::kCurrent);
      if (quads.empty() || quads.back() != q) quads.push_back(q);
    }
    // Interval 0: a quad a frame; 3: quads from frames 0, 3, 6 and 9, each spanning three.
    EXPECT_EQ(quads.size(), interval == 0 ? 12u : 4u);
    // With interval 3 the last quad starts in frame 9 at counter 1, and frame 11 leaves it at 3.
    EXPECT_EQ(shalf(trail(0) + trail_off::kCounter), interval == 0 ? 1 : 3);
  }
}

TEST_F(Trails, EventsThreeAndFourSwitchTrailsOffAndTheirQuadsKeepTheirCorners) {
  HostTrail h0, h1;
  h0.b = {0, -60, 0};
  h1.world = false, h1.node = 1, h1.b = {40, 0, 0}, h1.interval = 3;
  // Lifetimes beyond the 14 frames keep the quads live after the switch-off, so expect_agrees goes
  // on checking that their corners have not moved.
  h0.lifetime = h1.lifetime = 30;
  switch_on(0, h0);
  switch_on(1, h1);
  set_timeline(actor_address, {event(6, 3, {0, 0}, 6), event(6, 4, {1, 1}, 28)}, -1);
  for (u32 f = 0; f < 14; ++f) {
    SCOPED_TRACE(f);
    if (f == 6) h0.node = h1.node = -1;  // the step pass switches them off before the draw pass
    move(f);
    frame();
    host_frame({&h0, &h1});
    expect_agrees({&h0, &h1});
  }
  EXPECT_EQ(shalf(trail(0)), -1);
  EXPECT_EQ(shalf(trail(1)), -1);
  EXPECT_NE(word(trail(0) + trail_off::kCurrent), 0u) << "the last quad stays named, unextended";
}

TEST_F(Trails, ACounterOfMinusOneDelaysTheFirstQuadByAFrame) {
  HostTrail h;
  h.counter = -1;
  h.b = {0, -60, 0};
  h.lifetime = 10;
  switch_on(0, h);
  move(0);
  frame();
  host_frame({&h});
  expect_agrees({&h});
  // Frame 0 has only recorded the points. Frame 1 raises the counter from 0 to 1 and starts a quad
  // whose older edge is frame 0's position, not the cleared history.
  EXPECT_EQ(word(trail(0) + trail_off::kCurrent), 0u);
  EXPECT_EQ(shalf(trail(0) + trail_off::kCounter), 0);
  move(1);
  frame();
  host_frame({&h});
  expect_agrees({&h});
  EXPECT_NE(word(trail(0) + trail_off::kCurrent), 0u);
}

TEST_F(Trails, AnExhaustedPoolStartsNoQuadAndTriesAgainEachFrame) {
  HostTrail h;
  h.b = {0, -60, 0};
  h.lifetime = 100;
  switch_on(0, h);
  for (u32 f = 0; f < 24; ++f) {
    SCOPED_TRACE(f);
    move(f);
    frame();
    host_frame({&h});
    expect_agrees({&h});
  }
  EXPECT_EQ(word(trail(0) + trail_off::kCurrent), 0u);
  // The counter is set to 1 before the outcome of the allocation matters, so it reads 1 after
  // every failed try too.
  EXPECT_EQ(shalf(trail(0) + trail_off::kCounter), 1);
  u32 allocations = 0, failures = 0;
  // Argument 2 of the logged call is what the allocator returned, with 0 for a full pool: 16
  // successes, then 8 failures in frames 16 to 23.
  for (const Call& c : calls_tagged(kCallAllocSprite)) (c.args[2] != 0 ? allocations : failures)++;
  EXPECT_EQ(allocations, kPoolRecords);
  EXPECT_EQ(failures, 24 - kPoolRecords);
}

TEST_F(Trails, ADisabledActorsTrailsAreNotStepped) {
  HostTrail h;
  h.b = {0, -60, 0};
  h.lifetime = 10;
  switch_on(0, h);
  set_byte(actor_address + kEnabled, 0);
  // No motion is needed to catch a step: any step changes the phase, so comparing the whole record
  // is enough.
  const auto before = bytes(trail(0), trail_off::kBytes);
  frame();
  EXPECT_EQ(bytes(trail(0), trail_off::kBytes), before);
}

}  // namespace
}  // namespace gear_model_trail_test
}  // namespace gear_model_test
