// The mesh routines: a face's vertices (index 1 kept to 16 bits after its shift, the first
// vertex deferred to a slot), a flat polygon linked at an entry's head, a short vector scaled
// through the coprocessor; and the shadow instances drawn from their projected vertices: the
// faces the host's projection says face the camera and touch the screen, at entry 1, the
// packet cursor and the counts, the colour kept, a hidden part's shadow skipped.
#include "arena_view_fixture.h"
#include "qel_testkit/models/model_builder.h"

namespace arena_view_test {
namespace {

namespace models = qel_testkit::models;

constexpr u32 kFace = 0x80020000, kVertices = 0x80020100, kSlot = 0x80020080;
constexpr u32 kPacket = 0x80020200, kEntry = 0x80020300, kCoords = 0x80020310;
constexpr u32 kSource = 0x80020400, kDest = 0x80020410;
constexpr u32 kData = 4, kChild = 148;
constexpr u32 kInShadow = 12, kShProjected = 8, kShPackets = 16;
constexpr u32 kCursor = game_globals::model_current_packet,
              kRecolour = game_globals::arena_node_recolor_shadows,
              kOverrides = game_globals::arena_node_override_tpage_x;

class Mesh : public ArenaView {
 protected:
  void SetUp() override {
    ArenaView::SetUp();
    for (u32 k = 0; k < 16; k++) {
      set_half(kVertices + 8 * k, static_cast<u16>(10 * k + 1));
      set_half(kVertices + 8 * k + 2, static_cast<u16>(10 * k + 2));
      set_half(kVertices + 8 * k + 4, static_cast<u16>(10 * k + 3));
    }
    for (u32 k = 0; k < 4; k++) set_half(kOverrides + 4 * k, 0xFFFF);
    set(kRecolour, 0);
  }
  void face(u16 i0, u16 i1, u16 i2) {
    set(kFace, i0 | static_cast<u32>(i1) << 16);
    set_half(kFace + 4, i2);
  }
  // V0 to V2 as the registers hold them: (x | y << 16, z) each.
  std::array<std::array<s32, 2>, 3> loaded() const {
    std::array<std::array<s32, 2>, 3> v{};
    for (u32 k = 0; k < 3; k++) v[k] = {sword(kVectorsOut + 8 * k), sword(kVectorsOut + 8 * k + 4)};
    return v;
  }
  std::array<s32, 2> vertex(u32 k) const {
    return {sword(kVertices + 8 * k), shalf(kVertices + 8 * k + 4)};
  }
};

TEST_F(Mesh, AFacesVerticesLoadWithIndexOneKeptToSixteenBitsTimesEight) {
  struct Case {
    u16 i0, i1, i2;
    u32 want0, want1, want2;
  };
  // 8 x 8192 is 65,536, which the shift's mask makes 0: vertex 0.
  for (const Case c :
       {Case{1, 2, 3, 1, 2, 3}, Case{2, 8192, 3, 2, 0, 3}, Case{5, 8197, 0, 5, 5, 0}}) {
    face(c.i0, c.i1, c.i2);
    call(kFaceVectors, {kFace, kVertices, kSlot, 0});
    const auto v = loaded();
    EXPECT_EQ(v[0], vertex(c.want0)) << c.i1;
    EXPECT_EQ(v[1], vertex(c.want1)) << c.i1;
    EXPECT_EQ(v[2], vertex(c.want2)) << c.i1;
  }
}

TEST_F(Mesh, ADeferredFirstVertexGoesToTheSlotAndV0KeepsThePreviousFace) {
  face(4, 5, 6);
  call(kFaceVectors, {kFace, kVertices, kSlot, 0});
  set(kSlot, 0x12345678);
  face(7, 8, 9);
  call(kFaceVectors, {kFace, kVertices, kSlot, 1});
  const auto v = loaded();
  EXPECT_EQ(v[0], vertex(4));
  EXPECT_EQ(v[1], vertex(8));
  EXPECT_EQ(v[2], vertex(9));
  EXPECT_EQ(word(kSlot), kVertices + 8 * 7);
}

TEST_F(Mesh, ALinkIntoAnEmptyEntryCarriesItsTerminatorUnderTheLengthCode) {
  for (u32 k = 0; k < 4; k++) set(kCoords + 4 * k, 0x00100020 + k);
  struct Case {
    u32 code, count, fourth;
  };
  for (const Case c : {Case{0x04000000, 3, 0xAAAAAAAA}, Case{0x05000000, 4, 0x00100023}}) {
    set(kEntry, kTerminator);
    set(kPacket + 20, 0xAAAAAAAA);
    set(kPacket + 4, 0x20403030);
    call(kMeshLink, {kPacket, kEntry, c.code, kCoords, c.count});
    EXPECT_EQ(word(kPacket), c.code | kTerminator);
    EXPECT_EQ(word(kEntry), kPacket & 0xFFFFFF);
    EXPECT_EQ(word(kPacket + 4), 0x20403030u) << "the colour is the packet's own";
    for (u32 k = 0; k < 3; k++) EXPECT_EQ(word(kPacket + 8 + 4 * k), 0x00100020 + k);
    EXPECT_EQ(word(kPacket + 20), c.fourth);
  }
  // A second packet on the entry points at the first.
  call(kMeshLink, {kPacket + 32, kEntry, 0x04000000, kCoords, 3});
  EXPECT_EQ(word(kPacket + 32), 0x04000000 | (kPacket & 0xFFFFFF));
}

TEST_F(Mesh, AVectorScalesByAFourPointTwelveFactorWithinSixteenBits) {
  struct Case {
    s32 factor;
    std::array<s16, 3> want;
  };
  const Case cases[] = {{4096, {1000, -1000, 32767}},
                        {8192, {2000, -2000, 32767}},
                        {0x18000, {-8000, 8000, -32768}},  // taken as -32768
                        {2048, {500, -500, 16383}}};
  for (const Case& c : cases) {
    set_half(kSource, 1000);
    set_half(kSource + 2, static_cast<u16>(-1000));
    set_half(kSource + 4, 32767);
    set_half(kSource + 6, 0x5A5A);
    set_half(kDest + 6, 0x1234);
    call(kScaleVector, {kSource, kDest, static_cast<u32>(c.factor)});
    EXPECT_EQ((std::array<s16, 3>{shalf(kDest), shalf(kDest + 2), shalf(kDest + 4)}), c.want)
        << c.factor;
    EXPECT_EQ(half(kDest + 6), 0x1234) << "the pad is not the routine's";
  }
}

// The shadows of instance nodes copied from a tree of two model parts (the second hidden or
// not), their projected vertices laid by hand on the floor plane.
class Shadows : public Mesh {
 protected:
  // A relocated kit model: a group of triangles, then a group of quadrilaterals.
  u32 shadow_model() {
    models::Model m;
    for (s16 k = 0; k < 11; k++) m.vertices.push_back({static_cast<s16>(k), 0, 0, 0});
    models::Group tris{models::kF3, {}};
    // Facing the camera, facing away, off the screen's rows, and off its columns.
    for (const std::array<u16, 4>& i :
         {std::array<u16, 4>{0, 2, 1, 0}, {0, 1, 2, 0}, {4, 6, 5, 0}, {8, 10, 9, 0}}) {
      models::Primitive p;
      p.indices = i;
      tris.primitives.push_back(p);
    }
    models::Group quads{models::kG4Lit, {}};
    for (const std::array<u16, 4>& i :
         {std::array<u16, 4>{0, 3, 1, 2}, {0, 1, 3, 2}, {4, 7, 5, 6}}) {
      models::Primitive p;
      p.indices = i;
      quads.primitives.push_back(p);
    }
    m.groups = {tris, quads};
    m.box_min = {0, 0, 0, 0};
    m.box_max = {11, 0, 0, 0};
    const auto blob = models::build_group(std::vector<models::Model>{m});
    const u32 group = call(kHeapAlloc, {static_cast<u32>(blob.bytes.size()), 0});
    std::memcpy(memory + group, blob.bytes.data(), blob.bytes.size());
    EXPECT_EQ(call(kRelocateGroup, {group}), 1u);
    return group + 16;
  }
  // The projected floor points: a square in front of the camera, one below the picture, and a
  // triangle right of it.
  void lay_points(u32 shadow) {
    const u32 projected = word(shadow + kShProjected);
    const std::array<std::array<s16, 2>, 11> points{{{-200, 0},
                                                     {200, 0},
                                                     {-200, 400},
                                                     {200, 400},
                                                     {-200, -1000},
                                                     {200, -1000},
                                                     {-200, -1050},
                                                     {200, -1050},
                                                     {3000, 0},
                                                     {3400, 0},
                                                     {3000, 400}}};
    for (u32 k = 0; k < 11; k++) {
      set_half(projected + 8 * k, static_cast<u16>(points[k][0]));
      set_half(projected + 8 * k + 2, 0);
      set_half(projected + 8 * k + 4, static_cast<u16>(points[k][1]));
      floor[k] = points[k];
    }
  }
  std::array<std::array<s16, 2>, 11> floor{};
};

TEST_F(Shadows, FacingShadowsOnTheScreenLinkAtEntryOneWithTheirColourKept) {
  const u32 model = shadow_model();
  const u32 top = call(kNodeAlloc), a = call(kNodeAlloc), b = call(kNodeAlloc);
  call(kModelNode, {a, model});
  call(kModelNode, {b, model});
  call(kAddChild, {top, a});
  call(kAddChild, {a, b});
  const u32 copy = call(kCopyInstances, {top, 0});
  // The copies: top, a under it, b under a.
  const u32 ia = word(copy + kChild), ib = word(ia + kChild);
  ASSERT_NE(ia, 0u);
  ASSERT_NE(ib, 0u);
  const u32 sa = word(word(ia + kData) + kInShadow), sb = word(word(ib + kData) + kInShadow);
  lay_points(sa);
  lay_points(sb);
  // The camera 1,500 behind the floor's middle, looking down at it.
  HostMatrix cam = look_at({0, -900, -1300}, {0, 0, 200});
  put_matrix(kView, cam);
  call(kLoadView, {kView});
  gte.load(cam);
  // Part b hidden: its shadow is skipped, a's is drawn.
  set(word(b + kData), word(word(b + kData)) | 1);
  clear_ot();
  set(kDrawn, 0);
  set(kSubmitted, 0);
  set(kCursor, 0);
  call(kDrawInstances, {copy});
  const u32 packets = word(sa + kShPackets);
  // Triangles 20 bytes apart, then quadrilaterals 24 apart; the first of each kind faces us.
  const u32 quads = packets + 20 * 4;
  const std::vector<u32> linked = chain();
  ASSERT_EQ(linked.size(), 2u);
  // Linking prepends: the quadrilateral, linked last, is taken first.
  EXPECT_EQ(linked[0], quads);
  EXPECT_EQ(linked[1], packets);
  EXPECT_EQ(word(kOt + 4) & kTerminator, quads & kTerminator) << "entry 1";
  const auto screen = [&](u32 k) { return gte.rtps(floor[k][0], 0, floor[k][1]).first; };
  EXPECT_EQ(word(packets), 0x04000000 | (kOt & kTerminator)) << "after entry 0";
  EXPECT_EQ(word(packets + 4), 0x20403030u);
  for (u32 v = 0; v < 3; v++)
    EXPECT_EQ(word(packets + 8 + 4 * v), screen(std::array<u32, 3>{0, 2, 1}[v]));
  const u32 q = quads;
  EXPECT_EQ(word(q) >> 24, 5u);
  EXPECT_EQ(word(q + 4), 0x28403030u);
  for (u32 v = 0; v < 4; v++)
    EXPECT_EQ(word(q + 8 + 4 * v), screen(std::array<u32, 4>{0, 3, 1, 2}[v]));
  // The turned-away and off-screen faces keep their packets untouched.
  EXPECT_EQ(word(packets + 20 + 8), 0u);
  EXPECT_EQ(word(packets + 40 + 8), 0u);
  EXPECT_EQ(word(packets + 60 + 8), 0u) << "no corner in the screen's columns";
  EXPECT_GE(static_cast<s16>(screen(8) & 0xFFFF), 320)
      << "the right triangle lies right of the screen";
  EXPECT_EQ(word(q + 24 + 8), 0u);
  // Counts: seven submitted (one shown part); drawn: the three triangles within the rows, facing
  // or not, and the three quads.
  EXPECT_EQ(sword(kSubmitted), 7);
  EXPECT_EQ(sword(kDrawn), 3 + 3);
  EXPECT_EQ(word(kCursor), packets + 4 * 20 + 3 * 24);
  // b's packets were never touched.
  EXPECT_EQ(word(word(sb + kShPackets) + 8), 0u);
}

}  // namespace
}  // namespace arena_view_test
