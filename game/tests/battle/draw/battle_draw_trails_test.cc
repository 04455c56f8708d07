// The trails: a quad starts on a fresh record and after every period (0: each frame; 3: every
// third), its trailing edge from the last frame's points and its leading edge following the
// segment; the count wraps at 65535 and skips a frame; a pool with no free record starts no
// quad and the open one is kept; off trails stay as they are; and a host model over the
// coprocessor's reference following 300 frames of random motion in both spaces.
#include <algorithm>

#include "battle_draw_fixture.h"

namespace battle_draw_test {
namespace battle_draw_trails_test {
namespace {

// Marks a missing pool index in the host model. The module's record holds address 0 in that case,
// so the two are converted before they are compared.
constexpr u32 kNone = 0xFFFFFFFF;

class DrawTrails : public BattleDrawTest {
 protected:
  std::vector<u8> bytes(u32 a, u32 n) const { return {memory + a, memory + a + n}; }
  u32 open_of(u32 record) const { return word(record + trail::kOpen); }
  // Index k equal to the pool's size gives the spare record that follows the free ones.
  static u32 sprite_at(u32 k) { return kPoolRecords + sprite::kBytes * k; }
  // Gathers four corners of x, y and z, stored 8 bytes apart. The fourth halfword of a corner is
  // left out because other fields live there: 14 is kProjected, 22 is kAge and 30 is kLifetime.
  std::array<s16, 12> corners(u32 s) const {
    std::array<s16, 12> c{};
    const u32 at[12] = {0, 2, 4, 8, 10, 12, 16, 18, 20, 24, 26, 28};
    for (u32 i = 0; i < 12; i++) c[i] = shalf(s + at[i]);
    return c;
  }
};

// The rules' trail, with the pool's free records as the allocation hands them out.
struct HostPool {
  struct Quad {
    // Corner order is A trailing, A leading, B trailing, B leading, so corner n starts at c[3 *
    // n].
    std::array<s16, 12> c{};
    // An age of -1 marks the record free; starting a quad sets it to 0.
    s16 projected = 0, age = -1, lifetime = 0;
    std::array<u16, 3> color{};
    std::array<s16, 3> fade{};
  };
  std::vector<Quad> quads;
  // The search begins here and does not turn back, so a record freed below it stays out of reach
  // until this is set to 0 again.
  s16 next = 0;
  // Finds a record without claiming it: the caller must set its age before the record counts as
  // taken. With next at 2 and record 2 in use, it returns 3 and leaves next at 4. A failed search
  // leaves next unchanged.
  u32 alloc() {
    for (u32 k = static_cast<u32>(next); k < quads.size(); k++) {
      if (quads[k].age != -1) continue;
      next = static_cast<s16>(k + 1);
      return k;
    }
    return kNone;
  }
};

struct HostTrail {
  TrailSpec spec;
  u16 index = 0, frames = 0;
  u32 open = kNone;
  // Two slots picked by the index's low bit. The index moves by one a frame, so the other slot
  // holds the previous frame's point.
  std::array<std::array<s32, 3>, 2> world_a{}, world_b{};
  // Screen points packed as x in the low half and y in the high half. The index counts down, so
  // older points lie at higher entries, modulo 8.
  std::array<u32, 8> ring_a{}, ring_b{};

  void step(HostGte& g, const HostMatrix& base, const HostMatrix& view_base,
            const HostMatrix& world, HostPool& pool) {
    // Counts down through 7 to 0 and round again; a fresh index of 0 becomes 7.
    const u32 k = (index - 1u) & 7;
    index = static_cast<u16>(k);
    if (spec.world) {
      g.load(g.compose(base, world));
      world_a[k & 1] = g.rt(spec.a[0], spec.a[1], spec.a[2]);
      world_b[k & 1] = g.rt(spec.b[0], spec.b[1], spec.b[2]);
    } else {
      g.load(g.compose(view_base, world));
      ring_a[k] = g.rtps(spec.a[0], spec.a[1], spec.a[2]).first;
      ring_b[k] = g.rtps(spec.b[0], spec.b[1], spec.b[2]).first;
    }
    // The points are already in the history by now, so a frame that returns early below still
    // leaves the next one a correct previous point.
    frames = static_cast<u16>(frames + 1);
    if (frames == 0) return;
    // A start leaves the count at 1. With period 3 the next frames make it 2, 3 and 4, and 3 < 4
    // starts a quad on the third. Zero and negative periods pass each frame while the count is
    // small. Having no open quad forces the first start whatever the period.
    if (spec.period < static_cast<s16>(frames) || open == kNone) {
      const u32 s = pool.alloc();
      // Leaves before the stretching below, so the open quad keeps its old leading edge, and the
      // raised count makes the next frame try again.
      if (s == kNone) return;
      // Must come before the ring is read below: with the count at 1, k + frames is the previous
      // frame's entry, while an old count of 4 would reach four frames back.
      frames = 1;
      open = s;
      HostPool::Quad& q = pool.quads[s];
      q.projected = spec.world ? 1 : 0;
      q.age = 0;
      q.lifetime = static_cast<s16>(spec.lifetime);
      q.color = spec.color;
      q.fade = spec.fade;
      if (spec.world) {
        put(q, 0, world_a[(k & 1) ^ 1]);
        put(q, 2, world_b[(k & 1) ^ 1]);
      } else {
        put(q, 0, ring_a[(k + frames) & 7]);
        put(q, 2, ring_b[(k + frames) & 7]);
      }
    }
    // Runs on the starting frame too, so a new quad gets both edges at once. The open index is not
    // cleared when the pool retires its record.
    HostPool::Quad& q = pool.quads[open];
    if (spec.world) {
      put(q, 1, world_a[k & 1]);
      put(q, 3, world_b[k & 1]);
    } else {
      put(q, 1, ring_a[k]);
      put(q, 3, ring_b[k]);
    }
  }
  static void put(HostPool::Quad& q, u32 corner, const std::array<s32, 3>& v) {
    // Keeps the low 16 bits of each coordinate, as the record's halfwords do.
    for (u32 i = 0; i < 3; i++) q.c[3 * corner + i] = static_cast<s16>(v[i]);
  }
  // Writes x and y and leaves z alone, so a record used earlier by a world trail keeps its old z.
  // The comparison of all twelve values relies on this.
  static void put(HostPool::Quad& q, u32 corner, u32 xy) {
    q.c[3 * corner] = static_cast<s16>(xy);
    q.c[3 * corner + 1] = static_cast<s16>(xy >> 16);
  }
};

TEST_F(DrawTrails, PeriodsStartQuadsAndStretchTheOpenOne) {
  struct Case {
    s16 period;
    std::vector<u32> starts;  // frames (from 0) on which a new quad starts
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7}}, {3, {0, 3, 6}}, {-5, {0, 1, 2, 3, 4, 5, 6, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period);
    // A new pool for each case; 16 records cover the eight quads that a start on each frame needs.
    make_pool(16);
    const u32 o = make_object(0, 2);
    TrailSpec t;
    t.period = c.period;
    const u32 r = give_trails(o, {t});
    for (u32 f = 0; f < 8; f++) {
      clear_log();
      // Moves the part 10 units along x a frame, so an x coordinate tells which frame its point
      // came from.
      set_matrix(entry(o, 1) + part::kWorld, identity(), {static_cast<s32>(10 * f), 0, 0});
      call(kDrawObjects, {0});
      const bool started = std::ranges::find(c.starts, f) != c.starts.end();
      EXPECT_EQ(calls(kCallAllocSprite).size(), started ? 1u : 0u) << "frame " << f;
      const u32 s = open_of(r);
      // The leading edge is this frame's A and B.
      EXPECT_EQ(shalf(s + 8), static_cast<s16>(10 * f));
      EXPECT_EQ(shalf(s + 26), -100);
      // The trailing edge is where the quad started from: the frame before its start.
      u32 start = 0;
      // Finds the latest start up to this frame. For period 3 and frame 5 that is 3, so the
      // trailing x must be 20, from frame 2.
      for (const u32 x : c.starts)
        if (x <= f) start = x;
      if (start > 0) {
        EXPECT_EQ(shalf(s + 0), static_cast<s16>(10 * (start - 1))) << "frame " << f;
      }
    }
  }
}

TEST_F(DrawTrails, AFreshRecordStartsFromWhatItsHistoryHeld) {
  make_pool(4);
  const u32 o = make_object(0, 2);
  TrailSpec world, screen;
  screen.world = 0;
  const u32 r = give_trails(o, {world, screen});
  // History index 0 steps to 7: slot 1 is this frame's, slot 0 last frame's; ring entry 0 is
  // last frame's.
  for (u32 i = 0; i < 3; i++) set(r + trail::kHistoryA + 4 * i, 1000 + i);
  for (u32 i = 0; i < 3; i++) set(r + trail::kHistoryB + 4 * i, 2000 + i);
  set(r + trail::kBytes + trail::kHistoryA, 0x00420041);
  set(r + trail::kBytes + trail::kHistoryB, 0x00440043);
  call(kDrawObjects, {0});
  const u32 a = open_of(r), b = open_of(r + trail::kBytes);
  EXPECT_EQ(a, sprite_at(0));
  EXPECT_EQ(b, sprite_at(1));
  EXPECT_EQ(corners(a)[0], 1000);
  EXPECT_EQ(corners(a)[2], 1002);
  EXPECT_EQ(corners(a)[6], 2000);
  // The low half 0x41 is x and the high half 0x42 is y.
  EXPECT_EQ((std::array<s16, 2>{corners(b)[0], corners(b)[1]}), (std::array<s16, 2>{0x41, 0x42}));
  EXPECT_EQ((std::array<s16, 2>{corners(b)[6], corners(b)[7]}), (std::array<s16, 2>{0x43, 0x44}));
  EXPECT_EQ(shalf(a + sprite::kProjected), 1);
  EXPECT_EQ(shalf(b + sprite::kProjected), 0);
  EXPECT_EQ(shalf(a + sprite::kAge), 0);
  EXPECT_EQ(half(a + sprite::kLifetime), 20);
  EXPECT_EQ(half(a + sprite::kColor + 2), 64 * 100);
  EXPECT_EQ(shalf(a + sprite::kFade + 4), 16);
  EXPECT_EQ(half(r + trail::kIndex), 7);
  EXPECT_EQ(half(r + trail::kFrames), 1);
}

TEST_F(DrawTrails, TheCountWrapsAndAFullPoolKeepsTheOpenQuad) {
  make_pool(1);
  const u32 o = make_object(0, 2);
  TrailSpec t;
  t.period = 0;
  TrailSpec off;
  off.part = -1;
  const u32 r = give_trails(o, {t, off});
  call(kDrawObjects, {0});
  const u32 s = open_of(r);
  ASSERT_EQ(s, sprite_at(0));
  // Copies of whole records, so a write to any field shows, not just to the corners.
  const auto quad = bytes(s, sprite::kBytes);
  const auto spare = bytes(sprite_at(1), sprite::kBytes);
  const auto off_before = bytes(r + trail::kBytes, trail::kBytes);
  set_matrix(entry(o, 1) + part::kWorld, identity(), {500, 0, 0});
  call(kDrawObjects, {0});  // period 0 wants a new quad; none is free
  EXPECT_EQ(open_of(r), s);
  EXPECT_EQ(bytes(s, sprite::kBytes), quad) << "the open quad is not stretched";
  EXPECT_EQ(bytes(sprite_at(1), sprite::kBytes), spare) << "the spare record is not written";
  EXPECT_EQ(half(r + trail::kFrames), 2) << "the count goes on, to try again";
  EXPECT_EQ(bytes(r + trail::kBytes, trail::kBytes), off_before) << "an off trail";
  // A count of 65535 wraps to 0: nothing more that frame.
  make_pool(4);
  // The pool now has free records, so the wrapped count alone must account for the missing start.
  set_half(r + trail::kFrames, 65535);
  clear_log();
  set_matrix(entry(o, 1) + part::kWorld, identity(), {900, 0, 0});
  // Taken after the pool is laid out again, because that rewrites the record at s.
  const auto open_before = bytes(s, sprite::kBytes);
  call(kDrawObjects, {0});
  EXPECT_EQ(bytes(s, sprite::kBytes), open_before) << "the open quad is not stretched either";
  EXPECT_EQ(half(r + trail::kFrames), 0);
  EXPECT_TRUE(calls(kCallAllocSprite).empty());
  EXPECT_EQ(open_of(r), s);
}

TEST_F(DrawTrails, ThreeHundredFramesAgreeWithTheHostModel) {
  // A fixed seed, so a failing frame can be reproduced.
  std::mt19937 rng(28135);
  std::uniform_int_distribution<s32> m(-4096, 4096), t(-400, 400), period(0, 4), coin(0, 9);
  std::uniform_int_distribution<s32> eye(2500, 6000);
  const u32 n = 40;
  make_pool(n);
  HostPool pool;
  pool.quads.resize(n);
  const u32 o = make_object(0, 3);
  std::vector<HostTrail> host(4);
  std::vector<TrailSpec> specs;
  for (u32 k = 0; k < 4; k++) {
    TrailSpec s;
    // Parts alternate while the first two trails are world and the last two screen, so both spaces
    // are tried on both parts.
    s.part = static_cast<s16>(1 + k % 2);
    s.world = k < 2 ? 1 : 0;
    s.semi = static_cast<u8>(k);
    s.a = {static_cast<s16>(t(rng)), static_cast<s16>(t(rng)), static_cast<s16>(t(rng))};
    s.b = {static_cast<s16>(t(rng)), static_cast<s16>(t(rng)), static_cast<s16>(t(rng))};
    s.period = static_cast<s16>(period(rng));
    s.lifetime = static_cast<u16>(10 + k);
    specs.push_back(s);
    host[k].spec = s;
  }
  const u32 records = give_trails(o, specs);
  auto random_matrix = [&](s32 reach) {
    HostMatrix h;
    for (auto& v : h.m) v = static_cast<s16>(m(rng));
    // Scales the ±400 draw to ±reach, multiplying first to keep precision: 200 with a reach of
    // 1500 gives 750.
    for (auto& v : h.t) v = t(rng) * reach / 400;
    return h;
  };
  u32 started = 0;
  for (u32 frame = 0; frame < 300; frame++) {
    const HostMatrix base = random_matrix(1500);
    const HostMatrix camera{identity(), {t(rng), t(rng), eye(rng)}};
    // Entry 0 stands for the root and just keeps the indices equal to part numbers; the trails use
    // parts 1 and 2.
    std::array<HostMatrix, 3> worlds = {HostMatrix{identity(), {}}, random_matrix(600),
                                        random_matrix(600)};
    set_matrix(kCameraMatrix, camera);
    set_matrix(entry(o, 0) + part::kBase, base);
    for (u32 p = 1; p < 3; p++) set_matrix(entry(o, p) + part::kWorld, worlds[p]);
    // The pool retires a few quads now and then, as its drawing would.
    if (coin(rng) == 0) {
      for (u32 q = 0; q < n; q += 3) {
        pool.quads[q].age = -1;
        set_shalf(sprite_at(q) + sprite::kAge, -1);
      }
      // The model's search position and the module's go back to 0 together; otherwise the retired
      // records would stay out of reach or the two would pick different ones.
      pool.next = 0;
      set_shalf(kPool + 6, 0);
    }
    call(kDrawObjects, {0});
    HostGte g = host_gte();
    const HostMatrix view_base = g.compose(camera, base);
    // The trails share one pool, so they must step in record order to be handed the same records
    // as in the module.
    for (HostTrail& h : host) {
      const u32 before = h.open;
      h.step(g, base, view_base, worlds[static_cast<u32>(h.spec.part)], pool);
      // A quad that starts in the same record as the one it replaces is not counted, so this is a
      // lower bound.
      if (h.open != before) started++;
    }
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    for (u32 k = 0; k < 4; k++) {
      const u32 r = records + trail::kBytes * k;
      ASSERT_EQ(half(r + trail::kIndex), host[k].index);
      ASSERT_EQ(half(r + trail::kFrames), host[k].frames) << "trail " << k;
      ASSERT_EQ(open_of(r), host[k].open == kNone ? 0 : sprite_at(host[k].open)) << "trail " << k;
    }
    for (u32 q = 0; q < n; q++) {
      const HostPool::Quad& h = pool.quads[q];
      const u32 s = sprite_at(q);
      ASSERT_EQ(shalf(s + sprite::kAge), h.age) << "quad " << q;
      // A free record's remaining contents are not compared.
      if (h.age == -1) continue;
      ASSERT_EQ(corners(s), h.c) << "quad " << q;
      ASSERT_EQ(shalf(s + sprite::kProjected), h.projected);
      ASSERT_EQ(shalf(s + sprite::kLifetime), h.lifetime);
    }
  }
  // Guards against a run that agrees merely because few quads started; four trails over 300 frames
  // could start 1200 at most.
  EXPECT_GT(started, 300u);
}

}  // namespace
}  // namespace battle_draw_trails_test
}  // namespace battle_draw_test
