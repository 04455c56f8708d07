// Cloth surfaces: a host model of the strand step, the normals and the two-sided lit drawing
// (its roots and normalisation from the console's tables, its division the MIPS one, its wind
// the shared one) agrees with the module vertex for vertex, normal for normal and packet for
// packet over 300 frames of a swinging, moving actor with two spheres; and the step's edge
// cases: a still shape, droop, the ground, a sphere's push and the actor's scale.
#include <cmath>

#include "gear_model_frame_fixture.h"

namespace gear_model_test {
namespace gear_model_cloth_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;
using Vec = HostGte::Vec;

// Starts from the setup and is then moved in place. The position left by one frame is the input of
// the next, so the host has to step exactly once for each frame of the module.
struct HostVertex {
  u16 link;
  s16 droop;
  std::array<s16, 3> pos;
  s32 faces = 0;
  Vec normal{};
};
// The center is in the same space as the vertex positions and is worked out again in each step
// from the setup's offset and node.
struct HostSphere {
  ClothSphereSetup setup;
  std::array<s16, 3> center{};
};
// When drawn is false, the other fields keep what an earlier frame left in them, so a reader has
// to look at drawn first.
struct HostTriangle {
  bool drawn = false;
  u32 otz = 0;
  std::array<u32, 3> xy{}, color{};
};

// Multiplies modulo 2^32 by going through unsigned values. A signed product that overflowed would
// be undefined behaviour here; this one keeps the low 32 bits, so 65536 * 65536 gives 0.
s32 wrap_mul(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

// The surface step on the host: pins, spheres, strands, normals and the lit triangles.
class HostCloth {
 public:
  HostCloth(const ClothSetup& setup, HostGte& gte) : setup_(setup), gte_(gte) {
    // Only link, droop and position come from the setup; faces and normal start at zero and are
    // filled in by normals().
    for (const auto& v : setup.vertices) vertices.push_back({v.link, v.droop, v.position});
    for (const auto& s : setup.spheres) spheres.push_back({s, {}});
    triangles.resize(setup.triangles.size());
  }

  // One frame: the matrices of module memory this frame used, the wind's strength, the actor's
  // y angle, wind_y, scale and ground.
  void step(const HostMatrix& root_local, const std::vector<HostMatrix>& poses, s32 strength,
            s32 angle_y, s32 wind_y, s32 scale, s32 ground, const HostMatrix& view) {
    namespace tables = qel_testkit::geometry_tables;
    // The angle counts 4096 to a turn, so 1024 looks the wind up a quarter turn further on. The
    // mask keeps the sum within one turn: 3588 + 1024 = 4612 becomes 516.
    const u32 a = static_cast<u32>(angle_y + 1024) & 4095;
    const Vec w = {-(strength * tables::cosine(a)) / 4096, wind_y,
                   (strength * tables::sine(a)) / 4096};
    gte_.load(gte_.compose(root_local, poses[static_cast<u32>(setup_.node)]));
    // Pin s fixes the first vertex of strand s, so there must be a strand start for every pin.
    // This comes before the strands are hung, because each link is measured from the vertex above
    // it.
    for (u32 s = 0; s < setup_.pins.size(); ++s) {
      const Vec p = gte_.rt(setup_.pins[s][0], setup_.pins[s][1], setup_.pins[s][2]);
      for (u32 i = 0; i < 3; ++i) vertices[setup_.strand_starts[s]].pos[i] = static_cast<s16>(p[i]);
    }
    // Every sphere may sit on a node of its own, so the matrix is loaded again for each one. All
    // centres must be ready before the first strand hangs, since hang() tests each vertex against
    // all of them.
    for (HostSphere& s : spheres) {
      gte_.load(gte_.compose(root_local, poses[static_cast<u32>(s.setup.node)]));
      const Vec p = gte_.rt(s.setup.offset[0], s.setup.offset[1], s.setup.offset[2]);
      for (u32 i = 0; i < 3; ++i) s.center[i] = static_cast<s16>(p[i]);
    }
    // Walks from the pin downward, so vertex v already has this frame's position when v + 1 is
    // hung from it. A link of 0 ends the strand, and the size check ends it at the last vertex
    // when that mark is absent.
    for (const u32 first : setup_.strand_starts) {
      for (u32 v = first; v + 1 < vertices.size() && vertices[v].link != 0; ++v)
        hang(v, w, scale, ground);
    }
    // Triangles join neighbouring strands, so the normals have to wait until all strands have
    // moved. Drawing comes last because it lights each corner with these normals.
    normals();
    draw(view);
  }

  std::vector<HostVertex> vertices;
  std::vector<HostSphere> spheres;
  std::vector<HostTriangle> triangles;

 private:
  // The squares and their sum wrap at 32 bits, and the root is taken of the wrapped value read as
  // signed.
  static s32 length(const Vec& d) {
    const u32 sum = static_cast<u32>(wrap_mul(d[0], d[0])) +
                    static_cast<u32>(wrap_mul(d[1], d[1])) + static_cast<u32>(wrap_mul(d[2], d[2]));
    return HostGte::square_root(static_cast<s32>(sum));
  }
  // Puts n at the link's length from v in the direction of d; how long d is does not matter. A
  // zero d leaves n on top of v instead of dividing by zero.
  void place_along(const HostVertex& v, HostVertex& n, const Vec& d, s32 scale) {
    const s32 l = length(d);
    for (u32 i = 0; i < 3; ++i) {
      // A direction with 256 as 1.0. Scale has 4096 as 1.0, and 256 * 4096 is the 0x100000 divided
      // out below. With d = (0, 40, 0), link 40 and scale 4096, u is 256 and the step is 256 *
      // 163840 / 0x100000 = 40; scale 8192 makes it 80.
      const s32 u = l == 0 ? 0 : HostGte::div(wrap_mul(d[i], 256), l);
      n.pos[i] = static_cast<s16>(v.pos[i] + wrap_mul(u, wrap_mul(scale, v.link)) / 0x100000);
    }
  }
  // Pulls vertex k + 1 after vertex k. The direction runs from k's new position to where k + 1 was
  // last frame, shifted by wind and droop, so the strand trails behind a moving pin. The order is
  // link, ground, spheres; each stage starts from the result of the one before, so changing the
  // order changes the positions.
  void hang(u32 k, const Vec& w, s32 scale, s32 ground) {
    const HostVertex& v = vertices[k];
    HostVertex& n = vertices[k + 1];
    place_along(v, n,
                {n.pos[0] + w[0] - v.pos[0], n.pos[1] + w[1] - v.pos[1] + v.droop,
                 n.pos[2] + w[2] - v.pos[2]},
                scale);
    // Y grows downward, so a larger y is below the ground. Only y is clamped, which lets a link on
    // the ground come out shorter than its length.
    if (n.pos[1] > ground) {
      n.pos[1] = static_cast<s16>(ground);
      ground_hits++;
    }
    for (const HostSphere& s : spheres) {
      const Vec e = {n.pos[0] - s.center[0], n.pos[1] - s.center[1], n.pos[2] - s.center[2]};
      const s32 dist = length(e);
      // The radius grows with the actor's scale, as the links do: 20 at scale 8192 becomes 40.
      const s32 r = static_cast<s16>(wrap_mul(s.setup.radius, scale) / 4096);
      if (dist >= r) continue;
      sphere_hits++;
      Vec d{};
      // Finds the point of the sphere's surface straight out from the centre through the vertex,
      // then takes the direction to it from v. With centre x 12, vertex x 0 and radius 30, e is
      // -12, dist is 12 and the target is 12 - 30 = -18. A vertex exactly at the centre has no way
      // out to choose, so the centre itself is the target.
      for (u32 i = 0; i < 3; ++i) {
        const s32 t = dist == 0 ? s.center[i] : s.center[i] + HostGte::div(wrap_mul(e[i], r), dist);
        d[i] = t - v.pos[i];
      }
      // The surface point only gives the direction. Restoring the link's length means the vertex
      // need not end up exactly on the sphere, and the next sphere is tested against this new
      // position.
      place_along(v, n, d, scale);
    }
  }
  // Adds each triangle's unit normal to its three corners, then divides by the number of triangles
  // that met there. In a grid from cloth_grid an inner vertex has six triangles and vertex 0 has
  // one.
  void normals() {
    for (HostVertex& v : vertices) v.faces = 0, v.normal = {};
    for (const auto& t : setup_.triangles) {
      const auto& p0 = vertices[t[0]].pos;
      const auto& p1 = vertices[t[1]].pos;
      const auto& p2 = vertices[t[2]].pos;
      const Vec e1 = {p0[0] - p1[0], p0[1] - p1[1], p0[2] - p1[2]};
      const Vec e2 = {p0[0] - p2[0], p0[1] - p2[1], p0[2] - p2[2]};
      // The first edge goes into the diagonal of the rotation matrix and the second into the IR
      // registers, where the GTE's outer product takes its operands. This overwrites the loaded
      // matrix, so draw() has to load the view again before it projects.
      gte_.st.regs[32 + 0] = static_cast<u32>(e1[0]);
      gte_.st.regs[32 + 2] = static_cast<u32>(e1[1]);
      gte_.st.regs[32 + 4] = static_cast<u32>(static_cast<s32>(static_cast<s16>(e1[2])));
      gte_.set_ir(e2[0], e2[1], e2[2]);
      gte_.run(0x4B70000C);
      Vec c = gte_.mac();
      for (s32& x : c) x /= 8;
      const Vec u = gte_.normal(c);
      for (const u16 k : t) {
        for (u32 i = 0; i < 3; ++i) vertices[k].normal[i] += u[i];
        vertices[k].faces += 1;
      }
    }
    for (HostVertex& v : vertices) {
      for (s32& x : v.normal) x = HostGte::div(x, v.faces);
    }
  }
  void draw(const HostMatrix& view) {
    for (u32 k = 0; k < triangles.size(); ++k) {
      gte_.load(view);
      const auto& t = setup_.triangles[k];
      for (u32 i = 0; i < 3; ++i) {
        const auto& p = vertices[t[i]].pos;
        gte_.set_v(i, p[0], p[1], p[2]);
      }
      gte_.run(0x00080030);
      HostTriangle& out = triangles[k];
      // A flagged projection skips the triangle entirely: it has no colours, links no packet and
      // counts as neither front nor back.
      out.drawn = (gte_.flag() & (1u << 18)) == 0;
      if (!out.drawn) continue;
      gte_.run(0x4B400006);
      // The sign tells which way round the corners appear on screen. It selects a colour and never
      // rejects the triangle, since cloth is seen from both sides; zero counts as front.
      const bool front = gte_.d(24) >= 0;
      out.xy = {gte_.st.regs[12], gte_.st.regs[13], gte_.st.regs[14]};
      gte_.run(0x4B58002D);
      out.otz = gte_.st.regs[7] >> kDepthShift;
      const auto& c = front ? setup_.front : setup_.back;
      // Red is in the lowest byte and the packet code in the highest. The default back colour (40,
      // 60, 200) with code 0x34 gives 0x34C83C28.
      gte_.st.regs[6] = c[0] | c[1] << 8 | c[2] << 16 | u32{setup_.code} << 24;
      for (u32 i = 0; i < 3; ++i) {
        const Vec& n = vertices[t[i]].normal;
        // One averaged normal serves both faces, so it is turned round for the front to light the
        // side that is seen.
        const s32 sign = front ? -1 : 1;
        gte_.set_v(0, sign * static_cast<s16>(n[0]), sign * static_cast<s16>(n[1]),
                   sign * static_cast<s16>(n[2]));
        gte_.run(0x4B08041B);
        out.color[i] = gte_.st.regs[22];
      }
      fronts += front ? 1 : 0;
      backs += front ? 0 : 1;
    }
  }

 public:
  u32 fronts = 0, backs = 0, ground_hits = 0, sphere_hits = 0;

 private:
  ClothSetup setup_;
  HostGte& gte_;
};

class Cloth : public FrameTest {
 protected:
  // The light and back colour registers the surfaces are lit with (no part is drawn to change
  // them), and the colour matrix the anchors pass loads.
  void set_lighting(HostGte& gte) {
    // The same values go to the module and to the host's GTE, or the packet colours could not
    // agree. Nine 16-bit entries fill five registers: four hold a pair each, and the last holds
    // the ninth entry sign-extended.
    const Rotation light = {2000, -1500, 3000, 400, 3500, -900, -2500, 1000, 1200};
    const Rotation colors = {3000, 500, 200, 800, 2500, 600, 100, 900, 3800};
    set_matrix(kColors, colors, {0, 0, 0});
    for (u32 i = 0; i < 5; ++i) {
      const u32 w =
          i < 4 ? HostGte::pair(light[2 * i], light[2 * i + 1]) : static_cast<u32>(s32{light[8]});
      set_control(8 + i, w);
      gte.set_control(8 + i, w);
      const u32 c = i < 4 ? HostGte::pair(colors[2 * i], colors[2 * i + 1])
                          : static_cast<u32>(s32{colors[8]});
      gte.set_control(16 + i, c);
    }
    for (u32 i = 0; i < 3; ++i) {
      set_control(13 + i, 200 * (i + 1));
      gte.set_control(13 + i, 200 * (i + 1));
    }
  }
  // An actor whose parts are hidden and shadow off, so the surfaces alone are drawn.
  u32 bare_actor(u32 slot) {
    const u32 a = make_actor(slot);
    set_half(a + kFlags, 0x0001);
    // With these nodes hidden, the test can compare the number of all linked packets with the
    // number of cloth triangles drawn.
    for (u32 k = 1; k < 4; ++k) set_byte(node(slot, k) + n_off::kShown, 0);
    set_byte(a + kAttached, 1);
    return a;
  }
};

TEST_F(Cloth, HostModelAgreesOverThreeHundredFramesOfASwingingMovingActor) {
  HostGte gte;
  gte.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, kZsf3);
  set_lighting(gte);
  const u32 a = bare_actor(0);
  // Ground, wind_y and the turn of 12 per frame are given again as plain numbers in the call to
  // host.step, so both places have to change together.
  set_half(a + kGroundY, static_cast<u16>(-250));
  set_half(a + kWindY, 3);
  ClothSetup setup = cloth_grid(4, 6, 50, 40, 12);
  setup.spheres = {{{0, 120, 40}, 1, 60}, {{20, 0, 0}, 3, 45}};
  const ClothLayout l = give_cloth(a, {setup})[0];
  HostCloth host(setup, gte);
  set(node(0, 1) + n_off::kTranslation + 4, static_cast<u32>(-260));
  set(node(0, 3) + n_off::kTranslation + 4, 90);
  // Follows the module's wind phase from 0 in steps of 56, about 73 frames to a cycle, so 300
  // frames pass through some four cycles. A cosine of 4096 gives strength 8192 / 800 + 4 = 14, and
  // -4096 gives 4.
  s16 phase = 0;
  for (u32 f = 0; f < 300; ++f) {
    SCOPED_TRACE(f);
    const s32 x = static_cast<s32>(std::lround(300 * std::sin(f / 25.0)));
    set(node(0, 0) + n_off::kTranslation, static_cast<u32>(x));
    set(node(0, 0) + n_off::kTranslation + 4, static_cast<u32>(-120));
    set(node(0, 0) + n_off::kTranslation + 8, static_cast<u32>(3 * f));
    set_half(node(0, 0) + n_off::kAngles + 2, static_cast<u16>(12 * f));
    set_byte(node(0, 0) + n_off::kAnglesDirty, 1);
    set_half(node(0, 1) + n_off::kAngles + 4,
             static_cast<u16>(std::lround(400 * std::sin(f / 9.0))));
    set_byte(node(0, 1) + n_off::kAnglesDirty, 1);
    set_half(node(0, 3) + n_off::kAngles, static_cast<u16>(std::lround(600 * std::cos(f / 7.0))));
    set_byte(node(0, 3) + n_off::kAnglesDirty, 1);
    // Each triangle record holds two 40-byte packets, and alternate frames use alternate ones.
    const u32 buffer = f & 1;
    clear_ot();
    frame(1, buffer);

    phase = static_cast<s16>(phase + 56);
    const s32 strength =
        (qel_testkit::geometry_tables::cosine(static_cast<u16>(phase) & 4095) + 4096) / 800 + 4;
    // Checked before the geometry, so that a wind out of step is reported as such and not as a
    // wrong vertex.
    ASSERT_EQ(shalf(kWindStrengthWord), strength);
    // Read after the frame has run, so the host works from the matrices the module left in memory
    // and only the cloth itself is compared.
    std::vector<HostMatrix> poses;
    for (u32 k = 0; k < 4; ++k) poses.push_back(matrix_at(node(0, k) + n_off::kPose));
    host.step(matrix_at(node(0, 0) + n_off::kLocal), poses, strength, 12 * f, 3, 4096, -250,
              matrix_at(kView));

    for (u32 k = 0; k < host.vertices.size(); ++k) {
      const u32 v = l.vertices + 24 * k;
      ASSERT_EQ(vertex_position(l, k), host.vertices[k].pos) << "vertex " << k;
      ASSERT_EQ(shalf(v + 10), host.vertices[k].faces) << "vertex " << k;
      ASSERT_EQ((Vec{sword(v + 12), sword(v + 16), sword(v + 20)}), host.vertices[k].normal)
          << "vertex " << k;
    }
    for (u32 k = 0; k < host.spheres.size(); ++k) {
      const u32 s = l.spheres + 16 * k;
      ASSERT_EQ((std::array<s16, 3>{shalf(s + 8), shalf(s + 10), shalf(s + 12)}),
                host.spheres[k].center);
    }
    const auto chains = linked();
    for (u32 k = 0; k < host.triangles.size(); ++k) {
      const HostTriangle& t = host.triangles[k];
      const u32 p = l.triangles + 88 * k + 8 + 40 * buffer;
      // A drawn triangle must be in the chain of its own depth exactly once. The total below
      // covers the other cases, such as a packet linked at some other depth.
      const bool linked_here =
          chains.count(t.otz) != 0 && std::ranges::count(chains.at(t.otz), p) == 1;
      ASSERT_EQ(linked_here, t.drawn) << "triangle " << k;
      if (!t.drawn) continue;
      ASSERT_EQ((std::array<u32, 3>{word(p + 8), word(p + 20), word(p + 32)}), t.xy)
          << "triangle " << k;
      ASSERT_EQ((std::array<u32, 3>{word(p + 4), word(p + 16), word(p + 28)}), t.color)
          << "triangle " << k;
    }
    ASSERT_EQ(all_linked().size(),
              static_cast<size_t>(std::ranges::count_if(
                  host.triangles, [](const HostTriangle& t) { return t.drawn; })));
  }
  // Without these counts the comparison could pass while one of the branches was never taken.
  EXPECT_GT(host.fronts, 0u);
  EXPECT_GT(host.backs, 0u) << "both faces were seen";
  EXPECT_GT(host.ground_hits, 0u) << "the ground took part";
  EXPECT_GT(host.sphere_hits, 0u) << "the spheres took part";
}

class ClothStep : public Cloth {
 protected:
  // The actor's root at the origin, unturned at scale 1.0, record 1 at `pin`; no wind.
  void SetUp() override {
    Cloth::SetUp();
    actor_address = bare_actor(0);
    set_half(actor_address + kGroundY, 1000);
    set_half(actor_address + kWindY, 0);
    place_node(1, {0, 0, 0});
  }
  // These tests call the cloth step directly without running a frame, so the two matrices it reads
  // are written by hand.
  void place_node(u32 k, std::array<s32, 3> t) {
    set_matrix(node(0, 0) + n_off::kLocal, identity(), {0, 0, 0});
    set_matrix(node(0, k) + n_off::kPose, identity(), t);
  }
  // Sets the wind strength to 0 each time, and scale 4096 is 1.0. Positions stay in module memory,
  // so repeated calls continue the same motion.
  void step(s16 scale = 4096) {
    set_half(kWindStrengthWord, 0);
    set_half(actor_address + kScale, static_cast<u16>(scale));
    call(kStepCloth, {actor_address, kView, kOt, 0});
  }
  u32 actor_address = 0;
};

// One strand with no triangles, pinned at the origin. Vertex k starts at k times step, and the
// last vertex gets link 0 to end it.
ClothSetup strand(u32 n, u16 link, s16 droop, std::array<s16, 3> step) {
  ClothSetup c;
  c.strand_starts = {0};
  c.pins = {{0, 0, 0}};
  for (u32 k = 0; k < n; ++k) {
    c.vertices.push_back({k + 1 < n ? link : u16{0},
                          droop,
                          {static_cast<s16>(step[0] * k), static_cast<s16>(step[1] * k),
                           static_cast<s16>(step[2] * k)}});
  }
  return c;
}

TEST_F(ClothStep, StillShapeKeepsItsLinks) {
  const ClothLayout l = give_cloth(actor_address, {strand(6, 40, 0, {0, 40, 0})})[0];
  // Three steps, so that a rounding loss in one would show up as the strand creeping.
  for (u32 n = 0; n < 3; ++n) step();
  for (u32 k = 0; k < 6; ++k)
    EXPECT_EQ(vertex_position(l, k), (std::array<s16, 3>{0, s16(40 * k), 0})) << k;
}

TEST_F(ClothStep, DroopPullsEachLinkDownward) {
  const ClothLayout l = give_cloth(actor_address, {strand(5, 40, 8, {40, 0, 0})})[0];
  step();
  // Vertex 1 is aimed along (40, 8) and pulled back to length 40, so it ends up some 7 below the
  // pin.
  for (u32 k = 1; k < 5; ++k) {
    const auto v = vertex_position(l, k), u = vertex_position(l, k - 1);
    EXPECT_GT(v[1], 0) << k;
    EXPECT_NEAR(std::hypot(v[0] - u[0], v[1] - u[1]), 40, 1.0) << k;
  }
}

TEST_F(ClothStep, StrandLongerThanThePinsHeightLiesOnTheGround) {
  set_half(actor_address + kGroundY, 100);
  const ClothLayout l = give_cloth(actor_address, {strand(6, 40, 0, {0, 40, 0})})[0];
  step();
  // Vertex 3 would hang at 120 and is clamped to 100. Vertex 4 then hangs from there, comes out
  // below 100 again and is clamped too.
  for (u32 k = 0; k < 6; ++k)
    EXPECT_EQ(vertex_position(l, k)[1], std::min<s16>(100, s16(40 * k))) << k;
}

TEST_F(ClothStep, VertexInsideASphereIsPushedOutAtItsLinkLength) {
  ClothSetup c = strand(4, 40, 0, {0, 40, 0});
  c.spheres = {{{12, 80, 0}, 1, 30}};
  const ClothLayout l = give_cloth(actor_address, {c})[0];
  step();
  const auto v1 = vertex_position(l, 1), v2 = vertex_position(l, 2);
  EXPECT_EQ(shalf(l.spheres + 8), 12);
  EXPECT_EQ(shalf(l.spheres + 10), 80);
  // Vertex 2 is 12 from the centre of a sphere of radius 30. It is aimed at x -18 on the far side
  // and then drawn back to 40 from vertex 1, ending near x -16.
  EXPECT_LT(v2[0], 0) << "pushed away from the centre";
  EXPECT_NEAR(std::hypot(v2[0] - v1[0], v2[1] - v1[1]), 40, 1.0);
  EXPECT_GT(std::hypot(v2[0] - 12, v2[1] - 80), 20.0);
}

TEST_F(ClothStep, ScaleLengthensLinksAndSphereRadii) {
  ClothSetup c = strand(4, 40, 0, {0, 80, 0});  // already at the doubled lengths
  c.spheres = {{{35, 160, 0}, 1, 20}};          // 35 from the third vertex
  const ClothLayout l = give_cloth(actor_address, {c})[0];
  // At this scale the radius of 20 becomes 40 and reaches the vertex 35 away; at 4096 it would
  // not.
  step(8192);
  EXPECT_EQ(vertex_position(l, 1), (std::array<s16, 3>{0, 80, 0}));
  const auto v2 = vertex_position(l, 2);
  EXPECT_LT(v2[0], 0) << "the doubled radius reaches it";
  EXPECT_NEAR(std::hypot(v2[0], v2[1] - 80), 80, 1.5);
}

TEST_F(ClothStep, InactiveSurfacesAreLeftUntouched) {
  ClothSetup off = strand(3, 40, 0, {5, 5, 5});
  // Two separate ways for a surface to be inactive: a negative node here, and a zero pin address
  // in the other record below.
  off.node = -1;
  const auto ls = give_cloth(actor_address, {off, strand(3, 40, 0, {5, 5, 5})});
  set(ls[1].record + 20, 0);
  const auto before0 = bytes(ls[0].vertices, 72), before1 = bytes(ls[1].vertices, 72);
  step();
  EXPECT_EQ(bytes(ls[0].vertices, 72), before0);
  EXPECT_EQ(bytes(ls[1].vertices, 72), before1);
}

// The game's data can put a surface's spheres or triangles in RAM's last bytes: those records
// are read (and their centres and packets written) on from RAM's start, as the console does, and
// the surface comes out as it does with every record inside RAM.
TEST_F(ClothStep, SpheresAndTrianglesAcrossTheEndOfRamReadOnFromItsStart) {
  constexpr u32 kRamEnd = 0x80200000;
  // Keeps the low 21 bits, the offset within 2 MB, so 0x80200004 becomes 0x80000004.
  const auto mirrored = [](u32 address) { return 0x80000000u | (address & 0x1FFFFFu); };
  ClothSetup c = cloth_grid(2, 4, 60, 40, 4);
  c.spheres = {{{0, 70, 10}, 1, 30}, {{-30, 100, 0}, 1, 25}};
  // What a frame leaves: the vertices, the spheres' centres, the packets' words but their tags
  // (which hold addresses) and, per ordering-table entry, the packets linked there by their
  // place in the triangle records.
  struct Frame {
    Bytes vertices;
    std::vector<u16> centres;
    std::vector<u32> words;
    std::map<u32, std::vector<u32>> links;
    bool operator==(const Frame&) const = default;
  };
  // Copies the records byte by byte so that they wrap at RAM's end, but returns the address
  // without wrapping, as the surface's record is to hold it.
  const auto move = [&](u32 from, u32 bytes, u32 before_end) {
    const u32 to = kRamEnd - before_end;
    for (u32 k = 0; k < bytes; ++k) set_byte(mirrored(to + k), byte(from + k));
    return to;
  };
  // Lays out a new surface each time, so every run starts from the same vertices and its Frame can
  // be compared with the others.
  const auto run = [&](u32 spheres_before_end, u32 triangles_before_end, u32 buffer) {
    const ClothLayout l = give_cloth(actor_address, {c})[0];
    u32 spheres = l.spheres, triangles = l.triangles;
    if (spheres_before_end != 0) {
      spheres = move(l.spheres, 16 * static_cast<u32>(c.spheres.size()), spheres_before_end);
      set(l.record + 24, spheres);
    }
    if (triangles_before_end != 0) {
      triangles =
          move(l.triangles, 88 * static_cast<u32>(c.triangles.size()), triangles_before_end);
      set(l.record + 32, triangles);
    }
    clear_ot();
    set_half(kWindStrengthWord, 0);
    set_half(actor_address + kScale, 4096);
    call(kStepCloth, {actor_address, kView, kOt, buffer});
    Frame f;
    f.vertices = bytes(l.vertices, 24 * static_cast<u32>(c.vertices.size()));
    for (u32 k = 0; k < c.spheres.size(); ++k) {
      for (u32 i = 0; i < 3; ++i) f.centres.push_back(half(mirrored(spheres + 16 * k + 8 + 2 * i)));
    }
    for (u32 k = 0; k < c.triangles.size(); ++k) {
      for (u32 w = 0; w < 88; w += 4) {
        // 8 and 48 are the offsets of the two packets' tags.
        if (w != 8 && w != 48) f.words.push_back(word(mirrored(triangles + 88 * k + w)));
      }
    }
    for (const auto& [entry, packets] : linked()) {
      // The offset from the first triangle is masked to 21 bits, so a wrapped packet compares
      // equal: triangle 1's second packet is at 88 + 48 = 136 wherever the records lie.
      for (const u32 p : packets) f.links[entry].push_back((p - triangles) & 0x1FFFFF);
    }
    return f;
  };
  struct Case {
    u32 spheres_before_end, triangles_before_end;
    const char* what;
  };
  const Case cases[] = {
      {12, 0, "sphere 0's centre past the end"},
      {24, 0, "sphere 1 across the end"},
      {0, 4, "triangle 0's last corner past the end"},
      {0, 136, "triangle 1's second packet past the end"},
  };
  // Each buffer writes only its own packet, so both are needed to cover the first and the second
  // packet of a triangle.
  for (const u32 buffer : {0u, 1u}) {
    const Frame inside = run(0, 0, buffer);
    ASSERT_FALSE(inside.links.empty()) << "triangles were drawn";
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", buffer " + std::to_string(buffer));
      EXPECT_EQ(run(k.spheres_before_end, k.triangles_before_end, buffer), inside);
    }
  }
}

TEST_F(ClothStep, StrandStopsAtTheEndOfItsBlock) {
  ClothSetup c = strand(3, 40, 0, {0, 40, 0});
  // Only the vertex count can end this strand. The 24 bytes read below are where a fourth vertex
  // would be.
  c.vertices[2].link = 40;  // no end mark
  const ClothLayout l = give_cloth(actor_address, {c})[0];
  const auto after = bytes(l.vertices + 72, 24);
  step();
  EXPECT_EQ(bytes(l.vertices + 72, 24), after) << "nothing written past the last vertex";
  EXPECT_EQ(vertex_position(l, 2), (std::array<s16, 3>{0, 80, 0}));
}

}  // namespace
}  // namespace gear_model_cloth_test
}  // namespace gear_model_test
