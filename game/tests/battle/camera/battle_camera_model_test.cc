// The camera's frame in mode 1 against a host model written from the rules: framing a seeded
// slot layout and mask under seeded framing angles, projection distances and up vectors, the
// easing, the angles and range, and the look-at matrix from the eased view points, on the host
// reference of the geometry coprocessor.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "battle_camera_fixture.h"
#include "gte/gte.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace battle_camera_test {
namespace battle_camera_model_test {
namespace {

namespace tables = qel_testkit::geometry_tables;
using s64 = std::int64_t;
using Vec = std::array<s32, 3>;
using Rows = std::array<s16, 9>;
constexpr u32 kGteControl = gte::kControl;

// One test case: the slots and settings, plus the camera state before the step. That prior state
// matters because eye, target and framed_range stay as they are when nothing is framed.
struct Layout {
  struct Slot {
    bool present = false, hidden = false, gear = false;
    Vec position{};  // 16.16
    u16 height = 0;
  };
  // Slot 10 is placed in memory like the others, but frame() walks slots 0 to 9, so a mask of 1 <<
  // 10 frames nothing.
  std::array<Slot, 11> slots;
  s32 mask = 0, h = 256, fraction = 512;
  Vec angles{}, up{};
  u8 skip = 0;
  Vec eye{}, target{}, view_eye{}, view_target{};
  s32 framed_range = 0;
};

// Both step() and module_result() fill this by position in braces, so reordering the first eight
// members would silently swap values.
struct Result {
  Vec eye{}, target{}, view_eye{}, view_target{};
  s32 framed_range = 0, range = 0, pitch = 0, yaw = 0;
  Rows rows{};
  Vec t{};
  bool operator==(const Result&) const = default;
};

// Floor of the square root. The double is only an estimate, since large n lose low bits in the
// conversion, and the two loops correct it: 15 gives 3, 16 gives 4.
s32 isqrt(std::uint64_t n) {
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return static_cast<s32>(r);
}
// Wraps to a signed halfword instead of saturating: 40000 becomes -25536.
s16 low(s32 v) { return static_cast<s16>(v); }

using gear_model_test::host_ratan2;

// The register state in g carries over between methods. The screen registers have to be loaded by
// screen_into() before step(), or the projection in spread_at() has no offset or distance to work
// with.
struct HostCamera {
  gear_model_test::HostGte g;

  // Each product is shifted back by 12 on its own, and the bits lost at each shift are part of the
  // expected result, so the terms cannot be regrouped. With pitch alone the rows are {4096, 0, 0},
  // {0, cx, -sx}, {0, sx, cx}.
  Rows rotation(const Vec& angles) const {
    const s32 sx = tables::sine(angles[0] & 0xFFF), cx = tables::cosine(angles[0] & 0xFFF);
    const s32 sy = tables::sine(angles[1] & 0xFFF), cy = tables::cosine(angles[1] & 0xFFF);
    const s32 sz = tables::sine(angles[2] & 0xFFF), cz = tables::cosine(angles[2] & 0xFFF);
    return {low((cz * cy) >> 12),
            low(((cz * ((sy * sx) >> 12)) >> 12) - ((cx * sz) >> 12)),
            low(((cz * ((cx * sy) >> 12)) >> 12) + ((sz * sx) >> 12)),
            low((cy * sz) >> 12),
            low(((cz * cx) >> 12) + ((((sy * sx) >> 12) * sz) >> 12)),
            low(((((cx * sy) >> 12) * sz) >> 12) - ((cz * sx) >> 12)),
            low(-sy),
            low((cy * sx) >> 12),
            low((cy * cx) >> 12)};
  }
  Vec apply(const Rows& m, const Vec& v) {
    g.set_rotation(m);
    g.set_v(0, v[0], v[1], v[2]);
    g.run(0x00086012);
    return g.mac();
  }
  // The first operand goes into control registers that also hold the rotation, so a loaded matrix
  // is lost. Operand order matters: swapping a and b flips the axis.
  Vec cross(const Vec& a, const Vec& b) {
    g.st.regs[32 + 0] = static_cast<u32>(a[0]);
    g.st.regs[32 + 2] = static_cast<u32>(a[1]);
    g.st.regs[32 + 4] = static_cast<u32>(static_cast<s32>(low(a[2])));
    g.set_ir(b[0], b[1], b[2]);
    g.run(0x4B78000C);
    return g.mac();
  }
  // Builds the rows as right, second axis and forward, then sets t to minus the rotated eye so
  // that the eye maps to the origin. With a plain 4096 diagonal and an eye at {0, 0, -2048}, t is
  // {0, 0, 2048}, and a target at the origin lands at depth 2048.
  void look_at(const Vec& eye, const Vec& target, const Vec& up, Rows& rows, Vec& t) {
    const Vec f = g.normal({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
    const Vec x = g.normal(cross(up, f));
    const Vec y = g.normal(cross(f, x));
    for (u32 k = 0; k < 3; ++k) {
      rows[k] = low(x[k]);
      rows[3 + k] = low(y[k]);
      rows[6 + k] = low(f[k]);
    }
    const Vec e = apply(rows, eye);
    t = {-e[0], -e[1], -e[2]};
  }
  // Steps back from the centre along the rotated z axis. The y part is added while x and z are
  // subtracted, so a pitch with positive sine puts the eye at a smaller y than the centre.
  Vec back(const Vec& centre, const Vec& angles, s32 distance) {
    const Vec o = apply(rotation(angles), {0, 0, low(distance)});
    return {low(centre[0] - o[0]), low(centre[1] + o[1]), low(centre[2] - o[2])};
  }
  // Squared distance from screen point (160, 164), in quarter pixels, under whatever matrix is
  // loaded. A point at x 190, y 164 gives u = 120, v = 0 and 14400. The sum is unsigned because
  // two extreme halfword squares reach 2^31.
  std::uint32_t spread_at(const Vec& p) {
    const u32 sxy = g.rtps(p[0], p[1], p[2]).first;
    const s32 u = low(4 * static_cast<s16>(sxy) - 640),
              v = low(4 * static_cast<s16>(sxy >> 16) - 656);
    return static_cast<u32>(u * u) + static_cast<u32>(v * v);
  }

  // Bounds the chosen slots, views their centre from a trial distance of 8 * h, measures the
  // widest projected point there and derives the final distance from it. With no slot chosen it
  // returns early and leaves the layout untouched.
  void frame(Layout& l) {
    std::vector<u32> in;
    for (u32 i = 0; i < 10; ++i) {
      const auto& s = l.slots[i];
      if ((static_cast<u32>(l.mask) >> i & 1) && s.present && !s.hidden) in.push_back(i);
    }
    if (in.empty()) return;
    Vec sum{}, lo, hi;
    for (const u32 i : in)
      for (u32 k = 0; k < 3; ++k) sum[k] += l.slots[i].position[k] >> 1;
    const s32 n = static_cast<s32>(in.size());
    // Both bounds start at the mean, rebuilt from halved positions, and the loop below widens
    // them. The halving drops the lowest bit: a single raw position of 5 starts both at 4, then hi
    // becomes 5.
    for (u32 k = 0; k < 3; ++k) lo[k] = hi[k] = 2 * (sum[k] / n);
    for (const u32 i : in)
      for (u32 k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], l.slots[i].position[k]);
        hi[k] = std::max(hi[k], l.slots[i].position[k]);
      }
    Vec c;
    // The unsigned sum avoids signed overflow. Halving rounds toward zero but the shift rounds
    // down, so bounds of 1 and 4 units give 2, while -4 and -1 give -3.
    for (u32 k = 0; k < 3; ++k)
      c[k] = low(static_cast<s32>(static_cast<u32>(lo[k]) + static_cast<u32>(hi[k])) / 2 >> 16);
    Rows m;
    Vec t;
    look_at(back(c, l.angles, l.h << 3), c, l.up, m, t);
    g.set_rotation(m);
    // look_at() returns the translation without loading it, and spread_at() needs it in the
    // registers.
    for (u32 k = 0; k < 3; ++k) g.st.regs[32 + 5 + k] = static_cast<u32>(t[k]);
    std::uint32_t s2 = 0;
    for (const u32 i : in) {
      const auto& s = l.slots[i];
      Vec p = {low(s.position[0] >> 16), low(s.position[1] >> 16), low(s.position[2] >> 16)};
      s2 = std::max(s2, spread_at(p));
      // A gear is measured at its position and again at its height above it, toward smaller y,
      // unless the skip flag is set. Other slots ignore their height.
      if (s.gear && l.skip == 0) {
        p[1] = low(p[1] - s.height);
        s2 = std::max(s2, spread_at(p));
      }
    }
    const s32 s = isqrt(s2);
    // The distance grows with the spread but never drops below 2 * h. The branches meet: s = 120
    // gives a ratio of 16384 and so 2 * h, and s = 240 gives 4 * h.
    const s32 d =
        s > 119
            ? static_cast<s32>(static_cast<u32>(l.h) * static_cast<u32>((s << 14) / 120) * 2) >> 14
            : 2 * l.h;
    l.framed_range = d;
    l.eye = back(c, l.angles, d);
    l.target = c;
  }
  // Moves by fraction / 4096 of the gap. At 512, a gap of 100 moves 12 and a gap of 7 moves 0,
  // while -1 moves -1 because the shift rounds down. Only when all three steps are zero does the
  // view snap to the wanted point.
  static void ease(Vec& view, const Vec& wanted, s32 fraction) {
    Vec step;
    for (u32 k = 0; k < 3; ++k) {
      step[k] = static_cast<s32>(std::clamp<std::int64_t>(
          (static_cast<std::int64_t>(wanted[k] - view[k]) * fraction) >> 12, -32768, 32767));
    }
    if (step == Vec{}) {
      view = wanted;
      return;
    }
    for (u32 k = 0; k < 3; ++k) view[k] = low(view[k] + step[k]);
  }
  // Takes a copy, so the caller can still compare against the starting state. Framing comes first
  // because the easing aims at its result; angles, range and matrix then use the eased points.
  Result step(Layout l) {
    frame(l);
    ease(l.view_eye, l.eye, l.fraction);
    ease(l.view_target, l.target, l.fraction);
    Result r{l.eye, l.target, l.view_eye, l.view_target, l.framed_range};
    // Gaps between halfwords can reach 65535, whose square does not fit 32 bits.
    const s64 dx = l.view_target[0] - l.view_eye[0], dy = l.view_target[1] - l.view_eye[1];
    const s64 dz = l.view_target[2] - l.view_eye[2];
    const s32 h = isqrt(static_cast<std::uint64_t>(dx * dx + dz * dz));
    r.range = isqrt(static_cast<std::uint64_t>(dx * dx + dy * dy + dz * dz));
    r.yaw = low(-host_ratan2(static_cast<s32>(dz), static_cast<s32>(dx)));
    r.pitch = low(-host_ratan2(static_cast<s32>(dy), h));
    look_at(l.view_eye, l.view_target, l.up, r.rows, r.t);
    return r;
  }
};

class Model : public BattleCameraTest {
 protected:
  // The order of draws fixes what a seed produces: adding or moving one changes the layouts after
  // it. Draws whose value goes unused, such as the mask candidates not picked, still count.
  Layout random_layout(std::mt19937& rng) {
    auto range = [&](s32 a, s32 b) { return std::uniform_int_distribution<s32>(a, b)(rng); };
    Layout l;
    const s32 spread = range(0, 3) == 0 ? 40 : 2500;  // now and then a tight group
    for (auto& s : l.slots) {
      s.present = range(0, 5) != 0;
      s.hidden = range(0, 6) == 0;
      s.gear = range(0, 3) == 0;
      s.height = static_cast<u16>(range(0, 1500));
      s.position = {range(-spread, spread) * 65536 + range(0, 65535),
                    range(-spread / 2, 200) * 65536 + range(0, 65535),
                    range(-spread, spread) * 65536 + range(0, 65535)};
    }
    const s32 masks[] = {-1, 0, 1 << 10, range(0, 0x7FF), 1 << range(0, 9), range(0, 0xFFFF)};
    l.mask = masks[range(0, 5)];
    l.h = range(128, 640);
    // One layout in five gets a random fraction; above 4096 the view overshoots its target.
    l.fraction = range(0, 4) == 0 ? range(1, 8192) : 512;
    l.angles = {range(0, 4095), range(0, 4095), range(0, 4095)};
    if (range(0, 1) == 0) l.angles = {192, 0, 0};
    l.up = {range(-300, 300), range(0, 1) ? 4096 : -4096, range(-300, 300)};
    l.skip = static_cast<u8>(range(0, 1));
    for (Vec* v : {&l.eye, &l.target, &l.view_eye, &l.view_target})
      *v = {range(-3000, 3000), range(-1500, 500), range(-3000, 3000)};
    l.framed_range = range(0, 5000);
    return l;
  }
  void place(const Layout& l) {
    for (u32 i = 0; i < 11; ++i) {
      const auto& s = l.slots[i];
      const u32 a = kStaging + 0x100 * i;
      place_sprite(a, {}, s.height);
      // Rewrites the position that place_sprite() has just zeroed, because that helper takes whole
      // units and would lose the 16 fraction bits.
      for (u32 k = 0; k < 3; ++k) set(a + 4 * k, w(s.position[k]));
      put_in_slot(i, s.present ? a : 0, s.hidden, s.gear);
    }
    call(kSetGeomScreen, {w(l.h)});
    set(kMode, 1);
    set(kEaseMode, 1);
    set(kFramedSlots, w(l.mask));
    set(kEaseFraction, w(l.fraction));
    set(kFramedRange, w(l.framed_range));
    set_vector(kFramingAngles, {l.angles[0], l.angles[1], l.angles[2]});
    set_vector(kUpVector, {l.up[0], l.up[1], l.up[2]});
    set_byte(kSkipGearHeights, l.skip);
    const std::pair<u32, Vec> points[] = {{kWantedEye, l.eye},
                                          {kWantedTarget, l.target},
                                          {kViewEye, l.view_eye},
                                          {kViewTarget, l.view_target}};
    for (const auto& [a, v] : points) set_vector(a, {v[0], v[1], v[2]});
  }
  // The look-at must follow the step, since it reads the view points the step has eased.
  Result module_result() {
    call(kStep);
    call(kLookAt, {kMatrix, kViewEye, kViewTarget});
    auto vec = [&](u32 a) {
      const Vec3 v = vector(a);
      return Vec{v.x, v.y, v.z};
    };
    Result r{vec(kWantedEye),     vec(kWantedTarget), vec(kViewEye),  vec(kViewTarget),
             sword(kFramedRange), sword(kRange),      shalf(kAngles), shalf(kAngles + 2)};
    for (u32 k = 0; k < 9; ++k) r.rows[k] = shalf(kMatrix + 2 * k);
    // The nine halfwords of the rotation end at byte 18, and the translation words start at the
    // next word boundary, 20.
    r.t = {sword(kMatrix + 20), sword(kMatrix + 24), sword(kMatrix + 28)};
    return r;
  }
  // Copies the module's own screen registers, so it has to run after place() has set the
  // projection distance.
  void screen_into(HostCamera& host) const {
    for (u32 reg = 24; reg < 32; ++reg) host.g.st.regs[32 + reg] = word(kGteControl + 4 * reg);
  }
};

TEST_F(Model, AThousandSeededLayoutsAgreeWithTheHostModel) {
  std::mt19937 rng(20261229);
  u32 framed = 0, gear_measured = 0;
  for (u32 seed = 0; seed < 1000; ++seed) {
    const Layout l = random_layout(rng);
    place(l);
    HostCamera host;
    screen_into(host);
    const Result expected = host.step(l);
    const Result got = module_result();
    // Counts layouts whose distance changed, so one framed at exactly its old distance is missed.
    framed += expected.framed_range != l.framed_range;
    gear_measured += l.skip == 0;
    ASSERT_EQ(got.eye, expected.eye) << seed;
    ASSERT_EQ(got.target, expected.target) << seed;
    ASSERT_EQ(got.framed_range, expected.framed_range) << seed;
    ASSERT_EQ(got.view_eye, expected.view_eye) << seed;
    ASSERT_EQ(got.view_target, expected.view_target) << seed;
    ASSERT_EQ(got.range, expected.range) << seed;
    ASSERT_EQ(got.pitch, expected.pitch) << seed;
    ASSERT_EQ(got.yaw, expected.yaw) << seed;
    ASSERT_EQ(got.rows, expected.rows) << seed;
    ASSERT_EQ(got.t, expected.t) << seed;
  }
  // Guards against a run that agrees merely because few layouts reached the framing code.
  EXPECT_GT(framed, 300u) << "most layouts frame something";
  EXPECT_GT(gear_measured, 300u);
}

}  // namespace
}  // namespace battle_camera_model_test
}  // namespace battle_camera_test
