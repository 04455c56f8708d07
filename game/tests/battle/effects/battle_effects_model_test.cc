// Three hundred frames of two trails on sprites that move and change frames, every quad equal to a
// host model of the curve and the trail written from the rules, projecting with the host
// reference of the geometry coprocessor.
#include <algorithm>
#include <random>
#include <vector>

#include "battle_effects_fixture.h"
#include "battle_effects_weights.h"
#include "gte/gte.h"
#include "tests/gear_model/gear_model/gear_model_host_gte.h"

namespace battle_effects_test {
namespace battle_effects_model_test {
namespace {

namespace tables = qel_testkit::geometry_tables;
using Vec = gear_model_test::HostGte::Vec;

// Feeds the same random anchors, scales, depths and matrices to the module under test and to
// HostModel, then compares the textured quads both produce. Each frame updates both trails first
// and draws them afterwards, since a draw uses the values left by the latest update, which
// Published stands for. HostModel evaluates the curve, projects it and widens each step into a
// Quad, while module_quads reads the same form back from the ordering table. Random draws, updates
// and host steps must keep their order, because each frame builds on the eased points of the one
// before.
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kTrails = 2;
constexpr u32 kFrames = 300;

using gear_model_test::host_ratan2;

// The form both sides are reduced to: entry is the ordering table index, and uv alternates u and v
// for the four corners. The defaulted comparison covers every field.
struct Quad {
  u32 entry;
  std::array<Xy, 4> corners;
  std::array<u8, 8> uv;
  u16 clut, tpage;
  u32 colour;
  bool operator==(const Quad&) const = default;
};
// Prints a part of the quad, so two that differ just in clut, tpage, colour or a later uv byte
// look alike in a failure message.
std::ostream& operator<<(std::ostream& o, const Quad& q) {
  o << "{entry " << q.entry;
  for (const Xy& c : q.corners) o << " " << c;
  return o << " u " << int(q.uv[0]) << "}";
}

struct Anchor {
  s8 dx, dy;
};

// The host's trail: its points and anchors as the rules ease them.
struct HostTrail {
  // Anchors are the targets and points chase them; frame is the sprite frame whose anchors were
  // last read.
  std::array<std::array<s16, 3>, 5> points{}, anchors{};
  s32 frame = 0;
};

struct Published {
  std::array<u8, 2> params;
  s16 width, blend, depth;
};

class HostModel {
 public:
  gear_model_test::HostGte g;
  // Row 8 * group + step holds the four weights of one curve point; a draw uses rows 0 to 7 and 32
  // to 39.
  std::array<std::array<s32, 4>, 40> weights{};
  s32 drawn = 0;
  // Far corners of the last quad drawn, reused as the near corners of the next so that the strip
  // has no gaps.
  Xy last2{}, last3{};

  static void read_anchors(const std::array<Anchor, 16>& table, const std::array<u8, 5>& indices,
                           s16 scale, bool mirror, std::array<std::array<s16, 3>, 5>& out) {
    // Mirroring happens in 32 bits, so -128 becomes 128 without wrapping. Division truncates
    // toward zero: 9 * 6000 / 8192 gives 6, and -9 gives -6.
    for (u32 i = 0; i < 5; ++i) {
      const Anchor a = table[indices[i] & 15];
      const s32 x = mirror ? -a.dx : a.dx;
      out[i] = {static_cast<s16>(x * scale / 8192), static_cast<s16>(a.dy * scale / 8192), 0};
    }
  }
  static void ease(HostTrail& t) {
    // The halved gap also truncates toward zero, so a gap of 7 moves 3, then 2, then 1, and a
    // remaining gap of 1 stays open. Point 0 takes its anchor at once.
    for (u32 i = 1; i < 5; ++i)
      for (u32 a = 0; a < 3; ++a)
        t.points[i][a] = static_cast<s16>(t.points[i][a] + (t.anchors[i][a] - t.points[i][a]) / 2);
    t.points[0] = t.anchors[0];
  }
  Vec curve(u32 row, const std::array<std::array<s16, 3>, 5>& p, u32 first) {
    Vec sum{};
    for (u32 k = 0; k < 4; ++k) {
      // Each point is weighted in its own run and summed outside the coprocessor, so any clamping
      // hits the single products and not their sum. A weight of 16384 turns 13 into 52, and the
      // final shift by 2 returns 13.
      g.st.regs[8] = static_cast<u32>(static_cast<s32>(static_cast<s16>(weights[row][k] & 0xFFFF)));
      g.set_ir(p[first + k][0], p[first + k][1], p[first + k][2]);
      g.run(0x4B98003D);
      for (u32 a = 0; a < 3; ++a) sum[a] += g.d(9 + a);
    }
    return {sum[0] >> 2, sum[1] >> 2, sum[2] >> 2};
  }
  Xy project(const Vec& v) {
    const u32 sxy =
        g.rtps(static_cast<s16>(v[0]), static_cast<s16>(v[1]), static_cast<s16>(v[2])).first;
    return {static_cast<s16>(sxy & 0xFFFF), static_cast<s16>(sxy >> 16)};
  }
  void segment(const Vec& from, const Vec& to, const Published& pub, std::vector<Quad>& out) {
    if (from == to) return;
    // Byte 0 serves quads 0 to 7 and byte 1 quads 8 to 15. A draw has at most 16 segments, so the
    // index stays within the two bytes.
    const u8 flag = pub.params[drawn / 8];
    const Xy a = project(from), b = project(to);
    const s32 z = pub.depth - (flag == 0 ? 4 : 0);
    // Returning before last2, last3 and drawn change makes the next visible quad join the last one
    // drawn and take the column this one would have had. Accepted values give entries 1 to 4095.
    if (z < -1 || z > 4093) return;
    // A quarter turn, 1024 of 4096, points across the segment. For a segment to the right with
    // width 6, dy is 4096 * 6 / 8192 = 3, which puts the edges 3 above and 3 below.
    const s32 angle = (host_ratan2(b.y - a.y, b.x - a.x) + 1024) & 4095;
    const s32 dx = tables::cosine(static_cast<u32>(angle)) * pub.width / 8192;
    const s32 dy = tables::sine(static_cast<u32>(angle)) * pub.width / 8192;
    const u8 k = static_cast<u8>(drawn & 7);
    const s32 rate = pub.blend != 0 ? (pub.blend - 1) & 3 : 0;
    const Xy v0 = drawn == 0 ? Xy{a.x - dx, a.y - dy} : last2;
    const Xy v1 = drawn == 0 ? Xy{a.x + dx, a.y + dy} : last3;
    last2 = {static_cast<s16>(b.x - dx), static_cast<s16>(b.y - dy)};
    last3 = {static_cast<s16>(b.x + dx), static_cast<s16>(b.y + dy)};
    auto wrap = [](Xy p) { return Xy{static_cast<s16>(p.x), static_cast<s16>(p.y)}; };
    out.push_back({static_cast<u32>(z + 2),
                   {wrap(v0), wrap(v1), last2, last3},
                   {static_cast<u8>(0xC0 + k), 240, static_cast<u8>(0xC1 + k), 240,
                    static_cast<u8>(0xC0 + k), 247, static_cast<u8>(0xC1 + k), 247},
                   static_cast<u16>(494 << 6 | 1008 >> 4),
                   static_cast<u16>(rate << 5 | (496 & 0x100) >> 4 | 1008 >> 6),
                   0x2DF0F0F0u});
    ++drawn;
  }
  void draw(const HostTrail& t, const gear_model_test::HostMatrix& m, const Published& pub,
            std::vector<Quad>& out) {
    g.load(m);
    drawn = 0;
    // Seven steps in the first group, eight in the second and one closing step make 16 segments at
    // most. The second group slides the window to points 1 to 4.
    Vec older = curve(0, t.points, 0);
    for (u32 s = 1; s < 8; ++s) {
      const Vec newer = curve(s, t.points, 0);
      segment(older, newer, pub, out);
      older = newer;
    }
    for (u32 s = 0; s < 8; ++s) {
      const Vec newer = curve(32 + s, t.points, 1);
      segment(older, newer, pub, out);
      older = newer;
    }
    // Closes the strip exactly on point 4, which the second group's steps lead up to.
    segment(older, {t.points[4][0], t.points[4][1], t.points[4][2]}, pub, out);
  }
};

class TrailModelTest : public BattleEffectsTest {
 protected:
  void write_matrix(u32 at, const gear_model_test::HostMatrix& m) {
    for (u32 k = 0; k < 9; ++k) set_half(at + 2 * k, static_cast<u16>(m.m[k]));
    // The translation starts at byte 20, since nine halves fill 18 bytes and words need alignment.
    for (u32 k = 0; k < 3; ++k) set(at + 20 + 4 * k, w(m.t[k]));
  }
  std::vector<Quad> module_quads() const {
    std::vector<std::pair<u32, u32>> prims = all_linked();
    // Packets are taken from the queue at rising addresses, so sorting by address restores drawing
    // order, whatever order the table walk gives.
    std::sort(prims.begin(), prims.end(), [](auto a, auto b) { return a.second < b.second; });
    std::vector<Quad> out;
    for (const auto& [entry, q] : prims) {
      Quad r{entry,        {xy(q + 8), xy(q + 16), xy(q + 24), xy(q + 32)},
             {},           half(q + 14),
             half(q + 22), word(q + 4)};
      const u32 uv[4] = {12, 20, 28, 36};
      for (u32 k = 0; k < 4; ++k) {
        r.uv[2 * k] = byte(q + uv[k]);
        r.uv[2 * k + 1] = byte(q + uv[k] + 1);
      }
      out.push_back(r);
    }
    return out;
  }
};

TEST_F(TrailModelTest, ThreeHundredFramesOfTwoMovingTrailsMatchTheHostModel) {
  // The fixed seed makes a failure repeatable; adding or moving a pick changes every later value.
  std::mt19937 rng(20261229);
  auto pick = [&](s32 lo, s32 hi) { return std::uniform_int_distribution<s32>(lo, hi)(rng); };
  HostModel host;
  // Copies control registers 24 to 31, so the host projects with the module's screen offset and
  // distance.
  for (u32 reg = 24; reg < 32; ++reg) host.g.st.regs[32 + reg] = word(kGteControl + 4 * reg);
  for (u32 row = 0; row < 40; ++row) {
    for (u32 k = 0; k < 4; ++k) {
      host.weights[row][k] = bspline_weight(row, k);
      set(kWeights + 16 * row + 4 * k, w(host.weights[row][k]));
    }
  }
  const std::array<u8, 5> indices = {2, 5, 7, 1, 11};
  for (u32 i = 0; i < 5; ++i) set_byte(kAnchorIndices + i, indices[i]);
  const u32 sprites[kTrails] = {kSprite, kPartner};
  const std::array<u8, 2> params[kTrails] = {{0, 3}, {5, 0}};
  const u32 blends[kTrails] = {0, 3};
  // This array shares its name with the namespace alias; tables::cosine below still finds the
  // namespace, because lookup before :: ignores variables.
  std::array<std::array<Anchor, 16>, kTrails> tables{};
  std::array<s16, kTrails> scales{};
  std::array<bool, kTrails> mirrors{};
  HostTrail trails[kTrails];
  u32 blocks[kTrails];
  auto new_frame = [&](u32 n) {
    for (auto& a : tables[n])
      a = {static_cast<s8>(pick(-128, 127)), static_cast<s8>(pick(-128, 127))};
    for (u32 e = 0; e < 16; ++e) set_anchor(sprites[n], e, tables[n][e].dx, tables[n][e].dy);
    scales[n] = static_cast<s16>(pick(1024, 16384));
    mirrors[n] = pick(0, 1) == 1;
    set_half(sprites[n] + sprite::kScale, static_cast<u16>(scales[n]));
    set(sprites[n] + sprite::kMotion, 0x03000000u | (mirrors[n] ? sprite::kMirror : 0));
  };
  for (u32 n = 0; n < kTrails; ++n) {
    set(sprites[n] + sprite::kRender, 1 | blends[n] << 5);
    new_frame(n);
    for (u32 k = 0; k < 2; ++k) set_byte(kParams + 16 * n + k, params[n][k]);
    blocks[n] = call(kTrailStart, {sprites[n], kParams + 16 * n});
    ASSERT_NE(blocks[n], 0u);
    HostModel::read_anchors(tables[n], indices, scales[n], mirrors[n], trails[n].points);
    trails[n].anchors = trails[n].points;
    trails[n].frame = 1;
  }
  u32 frames_changed = 0, quads_seen = 0, short_frames = 0;
  for (u32 f = 0; f < kFrames; ++f) {
    // Overwritten by each trail in turn, so both draws below use the second trail's values.
    Published pub{};
    for (u32 n = 0; n < kTrails; ++n) {
      if (pick(0, 3) == 0) {
        new_frame(n);
        set_half(sprites[n] + sprite::kFrame, static_cast<u16>(f + 2));
        ++frames_changed;
      }
      // One depth in ten is picked from a range that crosses both table limits; the rest are well
      // inside.
      const s16 depth = static_cast<s16>(pick(0, 9) == 0 ? pick(-8, 4100) : pick(20, 3000));
      set_half(sprites[n] + sprite::kDepth, static_cast<u16>(depth));
      call(kTrailUpdate, {blocks[n]});
      HostTrail& t = trails[n];
      const s32 frame = static_cast<s32>(f + 2);
      // The sprite's frame differs just when it was set in this pass, so f + 2 is its new value.
      // Easing below runs in every frame regardless.
      if (half(sprites[n] + sprite::kFrame) != t.frame) {
        t.frame = frame;
        HostModel::read_anchors(tables[n], indices, scales[n], mirrors[n], t.anchors);
      }
      HostModel::ease(t);
      pub = {params[n], static_cast<s16>(params[n][0] != 0 ? params[n][0] : 4),
             static_cast<s16>(blends[n]), depth};
    }
    set(kQueueNextFree, kQueue);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    std::vector<Quad> expected;
    for (u32 n = 0; n < kTrails; ++n) {
      gear_model_test::HostMatrix m;
      const s32 ax = pick(-300, 300), ay = pick(-300, 300);
      const s32 c = tables::cosine(static_cast<u32>(ax) & 4095),
                s = tables::sine(static_cast<u32>(ax) & 4095);
      const s32 c2 = tables::cosine(static_cast<u32>(ay) & 4095),
                s2 = tables::sine(static_cast<u32>(ay) & 4095);
      // Rotation about y followed by one about x, with 4096 as one.
      m.m = {static_cast<s16>(c2),
             0,
             static_cast<s16>(s2),
             static_cast<s16>(s * s2 / 4096),
             static_cast<s16>(c),
             static_cast<s16>(-s * c2 / 4096),
             static_cast<s16>(-c * s2 / 4096),
             static_cast<s16>(s),
             static_cast<s16>(c * c2 / 4096)};
      m.t = {pick(-200, 200), pick(-150, 150), pick(200, 1500)};
      write_matrix(kDrawMatrix, m);
      const size_t before = expected.size();
      host.draw(trails[n], m, pub, expected);
      call(kTrailDraw, {blocks[n]});
      EXPECT_EQ(sword(kSegmentsDrawn), static_cast<s32>(expected.size() - before)) << "frame " << f;
      // Counts trail draws, so one frame can add two.
      if (expected.size() - before < 16) ++short_frames;
    }
    const std::vector<Quad> got = module_quads();
    ASSERT_EQ(got, expected) << "frame " << f;
    quads_seen += static_cast<u32>(got.size());
    EXPECT_TRUE(in_list(kMainList, blocks[0]) && in_list(kMainList, blocks[1]));
  }
  // The run covered frame changes, full strips and strips cut short by depth or zero lengths.
  EXPECT_GT(frames_changed, 100u);
  // Full strips throughout would give 300 * 2 * 16 = 9600 quads.
  EXPECT_GT(quads_seen, 6000u);
  EXPECT_GT(short_frames, 10u);
}

}  // namespace
}  // namespace battle_effects_model_test
}  // namespace battle_effects_test
