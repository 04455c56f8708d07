// Textured surfaces built from the battle kit's sources, and the component along a normal.
#include "battle_objects_fixture.h"
#include "qel_testkit/battle/objects.h"

namespace battle_objects_test {
namespace battle_objects_surfaces_test {
namespace {

namespace bkit = qel_testkit::battle;
// Writes strand sources into staging memory, has the module build surfaces from them, and reads
// the surface record and the blocks it points to back at fixed offsets. The fixture's build must
// run before its readers, since roots, strand and triangle follow pointers in the record at
// kSurface. Tests of failure and freeing compare a heap probe taken before with one taken after.
// The last test is separate: it repeats the module's fixed-point arithmetic on the host and
// compares the low 16 bits.
constexpr u32 kSurface = kStaging;  // 36 bytes
constexpr u32 kSource = kStaging + 0x100;
constexpr u32 kVectors = kStaging + 0x800;

namespace surface {
// Offsets of the halfword counts, then of the six creator bytes at 12 to 17.
constexpr u32 kStrands = 4, kTriangles = 6, kVertices = 8, kAnchorCount = 10, kCreator = 12;
// Offsets of four pointers to blocks on the heap; the last ends at byte 36, the record's size.
constexpr u32 kRoots = 20, kAnchors = 24, kStrandTable = 28, kTriangleBlock = 32;
}  // namespace surface

// The scale is 4.12 fixed point, so 4096 is 1. The default texture position lies off a page
// corner, which makes the u and v bases non-zero.
struct Options {
  s32 base = 100, scale = 4096, x = 0, y = 0, z = 0, anchors = 0;
  s32 texture_x = 70, texture_y = 300, u_span = 60, v_span = 90, palette_x = 32, palette_y = 480;
};

class Surfaces : public BattleObjectsTest {
 protected:
  // Passes twenty arguments in the order the service reads them. The last six become the creator
  // bytes; 0x106 does not fit a byte, and the first test expects only its low byte, 6.
  void build(const std::vector<bkit::SurfaceStrand>& strands, u16 quads, const Options& o = {}) {
    put(kSource, bkit::surface_source(strands, quads));
    call(kBuildSurface, {kSurface,
                         kSource,
                         w(o.base),
                         w(o.scale),
                         w(o.x),
                         w(o.y),
                         w(o.z),
                         w(o.anchors),
                         w(o.texture_x),
                         w(o.texture_y),
                         w(o.u_span),
                         w(o.v_span),
                         w(o.palette_x),
                         w(o.palette_y),
                         1,
                         2,
                         3,
                         4,
                         5,
                         0x106});
  }
  // Zero after a failed build or a free, so tests check it before following the other pointers.
  u32 roots() const { return word(kSurface + surface::kRoots); }
  u32 strand(u32 i) const { return word(word(kSurface + surface::kStrandTable) + 4 * i); }
  // A triangle record is 88 bytes: 8 that begin with three halfword corner indices, then two
  // packets of 40 bytes.
  u32 triangle(u32 t) const { return word(kSurface + surface::kTriangleBlock) + 88 * t; }
};

TEST_F(Surfaces, StrandsOfThreeAndFiveMakeThreeRowsWithTheirTextureCoordinates) {
  std::vector<bkit::SurfaceStrand> strands = {
      {{10, 20, 30}, {100, 200, 300}, {1, 2, 3}},
      {{0xFFFF, 0, 8}, {10, 20, 30, 40, 50}, {4, 5, 6, 7, 8}},
  };
  Options o;
  // Half size: the first root is (10 + 2) / 2 = 6 in x and 30 / 2 = 15 in z.
  o.scale = 2048;
  o.x = 2;
  o.y = -21;
  build(strands, 3, o);
  ASSERT_NE(roots(), 0u);
  EXPECT_EQ(shalf(kSurface + surface::kStrands), 2);
  // Three quads give six triangles. The ten vertices count an end record for each strand: (3 + 1)
  // + (5 + 1).
  EXPECT_EQ(shalf(kSurface + surface::kTriangles), 6);
  EXPECT_EQ(shalf(kSurface + surface::kVertices), 10);
  EXPECT_EQ(bytes(kSurface + surface::kCreator, 6), (std::vector<u8>{1, 2, 3, 4, 5, 6}));
  // Roots: (source + offset) x scale / 4096, toward zero; 0xFFFF is 65535.
  EXPECT_EQ(shalf(roots()), 6);
  EXPECT_EQ(shalf(roots() + 2), 0) << "-1 x 0.5 rounds toward zero";
  EXPECT_EQ(shalf(roots() + 4), 15);
  // 65537 / 2 is 32768, which reads as -32768 in 16 bits. Had the source been taken as signed, -1
  // + 2 would have given 0.
  EXPECT_EQ(shalf(roots() + 8), static_cast<s16>((65535 + 2) / 2));
  // Strand 0: three nodes and an end record, all at its root; strand 1 right behind.
  const u32 n0 = strand(0);
  EXPECT_EQ(strand(1), n0 + 24 * 4);
  for (u32 k = 0; k < 4; k++) {
    const u32 node = n0 + 24 * k;
    // The first halfword is the source length times the scale, 100, 200, 300 becoming 50, 100,
    // 150; the second is the base 100 plus the node's own value. The end record has 0 in both.
    EXPECT_EQ(shalf(node), k < 3 ? static_cast<s16>(50 * (k + 1)) : 0) << k;
    EXPECT_EQ(shalf(node + 2), k < 3 ? static_cast<s16>(101 + k) : 0) << k;
    EXPECT_EQ(bytes(node + 4, 6), bytes(roots(), 6));
  }
  EXPECT_EQ(shalf(strand(1) + 24 * 4 + 2), 108) << "strand 1's last node";
  EXPECT_EQ(shalf(strand(1) + 24 * 5), 0) << "its end record";

  // Texture x 70: page x 64, u base 24; y 300: page y 256, v base 44.
  const u16 page = 1 | 1 << 4 | 1 << 5;
  // A CLUT id holds y from bit 6 up and x in units of 16 pixels: 480 and 32 give 0x7802.
  const u16 clut = static_cast<u16>(480 << 6 | 32 >> 4);
  // The u span of 60 covers the one gap between two strands; the v span of 90 is shared by three
  // rows.
  const s32 u_step = 60, v_step = 30;
  for (u32 r = 0; r < 3; r++) {
    const s32 vt = 44 + static_cast<s32>(r) * v_step, vb = vt + v_step;
    // Strand 0 owns vertices 0 to 3, so strand 1 starts at 4. Row 0 splits into triangles 0, 4, 1
    // and 4, 5, 1, which share the edge from 4 to 1.
    const std::array<std::array<s16, 3>, 2> corners = {
        {{static_cast<s16>(r), static_cast<s16>(4 + r), static_cast<s16>(r + 1)},
         {static_cast<s16>(4 + r), static_cast<s16>(5 + r), static_cast<s16>(r + 1)}}};
    const std::array<std::array<s32, 6>, 2> uv = {
        {{24, vt, 24 + u_step, vt, 24, vb}, {24 + u_step, vt, 24 + u_step, vb, 24, vb}}};
    for (u32 i = 0; i < 2; i++) {
      const u32 t = triangle(2 * r + i);
      for (u32 c = 0; c < 3; c++) EXPECT_EQ(shalf(t + 2 * c), corners[i][c]) << r << i << c;
      // Both packet copies must hold the same fixed values. Each is a 4-byte tag plus 9 words,
      // code 0x34 being a Gouraud textured triangle.
      for (u32 copy = 0; copy < 2; copy++) {
        const u32 p = t + 8 + 40 * copy;
        EXPECT_EQ(byte(p + 3), 9u);
        EXPECT_EQ(byte(p + 7), 0x34u);
        EXPECT_EQ(half(p + 14), clut);
        EXPECT_EQ(half(p + 26), page);
        const u32 at[3] = {12, 24, 36};
        for (u32 c = 0; c < 3; c++) {
          EXPECT_EQ(byte(p + at[c]), static_cast<u8>(uv[i][2 * c]));
          EXPECT_EQ(byte(p + at[c] + 1), static_cast<u8>(uv[i][2 * c + 1]));
        }
      }
    }
  }
  EXPECT_EQ(word(kSurface + surface::kAnchors), 0u);
  EXPECT_EQ(shalf(kSurface + surface::kAnchorCount), 0);
}

TEST_F(Surfaces, OneStrandMakesNoTrianglesAndAnEmptyStrandNoRows) {
  build({{{1, 2, 3}, {16}, {0}}}, 0);
  ASSERT_NE(roots(), 0u);
  EXPECT_EQ(shalf(strand(0) + 24 + 4), 1) << "the end record at the root";

  // A strand of no nodes between two: its pairs have no rows, so the triangles stay as they were.
  Options o;
  o.anchors = 3;
  build({{{0, 0, 0}, {8, 8}, {}}, {{5, 5, 5}, {}, {}}, {{9, 9, 9}, {8}, {}}}, 2, o);
  ASSERT_NE(roots(), 0u);
  // Two nodes and an end record come first; the empty strand after them still takes one 24-byte
  // end record.
  EXPECT_EQ(strand(1), strand(0) + 24 * 3);
  EXPECT_EQ(strand(2), strand(1) + 24);
  EXPECT_EQ(shalf(kSurface + surface::kAnchorCount), 3);
  const u32 anchors = word(kSurface + surface::kAnchors);
  ASSERT_NE(anchors, 0u);
  EXPECT_EQ(bytes(anchors, 48), std::vector<u8>(48, 0));
}

TEST_F(Surfaces, AFailedBlockLeavesAnEmptySurfaceAndFreeingItDoesNothing) {
  // Measured before anything is built, so that a block left behind by the failed build shows up as
  // a smaller value.
  const u32 free_before = heap_free_probe(64);
  // The triangles cannot be had: the heap's fatal error is let return here, the block is 0.
  imports.on("restart", [](const auto&, auto&) { return qel_core::module::ImportResult::done(); });
  // Even one 88-byte record for each of 0x7FFF quads would need 2,883,496 bytes, more than the
  // console's 2 MB of main memory.
  build({{{0, 0, 0}, {1, 1}, {}}, {{1, 1, 1}, {1, 1}, {}}}, 0x7FFF);
  EXPECT_EQ(roots(), 0u);
  EXPECT_EQ(heap_free_probe(64), free_before) << "every block given back";
  call(kFreeSurface, {kSurface});

  // Lengths past the node total would overflow the node block: refused.
  auto source = bkit::surface_source(std::vector<bkit::SurfaceStrand>{{{0, 0, 0}, {1, 1}, {}}}, 1);
  // The strand still lists two nodes, one more than the total now allows.
  source[4 + 8] = 1;  // the node total says 1
  put(kSource, source);
  call(kBuildSurface, {kSurface, kSource, 0, 4096, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(roots(), 0u);
  EXPECT_EQ(heap_free_probe(64), free_before);
}

TEST_F(Surfaces, FreeingASurfaceReturnsEveryBlock) {
  const u32 free_before = heap_free_probe(64);
  Options o;
  // Anchors are requested so that their block, absent by default, is also among those to be freed.
  o.anchors = 2;
  build({{{0, 0, 0}, {1, 1}, {}}, {{1, 1, 1}, {1, 1}, {}}}, 2, o);
  ASSERT_NE(roots(), 0u);
  call(kFreeSurface, {kSurface});
  EXPECT_EQ(roots(), 0u);
  EXPECT_EQ(heap_free_probe(64), free_before);
}

TEST_F(Surfaces, TheComponentAlongTheNormalOfTwoVectors) {
  struct Case {
    std::array<s32, 3> p, a, b;
    s32 d;
  };
  // The divisors cover a power of two, an odd number, zero with a negative component, and a zero
  // normal.
  const Case cases[] = {
      {{100, 200, 300}, {4096, 0, 0}, {0, 4096, 0}, 256},
      {{-50, 70, 9}, {1000, 2000, -300}, {-700, 40, 2500}, 3},
      {{5, 5, 5}, {2000, 0, 0}, {0, 0, 3000}, 0},
      {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 7},
  };
  for (const Case& c : cases) {
    for (u32 i = 0; i < 3; i++) {
      set(kVectors + 4 * i, w(c.p[i]));
      set(kVectors + 16 + 4 * i, w(c.a[i]));
      set(kVectors + 32 + 4 * i, w(c.b[i]));
    }
    // Two 4.12 factors give 24 fraction bits; the shift brings the cross product back to 12. The
    // first case gives (0, 0, 4096).
    const s32 n[3] = {(c.a[1] * c.b[2] - c.a[2] * c.b[1]) >> 12,
                      (c.a[2] * c.b[0] - c.a[0] * c.b[2]) >> 12,
                      (c.a[0] * c.b[1] - c.a[1] * c.b[0]) >> 12};
    const s32 dot = c.p[0] * n[0] + c.p[1] * n[1] + c.p[2] * n[2];
    // The added 1 keeps the division below defined when the normal is zero, as in the last case.
    const s32 length =
        static_cast<s32>(call(kSquareRoot, {w(n[0] * n[0] + n[1] * n[1] + n[2] * n[2])})) + 1;
    // The order of the integer steps decides the rounding. In the first case, with a root of 4096,
    // 1228800 * 16 / 4097 is 4798, and the factor 256 then cancels against d.
    const s32 scaled = dot * 16 / length * 256;
    // C++ leaves division by zero undefined, so the MIPS quotient is spelled out: -1 for a
    // dividend of zero or more, 1 for a negative one. The third case has a negative dot product
    // and expects 1.
    const s32 expected = c.d != 0 ? scaled / c.d : (scaled >= 0 ? -1 : 1);
    EXPECT_EQ(static_cast<s16>(
                  call(kDotWithCrossNormal, {kVectors, kVectors + 16, kVectors + 32, w(c.d)})),
              static_cast<s16>(expected))
        << c.d;
  }
}

}  // namespace
}  // namespace battle_objects_surfaces_test
}  // namespace battle_objects_test
