// The depth-ordered draw loops on faces placed at exact screen positions (an unrotated view
// whose screen distance equals the vertices' depth): the screen limits, facing, zero depths and
// counting of each loop, the ordering-table index and link order, the deferred links, the XY
// words with their vertex-address links, and the wide-view hooks of the faces dropped.
#include "models_faces.h"

namespace models_test {
namespace models_loops_test {
namespace {

using Loops = FaceTest;

TEST_F(Loops, NoRecordsLinkNothingAndKeepTheGlobals) {
  set(kCurrentPacket, 0x80095554);
  set(kDrawnCount, 7);
  for (const kit::Kind kind : {kit::kF3, kit::kGt4Lit})
    for (u32 order = 0; order < 3; ++order) {
      count = 0;
      draw(kind, order);
      EXPECT_EQ(word(kCurrentPacket), 0x80095554u);
      EXPECT_EQ(word(kDrawnCount), 7u);
    }
  EXPECT_TRUE(linked_entries().empty());
}

TEST_F(Loops, AFaceIsLinkedByItsAverageDepthWithItsXyWords) {
  faces({front(10, 20)});
  draw(kit::kFt3, 0);
  const u32 p = packet(kit::kFt3, 0);
  const u32 index = (341 * 3 * 256 >> 12) >> 2;
  ASSERT_EQ(linked_entries(), std::vector<u32>{index});
  EXPECT_EQ(chain(index), std::vector<u32>{p});
  EXPECT_EQ(word(p), 0x07000000u | kTerminator);
  EXPECT_EQ(word(p + 8), xy(10, 20));
  EXPECT_EQ(word(p + 16), xy(30, 20));
  EXPECT_EQ(word(p + 24), xy(10, 40));
  EXPECT_EQ(word(kDrawnCount), 1u);
  EXPECT_EQ(word(kCurrentPacket), p + 32);
}

TEST_F(Loops, TheScreenLimitsNeedSomeYAndSomeXInside) {
  struct Case {
    std::vector<Vertex> face;
    bool linked;
  };
  const Case cases[] = {
      {{{10, -30}, {30, -30}, {10, -10}}, false},         // above the screen, x inside
      {{{-40, 10}, {-20, 10}, {-40, 30}}, false},         // left of it, y inside
      {{{-40, 10}, {400, -30}, {-40, 30}}, false},        // no x inside
      {{{-40, 10}, {30, -30}, {-40, 30}}, true},          // y of one vertex, x of another
      {{{300, 238}, {340, 238}, {300, 270}}, true},       // y = limit - 1
      {{{300, 239}, {340, 239}, {300, 270}}, false},      // y = limit
      {{{0, 239}, {40, 239}, {0, 270}}, false},           // its packed word is the limit itself
      {{{319, 100}, {340, 100}, {319, 120}}, true},       // x = limit - 1
      {{{320, 100}, {340, 100}, {320, 120}}, false},      // x = limit
      {{{-500, -500}, {900, -500}, {-500, 900}}, false},  // larger than the screen
  };
  u32 n = 0;
  for (const Case& c : cases) {
    SetUp();
    faces({c.face});
    draw(kit::kF3, 0);
    EXPECT_EQ(!linked_entries().empty(), c.linked) << "case " << n;
    EXPECT_EQ(word(kDrawnCount), c.linked ? 1u : 0u) << "case " << n;
    EXPECT_EQ(calls().size(), 0u) << "case " << n;  // the wide view is off
    ++n;
  }
}

TEST_F(Loops, OffScreenFacesGoToTheWideViewOnlyWhenItIsOn) {
  set(kTracking, 1);
  set(kWideViewSwitch, 300 | 300 << 16);  // its reach: 300 pixels round the picture
  // Larger than the screen, beyond the limits, and back-facing beyond the limits.
  faces({{{-200, -100}, {500, -100}, {-200, -50}}, {{-100, -60}, {-80, -60}, {-100, -80}}});
  draw(kit::kFt3, 1);
  // The big face shows in the wide view; the back-facing one is not offered as dropped (the
  // visibility test turns it away).
  const auto c = calls();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].tag, kCallKept);
  EXPECT_EQ(c[0].args[1], 3u);
  EXPECT_EQ(c[0].args[2], 8u);
  EXPECT_EQ(c[0].args[3], 7u);  // the tag's word count
  EXPECT_EQ(c[0].args[4], 3u);  // the projection counter after its three vertices
  EXPECT_EQ(c[0].args[5], 2u);  // nearest
  EXPECT_EQ(c[0].args[6], xy(-200, -100));
  EXPECT_EQ(c[0].args[9], 0u);  // no fourth vertex
  EXPECT_EQ(c[0].args[11], packet(kit::kFt3, 0));
  EXPECT_TRUE(linked_entries().empty());
  set(kCalls, 0);
  set(kWideViewSwitch, 0);
  set(kCurrentPacket, kPackets);
  draw(kit::kFt3, 1);
  EXPECT_TRUE(calls().empty());
}

TEST_F(Loops, BackFacingQuadsGoToTheQuadHookWhereverTheyLie) {
  faces({{{10, 10}, {10, 30}, {30, 10}, {30, 30}},
         {{-100, -60}, {-80, -60}, {-100, -80}, {-50, -50}}});
  draw(kit::kG4Lit, 1);
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(c[i].tag, kCallDroppedQuad);
    EXPECT_EQ(c[i].args[1], kVertices + 8 * (4 * i + 3));
    EXPECT_EQ(c[i].args[2], 8u);
    EXPECT_EQ(c[i].args[3], 0x08000000u);
    EXPECT_EQ(c[i].args[4], 2u);
    EXPECT_EQ(c[i].args[11], packet(kit::kG4Lit, i));
  }
  EXPECT_EQ(word(kDrawnCount), 0u);
  EXPECT_EQ(word(kCurrentPacket), packet(kit::kG4Lit, 2));
  EXPECT_TRUE(linked_entries().empty());
}

TEST_F(Loops, BackFacingOrFlatTrianglesReachTheDroppedHook) {
  faces({{{10, 10}, {10, 30}, {30, 10}}, {{10, 10}, {20, 20}, {30, 30}}});
  draw(kit::kG3Lit, 0);
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].tag, kCallDropped);
  EXPECT_EQ(c[0].args[1], 3u);
  EXPECT_EQ(c[0].args[3], 0x06000000u);
  EXPECT_EQ(c[0].args[5], xy(10, 10));
  EXPECT_EQ(c[0].args[6], xy(10, 30));
  EXPECT_EQ(c[1].tag, kCallDropped);
  EXPECT_EQ(c[1].args[11], packet(kit::kG3Lit, 1));
  EXPECT_TRUE(linked_entries().empty());
  EXPECT_EQ(word(kDrawnCount), 0u);
}

TEST_F(Loops, ZeroDepthsAreDroppedAndCountedAsEachLoopSays) {
  // One vertex at depth 0 (it projects to the origin), the others beyond.
  const std::vector<Vertex> tri = {{0, 0, 0}, {100, 0, 256}, {0, 100, 512}};
  const std::vector<Vertex> quad = {{0, 0, 0}, {100, 0, 256}, {0, 100, 256}, {100, 100, 256}};
  struct Case {
    kit::Kind kind;
    u32 order;
    std::vector<Vertex> face;
    u32 drawn;
    std::optional<u32> index;
  };
  const Case cases[] = {
      {kit::kF3, 2, tri, 1, 512 >> 4},       // farthest: linked by its largest depth
      {kit::kF3, 1, tri, 1, std::nullopt},   // nearest: counted, dropped
      {kit::kF4, 2, quad, 0, std::nullopt},  // quads: any zero drops, uncounted
      {kit::kF4, 1, quad, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SetUp();
    faces({c.face});
    draw(c.kind, c.order);
    EXPECT_EQ(word(kDrawnCount), c.drawn) << kit::kind_info(c.kind).name << c.order;
    EXPECT_EQ(linked_entries(), c.index ? std::vector<u32>{*c.index} : std::vector<u32>{});
    if (!c.index) {
      ASSERT_EQ(calls().size(), 1u);
      EXPECT_EQ(calls()[0].tag, kCallDropped);
      EXPECT_EQ(calls()[0].args[1], kit::kind_info(c.kind).vertices);
      EXPECT_EQ(calls()[0].args[4], c.order == 2 ? 1u : 2u)
          << kit::kind_info(c.kind).name << c.order;
    }
  }
  // An average depth of 0: counted, not linked. A face at depth 1 has an OTZ of 0.
  SetUp();
  gte_control(26, 1);
  faces({{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}});
  draw(kit::kF3, 0);
  EXPECT_EQ(word(kDrawnCount), 1u);
  EXPECT_TRUE(linked_entries().empty());
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].tag, kCallDropped);
  SetUp();
  gte_control(26, 1);
  faces({{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}});
  draw(kit::kF4, 0);
  EXPECT_EQ(word(kDrawnCount), 1u);
  EXPECT_TRUE(linked_entries().empty());
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].args[1], 4u);
}

TEST_F(Loops, QuadsUseAllFourDepthsAndWriteFourXyWords) {
  struct Case {
    u32 order, index;
  };
  // Vertex 3 at depth 1024 projects to (7, 10): its XY word is the fourth.
  for (const Case c :
       {Case{0, (256 * (256 * 3 + 1024) >> 12) >> 2}, Case{1, 256 >> 4}, Case{2, 1024 >> 4}}) {
    SetUp();
    faces({{{10, 20, 256}, {30, 20, 256}, {10, 40, 256}, {28, 40, 1024}}});
    draw(kit::kGt4Lit, c.order);
    EXPECT_EQ(linked_entries(), std::vector<u32>{c.index}) << c.order;
    const u32 p = packet(kit::kGt4Lit, 0);
    EXPECT_EQ(word(p), 0x0C000000u | kTerminator);
    EXPECT_EQ(word(p + 8), xy(10, 20));
    EXPECT_EQ(word(p + 20), xy(30, 20));
    EXPECT_EQ(word(p + 32), xy(10, 40));
    EXPECT_EQ(word(p + 44), xy(7, 10));
    EXPECT_EQ(word(kDrawnCount), 1u);
  }
}

TEST_F(Loops, FacesAtOneIndexAreSentLastLinkedFirst) {
  faces({front(10, 10), front(50, 10), front(90, 10)});
  draw(kit::kF3, 0);
  const auto entries = linked_entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(chain(entries[0]),
            (std::vector<u32>{packet(kit::kF3, 2), packet(kit::kF3, 1), packet(kit::kF3, 0)}));
}

TEST_F(Loops, DeferredLinksAreListedUpToTheirCapacity) {
  set(kTracking, 1);
  set(kDeferredSwitch, 1);
  set(kDeferredCount, 3);
  faces({front(10, 10), front(50, 10)});
  draw(kit::kF3, 0);
  EXPECT_TRUE(linked_entries().empty());
  EXPECT_EQ(word(kDeferredCount), 5u);
  const u32 r = kDeferredLinks + 16 * 4;
  EXPECT_EQ(word(r), kOtBase + 4 * ((341 * 768 >> 12) >> 2));
  EXPECT_EQ(word(r + 4), packet(kit::kF3, 1));
  EXPECT_EQ(word(r + 8), 0x04000000u);
  EXPECT_EQ(word(r + 12), 6u);               // the projection counter after both faces
  EXPECT_EQ(word(packet(kit::kF3, 1)), 0u);  // the tag is not touched
  set(kDeferredCount, 8192);
  const auto list = bytes(kDeferredLinks + 16 * 8192 - 64, 128);
  draw(kit::kF3, 1);
  EXPECT_EQ(word(kDeferredCount), 8192u);
  EXPECT_EQ(bytes(kDeferredLinks + 16 * 8192 - 64, 128), list);
  EXPECT_TRUE(linked_entries().empty());
}

TEST_F(Loops, XyStoresLinkEachWordToItsVertexsProjection) {
  set(kTracking, 1);
  set(kProjectionCounter, 100);
  set(kLinkCount, 0xFFFF);  // the next link wraps to slot 0xFFFF, then 0
  faces({front_quad(10, 10)});
  draw(kit::kFt4, 0);
  const u32 p = packet(kit::kFt4, 0);
  EXPECT_EQ(word(kLinkCount), 0xFFFFu + 4);
  const u32 slots[4] = {0xFFFF, 0, 1, 2};
  for (u32 i = 0; i < 4; ++i) {
    const u32 link = kLinks + 16 * slots[i];
    EXPECT_EQ(word(link), (p + 8 + 8 * i) & 0xFFFFFF) << i;
    EXPECT_EQ(word(link + 4), word(p + 8 + 8 * i)) << i;
    EXPECT_EQ(word(link + 8), 104u) << i;
    EXPECT_EQ(word(link + 12), 101u + i) << i;  // the counter just after its own projection
  }
  // A run whose packet lies past the first 2 MiB and outside the host's window links nothing;
  // inside the window it does.
  const u32 run = kStaging + 0x600;
  set(run + 16, 0x00400000);
  set(kLinkCount, 0);
  call(kStoreXy3, {run, 4, 1, 2, 3});
  EXPECT_EQ(word(kLinkCount), 0u);
  EXPECT_EQ(word(0x8000000C), 2u);  // the RAM under that mirror
  set(0x70300004, 0x00400000);
  set(0x70300008, 0x00400010);  // the third word's address is the window's end
  call(kStoreXy3, {run, 4, 1, 2, 3});
  EXPECT_EQ(word(kLinkCount), 2u);
  EXPECT_EQ(word(kLinks), 0x00400008u);
  EXPECT_EQ(word(kLinks + 12), 102u);
  EXPECT_EQ(word(kLinks + 16 + 12), 103u);
}

TEST_F(Loops, TheRunRecordCopiesTheGlobals) {
  const u32 run = kStaging + 0x600;
  set(kLitColorCache, 0x80123450);
  set(kDrawnCount, 9);
  call(kDrawBegin, {run, kRecords, 5, 3});
  const u32 want[13] = {kRecords,       5,          kVertices, 9, kPackets,
                        kOtBase,        239u << 16, 320,       2, word(run + 36),
                        word(run + 40), 0x80123450, 3};
  for (u32 i = 0; i < 13; ++i) EXPECT_EQ(word(run + 4 * i), want[i]) << i;
}

}  // namespace
}  // namespace models_loops_test
}  // namespace models_test
