// The stage sky: the horizon's bands and fills, the dome's matrix, quads and texture
// coordinates, and the wide view's margin fills, against a host model written from the rules
// over the coprocessor's host reference and the landed geometry routines.
#include <gtest/gtest.h>

#include <random>

#include "battle_stage_world.h"

namespace battle_stage_test {
namespace {

// Lies apart from the stage's staging records, so running a geometry routine for the model doesn't
// disturb the sky that was placed.
constexpr u32 kHostScratch = 0x80160000;  // the geometry routines' inputs and results
constexpr u32 kBandBytes = 36, kFillBytes = 24, kQuadBytes = 40;

struct Camera {
  std::array<s16, 3> eye, target;
  HostMatrix view;
};

// The tests place a sky and a camera, let model() predict the resulting bytes, then run the sky
// entry and compare. Both sides work on the same module, so the order is place, model, sky.
class StageSkyTest : public ::testing::Test, public StageWorld {
 protected:
  void SetUp() override { ASSERT_TRUE(start()) << trap; }

  // Rewrites the whole record, which also resets its scroll. A test that follows the scroll over
  // several frames must place once and then change only the camera.
  void place(const kit::SkySpec& spec, const Camera& c) {
    put(kSky, kit::stage_sky(spec));
    set(kSkyPointer, kSky);
    set_svector(kEye, c.eye);
    set_svector(kTarget, c.target);
    set_matrix(kCameraMatrix, c.view);
  }
  void sky() { ASSERT_TRUE(run(kDrawSky).has_value()) << trap; }

  // Bands and fills come in pairs by frame buffer: 0 and 1 are the upper ones, 2 and 3 the lower
  // ones. Quads are 64 in a row for each buffer.
  static u32 band(u32 k) { return kSky + kit::kSkyBands + kBandBytes * k; }
  static u32 fill(u32 k) { return kSky + kit::kSkyFills + kFillBytes * k; }
  static u32 quad(u32 b, u32 k) { return kSky + kit::kSkyQuads + kQuadBytes * (64 * b + k); }
  static u32 opening(u32 b) { return kSky + 60 + 12 * b; }
  static u32 closing(u32 b) { return kSky + 36 + 12 * b; }

  // The landed geometry routines the rules name, run in the module.
  s32 ratan2(s32 y, s32 x) { return s32(run(kRatan2, {w(y), w(x)}).value()); }
  s32 root(s32 v) { return s32(run(kSquareRoot, {w(v)}).value()); }
  // Takes three words and gives back three halves, 4096 being a length of one.
  std::array<s16, 3> normal_s(s32 x, s32 y, s32 z) {
    for (u32 i = 0; i < 3; i++) set(kHostScratch + 4 * i, w(std::array<s32, 3>{x, y, z}[i]));
    run(kVectorNormalS, {kHostScratch, kHostScratch + 0x20});
    return {shalf(kHostScratch + 0x20), shalf(kHostScratch + 0x22), shalf(kHostScratch + 0x24)};
  }
  HostMatrix rotation(u32 entry, std::array<s16, 3> angles) {
    set_svector(kHostScratch, angles);
    // The destination is cleared first, so no translation left by an earlier call comes back with
    // the result.
    set_matrix(kHostScratch + 0x40, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0});
    run(entry, {kHostScratch, kHostScratch + 0x40});
    return matrix_at(kHostScratch + 0x40);
  }

  // The sky record and far entry the rules give for the frame, as bytes, from the record as
  // placed; `far` is the far entry's word before.
  struct Expected {
    std::vector<u8> sky;
    u32 far;
  };
  // Call it after place() and before sky(), because it takes the far entry's current word as its
  // starting point. Each link goes to the head of the list, so the steps here run in the reverse
  // of drawing order.
  Expected model(const kit::SkySpec& spec, const Camera& c, u32 b) {
    Expected out{kit::stage_sky(spec), word(kFar)};
    auto put16 = [&](u32 a, s32 v) {
      out.sky[a - kSky] = u8(v);
      out.sky[a - kSky + 1] = u8(v >> 8);
    };
    // Puts p at the head of the far entry. The top byte of p's tag and of the entry are both kept,
    // and only the low 24 bits change: linking 0x8014103C into 0x00FFFFFF leaves 0x0014103C in the
    // entry and 0xFFFFFF in the primitive's link.
    auto link = [&](u32 p) {
      const u32 at = p - kSky;
      const u32 tag = u32(out.sky[at + 3]) << 24 | (out.far & kTerminator);
      for (u32 i = 0; i < 4; i++) out.sky[at + i] = u8(tag >> (8 * i));
      out.far = (out.far & 0xFF000000) | (p & kTerminator);
    };
    auto set_xy = [&](u32 a, u32 xy) {
      put16(a, s32(xy & 0xFFFF));
      put16(a + 2, s32(xy >> 16));
    };
    link(opening(b));
    const auto& e = c.eye;
    const auto& t = c.target;
    // The height difference is left out, so this is the level heading from eye to target.
    const auto n = normal_s(t[0] - e[0], 0, t[2] - e[2]);
    HostGte g = host_gte();
    g.load(c.view);
    // A point k/256 of the way to the horizon, measured from the target along the heading. Its
    // height is k/256 of the horizon height and ignores the target's own y. Divisions truncate
    // toward zero and each result wraps to 16 bits, so the order of the operations matters.
    auto point = [&](s32 k) {
      const s32 ax = n[0] * spec.horizon_distance / 4096, az = n[2] * spec.horizon_distance / 4096;
      return std::array<s32, 3>{s16(t[0] + k * ax / 256), s16(k * spec.horizon_height / 256),
                                s16(t[2] + k * az / 256)};
    };
    auto project_y = [&](std::array<s32, 3> p) {
      return s16(g.rtps(p[0], p[1], p[2]).first >> 16);
    };
    const s16 h = project_y(point(256));
    // The horizon is clamped only at the bottom and the second point only at the top. The raw h is
    // still needed for the upper band.
    const s16 hc = h > 240 ? 240 : h;
    const s16 second = project_y(point(spec.second_scale));
    const s16 y2 = second < 0 ? 0 : second;
    // The lower band runs from the horizon to the second point. It is left out when that point is
    // above the screen or the horizon is at or below the bottom edge.
    if (second >= 0 && hc < 240) {
      put16(band(2 + b) + 10, hc), put16(band(2 + b) + 18, hc);
      put16(band(2 + b) + 26, y2), put16(band(2 + b) + 34, y2);
      link(band(2 + b));
    }
    // Fills from the second point downward. A point above the screen was clamped to 0, so the fill
    // then starts at the top row.
    if (y2 < 240) {
      put16(fill(2 + b) + 10, y2), put16(fill(2 + b) + 14, y2);
      link(fill(2 + b));
    }
    // Mirrors the third point about the clamped horizon and goes 8 lines higher: with the horizon
    // at 100 and the point at 130, the edge is 200 - 130 - 8 = 62.
    const s16 y3 = s16(2 * hc - project_y(point(spec.third_scale)) - 8);
    if (u16(h) < 480 && y3 < 240) {
      put16(band(b) + 10, h), put16(band(b) + 18, h);
      put16(band(b) + 26, y3), put16(band(b) + 34, y3);
      link(band(b));
    }
    // The dome.
    const s32 dx = t[0] - e[0], dy = t[1] - e[1], dz = t[2] - e[2];
    const s32 pitch = ratan2(dy, root(s32(u32(dx * dx) + u32(dz * dz))));
    const s32 yaw = ratan2(dx, dz);
    // The grid is turned back by the yaw, tilted, then turned forward again. The tilt thus follows
    // the heading while the grid keeps its world alignment; with no tilt the two turns cancel.
    HostMatrix turn = rotation(kBuildRotation, {0, s16(-yaw), 0});
    turn.t = {0, 0, 0};
    // Evaluated left to right in integers. The tilt vanishes at a pitch of 256 and at 1024 either
    // way; a spec tilt of 512 at pitch 0 gives 512 x -256 / 512 = -256, then x 1024 / 1024 = -256.
    const s16 tilt = s16(spec.tilt * (pitch - 256) / 512 * (1024 - std::abs(pitch)) / 1024);
    HostMatrix dome = rotation(kRotMatrixYXZ, {tilt, s16(yaw), 0});
    // The anchor sits two heading lengths, about 8192 units, ahead of the eye and follows only a
    // quarter of the eye's height.
    dome.t = {e[0] + 2 * n[0], e[1] / 4 - spec.dome_height, e[2] + 2 * n[2]};
    // The scroll advances before it is used, so the first frame drawn already includes one step.
    // The sums wrap at 16 bits and are stored for the next frame.
    const u16 su = u16(spec.scroll_u + spec.speed_u), sv = u16(spec.scroll_v + spec.speed_v);
    put16(kSky, su), put16(kSky + 2, sv);
    // The mask works as a remainder only for a power of two: size 64 gives mask 63 and half 32.
    const u32 mask = u16(spec.texture_size - 1), half = u32(spec.texture_size / 2);
    const u32 u0 = u32(dome.t[0] / 12 + s16(su) / 16) & mask;
    const u32 v0 = u32(dome.t[2] / 12 + s16(sv) / 16) & mask;
    const HostMatrix m = g.compose(c.view, g.compose(dome, turn));
    g.load(m);
    // Set only now, since the horizon points above are projected at the normal distance and the
    // dome at the sky's own.
    g.set_control(26, u32(u16(spec.screen_distance)));
    // The grid is nine by nine vertices of eight bytes each, which gives eight by eight quads.
    auto vertex = [&](u32 r, u32 col) {
      const u32 a = kit::kSkyVertices + 8 * (9 * r + col);
      return std::array<s32, 3>{s16(out.sky[a] | out.sky[a + 1] << 8),
                                s16(out.sky[a + 2] | out.sky[a + 3] << 8),
                                s16(out.sky[a + 4] | out.sky[a + 5] << 8)};
    };
    for (u32 r = 0; r < 8; r++) {
      for (u32 col = 0; col < 8; col++) {
        const auto a = vertex(r, col), bb = vertex(r, col + 1), cc = vertex(r + 1, col),
                   d = vertex(r + 1, col + 1);
        g.set_v(0, a[0], a[1], a[2]);
        g.set_v(1, bb[0], bb[1], bb[2]);
        g.set_v(2, cc[0], cc[1], cc[2]);
        // The first command projects the three loaded corners, and the second leaves their facing
        // in data register 24. Only a negative value skips the quad; zero, an edge-on quad, is
        // drawn. A skipped quad keeps the bytes it was placed with.
        g.run(0x00280030);
        g.run(0x01400006);
        if (g.d(24) < 0) continue;
        const u32 q = quad(b, 8 * r + col);
        // Taken before the fourth corner is projected, because that projection shifts the screen
        // registers.
        const u32 s0 = g.st.regs[12], s1 = g.st.regs[13], s2 = g.st.regs[14];
        set_xy(q + 8, s0), set_xy(q + 16, s1), set_xy(q + 24, s2);
        set_xy(q + 32, g.rtps(d[0], d[1], d[2]).first);
        // Two neighbouring quads cover the texture once. With size 64, even columns run from u0 to
        // u0 + 31 and odd ones from u0 + 32 to u0 + 63, wrapping at eight bits.
        const u8 uc = u8(u0 + (col & 1 ? half : 0)), vr = u8(v0 + (r & 1 ? half : 0));
        const u8 ue = u8(uc + half - 1), ve = u8(vr + half - 1);
        const std::array<std::array<u8, 2>, 4> uv = {{{uc, vr}, {ue, vr}, {uc, ve}, {ue, ve}}};
        for (u32 k = 0; k < 4; k++) {
          out.sky[q - kSky + 12 + 8 * k] = uv[k][0];
          out.sky[q - kSky + 13 + 8 * k] = uv[k][1];
        }
        link(q);
      }
    }
    if (hc >= 0) {
      put16(fill(b) + 18, hc), put16(fill(b) + 22, hc);
      link(fill(b));
    }
    link(closing(b));
    return out;
  }

  std::vector<u32> sky_chain() const { return chain(kFar); }
};

// With an identity view and no translation, world positions are already camera positions. The eye
// then affects the heading and the dome but not where a horizon point projects.
Camera straight(std::array<s16, 3> eye, std::array<s16, 3> target) {
  return {eye, target, {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}}};
}

bool linked(const std::vector<u32>& chain, u32 p) {
  return std::find(chain.begin(), chain.end(), p) != chain.end();
}

TEST_F(StageSkyTest, HorizonCases) {
  struct Case {
    const char* name;
    s16 height, distance, second_scale;
    std::array<s16, 3> eye, target;
    bool lower_band, lower_fill, upper_band, upper_fill;
    // The third case's 58 comes from a point at z 1500 + 1000 = 2500: 120 - 300 x 512 / 2500 =
    // 58.56, and the fraction is dropped.
    s16 fill_top, upper_fill_bottom;  // where checked
  };
  const Case cases[] = {
      // The horizon at 120 + 360 x 512 / 1024 = 300: clamped to 240 for the lower parts.
      {"below the screen",
       360,
       1024,
       192,
       {0, 0, -1000},
       {0, 0, 0},
       false,
       false,
       true,
       true,
       0,
       240},
      // The horizon at 120 - 180 = -60 and the second point above the screen too.
      {"above the screen",
       -360,
       1024,
       192,
       {0, 0, -1000},
       {0, 0, 0},
       false,
       true,
       false,
       false,
       0,
       0},
      // The horizon at 59, the second point (ten times as far) at -13.
      {"second point above",
       -300,
       1000,
       2560,
       {0, 0, 0},
       {0, 0, 1500},
       false,
       true,
       true,
       true,
       0,
       58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_ot();
    kit::SkySpec spec;
    spec.horizon_height = c.height;
    spec.horizon_distance = c.distance;
    spec.second_scale = c.second_scale;
    const Camera cam = straight(c.eye, c.target);
    place(spec, cam);
    // The prediction must be taken before sky() changes the far entry and the stored scroll.
    const Expected want = model(spec, cam, 0);
    sky();
    const auto ch = sky_chain();
    EXPECT_EQ(linked(ch, band(2)), c.lower_band);
    EXPECT_EQ(linked(ch, fill(2)), c.lower_fill);
    EXPECT_EQ(linked(ch, band(0)), c.upper_band);
    EXPECT_EQ(linked(ch, fill(0)), c.upper_fill);
    if (c.lower_fill) {
      EXPECT_EQ(shalf(fill(2) + 10), c.fill_top);
    }
    if (c.upper_fill) {
      EXPECT_EQ(shalf(fill(0) + 18), c.upper_fill_bottom);
    }
    if (c.upper_fill_bottom == 240) {
      EXPECT_EQ(shalf(band(0) + 10), 300) << "the band's first edge is the raw horizon";
    }
    ASSERT_GE(ch.size(), 2u);
    EXPECT_EQ(ch.front(), closing(0)) << "the closing mode primitive is drawn first";
    EXPECT_EQ(ch.back(), opening(0)) << "the opening mode primitive last";
    // Comparing the whole record also catches a write to the other buffer's primitives or to a
    // part that was not linked.
    EXPECT_EQ(bytes(kSky, kit::kStageSkyBytes), want.sky);
    EXPECT_EQ(word(kFar), want.far);
  }
}

TEST_F(StageSkyTest, EdgeOnQuadsAreDrawnAndBackFacingOnesNot) {
  struct Case {
    s16 spacing, dome_y;
  };
  std::vector<size_t> counts;
  for (const Case& c : {Case{0, -1200}, Case{800, -1200}, Case{800, 1200}}) {
    clear_ot();
    kit::SkySpec spec;
    spec.spacing = c.spacing;
    spec.dome_y = c.dome_y;
    spec.tilt = 0;  // the grid stays level
    place(spec, straight({0, 0, -1000}, {0, 0, 0}));
    sky();
    size_t quads = 0;
    // Adds one for each address inside buffer 0's 64 quads and passes over bands, fills and mode
    // primitives.
    for (u32 p : sky_chain()) quads += p >= quad(0, 0) && p < quad(1, 0);
    counts.push_back(quads);
  }
  EXPECT_EQ(counts[0], 64u) << "a grid seen edge-on draws every quad";
  EXPECT_EQ(counts[1], 64u) << "the dome seen from below";
  EXPECT_EQ(counts[2], 0u) << "the dome seen from above faces away";
}

TEST_F(StageSkyTest, TextureCoordinatesFollowTheAnchorAndTheScroll) {
  kit::SkySpec spec;
  spec.spacing = 0;  // every quad drawn
  spec.speed_u = 16;
  spec.speed_v = 0;
  // The anchor's x is eye x + 2 x 0, so twelve units of eye are one texel.
  place(spec, straight({1200, 0, -1000}, {1200, 0, 0}));
  sky();
  const u8 first = byte(quad(0, 0) + 12);
  EXPECT_EQ(u8(byte(quad(0, 0) + 20) - first), 31) << "a quad spans half the texture less one";
  EXPECT_EQ(u8(byte(quad(0, 1) + 12) - first), 32) << "odd columns start half way";
  EXPECT_EQ(u8(byte(quad(0, 8) + 13) - byte(quad(0, 0) + 13)), 32) << "odd rows too";
  // The sky is not placed again, so the scroll carries over from the first frame.
  sky();
  EXPECT_EQ(u8(byte(quad(0, 0) + 12) - first), 1) << "sixteen units of scroll are one texel";
  // Eye and target move together, which keeps the heading. The x of 1212 / 12 = 101 adds one texel
  // and this frame's scroll another, hence 3 from the first frame.
  set_svector(kEye, {1212, 0, -1000});
  set_svector(kTarget, {1212, 0, 0});
  sky();
  EXPECT_EQ(u8(byte(quad(0, 0) + 12) - first), 3) << "and twelve of the anchor";
}

TEST_F(StageSkyTest, MarginFillsAndTheProjectionKind) {
  struct Case {
    bool has_sky;
    u32 wide, capture;
    u32 margin;  // 0: none
  };
  // Only the low half of the wide word counts, up to 512: 0x10040 gives 64, 700 gives 512 and
  // 0x20000 gives none. The capture flag suppresses the fills, while a missing sky does not.
  for (const Case& c : {Case{false, 0x10040, 0, 64}, Case{true, 700, 0, 512}, Case{true, 700, 1, 0},
                        Case{true, 0, 0, 0}, Case{true, 0x20000, 0, 0}}) {
    clear_ot();
    set(kFar, 0x00123456);
    clear_log();
    place({}, straight({0, 0, -1000}, {0, 0, 0}));
    if (!c.has_sky) set(kSkyPointer, 0);
    set(kWideView, c.wide);
    set(kCaptureFlag, c.capture);
    set(kProjectionKind, 3);
    sky();
    EXPECT_EQ(word(kProjectionKind), 3u) << "the projection kind is put back";
    const auto reveals = calls(kCallReveal);
    ASSERT_EQ(reveals.size(), c.margin != 0 ? 1u : 0u) << c.wide << " " << c.capture;
    if (c.margin != 0) {
      EXPECT_EQ(reveals[0].args[0], kFar);
      EXPECT_EQ(reveals[0].args[1], 0x00123456u) << "the fills linked since the frame's word";
      EXPECT_EQ(reveals[0].args[2], c.margin);
      EXPECT_EQ(reveals[0].args[3], 3u);
    }
    if (!c.has_sky) {
      EXPECT_EQ(word(kFar), 0x00123456u) << "no sky links nothing";
    }
  }
}

// The host model over random cameras and sky records, in both frame buffers.
TEST_F(StageSkyTest, AgreesWithTheHostModel) {
  // A fixed seed makes a failing trial number reproducible.
  std::mt19937 rng(2291);
  auto pick = [&](s32 lo, s32 hi) { return std::uniform_int_distribution<s32>(lo, hi)(rng); };
  constexpr u32 kTrials = 10000;
  for (u32 trial = 0; trial < kTrials; trial++) {
    kit::SkySpec spec;
    spec.scroll_u = u16(pick(0, 0xFFFF));
    spec.scroll_v = u16(pick(0, 0xFFFF));
    spec.speed_u = u16(pick(-64, 64));
    spec.speed_v = u16(pick(-64, 64));
    // Sizes from 8 to 256, powers of two as the coordinate mask requires.
    spec.texture_size = s16(1 << pick(3, 8));
    spec.dome_height = s16(pick(-2000, 2000));
    spec.third_scale = s16(pick(0, 1024));
    spec.second_scale = s16(pick(0, 1024));
    spec.screen_distance = s16(pick(128, 1024));
    spec.tilt = s16(pick(-1024, 1024));
    spec.horizon_height = s16(pick(-2000, 2000));
    spec.horizon_distance = s16(pick(0, 12000));
    spec.spacing = s16(pick(-1200, 1200));
    spec.dome_y = s16(pick(-3000, 0));
    Camera c;
    c.target = {s16(pick(-3000, 3000)), s16(pick(-1500, 500)), s16(pick(-3000, 3000))};
    c.eye = {s16(c.target[0] + pick(-5000, 5000)), s16(c.target[1] + pick(-3000, 3000)),
             s16(c.target[2] + pick(-5000, 5000))};
    c.view =
        rotation(kRotMatrixYXZ, {s16(pick(-400, 400)), s16(pick(0, 4095)), s16(pick(-100, 100))});
    c.view.t = {pick(-2000, 2000), pick(-1000, 1000), pick(500, 8000)};
    // Alternating the buffer checks that each frame touches only its own half of the primitives.
    const u32 b = trial & 1;
    ASSERT_TRUE(run(kSetFrame, {kOt, b}).has_value());
    clear_ot();
    place(spec, c);
    const Expected want = model(spec, c, b);
    sky();
    ASSERT_EQ(bytes(kSky, kit::kStageSkyBytes), want.sky) << "trial " << trial;
    ASSERT_EQ(word(kFar), want.far) << "trial " << trial;
    // Each record brings a random distance of its own, so a value left behind would distort the
    // next trial's horizon.
    ASSERT_EQ(word(kGteControl + 4 * 26), 512u) << "the projection distance is put back";
  }
}

}  // namespace
}  // namespace battle_stage_test
