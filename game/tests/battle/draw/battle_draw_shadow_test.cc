// The ground shadow: skipped by the object's flag and the battle's switch; turned to the first
// part's heading, placed at the ground height, shrinking as the object rises and growing below
// its ground, sorted by its nearest corner, its shade by depth; and a host model over the
// coprocessor's reference giving the same corners, entries and shades on random objects.
#include "battle_draw_fixture.h"

namespace battle_draw_test {
namespace battle_draw_shadow_test {
namespace {

class DrawShadow : public BattleDrawTest {
 protected:
  // The four corner words sit 8 bytes apart from offset 8 of the packet. Each holds x in its low
  // half and y in its high half, so comparing whole words compares both coordinates at once.
  std::array<u32, 4> corners_at(u32 packet) const {
    return {word(packet + 8), word(packet + 16), word(packet + 24), word(packet + 32)};
  }
};
using qel_testkit::geometry_tables::cosine;
using qel_testkit::geometry_tables::sine;

using gear_model_test::host_ratan2;

// The rotation matrix of angles (0, y, 0) by the rules' formulas.
Rotation host_rotation_y(s32 angle) {
  // With the x and z angles at 0 their sines are 0 and cosines 4096, so the nine terms below
  // reduce to {cy, 0, sy, 0, 4096, 0, -sy, 0, cy}. The mask wraps a negative angle into the
  // table's 4,096 steps a turn.
  const s32 sx = 0, cx = 4096, sz = 0, cz = 4096;
  const s32 sy = sine(static_cast<u32>(angle) & 4095), cy = cosine(static_cast<u32>(angle) & 4095);
  const s32 t1 = (cz * -sy) >> 12, t2 = (sz * -sy) >> 12;
  auto h = [](s32 v) { return static_cast<s16>(v); };
  return {h((cz * cy) >> 12),
          h((-(cy * sz)) >> 12),
          h(sy),
          h(((cx * sz) >> 12) - ((sx * t1) >> 12)),
          h(((cz * cx) >> 12) + ((sx * t2) >> 12)),
          h((-(cy * sx)) >> 12),
          h(((t1 * cx) >> 12) + ((sz * sx) >> 12)),
          h(((cz * sx) >> 12) - ((cx * t2) >> 12)),
          h((cy * cx) >> 12)};
}

struct HostShadow {
  std::array<u32, 4> corners;
  u32 entry;
  u8 shade;
};

// Works out one shadow from the same inputs the module reads: the first part's heading and place,
// the height of the root over the ground for the size, then four projected corners, from whose
// nearest depth both the entry and the shade follow.
HostShadow host_shadow(const HostMatrix& camera, const HostMatrix& base, const HostMatrix& first,
                       s32 root_y, s16 ground, u16 scale, s16 w, s16 e, u32 shift) {
  HostGte g;
  g.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, kZsf3);
  g.load(g.compose(base, first));
  // A point 4096 along the part's z axis less its origin: the subtraction drops the translation
  // and leaves the axis's direction, whose x and z give the heading.
  const auto p1 = g.rt(0, 0, 4096);
  const auto p0 = g.rt(0, 0, 0);
  const s16 heading = static_cast<s16>(host_ratan2(p1[2] - p0[2], p1[0] - p0[0]));
  // The shadow takes x and z from the first part but its height from the ground, so a part moving
  // up or down does not lift it.
  HostMatrix place{host_rotation_y(-heading), {p0[0], ground, p0[2]}};
  place = g.compose(camera, place);
  // Heights grow downwards, so a raised root has a smaller y. With scale 4096 and ground 0, a root
  // at -8192 gives 4096 - 2048 = 2048, at -16384 gives 0, and at 8192 gives 6144. Without the
  // clamp at 0 a higher object would get a mirrored shadow that grows again.
  s32 k = scale - (ground - root_y) / 4;
  if (k <= 0) k = 0;
  HostMatrix diagonal{
      {static_cast<s16>(k), 0, 0, 0, static_cast<s16>(k), 0, 0, 0, static_cast<s16>(k)}, {}};
  // Just the rotation is scaled. The translation stays as composed, so the shadow shrinks about
  // its own centre.
  place.m = g.mul(place, diagonal).m;
  g.load(place);
  HostShadow out{};
  const std::array<std::array<s32, 3>, 4> points = {
      {{w, 0, e}, {-w, 0, e}, {w, 0, -e}, {-w, 0, -e}}};
  // The nearest depth is kept in quarters, seeded from corner 0 so that the 0 it starts with
  // cannot win the comparison.
  s32 nearest = 0;
  for (u32 i = 0; i < 4; i++) {
    const auto [xy, z] = g.rtps(static_cast<s16>(points[i][0]), 0, static_cast<s16>(points[i][2]));
    out.corners[i] = xy;
    if (i == 0 || (z >> 2) < nearest) nearest = z >> 2;
  }
  out.entry = static_cast<u32>(nearest >> shift);
  // The entry is capped at 728 before the division, so the shade runs from 107 down to 107 - 91 =
  // 16 and cannot wrap below zero in its byte.
  out.shade = static_cast<u8>(107 - std::min<s32>(static_cast<s32>(out.entry), 728) / 8);
  return out;
}

TEST_F(DrawShadow, TheFlagAndTheSwitchLeaveEverythingAlone) {
  // Each round closes one gate and leaves the other open: first the object's flag with the switch
  // on, then the switch off with the flag clear. The shade of 77 is a marker that a drawn shadow
  // would overwrite.
  for (const bool flag : {true, false}) {
    const u32 o = make_object(0, 2);
    set_half(o + obj::kFlags, flag ? 1 : 0);
    set_byte(kShadowsEnabled, flag ? 1 : 0);
    set_byte(o + obj::kShade, 77);
    call(kDrawObjects, {0});
    EXPECT_TRUE(linked().empty());
    EXPECT_EQ(byte(o + obj::kShade), 77);
    EXPECT_EQ(corners_at(o + obj::kShadowPackets), (std::array<u32, 4>{}));
  }
}

TEST_F(DrawShadow, SizeFollowsTheHeightAboveTheGround) {
  set_matrix(kCameraMatrix, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}, {0, 0, 3000});  // looking down
  const u32 o = make_object(0, 2);
  set_half(o + obj::kFlags, 0);
  set_half(o + obj::kHalfWidth, 1000);
  set_half(o + obj::kHalfDepth, 500);
  set_shalf(o + obj::kGround, 0);
  // Adds the x and y distances between two opposite corners, so the measure does not depend on
  // which way the shadow is turned.
  auto span = [&](s32 root_y) {
    set(entry(o, 0) + part::kPosition + 4, static_cast<u32>(root_y));
    call(kDrawObjects, {0});
    // Corners 0 and 3 are opposite.
    const u32 q = o + obj::kShadowPackets;
    return std::abs(shalf(q + 8) - shalf(q + 32)) + std::abs(shalf(q + 10) - shalf(q + 34));
  };
  const s32 at_ground = span(0);
  EXPECT_GT(at_ground, 40);
  EXPECT_EQ(span(-4 * 4096), 0) << "lifted by 4s: size 0";
  EXPECT_EQ(span(-5 * 4096), 0) << "higher still";
  EXPECT_LT(span(-2 * 4096), at_ground) << "lifted by 2s: half the size";
  // Two scales below the ground the size is 4096 + 2048, half as large again.
  EXPECT_GT(span(2 * 4096), at_ground) << "below its ground: larger than its scale";
  // All four corners at the centre when the size is 0.
  span(-4 * 4096);
  const auto c = corners_at(o + obj::kShadowPackets);
  EXPECT_EQ(c[0], c[1]);
  EXPECT_EQ(c[0], c[2]);
  EXPECT_EQ(c[0], c[3]);
}

TEST_F(DrawShadow, FarShadowsStopAtShade16) {
  set(kDepthShiftWord, 0);
  // With the depth shift at 0 the entry is the depth over 4: 3200 gives 800, past the cap of 728,
  // while 800 gives 200 and a shade of 107 - 25 = 82.
  const u32 o = make_object(0, 2);
  set_half(o + obj::kFlags, 0);
  set_matrix(kCameraMatrix, identity(), {0, 0, 3200});
  call(kDrawObjects, {0});
  const auto l = linked();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l.begin()->first, 800u) << "linked at its own depth";
  EXPECT_EQ(l.begin()->second, (std::vector<u32>{o + obj::kShadowPackets}));
  EXPECT_EQ(byte(o + obj::kShade), 16);
  set_matrix(kCameraMatrix, identity(), {0, 0, 800});
  clear_ot();
  call(kDrawObjects, {0});
  EXPECT_EQ(byte(o + obj::kShade), 107 - 200 / 8);
}

TEST_F(DrawShadow, CornersEntriesAndShadesAgreeWithTheHostModel) {
  std::mt19937 rng(28132);
  std::uniform_int_distribution<s32> m(-4096, 4096), small(-300, 300), far(2500, 9000);
  std::uniform_int_distribution<s32> height(-20000, 20000), size(0, 2000), scale(0, 8192);
  // The entries are independent random numbers, so these matrices are not true rotations and the
  // rounding is tried on skewed input too. The translation reaches up to the given distance on
  // each axis.
  auto random_matrix = [&](s32 reach) {
    HostMatrix h;
    for (auto& v : h.m) v = static_cast<s16>(m(rng));
    for (auto& v : h.t) v = small(rng) * reach / 300;
    return h;
  };
  for (u32 n = 0; n < 5000; n++) {
    const u32 buffer = n & 1;
    set(kBuffer, buffer);
    clear_ot();
    const u32 parts = n % 4 == 0 ? 1 : 3;  // a root alone stands its shadow under the root
    // Eleven slots against two buffers: a slot comes back with the other buffer, so the
    // untouched-packet check at the end of the loop needs make_object to leave both packets
    // zeroed.
    const u32 o = make_object(n % 11, parts);
    set_half(o + obj::kFlags, 0);
    HostMatrix camera{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {small(rng), small(rng), far(rng)}};
    if (n % 3 == 0) camera.m = {4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
    const HostMatrix base = random_matrix(2000);
    const HostMatrix first = random_matrix(1000);
    const s32 root_y = height(rng);
    // A quarter of the range, at most 5000 either way, so that the ground fits the object's 16-bit
    // field.
    const s16 ground = static_cast<s16>(height(rng) / 4);
    const u16 s = static_cast<u16>(scale(rng));
    const s16 w = static_cast<s16>(size(rng)), e = static_cast<s16>(size(rng));
    set_matrix(kCameraMatrix, camera);
    set_matrix(entry(o, 0) + part::kBase, base);
    set_matrix(entry(o, parts == 1 ? 0 : 1) + part::kWorld, first);
    set(entry(o, 0) + part::kPosition + 4, static_cast<u32>(root_y));
    set_shalf(o + obj::kGround, ground);
    set_half(o + obj::kScale, s);
    set_shalf(o + obj::kHalfWidth, w);
    set_shalf(o + obj::kHalfDepth, e);
    call(kShadow, {o});
    const HostShadow h = host_shadow(camera, base, first, root_y, ground, s, w, e, kDepthShift);
    const u32 packet = o + obj::kShadowPackets + 40 * buffer;
    SCOPED_TRACE(testing::Message() << "case " << n);
    ASSERT_EQ(corners_at(packet), h.corners);
    ASSERT_EQ(byte(o + obj::kShade), h.shade);
    const auto l = linked();
    ASSERT_EQ(l.size(), 1u);
    ASSERT_EQ(l.begin()->first, h.entry);
    ASSERT_EQ(l.begin()->second, (std::vector<u32>{packet}));
    ASSERT_EQ(corners_at(o + obj::kShadowPackets + 40 * (1 - buffer)), (std::array<u32, 4>{}));
  }
}

}  // namespace
}  // namespace battle_draw_shadow_test
}  // namespace battle_draw_test
