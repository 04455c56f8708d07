// The light trackers and the point-light rows: a tracker follows a part of its object, or stays
// at its offset with no object; the stage colour matrix is loaded; each object's rows 1 and 2
// point towards the trackers, weakened with distance. Host models written from the rules, over
// the host reference of the coprocessor, agree with the module on random inputs.
#include "battle_draw_fixture.h"

namespace battle_draw_test {
namespace battle_draw_lights_test {
namespace {

using DrawLights = BattleDrawTest;

// The rules' tracker position: base times part, the offset turned and moved, low 16 bits.
std::array<s16, 3> host_tracker(const HostMatrix& base, const HostMatrix& part_world,
                                std::array<s16, 3> offset) {
  HostGte g;
  g.load(g.compose(base, part_world));
  const auto v = g.rt(offset[0], offset[1], offset[2]);
  return {static_cast<s16>(v[0]), static_cast<s16>(v[1]), static_cast<s16>(v[2])};
}

// The rules' point-light row for one tracker.
std::array<s16, 3> host_row(std::array<s16, 3> tracker, s16 r, std::array<s32, 3> root, s16 sy,
                            u16 s, s16 h) {
  if (r == 0) return {0, 0, 0};
  const u32 k = static_cast<u32>((sy * s) >> 12) * static_cast<u32>(h);
  const u32 c = (static_cast<u32>(root[1]) - k) >> 13;
  const s32 dx = static_cast<s16>(tracker[0] - static_cast<s16>(root[0]));
  const s32 dy = static_cast<s16>(tracker[1] - static_cast<s16>(c));
  const s32 dz = static_cast<s16>(tracker[2] - static_cast<s16>(root[2]));
  const u32 sum = static_cast<u32>(dx * dx) + static_cast<u32>(dz * dz) + static_cast<u32>(dy * dy);
  const s32 d = HostGte::square_root(static_cast<s32>(sum)) + 1;
  std::array<s16, 3> row{};
  const s32 v[3] = {dx, dy, dz};
  for (u32 i = 0; i < 3; i++) {
    const s32 q = HostGte::div(v[i] * 4096, d);
    row[i] = static_cast<s16>(HostGte::div(q * r, r + d));
  }
  return row;
}

HostMatrix random_matrix(std::mt19937& rng, s32 reach) {
  std::uniform_int_distribution<s32> m(-4096, 4096), t(-reach, reach);
  HostMatrix h;
  for (auto& e : h.m) e = static_cast<s16>(m(rng));
  for (auto& e : h.t) e = t(rng);
  return h;
}

TEST_F(DrawLights, TrackersFollowTheirPartOrStayAtTheirOffset) {
  const u32 o = make_object(2, 3, {100, -50, 300});
  set_matrix(entry(o, 2) + part::kWorld, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, {10, 20, 30});
  struct Case {
    const char* what;
    s16 active, object, part;
    std::array<s16, 3> offset, expected;
  };
  const Case cases[] = {
      {"off keeps its place", 0, 2, 2, {5, 6, 7}, {-1, -2, -3}},
      {"no object: at the offset", 9, -1, 2, {5, 6, 7}, {5, 6, 7}},
      {"an empty entry: at the offset", 9, 4, 2, {5, 6, 7}, {5, 6, 7}},
      {"past the table: at the offset", 9, 40, 2, {5, 6, 7}, {5, 6, 7}},
      // The part turned a quarter about y: (x, y, z) goes to (z, y, -x), then moved.
      {"on the part", 9, 2, 2, {5, 6, 7}, {100 + 10 + 7, -50 + 20 + 6, 300 + 30 - 5}},
      {"the part's origin", 9, 2, 2, {0, 0, 0}, {110, -30, 330}},
  };
  set(kObjects + 4 * 40, o);  // what lies past the table looks like an object
  for (const Case& c : cases) {
    set_tracker(1, c.offset, c.active, c.object, c.part);
    for (u32 i = 0; i < 3; i++) set_shalf(kTrackers + 20 + 2 * i, -1 - static_cast<s32>(i));
    call(kUpdateTrackers);
    EXPECT_EQ(tracker_position(1), c.expected) << c.what;
  }
}

TEST_F(DrawLights, CoordinatesKeepTheirLow16BitsAndTheColourMatrixIsLoaded) {
  const u32 o = make_object(0, 2, {70000, 0, -70000});
  set_tracker(0, {0, 0, 0}, 1, 0, 1);
  set_matrix(kColors, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0});
  call(kUpdateTrackers);
  EXPECT_EQ(tracker_position(0), (std::array<s16, 3>{4464, 0, -4464}));
  EXPECT_EQ(control(16), 0x00020001u);
  EXPECT_EQ(control(17), 0x00040003u);
  EXPECT_EQ(control(20), 9u);
  (void)o;
}

TEST_F(DrawLights, DrawingOffStillMovesTheTrackers) {
  const u32 o = make_object_of(0, {{0}});
  set_tracker(0, {0, 0, 0}, 1, 0, 1);
  set_byte(kDrawingOn, 0);
  set_matrix(entry(o, 0) + part::kBase, identity(), {12, 34, 56});
  call(kFrames, {1, 0});
  EXPECT_EQ(tracker_position(0), (std::array<s16, 3>{12, 34, 56}));
  EXPECT_TRUE(calls(kCallDrawModel).empty());
  set_byte(kDrawingOn, 1);
  call(kFrames, {1, 0});
  EXPECT_EQ(calls(kCallDrawModel).size(), 1u);
}

TEST_F(DrawLights, TrackerPositionsAgreeWithTheHostModel) {
  std::mt19937 rng(228);
  std::uniform_int_distribution<s32> v(-4000, 4000);
  const u32 o = make_object(5, 4);
  for (u32 n = 0; n < 2000; n++) {
    const HostMatrix base = random_matrix(rng, 100000), world = random_matrix(rng, 40000);
    const u32 p = 1 + n % 3;
    set_matrix(entry(o, 0) + part::kBase, base);
    set_matrix(entry(o, p) + part::kWorld, world);
    const std::array<s16, 3> offset = {static_cast<s16>(v(rng)), static_cast<s16>(v(rng)),
                                       static_cast<s16>(v(rng))};
    set_tracker(n & 1, offset, 1, 5, static_cast<s16>(p));
    call(kUpdateTrackers);
    ASSERT_EQ(tracker_position(n & 1), host_tracker(base, world, offset)) << "case " << n;
  }
}

TEST_F(DrawLights, PointLightRowsOfTheRules) {
  const u32 o = make_object(0, 1, {0, 0, 0});
  ASSERT_EQ(call(kSquareRoot, {1024 * 1024}), 1024u);
  struct Case {
    const char* what;
    s16 r;
    std::array<s16, 3> tracker;
    std::array<s32, 3> root;
    s16 height;
    std::array<s16, 3> expected;
  };
  const Case cases[] = {
      {"off", 0, {500, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}},
      {"at the light centre", 100, {0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0}},
      // d = 1025, q = 4092, 4092 x 1024 / 2049 = 2045: the kit's root table gives 1024 exactly at
      // 1024 (at 1,000 it gives 999, so the 1,000-unit example of the rules needs the retail
      // table).
      {"r 1024 at 1,024 units", 1024, {1024, 0, 0}, {0, 0, 0}, 0, {2045, 0, 0}},
      {"r 1024 at 1,024 units along -z", 1024, {0, 0, -1024}, {0, 0, 0}, 0, {0, 0, -2045}},
      // 40,000 apart wraps to -25,536: the light turns to -x, weakened by 1000 / 26537.
      {"wrapping", 1000, {20000, 0, 0}, {-20000, 0, 0}, 0, {-154, 0, 0}},
      // Standing at y 0 with height 8192 at scales 4096: the centre is 4096 above, so a
      // tracker there is at the centre.
      {"half the height above the ground", 100, {0, -4096, 0}, {0, 0, 0}, 8192, {0, 0, 0}},
      {"the object's own y by 8192ths", 100, {0, 1, 0}, {0, 8192, 0}, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    set_matrix(kLightMatrix, {7, 7, 7, 9, 9, 9, 9, 9, 9}, {0, 0, 0});
    set_tracker(0, {0, 0, 0}, c.r, -1, 0);
    set_tracker(1, {0, 0, 0}, 0, -1, 0);
    for (u32 i = 0; i < 3; i++) {
      set_shalf(kTrackers + 2 * i, c.tracker[i]);
      set(entry(o, 0) + part::kPosition + 4 * i, static_cast<u32>(c.root[i]));
    }
    set_shalf(o + obj::kHeight, c.height);
    call(kPointLights, {o});
    EXPECT_EQ(light_row(1), c.expected) << c.what;
    EXPECT_EQ(light_row(2), (std::array<s16, 3>{0, 0, 0})) << c.what;
    EXPECT_EQ(light_row(0), (std::array<s16, 3>{7, 7, 7})) << c.what << ": row 0 untouched";
  }
}

TEST_F(DrawLights, PointLightRowsAgreeWithTheHostModel) {
  // Differences below 26,754 keep the sum of squares under 2^31, where the root is defined.
  std::mt19937 rng(28131);
  std::uniform_int_distribution<s32> near(-2000, 2000), far(-26000, 26000), reach(-2000, 30000);
  std::uniform_int_distribution<s32> wide(-2000000, 2000000), scale(0, 8192), height(-3000, 3000);
  const u32 o = make_object(0, 1);
  for (u32 n = 0; n < 100000; n++) {
    const std::array<s32, 3> root = {wide(rng), wide(rng) * 500, wide(rng)};
    const u16 s = static_cast<u16>(scale(rng));
    const s16 sy = static_cast<s16>(scale(rng)), h = static_cast<s16>(height(rng));
    for (u32 i = 0; i < 3; i++)
      set(entry(o, 0) + part::kPosition + 4 * i, static_cast<u32>(root[i]));
    set_half(o + obj::kScale, s);
    set_shalf(entry(o, 0) + part::kScale + 2, sy);
    set_shalf(o + obj::kHeight, h);
    const u32 centre_y =
        (static_cast<u32>(root[1]) - static_cast<u32>((sy * s) >> 12) * static_cast<u32>(h)) >> 13;
    const s32 centre[3] = {root[0], static_cast<s32>(centre_y), root[2]};
    std::array<std::array<s16, 3>, 2> t{};
    std::array<s16, 2> r{};
    for (u32 k = 0; k < 2; k++) {
      r[k] = n % 7 == k ? 0 : static_cast<s16>(reach(rng));
      for (u32 i = 0; i < 3; i++)
        t[k][i] = static_cast<s16>(centre[i] + (n % 5 == 0 ? far(rng) : near(rng)));
      set_shalf(kTrackers + 20 * k + 6, r[k]);
      for (u32 i = 0; i < 3; i++) set_shalf(kTrackers + 20 * k + 2 * i, t[k][i]);
    }
    call(kPointLights, {o});
    for (u32 k = 0; k < 2; k++) {
      ASSERT_EQ(light_row(k + 1), host_row(t[k], r[k], root, sy, s, h))
          << "case " << n << " tracker " << k;
    }
  }
}

}  // namespace
}  // namespace battle_draw_lights_test
}  // namespace battle_draw_test
