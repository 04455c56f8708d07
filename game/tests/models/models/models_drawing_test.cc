// The model drawer: screen bounds, the vertex test, the whole-model test on the bounding box,
// the group walk through each type's draw slot, bad slots, and the host's placement record,
// projection tags and reveal pass around the console's drawing.
#include "models_fixture.h"

namespace models_test {
namespace models_drawing_test {
namespace {

constexpr u32 kPoints = kStaging + 0x100;  // three SVECTORs
constexpr u32 kModel = kStaging + 0x200;
constexpr u32 kOtBase = 0x80100000;
constexpr u32 kPacketBuffer = 0x80120000;

// Each test writes a model header by hand at kModel, picks a box test mode and calls the drawer
// inside the module, then reads the result from the return value, the globals, the recorded calls
// or the captured presents. SetUp leaves 320 by 240 bounds in place, which the vertex and box
// tests compare against.
class Drawing : public ModelsTest {
 protected:
  void SetUp() override {
    ModelsTest::SetUp();
    capture_presents();
    call(kSetScreenBounds, {320, 240});
  }
  // Screen position (x, y) at depth 100, exactly.
  void at_screen(u32 slot, s16 x, s16 y, s16 z = 100) { set_svector(kPoints + 8 * slot, x, y, z); }
  u32 any_on_screen() { return call(kAnyVertexOnScreen, {kPoints, kPoints + 8, kPoints + 16}); }

  // A model with box corners as given and no groups.
  void box(s16 x0, s16 y0, s16 z0, s16 x1, s16 y1, s16 z1, u16 groups = 0) {
    // This rewrites the whole header, so a test that needs real vertices must store its own
    // pointer after calling box. The vertex, normal and cache addresses are distinct markers that
    // let a test tell which field reached which global; the groups pointer leads to kStaging +
    // 0x400, where tests lay out their groups.
    set_svector(kModel + off::kBoxMin, x0, y0, z0);
    set_svector(kModel + off::kBoxMax, x1, y1, z1);
    set_half(kModel + off::kGroupCount, groups);
    // Nine is the amount by which kSubmittedCount must grow when a model is accepted, whatever its
    // groups hold.
    set_half(kModel + off::kPrimitiveCount, 9);
    set(kModel + off::kVertices, 0x80111110);
    set(kModel + off::kNormals, 0x80111120);
    set(kModel + off::kGroups, kStaging + 0x400);
    set(kModel + off::kLitCache, 0x80111130);
  }
  // A snapshot of the eight words in a fixed order, so that two of them can be compared whole
  // before and after a call.
  std::vector<u32> drawing_globals() const {
    std::vector<u32> out;
    for (const u32 a : {kCurrentPacket, kOt, kCurrentPrimitiveGroup, kLitColorCache,
                        kCurrentNormals, kCurrentVertices, kSubmittedCount, kDrawnCount})
      out.push_back(word(a));
    return out;
  }
};

TEST_F(Drawing, ScreenBoundsKeepTheLastRowAndNegativesOutside) {
  EXPECT_EQ(word(kScreenXLimit), 320u);
  // The y limit sits in the upper half of the word, as y does in a packed screen position, and is
  // one less than the height: 240 gives 239, so row 238 is inside and row 239 is not. The x limit
  // is the full width, so column 319 is inside.
  EXPECT_EQ(word(kScreenYLimit), 239u << 16);
  call(kSetScreenBounds, {368, 218});
  EXPECT_EQ(word(kScreenYLimit), 217u << 16);
  call(kSetScreenBounds, {320, 240});
  plain_view(100);
  struct Case {
    s16 x, y, z;
    u32 inside;
    s32 trz;
  };
  // The last two rows fail on depth alone, since their x and y are on the screen: z 0 gives depth
  // 0, and 100 + (0xFFFF - 100) gives 0xFFFF. Both ends of the depth range count as outside.
  const Case cases[] = {{319, 238, 100, 1, 0},
                        {320, 100, 100, 0, 0},
                        {10, 239, 100, 0, 0},
                        {-1, 100, 100, 0, 0},
                        {100, -1, 100, 0, 0},
                        {50, 50, 0, 0, 0},
                        {100, 100, 100, 0, 0xFFFF - 100}};
  for (const Case& c : cases) {
    plain_view(100, 0, 0, c.trz);
    // The other two points stay off the screen, so the result depends on the tested point alone.
    // It is tried in the last slot and then in the first, which shows that one vertex is enough
    // wherever it stands.
    at_screen(0, -500, -500);
    at_screen(1, -500, -500);
    at_screen(2, c.x, c.y, c.z);
    EXPECT_EQ(any_on_screen(), c.inside) << c.x << "," << c.y << " z " << c.z;
    at_screen(0, c.x, c.y, c.z);
    at_screen(2, -500, -500);
    EXPECT_EQ(any_on_screen(), c.inside) << c.x << "," << c.y << " z " << c.z;
  }
}

TEST_F(Drawing, TheBoxTestModeChoosesCornersEdgesBothOrNothing) {
  // Corners at depth 0 or 0xFFFF, the centre off to the right, one edge midpoint inside.
  plain_view(1000, 160, 120, 0x8000);
  // With a translation of 0x8000 the z range becomes depths 0 to 0xFFFF, so no corner can pass.
  // The centre lands near x = 160 + 15000 * 1000 / 32768, about 617, past the limit of 320. The
  // midpoint of the edge at x = 0, y = 0 lands at about (160, 120), so only the modes that test
  // edges, 2 and 3, accept the box; mode 0 accepts it untested.
  box(0, 0, -32768, 30000, 30000, 32767);
  struct Case {
    u32 mode, drawn;
  };
  for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 0}, Case{0, 1}}) {
    set(kBoxTestMode, c.mode);
    set(kSubmittedCount, 0);
    EXPECT_EQ(call(kOriginalDraw, {kModel, kPacketBuffer, kOtBase, 0}), c.drawn) << c.mode;
    EXPECT_EQ(word(kSubmittedCount), c.drawn ? 9u : 0u) << c.mode;
  }
}

TEST_F(Drawing, ModeZeroProjectsNoBoxPointAndARejectedModelChangesNoGlobal) {
  plain_view(100);
  set(kTracking, 1);
  box(-5000, -5000, 0, -4000, -4000, 0);
  set(kBoxTestMode, 0);
  EXPECT_EQ(call(kOriginalDraw, {kModel, kPacketBuffer, kOtBase, 0}), 1u);
  EXPECT_EQ(word(kProjectionCounter), 0u);
  EXPECT_EQ(word(kCurrentVertices), 0x80111110u);
  set(kBoxTestMode, 3);
  // Marker values make a stray write by the rejected call visible. The drawn count keeps its old
  // value and is compared too.
  for (const u32 a : {kCurrentPacket, kOt, kCurrentPrimitiveGroup, kLitColorCache, kCurrentNormals,
                      kCurrentVertices, kSubmittedCount})
    set(a, 0x1234);
  const auto before = drawing_globals();
  EXPECT_EQ(call(kOriginalDraw, {kModel, kPacketBuffer, kOtBase, 0}), 0u);
  EXPECT_EQ(drawing_globals(), before);
  EXPECT_EQ(word(kProjectionCounter), 21u);  // nine box points and twelve midpoints
}

TEST_F(Drawing, MidpointsTruncateTowardTheirFirstEnd) {
  plain_view(100);
  set(kTracking, 1);
  box(0, 0, 0, 0, 3, 0);  // every point at depth 0: all tests run
  set(kBoxTestMode, 3);
  EXPECT_EQ(call(kOriginalDraw, {kModel, kPacketBuffer, kOtBase, 0}), 0u);
  // Projection records are 40 bytes apart from 0x70000020, with the view-space y at offset 32.
  // Records 0 to 8 are the box points and 9 to 20 the edge midpoints.
  const auto view_y = [&](u32 n) { return sword(0x70000020 + 40 * n + 32); };
  EXPECT_EQ(view_y(2), 1);   // the centre of C1
  EXPECT_EQ(view_y(11), 1);  // the third point of E1
  // The half difference rounds toward zero: -3 / 2 is -1, giving 2. An arithmetic shift would give
  // -2 and a midpoint of 1, so the direction of the edge matters.
  EXPECT_EQ(view_y(12), 2);  // the first point of E2: 3 + (0 - 3) / 2
}

TEST_F(Drawing, TheWalkCallsEachGroupsSlotAndStepsByItsStride) {
  plain_view(256);
  // Every face degenerate (one vertex thrice) and so dropped: nothing is linked, but each
  // packet slot is used, and the dropped faces' runs name their records.
  const u32 vertices = kStaging + 0x800;
  set_svector(vertices, 10, 10, 256);
  // A type's entry is 40 bytes, with the variant 0 draw routine at offset 0, the record stride at
  // 28 and the packet size at 36. The addresses expected below follow from the values written
  // here.
  const auto entry = [&](u32 type, u32 draw, u32 stride, u32 packet_bytes) {
    const u32 e = kit::kPrimitiveTypes + 40 * type;
    set(e, draw);
    set(e + 28, stride);
    set(e + 36, packet_bytes);
  };
  entry(3, kit::kind_info(kit::kF3).draw[0], 8, 20);
  entry(5, kit::kind_info(kit::kF4).draw[0], 12, 24);
  // A group is a header word, type in the low half and count in the high half, followed by its
  // records. The first takes 4 + 2 * 8 = 20 bytes and the second 4 + 1 * 12 = 16, so the walk ends
  // at g + 36.
  const u32 g = kStaging + 0x400;
  set(g, 3 | 2 << 16);
  set(g + 4 + 16, 5 | 1 << 16);
  box(0, 0, 0, 0, 0, 0, 2);
  set(kModel + off::kVertices, vertices);
  set(kBoxTestMode, 0);
  set(kWideViewSwitch, 0);
  // The result is 1 although no face is linked: it reports that the model was not rejected, not
  // that anything became visible.
  EXPECT_EQ(call(kOriginalDraw, {kModel, kPacketBuffer, kOtBase, 0}), 1u);
  EXPECT_EQ(word(kCurrentPrimitiveGroup), g + 36);
  EXPECT_EQ(word(kCurrentPacket), kPacketBuffer + 2 * 20 + 24);
  const auto c = calls();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].tag, kCallDropped);
  EXPECT_EQ(c[0].args[10], g + 4);
  EXPECT_EQ(c[1].args[10], g + 12);
  EXPECT_EQ(c[2].tag, kCallDroppedQuad);
  EXPECT_EQ(c[2].args[10], g + 24);
  // The quad's packet follows two 20-byte triangle packets. Dropped faces still use up their
  // slots, which keeps later packets matched to their records.
  EXPECT_EQ(c[2].args[11], kPacketBuffer + 40);
}

TEST_F(Drawing, AModelWithoutGroupsSetsTheGlobalsAndAnEmptyGroupStepsItsHeader) {
  box(0, 0, 0, 0, 0, 0, 0);
  set(kBoxTestMode, 0);
  set(kSubmittedCount, 1);
  EXPECT_EQ(call(kOriginalDraw, {kModel, kPacketBuffer, kOtBase, 7}), 1u);  // no slot is read
  EXPECT_EQ(word(kCurrentPacket), kPacketBuffer);
  EXPECT_EQ(word(kOt), kOtBase);
  EXPECT_EQ(word(kCurrentPrimitiveGroup), kStaging + 0x400);
  EXPECT_EQ(word(kLitColorCache), 0x80111130u);
  EXPECT_EQ(word(kCurrentNormals), 0x80111120u);
  EXPECT_EQ(word(kCurrentVertices), 0x80111110u);
  // The count is added to, not replaced: 1 from before plus the header's 9.
  EXPECT_EQ(word(kSubmittedCount), 10u);
  set(kStaging + 0x400, kit::kF3);  // count 0
  set(kStaging + 0x404, kit::kF4);
  box(0, 0, 0, 0, 0, 0, 2);
  EXPECT_EQ(call(kOriginalDraw, {kModel, kPacketBuffer, kOtBase, 0}), 1u);
  // Two empty groups advance the walk by their 4-byte headers alone, and the packet pointer stays
  // at the buffer's start.
  EXPECT_EQ(word(kCurrentPrimitiveGroup), kStaging + 0x408);
  EXPECT_EQ(word(kCurrentPacket), kPacketBuffer);
}

TEST_F(Drawing, ASlotPastTheTableOrTheVariantsIsABadCallOfDispatcherThirteen) {
  struct Case {
    u32 type;
    s32 variant;
  };
  // Variants 6 and -1 lie outside a type's slots, and types 17 and 255 outside the table. The last
  // case has both numbers in range and still ends in a bad call.
  for (const Case c :
       {Case{kit::kF3, 6}, Case{kit::kF3, -1}, Case{17, 0}, Case{255, 0}, Case{kit::kF3, 3}}) {
    set(kStaging + 0x400, c.type);
    box(0, 0, 0, 0, 0, 0, 1);
    set(kBoxTestMode, 0);
    imports.clear();
    const std::string trap =
        call_trapping(kOriginalDraw, {kModel, kPacketBuffer, kOtBase, static_cast<u32>(c.variant)});
    EXPECT_NE(trap, "no trap");
    ASSERT_EQ(imports.count("bad_call"), 1u) << c.type << " " << c.variant;
    for (const auto& call : imports.calls()) {
      if (call.name == "bad_call") {
        EXPECT_EQ(call.args, (std::vector<u32>{0, 13}));
      }
    }
    // The next case runs in a new module, not the one that trapped. The cached memory base must
    // follow it, and the geometry and primitive type tables must be installed again. Screen bounds
    // are not restored, which mode 0 allows because it projects no box point.
    module = qel_game::native::NativeModule::create();
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    ASSERT_TRUE(kit::install_primitive_types(ram));
  }
}

TEST_F(Drawing, TheEntryPresentsThePlacementAndTagsTheBodysProjections) {
  plain_view(100, 3, 4, 500);
  // This changes the first rotation word, so the record comparison below also covers a matrix
  // other than the plain view's.
  gte_control(0, 0x00100FFF);
  set(kTracking, 1);
  set(kProjectionClass, 0x1234);
  set(kProjectionSource, 0x5678);
  box(-5000, -5000, 0, -4000, -4000, 0);
  set(kModel + off::kPacketSize, 0x120);
  set(kBoxTestMode, 1);
  for (const u32 wide : {0u, 1u}) {
    presented.clear();
    set(kCalls, 0);
    set(kWideViewSwitch, wide);
    // The projection counter runs on between the two passes, so records are located relative to
    // its value before the call, wrapped to 16 bits.
    const u32 first = word(kProjectionCounter);
    call(kDrawSpriteModel, {kModel, kPacketBuffer, kOtBase, 2});
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0].kind, 1u);
    const auto& r = presented[0].record;
    // Seventeen words: the four arguments, then thirteen control registers, namely rotation and
    // translation (0 to 7) and the screen offsets, projection distance and depth cueing terms (24
    // to 28).
    ASSERT_EQ(r.size(), 68u);
    const auto field = [&](u32 o) {
      u32 v;
      std::memcpy(&v, r.data() + o, 4);
      return v;
    };
    EXPECT_EQ(field(0), kModel);
    EXPECT_EQ(field(4), kPacketBuffer);
    EXPECT_EQ(field(8), kOtBase);
    EXPECT_EQ(field(12), 2u);
    const u32 registers[13] = {0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27, 28};
    for (u32 i = 0; i < 13; ++i) EXPECT_EQ(field(16 + 4 * i), word(kGteControl + 4 * registers[i]));
    // The body's projections carry their own class and source, so the caller's values must be back
    // in place once the call returns.
    EXPECT_EQ(word(kProjectionClass), 0x1234u);
    EXPECT_EQ(word(kProjectionSource), 0x5678u);
    // The four placement markers, then the box points tagged with the model and class 1.
    const u32 box_point = 0x70000020 + 40 * ((first + 4) & 0xFFFF);
    EXPECT_EQ(word(box_point + 24), kModel);
    EXPECT_EQ((word(box_point + 4) >> 16) & 0xFF, 1u);
    EXPECT_EQ(word(0x70000020 + 40 * ((first + 3) & 0xFFFF) + 8), kPacketBuffer);
    // The model is rejected: only the wide view starts the reveal pass, with the snapshot.
    EXPECT_EQ(calls_tagged(kCallModel), wide);
    if (wide) {
      const Call c = calls()[0];
      EXPECT_EQ(c.args[0], kModel);
      EXPECT_EQ(c.args[3], 2u);
      // The snapshot holds the 32 data registers first, 128 bytes, and the control registers after
      // them.
      EXPECT_EQ(word(c.args[4] + 128 + 4 * 7), 500u);  // TRZ, a control register
      EXPECT_EQ(word(c.args[4] + 4 * 12), word(kGteData + 4 * 12));
    }
  }
}

TEST_F(Drawing, NoRevealPassForADrawnModelOrWhileLinksAreDeferred) {
  plain_view(100);
  // At depth 100 with projection distance 100 the corners keep their coordinates, so (10, 10) is
  // on the screen and the model is accepted.
  box(10, 10, 100, 20, 20, 100);
  set(kBoxTestMode, 1);
  set(kWideViewSwitch, 1);
  call(kDrawSpriteModel, {kModel, kPacketBuffer, kOtBase, 0});
  EXPECT_EQ(calls_tagged(kCallModel), 0u);
  box(-5000, -5000, 0, -4000, -4000, 0);
  set(kDeferredSwitch, 1);
  // The box is rejected with the wide view on, which would start the reveal pass; the deferred
  // switch alone holds it back.
  call(kDrawSpriteModel, {kModel, kPacketBuffer, kOtBase, 0});
  EXPECT_EQ(calls_tagged(kCallModel), 0u);
  // The placement is presented on both calls, whether or not a reveal pass could follow.
  EXPECT_EQ(presented.size(), 2u);
}

}  // namespace
}  // namespace models_drawing_test
}  // namespace models_test
