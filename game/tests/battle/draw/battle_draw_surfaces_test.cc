// The surfaces: chains hung from their anchors (a link of length 0 ends a chain, coincident
// vertices stay put, the ground and the spheres bound a link), surfaces skipped by their part
// or their anchors, smooth normals (-1 on each axis for a vertex of no triangle), two-sided lit
// triangles, skipped when a depth saturates, written only for the frame's buffer; and a host
// model over the coprocessor's reference following 1,000 frames of random wind, pull, droop and
// spheres, the normals, screen positions, lit colours and entries with them.
#include "battle_draw_fixture.h"

namespace battle_draw_test {
namespace battle_draw_surfaces_test {
namespace {

using DrawSurfaces = BattleDrawTest;
using qel_testkit::geometry_tables::cosine;
using qel_testkit::geometry_tables::sine;

// One vertex of a chain. Its link is the length down to the next vertex, 0 marking the chain's
// last, and its droop is added to the next vertex's height rather than its own. The count and n
// hold the triangles that touch it and the sum, later the average, of their normals.
struct HostVertex {
  s16 link = 0, droop = 0;
  std::array<s16, 3> p{};
  s16 count = 0;
  std::array<s32, 3> n{};
};
// The offset is fixed in the space of its part; the centre is worked out again from it at each
// move.
struct HostSphere {
  std::array<s16, 3> offset{};
  s16 part = 0;
  std::array<s16, 3> centre{};
  s16 radius = 0;
};
struct HostTriangle {
  bool drawn = false;
  std::array<u32, 3> xy{}, rgb{};
  u32 entry = 0;
};

// The rules' surface, step by step.
struct HostSurface {
  // The vertices of all chains lie in one array, with firsts giving where each chain starts and
  // anchors running parallel to firsts. The four counters tally the branches taken, so a test can
  // show that its random input reached them.
  s16 part = 0;
  std::vector<HostVertex> v;
  std::vector<u32> firsts;
  std::vector<std::array<s16, 3>> anchors;
  std::vector<HostSphere> spheres;
  std::vector<std::array<s16, 3>> triangles;
  std::array<u8, 3> back{}, front{};
  u32 contacts = 0, fronts = 0, backs = 0, saturated = 0;

  // Positions and droops are flat lists over all chains, indexed by the number of vertices added
  // so far. A description therefore needs one position for each link in its chains, and as many
  // droops unless it gives none.
  static HostSurface of(const SurfaceSpec& f) {
    HostSurface h;
    h.part = f.part;
    h.anchors = f.anchors;
    h.triangles = f.triangles;
    h.back = f.back, h.front = f.front;
    for (const auto& c : f.chains) {
      h.firsts.push_back(static_cast<u32>(h.v.size()));
      for (const s16 link : c) {
        HostVertex x;
        x.link = link;
        x.droop = f.droops.empty() ? 0 : f.droops[h.v.size()];
        x.p = f.positions[h.v.size()];
        h.v.push_back(x);
      }
    }
    for (const auto& s : f.spheres) h.spheres.push_back({s.offset, s.part, {}, s.radius});
    return h;
  }

  static std::array<s16, 3> low(const HostGte::Vec& v) {
    return {static_cast<s16>(v[0]), static_cast<s16>(v[1]), static_cast<s16>(v[2])};
  }
  // Summed unsigned so that large differences wrap at 32 bits instead of overflowing a signed
  // number, which C++ leaves undefined.
  static s32 squares(const s32 (&d)[3]) {
    u32 sum = 0;
    for (const s32 x : d) sum += static_cast<u32>(x) * static_cast<u32>(x);
    return static_cast<s32>(sum);
  }
  // Puts b one link away from a along d. The direction u has 8 fraction bits and the scale s has
  // 12, hence the division by 2 to the 20. For d straight down with r equal to its length, u is
  // 256, and a link of 1024 at scale 4096 moves 4096 * 256 * 1024 / 2^20 = 1024. The division
  // truncates towards zero, where a shift would round negative steps down.
  static void link(const HostVertex& a, HostVertex& b, const s32 (&d)[3], s32 s) {
    const s32 r = HostGte::square_root(squares(d));
    for (u32 i = 0; i < 3; i++) {
      // Coincident points have no direction; u of 0 then leaves b exactly on a.
      const s32 u = r == 0 ? 0 : HostGte::div(d[i] * 256, r);
      const s32 product =
          static_cast<s32>(static_cast<u32>(s) * static_cast<u32>(u) * static_cast<u32>(a.link));
      b.p[i] = static_cast<s16>(a.p[i] + product / (1 << 20));
    }
  }

  // Moves every chain by one frame. There is no stored speed: a vertex starts from where the last
  // frame left it, is shifted by wind, pull and droop, and is drawn back to its link. Anchors and
  // sphere centres are placed first because the chains are solved against them.
  void move(HostGte& g, const HostMatrix& base, const std::vector<HostMatrix>& worlds, s32 s,
            s32 ground, s16 heading, s16 strength, s16 pull) {
    // The wind blows at a quarter turn from the heading, its strength shared between x and z by
    // cosine and sine; the truncation towards zero matters with strengths as small as 4 to 14.
    const s32 wx =
        static_cast<s16>(-(cosine(static_cast<u32>(heading + 1024) & 4095) * strength / 4096));
    const s32 wz =
        static_cast<s16>(sine(static_cast<u32>(heading + 1024) & 4095) * strength / 4096);
    g.load(g.compose(base, worlds[static_cast<u32>(part)]));
    for (u32 c = 0; c < firsts.size(); c++) {
      v[firsts[c]].p = low(g.rt(anchors[c][0], anchors[c][1], anchors[c][2]));
    }
    for (HostSphere& x : spheres) {
      g.load(g.compose(base, worlds[static_cast<u32>(x.part)]));
      x.centre = low(g.rt(x.offset[0], x.offset[1], x.offset[2]));
    }
    for (const u32 first : firsts) {
      // The walk goes from the anchor down, so each vertex hangs from the place its parent took in
      // this same frame. The size test guards the end of the array, and a link of 0 stops at the
      // end of the chain.
      for (u32 i = first; i + 1 < v.size() && v[i].link != 0; i++) {
        const HostVertex& a = v[i];
        HostVertex& b = v[i + 1];
        const s32 d[3] = {b.p[0] + wx - a.p[0], b.p[1] + pull + a.droop - a.p[1],
                          b.p[2] + wz - a.p[2]};
        link(a, b, d, s);
        // Heights grow downwards, so the ground is an upper limit on y. It cuts the link short: a
        // vertex due at 1044 over a ground of 700 ends at 700.
        if (b.p[1] > ground) b.p[1] = static_cast<s16>(ground);
        for (const HostSphere& x : spheres) {
          const s32 e[3] = {b.p[0] - x.centre[0], b.p[1] - x.centre[1], b.p[2] - x.centre[2]};
          // The radius follows the object's scale, as the links do: 70 at scale 3800 becomes 64.
          const s16 radius = static_cast<s16>(s * x.radius / 4096);
          const s32 t = HostGte::square_root(squares(e));
          // A vertex exactly on the surface is no contact. Spheres are taken in order, so a later
          // one sees the position left by the earlier ones.
          if (t < radius) {
            contacts++;
            for (u32 k = 0; k < 3; k++) {
              // Pushes the vertex out along its line from the centre: from a centre of x 210 with
              // radius 400, a vertex at x 10 has e = -200 and t = 200 and goes to 210 - 400 =
              // -190. At the very centre it has no direction and stays there.
              b.p[k] =
                  static_cast<s16>(x.centre[k] + (t == 0 ? 0 : HostGte::div(e[k] * radius, t)));
            }
            // The push stretches or shortens the link, so b is drawn back to its length from a,
            // which can take it a little inside the sphere again.
            const s32 back[3] = {b.p[0] - a.p[0], b.p[1] - a.p[1], b.p[2] - a.p[2]};
            link(a, b, back, s);
          }
        }
      }
    }
  }

  // The outer product on the reference, from the 16 bits of each component.
  static HostGte::Vec outer(HostGte& g, const s32 (&a)[3], const s32 (&b)[3]) {
    // The command takes one vector from the diagonal of the rotation matrix and the other from IR.
    // This overwrites part of the loaded matrix, so whatever transforms points afterwards must
    // load its own again, as draw does with the view.
    g.st.regs[32 + 0] = static_cast<u32>(a[0]);
    g.st.regs[32 + 2] = static_cast<u32>(a[1]);
    g.st.regs[32 + 4] = static_cast<u32>(static_cast<s32>(static_cast<s16>(a[2])));
    g.set_ir(b[0], b[1], b[2]);
    g.run(0x4B70000C);
    return g.mac();
  }

  // Gives each vertex the average of the unit normals of its triangles, so large and small
  // triangles weigh the same. It must follow move, whose positions it reads, and precede draw,
  // which lights with the result.
  void normals(HostGte& g) {
    for (HostVertex& x : v) x.count = 0, x.n = {0, 0, 0};
    for (const auto& t : triangles) {
      HostVertex& a = v[static_cast<u32>(t[0])];
      HostVertex& b = v[static_cast<u32>(t[1])];
      HostVertex& c = v[static_cast<u32>(t[2])];
      const s32 e1[3] = {a.p[0] - b.p[0], a.p[1] - b.p[1], a.p[2] - b.p[2]};
      const s32 e2[3] = {a.p[0] - c.p[0], a.p[1] - c.p[1], a.p[2] - c.p[2]};
      auto n = outer(g, e1, e2);
      // Division, not a shift: -9 becomes -1, where a shift by 3 would give -2.
      for (s32& x : n) x /= 8;
      const auto unit = g.normal(n);
      // A triangle that names a vertex twice adds its normal and its count to that vertex twice.
      for (HostVertex* x : {&a, &b, &c}) {
        for (u32 i = 0; i < 3; i++) x->n[i] += unit[i];
        x->count++;
      }
    }
    for (HostVertex& x : v) {
      // A vertex of no triangle divides 0 by 0, which is undefined for the C++ operator; div has
      // to give the processor's answer, -1.
      for (s32& sum : x.n) sum = HostGte::div(sum, x.count);
    }
  }

  // The coprocessor's light, colour and back registers are the test's; the view is loaded here.
  std::vector<HostTriangle> draw(HostGte& g, const HostMatrix& view, u32 code, u32 shift) {
    // The positions already include the object's base matrix from move, so the view alone takes
    // them to the eye.
    g.load(view);
    std::vector<HostTriangle> out;
    for (const auto& t : triangles) {
      HostTriangle r;
      for (u32 i = 0; i < 3; i++) {
        const HostVertex& x = v[static_cast<u32>(t[i])];
        g.set_v(i, x.p[0], x.p[1], x.p[2]);
      }
      g.run(0x00280030);  // RTPT
      // Bit 18 is the depth saturation flag. It is read at once because the next command resets
      // the flags. An undrawn triangle still gets a result, which keeps the list's indices equal
      // to the triangles'.
      if (g.flag() & (1u << 18)) {
        saturated++;
        out.push_back(r);
        continue;
      }
      g.run(0x01400006);  // NCLIP
      // The side must be read before AVSZ3, which writes its own sum over the same register.
      const s32 side = g.d(24);
      r.xy = {g.st.regs[12], g.st.regs[13], g.st.regs[14]};
      g.run(0x0158002D);  // AVSZ3
      r.entry = static_cast<u32>(g.d(7) >> shift);
      // A triangle seen exactly edge on, with an area of 0, counts as a front.
      const bool front = side >= 0;
      (front ? fronts : backs)++;
      const auto& colour = front ? this->front : back;
      // The packet's code goes in the top byte above the colour. The coprocessor carries it into
      // each lit result, so the comparison with the packet's whole colour words covers the code as
      // well.
      g.st.regs[6] = colour[0] | colour[1] << 8 | colour[2] << 16 | code << 24;
      for (u32 i = 0; i < 3; i++) {
        const HostVertex& x = v[static_cast<u32>(t[i])];
        const auto m = [&](s32 a) {
          // Fronts are lit with the normal reversed, backs with it as stored. The unsigned
          // subtraction negates without signed overflow.
          return front ? static_cast<s32>(0u - static_cast<u32>(a)) : a;
        };
        g.set_v(0, m(x.n[0]), m(x.n[1]), m(x.n[2]));
        g.run(0x0108041B);  // NCCS
        r.rgb[i] = g.st.regs[22];
      }
      r.drawn = true;
      out.push_back(r);
    }
    return out;
  }
};

// Two chains of four and a chain of one vertex, the two long ones joined by six triangles.
SurfaceSpec ribbon() {
  // Vertices 0 to 3 are the left chain, 4 to 7 the right, and 8 is the single vertex, which no
  // triangle uses. Each step down the ribbon is a quad split in two: step 0 gives (0, 4, 1) and
  // (4, 5, 1).
  SurfaceSpec f;
  f.part = 1;
  f.chains = {{120, 120, 120, 0}, {120, 120, 120, 0}, {0}};
  f.anchors = {{-150, 0, 0}, {150, 0, 0}, {0, 0, 300}};
  for (u32 c = 0; c < 2; c++) {
    for (u32 k = 0; k < 4; k++)
      f.positions.push_back({static_cast<s16>(c == 0 ? -150 : 150), static_cast<s16>(120 * k), 0});
  }
  f.positions.push_back({0, 0, 300});
  for (s16 k = 0; k < 3; k++) {
    f.triangles.push_back({k, static_cast<s16>(4 + k), static_cast<s16>(k + 1)});
    f.triangles.push_back(
        {static_cast<s16>(4 + k), static_cast<s16>(5 + k), static_cast<s16>(k + 1)});
  }
  return f;
}

TEST_F(DrawSurfaces, ChainsFollowTheRulesAtTheirEdges) {
  struct Case {
    const char* what;
    SurfaceSpec f;
    s16 strength, pull, ground;
    std::vector<std::array<s16, 3>> expected;
  };
  SurfaceSpec still;
  still.part = 1;
  still.chains = {{0, 0}};
  still.anchors = {{10, 20, 30}};
  still.positions = {{0, 0, 0}, {7, 7, 7}};
  // With neither wind nor pull the difference is 0 on each axis, which exercises the zero-length
  // branch of the link.
  SurfaceSpec coincident = still;
  coincident.chains = {{100, 0}};
  coincident.positions = {{10, 20, 30}, {10, 20, 30}};
  // The vertex starts 1,980 below its anchor and must come back to 20 + 1024 = 1044.
  SurfaceSpec hanging = still;
  hanging.chains = {{1024, 0}};
  hanging.positions = {{10, 20, 30}, {10, 2000, 30}};
  SurfaceSpec grounded = hanging;
  SurfaceSpec sphere = hanging;
  sphere.positions = {{10, 20, 30}, {10, 900, 30}};
  sphere.chains = {{1024, 0}};
  // The sphere pushes the vertex out to its surface, then the link draws it back to 1024.
  sphere.spheres = {{{210, 1044, 30}, 1, 400}};
  SurfaceSpec null_anchors = hanging;
  null_anchors.chains = {};
  null_anchors.null_anchors = true;
  null_anchors.spheres = {{{1, 2, 3}, 1, 50}};
  const Case cases[] = {
      {"a chain of link length 0: only its anchor moves",
       still,
       14,
       30,
       5000,
       {{10, 20, 30}, {7, 7, 7}}},
      {"coincident vertices stay put", coincident, 0, 0, 5000, {{10, 20, 30}, {10, 20, 30}}},
      {"a link of 1024 keeps its length", hanging, 0, 0, 5000, {{10, 20, 30}, {10, 1044, 30}}},
      {"the ground stops it", grounded, 0, 0, 700, {{10, 20, 30}, {10, 700, 30}}},
      // Pushed to (-190, 1044, 30), then back along (-200, 1024, 0) with r = 1040 (the kit's
      // root of 1,088,576): u is (-49, 252, 0) and the link adds 4u.
      {"a sphere contact drawn back to the link",
       sphere,
       0,
       0,
       5000,
       {{10, 20, 30}, {-186, 1028, 30}}},
  };
  // The sphere case rests on this rounded root. An exact one would be about 1043, making the y
  // step 251 instead of 252 and ending the vertex at 1024 instead of 1028.
  ASSERT_EQ(call(kSquareRoot, {200 * 200 + 1024 * 1024}), 1040u);
  for (const Case& c : cases) {
    const u32 o = make_object(0, 2);
    set_shalf(kWindStrength, c.strength);
    set_shalf(o + obj::kPull, c.pull);
    set_shalf(o + obj::kGround, c.ground);
    const auto l = give_surfaces(o, {c.f});
    call(kMoveChains, {o, l[0].record});
    for (u32 k = 0; k < c.expected.size(); k++) {
      EXPECT_EQ(vertex_position(l[0], k), c.expected[k]) << c.what << ", vertex " << k;
    }
  }
}

TEST_F(DrawSurfaces, SkippedSurfacesAndNullAnchors) {
  // The object stands at x 500, so a sphere offset of 1 must land at 501 once placed, while a
  // skipped surface leaves its centre at 0.
  const u32 o = make_object(0, 2, {500, 0, 0});
  set_shalf(o + obj::kGround, 5000);
  SurfaceSpec off = ribbon();
  off.part = -1;
  SurfaceSpec no_anchors = ribbon();
  no_anchors.chains = {};
  no_anchors.triangles = {};
  no_anchors.positions = {};
  no_anchors.null_anchors = true;
  no_anchors.spheres = {{{1, 2, 3}, 1, 50}};
  SurfaceSpec chains_no_anchors = ribbon();
  chains_no_anchors.null_anchors = true;
  chains_no_anchors.spheres = {{{1, 2, 3}, 1, 50}};
  const auto l = give_surfaces(o, {off, no_anchors, chains_no_anchors});
  // Copies of all nine vertex records, 24 bytes each, so that a write to any field shows up, not
  // just a moved position.
  const std::vector<u8> off_before(memory + l[0].vertices, memory + l[0].vertices + 24 * 9);
  const std::vector<u8> chains_before(memory + l[2].vertices, memory + l[2].vertices + 24 * 9);
  call(kDrawObjects, {0});
  EXPECT_EQ(std::vector<u8>(memory + l[0].vertices, memory + l[0].vertices + 24 * 9), off_before);
  EXPECT_EQ(shalf(l[1].spheres + 8), 501) << "a null anchor pointer still places the spheres";
  EXPECT_EQ(shalf(l[2].spheres + 8), 0) << "chains with no anchors: skipped whole";
  EXPECT_EQ(std::vector<u8>(memory + l[2].vertices, memory + l[2].vertices + 24 * 9),
            chains_before);
  EXPECT_TRUE(linked().empty()) << "none of them drawn";
}

TEST_F(DrawSurfaces, NormalsSidesAndBuffers) {
  const u32 o = make_object(0, 2);
  set_shalf(o + obj::kGround, 5000);
  SurfaceSpec f = ribbon();
  f.triangles.push_back({0, 0, 1});  // degenerate
  f.back = {90, 90, 90};
  f.front = {90, 90, 90};
  const auto l = give_surfaces(o, {f});
  for (u32 frame = 0; frame < 2; frame++) {
    set(kBuffer, frame);
    clear_ot();
    call(kDrawObjects, {0});
    EXPECT_EQ(vertex_normal(l[0], 8), (std::array<s32, 3>{-1, -1, -1}))
        << "a vertex of no triangle";
    // Vertex 0 is counted once by (0, 4, 1) and twice by (0, 0, 1).
    EXPECT_EQ(shalf(l[0].vertices + 24 * 0 + 10), 3) << "the degenerate triangle counts";
    for (u32 t = 0; t < 6; t++) {
      // A triangle's record is 8 bytes followed by two 40-byte packets, one for each buffer, 88 in
      // all.
      const u32 mine = l[0].triangles + 88 * t + 8 + 40 * frame;
      const u32 other = l[0].triangles + 88 * t + 8 + 40 * (1 - frame);
      EXPECT_NE(word(mine + 8), 0u) << "triangle " << t << " written in buffer " << frame;
      // On the second frame the other packet already holds the first frame's triangle, so it can
      // be checked for zeros just once.
      if (frame == 0) {
        EXPECT_EQ(word(other + 8), 0u) << "buffer 1 untouched on buffer 0's frame";
      }
    }
  }
}

TEST_F(DrawSurfaces, SaturatedDepthsKeepTheOldPacket) {
  const u32 o = make_object(0, 2);
  set_shalf(o + obj::kGround, 5000);
  SurfaceSpec f = ribbon();
  f.triangles = {{0, 4, 1}};
  const auto l = give_surfaces(o, {f});
  set_matrix(kCameraMatrix, identity(), {0, 0, -2000});  // everything behind the eye
  // The copy spans both packets, so the skipped triangle may not touch either.
  const std::vector<u8> before(memory + l[0].triangles, memory + l[0].triangles + 88);
  call(kDrawObjects, {0});
  EXPECT_EQ(std::vector<u8>(memory + l[0].triangles, memory + l[0].triangles + 88), before);
  EXPECT_TRUE(linked().empty());
}

TEST_F(DrawSurfaces, AThousandFramesAgreeWithTheHostModel) {
  std::mt19937 rng(28133);
  std::uniform_int_distribution<s32> strength(4, 14), pull(-60, 60), droop(-40, 40),
      turn(-4096, 4096);
  std::uniform_int_distribution<s32> move(-40, 40), eye(2500, 7000), coin(0, 99);
  const u32 o = make_object(0, 3);
  set_byte(entry(o, 1) + part::kShown, 0);
  set_byte(entry(o, 2) + part::kShown, 0);
  // Three links of 120 at scale 3800 hang about 334 down, and the base wanders up to 300 lower, so
  // a ground of 420 is reached in some frames and clear in others.
  const s32 ground = 420;
  set_shalf(o + obj::kGround, static_cast<s16>(ground));
  const u16 scale = 3800;
  set_half(o + obj::kScale, scale);
  SurfaceSpec f = ribbon();
  // Both spheres sit on the chains' resting lines so that contacts are frequent; the first rides
  // on part 2, which is moved every frame, the second on part 1, which stays put.
  f.spheres = {{{-150, 120, 0}, 2, 60}, {{150, 240, 0}, 1, 70}};
  f.triangles.push_back({2, 2, 6});  // degenerate: whatever the normalisation gives for zero
  for (u32 k = 0; k < 9; k++) f.droops.push_back(static_cast<s16>(droop(rng)));
  const auto l = give_surfaces(o, {f});
  // The host surface lives through the whole run, as the module's does. Each frame starts from the
  // last one's positions, so a single rounding difference would carry on into later frames.
  HostSurface h = HostSurface::of(f);
  // The light, colour and back registers the surfaces are lit with.
  const Rotation light = {3000, -1500, 800, 0, 0, 0, 0, 0, 0};
  const Rotation colours = {4096, 1000, 0, 2048, 3000, 0, 1024, 0, 4096};
  set_matrix(kColors, colours, {0, 0, 0});
  // The ambient bytes are 20, 30 and 40. The host's back registers below take the same values
  // times 16, so the two places must be changed together.
  for (u32 i = 0; i < 3; i++) set_byte(kScene + 1140 + i, static_cast<u8>(20 + 10 * i));
  const u32 code = byte(l[0].triangles + 15);
  HostMatrix base{identity(), {0, 0, 0}};
  std::vector<HostMatrix> worlds(3, HostMatrix{identity(), {0, 0, 0}});
  s16 heading = 0;
  for (u32 frame = 0; frame < 1000; frame++) {
    const s16 s = static_cast<s16>(strength(rng)), p = static_cast<s16>(pull(rng));
    heading = static_cast<s16>(heading + turn(rng) / 16);
    for (u32 k = 0; k < 3; k++) base.t[k] = std::clamp(base.t[k] + move(rng), -300, 300);
    worlds[2].t = {move(rng), 100 + move(rng), move(rng)};
    // About 3 frames in 100 put the surface behind or against the eye, to reach the saturated
    // branch.
    const HostMatrix view{identity(), {0, 0, coin(rng) < 3 ? -50 : eye(rng)}};
    set_shalf(kWindStrength, s);
    set_shalf(o + obj::kPull, p);
    set_shalf(entry(o, 0) + part::kRotation + 2, heading);
    set_matrix(entry(o, 0) + part::kBase, base);
    set_matrix(entry(o, 2) + part::kWorld, worlds[2]);
    set_matrix(kCameraMatrix, view);
    set_control(8, HostGte::pair(light[0], light[1]));
    set_control(9, HostGte::pair(light[2], light[3]));
    set_control(10, HostGte::pair(light[4], light[5]));
    set_control(11, HostGte::pair(light[6], light[7]));
    set_control(12, static_cast<u32>(static_cast<s32>(light[8])));
    // Read before the call, because the packets to check belong to the buffer in force when the
    // frame starts.
    const u32 buffer = word(kBuffer);
    clear_ot();
    call(kFrames, {1, 0});

    HostGte g = host_gte();
    g.set_rotation(light, 8);
    g.set_rotation(colours, 16);
    for (u32 i = 0; i < 3; i++) g.set_control(13 + i, static_cast<u32>(16 * (20 + 10 * i)));
    h.move(g, base, worlds, scale, ground, heading, s, p);
    h.normals(g);
    const auto drawn = h.draw(g, view, code, kDepthShift);
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    for (u32 k = 0; k < h.v.size(); k++) {
      ASSERT_EQ(vertex_position(l[0], k), h.v[k].p) << "vertex " << k;
      ASSERT_EQ(vertex_normal(l[0], k), h.v[k].n) << "normal " << k;
    }
    const auto links = linked();
    // The ordering table turned round, from packet to entry, so each triangle can be looked up by
    // its address.
    std::map<u32, u32> entry_of;
    for (const auto& [e, ps] : links)
      for (const u32 q : ps) entry_of[q] = e;
    for (u32 t = 0; t < drawn.size(); t++) {
      const u32 packet = l[0].triangles + 88 * t + 8 + 40 * buffer;
      // Only the absence of a link is checked here, since the packet may still hold a triangle
      // from an earlier frame.
      if (!drawn[t].drawn) {
        ASSERT_EQ(entry_of.count(packet), 0u) << "triangle " << t << " saturated";
        continue;
      }
      // The packet repeats every 12 bytes for its three corners: colours at 4, 16 and 28, screen
      // positions at 8, 20 and 32.
      ASSERT_EQ((std::array<u32, 3>{word(packet + 8), word(packet + 20), word(packet + 32)}),
                drawn[t].xy)
          << "triangle " << t;
      ASSERT_EQ((std::array<u32, 3>{word(packet + 4), word(packet + 16), word(packet + 28)}),
                drawn[t].rgb)
          << "triangle " << t;
      ASSERT_EQ(entry_of.count(packet), 1u);
      ASSERT_EQ(entry_of[packet], drawn[t].entry);
    }
  }
  // Agreement would mean little if a branch never ran, so the run must have met sphere contacts,
  // both sides and saturated depths often enough. Changing the seed or the ranges can fail these
  // counts without any fault in the module.
  EXPECT_GT(h.contacts, 50u);
  EXPECT_GT(h.fronts, 100u);
  EXPECT_GT(h.backs, 100u);
  EXPECT_GT(h.saturated, 10u);
}

}  // namespace
}  // namespace battle_draw_surfaces_test
}  // namespace battle_draw_test
