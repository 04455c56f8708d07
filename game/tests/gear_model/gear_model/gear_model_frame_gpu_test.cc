// The frame end to end through the real GPU device: three kit actors (parts and a shadow; a
// follower turned with its leader's node; a cloth surface and a trail) run 120 frames with the
// buffers alternating. Every frame each primitive linked into the ordering table has the screen
// words the host reference projects from the frame's matrices, the chain has no loop and the
// device takes it, and every drawn part sends its placement record; a run whose polls yield
// leaves memory and video memory as the plain run does.
#include <cmath>
#include <cstring>

#include "gear_model_frame_fixture.h"
#include "models/global_addresses.h"
#include "system/global_addresses.h"

namespace gear_model_test {
namespace gear_model_frame_gpu_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;
using Vec = HostGte::Vec;
namespace tables = qel_testkit::geometry_tables;

constexpr u32 kFrames = 120;
constexpr u32 kRam = 0x80000000, kRamBytes = 0x200000;
constexpr u32 kOtEnd = game_globals::gpu_ot_end;
constexpr u32
    kScreenXLimit = game_globals::model_screen_x_limit,
    kScreenYLimit =
        game_globals::model_screen_y_limit;  // the model drawer's  // the graphics library's end
                                             // packet, as the executable has it

// The geometry library's rotation builder on the kit's tables.
HostMatrix rotation_of(s32 ax, s32 ay, s32 az) {
  // A full turn is 4096 steps, and the mask brings negative angles into range: -1 reads entry
  // 4095.
  const auto sn = [](s32 a) { return s32{tables::sine(static_cast<u32>(a) & 4095)}; };
  const auto cs = [](s32 a) { return s32{tables::cosine(static_cast<u32>(a) & 4095)}; };
  const s32 sx = sn(ax), cx = cs(ax), sy = sn(ay), cy = cs(ay), sz = sn(az), cz = cs(az);
  // The products are shifted down one by one rather than summed first, because the low bits lost
  // at each step show in the result and the test compares exact words. A quarter turn about y
  // alone, with a sine of 4096 and a cosine of 0, gives t1 = -4096 and the rows (0, 0, 4096), (0,
  // 4096, 0), (-4096, 0, 0).
  const s32 t1 = (cz * -sy) >> 12, t2 = (sz * -sy) >> 12;
  HostMatrix m;
  m.m = {s16((cz * cy) >> 12),
         s16((-(cy * sz)) >> 12),
         s16(sy),
         s16(((cx * sz) >> 12) - ((sx * t1) >> 12)),
         s16(((cz * cx) >> 12) + ((sx * t2) >> 12)),
         s16((-(cy * sx)) >> 12),
         s16(((t1 * cx) >> 12) + ((sz * sx) >> 12)),
         s16(((cz * sx) >> 12) - ((cx * t2) >> 12)),
         s16((cy * cx) >> 12)};
  return m;
}

// A fixture made by hand, so that one test body can hold two separate runs and compare them. Call
// start once, then for each frame run_frame, check_frame if wanted, and send_to_gpu.
class GpuRun : public FrameTest {
 public:
  // The base class leaves this pure virtual; without a body the class could not be instantiated.
  void TestBody() override {}

  void start() {
    // The framework calls SetUp only on fixtures it makes itself, so it is called by hand here.
    SetUp();
    set(kOtEnd, kTerminator);
    set(kScreenXLimit, 320);
    set(kScreenYLimit, 240u << 16);
    // Polls suspend the call (the resumed run goes on); the device's own waits let it work.
    imports.on("yield", [this](const auto& c, auto& memory) {
      if (!c.args.empty() && c.args[0] == 3) return qel_core::module::ImportResult::suspend();
      hosted.run_due_events(memory);
      return qel_core::module::ImportResult::done();
    });
    // The host reference needs the same offsets, distance and depth factor that SetUp wrote to the
    // module's control registers, or no projected word would match.
    gte.set_screen(kOffsetX << 16, kOffsetY << 16, kDistance, kZsf3);
    // A: parts and a shadow, on the ground.
    leader = make_actor(0);
    set_half(leader + kGroundY, 150);
    // B: follows A's record 3, turned with it.
    follower = make_actor(1);
    set_half(follower + kFlags, 0x0001);
    set_byte(follower + kAttachActor, 0);
    set_byte(follower + kAttachRotation, 1);
    set_half(follower + kAttachNode, 3);
    set_half(follower + kAttachOffset, 60);
    set_half(follower + kAttachOffset + 4, -30);
    // C: a cloth surface and a trail, its parts hidden.
    kit::ModelFile m = model_file();
    // The trail count is set in the file before the actor is created, since the trail's record is
    // reached through the created actor below.
    m.header.trail_count = 1;
    cloth_actor = make_actor(2, m);
    set_byte(cloth_actor + kAttached, 1);
    set_half(cloth_actor + kFlags, 0x0001);
    set_half(cloth_actor + kGroundY, 200);
    set_half(cloth_actor + kWindY, 0);
    // With records 1 and 3 hidden, drawn_parts leaves this actor's parts out of the placements it
    // expects.
    set_byte(node(2, 1) + n_off::kShown, 0);
    set_byte(node(2, 3) + n_off::kShown, 0);
    cloth = give_cloth(cloth_actor, {cloth_grid(3, 5, 40, 30, 4)})[0];
    // A grid of 3 by 5 vertices has 2 by 4 cells of two triangles each, 16 in all.
    cloth_triangles = 2 * 2 * 4;
    const u32 t = word(cloth_actor + kTrails);
    set_half(t + trail_off::kNode, 3);
    set_byte(t + trail_off::kWorld, 1);
    set_byte(t + trail_off::kBlend, 1);
    set(t + trail_off::kPool, kParticlePool);
    set_half(t + trail_off::kPointB + 2, static_cast<u16>(-70));
    set_half(t + trail_off::kInterval, 2);
    set_half(t + trail_off::kLifetime, 12);
    // The pool's drawing shifts colours down by six, so these start at 125.
    for (u32 i = 0; i < 3; ++i) set_half(t + trail_off::kColor + 2 * i, 8000);
    set(kDepthShiftWord, 4);
  }

  // The frame's motion and the view's turn.
  void move(u32 f) {
    set(node(0, 0) + n_off::kTranslation, static_cast<u32>(std::lround(250 * std::sin(f / 11.0))));
    set(node(0, 0) + n_off::kTranslation + 8, static_cast<u32>(4 * f));
    set_half(node(0, 0) + n_off::kAngles + 2, static_cast<u16>(25 * f));
    set_byte(node(0, 0) + n_off::kAnglesDirty, 1);
    set_half(node(0, 2) + n_off::kAngles + 4,
             static_cast<u16>(std::lround(500 * std::sin(f / 5.0))));
    // The pose rebuilds a part's rotation only when this flag is set and then clears it, so it has
    // to be set again with every change of angle.
    set_byte(node(0, 2) + n_off::kAnglesDirty, 1);
    set(node(2, 0) + n_off::kTranslation, static_cast<u32>(-200 + 3 * static_cast<s32>(f)));
    set(node(2, 0) + n_off::kTranslation + 4, static_cast<u32>(-100));
    set_half(node(2, 0) + n_off::kAngles + 2, static_cast<u16>(-30 * static_cast<s32>(f)));
    set_byte(node(2, 0) + n_off::kAnglesDirty, 1);
    const double turn = f / 60.0;
    // A turn about the vertical axis in 4096ths: the identity at frame 0, and just under two
    // radians at frame 119.
    const Rotation view = {s16(std::lround(4096 * std::cos(turn))),
                           0,
                           s16(std::lround(4096 * std::sin(turn))),
                           0,
                           4096,
                           0,
                           s16(std::lround(-4096 * std::sin(turn))),
                           0,
                           s16(std::lround(4096 * std::cos(turn)))};
    // The view's translation puts the scene about 2400 deep, which with the depth shift of 4 falls
    // near entry 37 of the 256.
    set_matrix(kView, view, {0, 40, 2400});
  }

  // A yield_every of 0 makes a plain call. Otherwise the same arguments go through the yielding
  // call and its yields are added up, so the two runs differ only in being suspended.
  void run_frame(u32 f, u32 yield_every) {
    move(f);
    call(kClearOt, {kOt, kOtEntries});
    // Cleared before the call, so that check_frame sees this frame's placements alone.
    placements.clear();
    const u32 buffer = f & 1;
    if (yield_every == 0) {
      frame(1, buffer);
    } else {
      yields += call_yielding(kStepAndDraw, {kView, kLight, kOt, buffer, 1}, yield_every);
    }
  }
  void send_to_gpu() {
    // The table is walked from its last entry down to its first, so farther primitives are drawn
    // before nearer ones.
    call(kDrawOt, {kOt + 4 * (kOtEntries - 1)});
    (void)pixel(0, 0);
    EXPECT_FALSE(hosted.error.has_value()) << hosted.error.value_or("");
  }

  // The chain from the table's last entry: primitives in order; a node met twice fails.
  std::vector<u32> chain() {
    std::vector<u32> out;
    std::set<u32> seen;
    // Links hold 24 address bits. The same constant serves as the mask and as the end mark, and
    // kRam is put back to read the next link.
    for (u32 p = (kOt + 4 * (kOtEntries - 1)) & kTerminator; p != kTerminator;
         p = word(p | kRam) & kTerminator) {
      const bool first_time = seen.insert(p).second;
      EXPECT_TRUE(first_time) << "the chain loops at " << std::hex << p;
      if (!first_time) break;
      const u32 a = p | kRam;
      // The table's own entries and the library's end packet are links of the chain but not
      // primitives, so they are followed and not returned.
      if ((a < kOt || a >= kOt + 4 * kOtEntries) && a != kOtEnd) out.push_back(a);
    }
    return out;
  }

  std::array<u32, 3> project3(const HostMatrix& m, const std::array<std::array<s16, 3>, 3>& v) {
    gte.load(m);
    for (u32 i = 0; i < 3; ++i) gte.set_v(i, v[i][0], v[i][1], v[i][2]);
    gte.run(0x00080030);
    // Data registers 12 to 14 hold the three screen positions, each with y in the upper half and x
    // in the lower. A packet's position words have the same layout, so whole words can be
    // compared.
    return {gte.st.regs[12], gte.st.regs[13], gte.st.regs[14]};
  }
  u32 project1(const HostMatrix& m, s16 x, s16 y, s16 z) {
    gte.load(m);
    return gte.rtps(x, y, z).first;
  }

  // What the primitive at p should hold, by what it is; false when it is nothing drawn here.
  bool check_primitive(u32 p, u32 buffer) {
    // The primitive is known by the address range it lies in. A wrong screen word fails inside the
    // check but still returns true; false means that the address belongs to nothing expected.
    const HostMatrix view = matrix_at(kView);
    for (u32 slot = 0; slot < 3; ++slot) {
      const u32 a = actor(slot);
      // The two buffers' shadow packets lie 40 bytes apart, so a packet of the other buffer is not
      // accepted.
      if (p == a + kShadowQuads + 40 * buffer) return check_shadow(slot, p), true;
      for (u32 k = 1; k < 4; ++k) {
        if (p == word(node(slot, k) + (buffer ? n_off::kPackets1 : n_off::kPackets0)))
          return check_part(slot, k, p), true;
      }
    }
    if (p >= cloth.triangles && p < cloth.triangles + 88 * cloth_triangles) {
      const u32 k = (p - cloth.triangles) / 88;
      // A triangle's 88 bytes are 8 of header and two packets of 40. Triangle 2 in buffer 1 is
      // expected at offset 2 * 88 + 8 + 40 = 224, and 224 / 88 gives 2 again.
      EXPECT_EQ(p, cloth.triangles + 88 * k + 8 + 40 * buffer);
      std::array<std::array<s16, 3>, 3> v{};
      for (u32 i = 0; i < 3; ++i)
        v[i] = vertex_position(cloth, half(cloth.triangles + 88 * k + 2 * i));
      // The cloth's vertices are already in world space, so the view alone projects them.
      const auto xy = project3(view, v);
      // Each corner of this packet takes three words, which puts the positions 12 bytes apart.
      EXPECT_EQ((std::array<u32, 3>{word(p + 8), word(p + 20), word(p + 32)}), xy)
          << "triangle " << k;
      return true;
    }
    const u32 records = word(kParticlePool);
    if (p >= records && p < records + 16 * sprite_off::kBytes) {
      // Dividing and multiplying rounds down to the start of the record: offset 332 gives 332 /
      // 124 = 2, so the record starts at 248, and 248 + 44 + 40 is 332, its packet for buffer 1.
      const u32 r = records + (p - records) / sprite_off::kBytes * sprite_off::kBytes;
      EXPECT_EQ(p, r + 44 + 40 * buffer);
      std::array<std::array<s16, 3>, 4> c{};
      for (u32 i = 0; i < 4; ++i)
        c[i] = {shalf(r + 8 * i), shalf(r + 8 * i + 2), shalf(r + 8 * i + 4)};
      const auto xy = project3(view, {c[0], c[1], c[2]});
      EXPECT_EQ(
          (std::array<u32, 4>{word(p + 8), word(p + 16), word(p + 24), word(p + 32)}),
          (std::array<u32, 4>{xy[0], xy[1], xy[2], project1(view, c[3][0], c[3][1], c[3][2])}));
      return true;
    }
    return false;
  }

  // The root's local matrix is used and not its pose, because only local carries the actor's
  // scale.
  HostMatrix screen_of(u32 slot) {
    return gte.compose(matrix_at(kView), matrix_at(node(slot, 0) + n_off::kLocal));
  }

  void check_part(u32 slot, u32 k, u32 p) {
    // Part poses are relative to the root, so they go in after view and root are joined. Each
    // composition rounds, so another grouping could change the last bit.
    const HostMatrix m = gte.compose(screen_of(slot), matrix_at(node(slot, k) + n_off::kPose));
    const s16 size = k == 1 ? 40 : 60;  // the kit file's two triangles
    const auto xy = project3(m, {{{0, 0, 0}, {size, 0, 0}, {0, size, 0}}});
    EXPECT_EQ((std::array<u32, 3>{word(p + 8), word(p + 12), word(p + 16)}), xy)
        << "actor " << slot << " part " << k;
  }

  // Rebuilds the shadow as a flat quad on the ground below record 1, turned about the vertical
  // axis only and shrinking as the root rises.
  void check_shadow(u32 slot, u32 p) {
    const u32 a = actor(slot);
    const HostMatrix w = gte.compose(matrix_at(node(slot, 0) + n_off::kLocal),
                                     matrix_at(node(slot, 1) + n_off::kPose));
    gte.load(w);
    // The origin and a point 4096 along the record's z axis give its heading. With no rotation the
    // difference is (0, 0, 4096), whose arctangent is a quarter turn, 1024, and the quad is turned
    // by -1024.
    const Vec p1 = gte.rt(0, 0, 4096), p0 = gte.rt(0, 0, 0);
    HostMatrix m = rotation_of(0, -host_ratan2(p1[2] - p0[2], p1[0] - p0[0]), 0);
    const s16 ground = shalf(a + kGroundY);
    m.t = {p0[0], ground, p0[2]};
    m = gte.compose(matrix_at(kView), m);
    // Y grows downward, so this is a quarter of the root's height above the ground. Ground 200 and
    // a root at -100 give 75, and a scale of 4096 becomes 4021; a height quarter above the scale
    // leaves 0, never a negative size.
    const s32 h = (ground - sword(node(slot, 0) + n_off::kTranslation + 4)) / 4;
    const s16 scale = shalf(a + kScale);
    const s32 s = scale < h ? 0 : scale - h;
    HostMatrix d;
    d.m = {s16(s), 0, 0, 0, s16(s), 0, 0, 0, s16(s)};
    const HostMatrix scaled = gte.mul(m, d);
    // Only the rotation takes the scale. The translation stays as composed, so the quad shrinks
    // about its centre.
    m.m = scaled.m;
    const s16 hx = shalf(a + kShadowHalfX), hz = shalf(a + kShadowHalfZ);
    // The corners run in the packet's zigzag order, row by row, not round the edge.
    const std::array<std::array<s16, 3>, 4> corners = {
        {{hx, 0, hz}, {s16(-hx), 0, hz}, {hx, 0, s16(-hz)}, {s16(-hx), 0, s16(-hz)}}};
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(word(p + 8 + 8 * i), project1(m, corners[i][0], corners[i][1], corners[i][2]))
          << "shadow corner " << i;
    }
  }

  // The parts the frame drew: enabled actors' shown records with a model, in slot and record order.
  std::vector<u32> drawn_parts(u32 buffer) const {
    std::vector<u32> out;
    for (u32 slot = 0; slot < 3; ++slot) {
      if (byte(actor(slot) + kEnabled) == 0) continue;
      for (u32 k = 1; k < 4; ++k) {
        // A model of -1 marks a record that has nothing to draw.
        if (shalf(node(slot, k) + n_off::kModel) != -1 &&
            byte(node(slot, k) + n_off::kShown) != 0) {
          out.push_back(word(node(slot, k) + (buffer ? n_off::kPackets1 : n_off::kPackets0)));
        }
      }
    }
    return out;
  }

  // Has to run after run_frame for the same f, since the buffer, the chain and the placements are
  // all that frame's. It also adds to the totals the test reads at the end.
  void check_frame(u32 f) {
    const u32 buffer = f & 1;
    const std::vector<u32> primitives = chain();
    for (const u32 p : primitives)
      EXPECT_TRUE(check_primitive(p, buffer)) << "unknown primitive " << std::hex << p;
    shadows +=
        static_cast<u32>(std::ranges::count(primitives, leader + kShadowQuads + 40 * buffer));
    particles += static_cast<u32>(std::ranges::count_if(primitives, [&](u32 p) {
      return p >= word(kParticlePool) && p < word(kParticlePool) + 16 * 124;
    }));
    triangles += static_cast<u32>(std::ranges::count_if(primitives, [&](u32 p) {
      return p >= cloth.triangles && p < cloth.triangles + 88 * cloth_triangles;
    }));
    // Counts the parts that reached the table; the placements below are compared with all the
    // shown parts, linked or not.
    parts += static_cast<u32>(std::ranges::count_if(
        primitives, [&](u32 p) { return std::ranges::count(drawn_parts(buffer), p) != 0; }));
    std::vector<u32> placed;
    for (const Placement& pl : placements) {
      placed.push_back(pl.packet);
      EXPECT_EQ(pl.ot, kOt);
      EXPECT_EQ(pl.variant, 1);
    }
    // Comparing the whole lists catches a missing, repeated or reordered placement alike.
    EXPECT_EQ(placed, drawn_parts(buffer));
  }

  std::vector<u8> ram() const { return bytes(kRam, kRamBytes); }
  std::vector<u16> vram() {
    (void)pixel(0, 0);
    return {hosted.gpu.vram().begin(), hosted.gpu.vram().end()};
  }

  HostGte gte;
  u32 leader = 0, follower = 0, cloth_actor = 0, cloth_triangles = 0;
  ClothLayout cloth{};
  // Totals over the whole run, there to show that each kind of primitive was really drawn.
  u32 yields = 0, shadows = 0, particles = 0, triangles = 0, parts = 0;
};

TEST(GearModelFrameGpu, ThreeActorsDrawWhatTheHostProjectsAndAYieldingRunMatches) {
  GpuRun plain;
  plain.start();
  for (u32 f = 0; f < kFrames; ++f) {
    SCOPED_TRACE(f);
    plain.run_frame(f, 0);
    plain.check_frame(f);
    plain.send_to_gpu();
    // Stops at the first bad frame, since later frames build on its state and would only repeat
    // the failure.
    if (::testing::Test::HasFailure()) return;
  }
  // The checks in check_frame pass on an empty chain, so these floors are needed: the leader's
  // shadow in more than 60 frames, and on average more than one part, triangle and particle a
  // frame.
  EXPECT_GT(plain.shadows, kFrames / 2);
  EXPECT_GT(plain.parts, kFrames);
  EXPECT_GT(plain.triangles, kFrames);
  EXPECT_GT(plain.particles, kFrames);

  GpuRun yielding;
  yielding.start();
  for (u32 f = 0; f < kFrames; ++f) {
    // This run is not checked against the projection; ending with the same memory as the checked
    // run stands in for that. It has to send every frame to the device as well, or video memory
    // would differ.
    yielding.run_frame(f, 7);
    yielding.send_to_gpu();
  }
  // Without enough suspended calls the comparison below would prove nothing.
  EXPECT_GT(yielding.yields, kFrames);
  const auto a = plain.ram(), b = yielding.ram();
  // Finds the first differing byte, so that a failure names its address instead of only reporting
  // a mismatch.
  u32 first = 0;
  while (first < a.size() && a[first] == b[first]) ++first;
  EXPECT_EQ(first, a.size()) << "memory differs from " << std::hex << kRam + first;
  EXPECT_TRUE(plain.vram() == yielding.vram()) << "video memory differs";
}

}  // namespace
}  // namespace gear_model_frame_gpu_test
}  // namespace gear_model_test
