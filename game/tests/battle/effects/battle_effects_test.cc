// The battle effects suite: the curve points, the trail's anchors, easing, end test, segments and
// draw, the streak and parent-line draws, the orbit and the link.
#include <cstdlib>

#include "battle_effects_fixture.h"
#include "battle_effects_weights.h"

namespace battle_effects_test {
namespace {

// Runs the effect routines one at a time on sprites, tasks and tables placed in the module's
// memory, then reads the results back from task blocks, sprite fields, published trail values and
// linked packets. Curve and anchor tests check pure results; trail tests follow a block through
// start, update and draw, where update publishes what draw uses. Segment and line tests give
// hand-computed screen positions, and orbit and link tests check sprite positions and list
// membership. Loops that draw rewind the packet queue and empty the ordering table for each case,
// or earlier packets would be counted again.
constexpr u32 kPoints = 0x80022000, kOut = 0x80022100, kFrom = 0x80022200, kTo = 0x80022210;
constexpr u32 kNode = 0x80022300;  // a draw node whose data is the sprite

// One product of the coprocessor's interpolation: the factor's low half times the component,
// shifted by 12 and clamped to 16 bits.
s32 product(s32 weight, s32 component) {
  // The shift rounds down, not toward zero: 2731 * -90 >> 12 is -61. For the upper clamp, 16384 *
  // 8192 >> 12 is 32768 and becomes 32767.
  const s32 p = (static_cast<s16>(weight & 0xFFFF) * component) >> 12;
  return p < -32768 ? -32768 : p > 32767 ? 32767 : p;
}

// One curve evaluation: group and step select the weight row, and each weight belongs to the point
// of the same index.
struct CurveCase {
  s32 group, step;
  std::array<s32, 4> weights;
  std::array<std::array<s16, 3>, 4> points;
};

class CurveTest : public BattleEffectsTest {};

TEST_F(CurveTest, WeightsPickTheRowAndClampEachProductBeforeTheSum) {
  const CurveCase cases[] = {
      {0, 0, {16384, 0, 0, 0}, {{{13, -7, 5}, {100, 100, 100}, {-3, 9, 1}, {4, 4, 4}}}},
      {0, 0, {16384, 0, 0, 0}, {{{8192, -8193, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}},
      {0, 5, {2731, 10923, 2731, 0}, {{{-90, 40, 7}, {10, 20, 30}, {50, -60, 0}, {1, 1, 1}}}},
      {4, 3, {-4096, 8192, 8192, 4096}, {{{300, -20, 1}, {-8, 16, -32}, {64, 5, 6}, {7, 8, 9}}}},
      // Only the weight's low half is the factor: 0x0001F000 is -4096.
      {4,
       7,
       {0x0001F000, 0x00021000, 0, 0x4000},
       {{{11, 22, 33}, {44, 55, 66}, {0, 0, 0}, {-5, -6, -7}}}},
      {0,
       1,
       {20000, 20000, 0, 0},
       {{{30000, -30000, 2}, {30000, -30000, 3}, {0, 0, 0}, {0, 0, 0}}}},
  };
  for (const CurveCase& c : cases) {
    // Rows are 16 bytes, eight to a group, so group 4 step 7 is row 39.
    const u32 row = kWeights + 16 * static_cast<u32>(8 * c.group + c.step);
    for (u32 k = 0; k < 4; ++k) {
      set(row + 4 * k, w(c.weights[k]));
      // Points lie 8 bytes apart and use three halves; the fourth is left as it is.
      for (u32 a = 0; a < 3; ++a)
        set_half(kPoints + 8 * k + 2 * a, static_cast<u16>(c.points[k][a]));
    }
    call(kCurvePoint, {w(c.group), w(c.step), kPoints, kOut});
    for (u32 a = 0; a < 3; ++a) {
      s32 sum = 0;
      // The sum itself is not clamped. In the case with weights of 20000, both x products clamp to
      // 32767, and 65534 >> 2 is 16383; clamping after the sum would give 8191.
      for (u32 k = 0; k < 4; ++k) sum += product(c.weights[k], c.points[k][a]);
      EXPECT_EQ(sword(kOut + 4 * a), sum >> 2)
          << "group " << c.group << " step " << c.step << " axis " << a;
    }
    // Clears the row so that no weight leaks into a later case or into the check after the loop.
    for (u32 k = 0; k < 4; ++k) set(row + 4 * k, 0);
  }
  // The row (16384, 0, 0, 0) returns point 0 exactly, save a component whose product clamps.
  set(kWeights, 16384);
  // Points 1 to 3 still hold the last case's values, which count for nothing under zero weights.
  set_half(kPoints, 13);
  set_half(kPoints + 2, 8192);
  set_half(kPoints + 4, static_cast<u16>(-8193));
  call(kCurvePoint, {0, 0, kPoints, kOut});
  EXPECT_EQ(sword(kOut), 13);
  EXPECT_EQ(sword(kOut + 4), 32767 >> 2);
  // -8193 * 4 is -32772, which clamps to -32768 before the shift and so gives -8192 instead of
  // -8193.
  EXPECT_EQ(sword(kOut + 8), -32768 >> 2);
}

class TrailAnchorsTest : public BattleEffectsTest {};

TEST_F(TrailAnchorsTest, AnchorsComeAtHalfScaleMirroredOnlyForPartsSpritesWithATable) {
  // Here written tells whether the output may be touched at all, and x and y are the worked result
  // for the first anchor. At scale 4096, 10 becomes 5 and -7 becomes -3, truncated toward zero.
  // Render values 1 and 0x21 read the anchors, while 0 and 2 do not.
  struct Case {
    u32 render, motion;
    s16 scale;
    bool table;
    s8 dx, dy;
    bool written;
    s16 x, y;
  } cases[] = {
      {1, 0, 4096, true, 10, -7, true, 5, -3},
      {1, sprite::kMirror, 4096, true, 10, -7, true, -5, -3},
      {1, 0, 8192, true, -9, 100, true, -9, 100},
      {1, sprite::kMirror, 6000, true, -9, 3, true, 6, 2},
      {0x21, 0, 4096, true, 20, 20, true, 10, 10},
      {0, 0, 4096, true, 10, 10, false, 0, 0},
      {2, 0, 4096, true, 10, 10, false, 0, 0},
      {1, 0, 4096, false, 10, 10, false, 0, 0},
  };
  // The anchors are the entries the index table names, not the first five.
  const u8 indices[5] = {3, 0, 7, 1, 12};
  for (u32 i = 0; i < 5; ++i) set_byte(kAnchorIndices + i, indices[i]);
  for (const Case& c : cases) {
    reset_sprite(kSprite);
    set(kSprite + sprite::kRender, c.render);
    set(kSprite + sprite::kMotion, c.motion);
    set_half(kSprite + sprite::kScale, static_cast<u16>(c.scale));
    // The word at 52 in the renderer is the anchor table pointer; zero stands for a sprite without
    // one.
    if (!c.table) set(kSprite + kRendererOffset + 52, 0);
    // Each entry differs by its i, so a result read from the wrong table entry shows up.
    for (u32 i = 0; i < 5; ++i)
      set_anchor(kSprite, indices[i], static_cast<s8>(c.dx + i), static_cast<s8>(c.dy - i));
    // A known pattern over all five 8-byte outputs reveals writes in the cases that must leave
    // them alone.
    for (u32 k = 0; k < 40; ++k) set_byte(kOut + k, 0x77);
    call(kGetAnchors, {kSprite, kOut});
    for (u32 i = 0; i < 5; ++i) {
      const u32 o = kOut + 8 * i;
      if (!c.written) {
        EXPECT_EQ(word(o), 0x77777777u) << "render " << c.render;
        continue;
      }
      // As i is unsigned, the mirrored branch wraps modulo 2^32 and becomes the intended negative
      // number when stored in the signed dx.
      const s32 dx = (c.motion & sprite::kMirror) != 0 ? -(c.dx + i) : c.dx + static_cast<s32>(i);
      const s32 dy = c.dy - static_cast<s32>(i);
      EXPECT_EQ(shalf(o), dx * c.scale / 8192) << "anchor " << i;
      EXPECT_EQ(shalf(o + 2), dy * c.scale / 8192) << "anchor " << i;
      EXPECT_EQ(shalf(o + 4), 0);
      // Checks the literal from the case table as well, so the expectation does not rest on the
      // formula above alone.
      if (i == 0) {
        EXPECT_EQ(xy(o), (Xy{c.x, c.y}));
      }
    }
  }
  // No renderer at all reads nothing either.
  set(kSprite + sprite::kRenderer, 0);
  set(kOut, 0x77777777);
  call(kGetAnchors, {kSprite, kOut});
  EXPECT_EQ(word(kOut), 0x77777777u);
}

class TrailTest : public BattleEffectsTest {
 protected:
  // Five anchors of 8 bytes fill 80 to 119 of the block, and the eased points follow directly at
  // 120.
  static constexpr u32 kPointsOffset = 120, kAnchorsOffset = 80;
  u32 start(u32 params = kParams) { return call(kTrailStart, {kSprite, params}); }
  Xy point(u32 trail, u32 i) const { return xy(trail + kPointsOffset + 8 * i); }
  void update(u32 trail) { call(kTrailUpdate, {trail}); }
  // Fills table entries from 0 upward; the values must fit in a signed byte.
  void set_anchors(std::initializer_list<Xy> anchors) {
    u32 i = 0;
    for (const Xy& a : anchors)
      set_anchor(kSprite, i++, static_cast<s8>(a.x), static_cast<s8>(a.y));
  }
};

// The animation number is the top byte of the motion word taken as signed, so 0xFE000000 is stored
// as -2, and the blend comes from render bits 5 to 7. At scale 8192 the anchor factor is one, so
// the points equal the table entries.
TEST_F(TrailTest, StartTakesTheSpriteStateWidthAndReadsBothSetsEqual) {
  set_half(kSprite + sprite::kScale, 8192);
  set_anchors({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}});
  set(kSprite + sprite::kRender, 1 | 5u << 5);
  set(kSprite + sprite::kMotion, 0xFE000000u);
  set(kSprite + sprite::kFrame, 7);
  const u32 owner = call(kAllocMain, {0, 0});
  set(kSprite + sprite::kBlock, owner);
  // A width byte of 0 selects the default of 4, while 9 is taken as it is.
  for (const u8 width : {0, 9}) {
    set_byte(kParams, width);
    const u32 t = start();
    ASSERT_NE(t, 0u);
    EXPECT_EQ(word(t), owner) << "owned by the sprite's task";
    EXPECT_EQ(word(t + 8), 0x800B5588u);
    // The block starts with two 28-byte nodes: the update task at 0 and the draw node at 28, each
    // with its routine in the word at 8.
    EXPECT_EQ(word(t + 28 + 8), 0x800B56E4u);
    EXPECT_TRUE(in_list(kDrawList, t + 28));
    EXPECT_EQ(word(t + 56), kSprite);
    EXPECT_EQ(sword(t + 60), 7);
    EXPECT_EQ(sword(t + 64), -2);
    EXPECT_EQ(sword(t + 68), 5);
    EXPECT_EQ(sword(t + 72), width == 0 ? 4 : 9);
    EXPECT_EQ(word(t + 76), kParams);
    for (u32 i = 0; i < 5; ++i) {
      EXPECT_EQ(point(t, i), (Xy{static_cast<s32>(2 * i + 1), static_cast<s32>(2 * i + 2)}));
      EXPECT_EQ(xy(t + kAnchorsOffset + 8 * i), point(t, i));
    }
  }
  // Without an anchor table the points start at 0.
  set(kSprite + kRendererOffset + 52, 0);
  // With no table to read, start must still leave the points at 0 and not at whatever the block
  // held.
  const u32 bare = start();
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(point(bare, i), (Xy{0, 0}));
}

// Gaps are halved with truncation toward zero. Point 1 aims for 7 and goes 0, 3, 5, 6, where the
// last gap of 1 halves to 0. Point 3 aims for 100 and goes 50, 75, 87, 93.
TEST_F(TrailTest, AFrameChangeMovesPointZeroAtOnceAndTheOthersHalveTheirGapTowardZero) {
  set_half(kSprite + sprite::kScale, 8192);
  set_anchors({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
  const u32 t = start();
  // Changed after start, so these entries become targets just when an update sees a new frame
  // number.
  set_anchors({{20, -20}, {7, -7}, {1, -1}, {100, 3}, {-100, 0}});
  // Without a frame change the anchors are not read again.
  update(t);
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(point(t, i), (Xy{0, 0}));
  set(kSprite + sprite::kFrame, 2);
  const Xy expected[][5] = {
      {{20, -20}, {3, -3}, {0, 0}, {50, 1}, {-50, 0}},
      {{20, -20}, {5, -5}, {0, 0}, {75, 2}, {-75, 0}},
      {{20, -20}, {6, -6}, {0, 0}, {87, 2}, {-87, 0}},
      {{20, -20}, {6, -6}, {0, 0}, {93, 2}, {-93, 0}},
  };
  // The frame number stays at 2, so the first pass reads the anchors and the later ones go on
  // easing toward the stored set.
  for (const auto& frame : expected) {
    update(t);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(point(t, i), frame[i]) << "point " << i;
  }
  // The gaps went 7, 4, 2, 1, 1: a gap of one never closes.
  for (u32 n = 0; n < 10; ++n) update(t);
  EXPECT_EQ(point(t, 1), (Xy{6, -6}));
  EXPECT_EQ(point(t, 2), (Xy{0, 0}));
  // From 93 the gap of 7 closes by 3, 2 and 1, and x rests at 99.
  EXPECT_EQ(point(t, 3), (Xy{99, 2}));
}

// The top byte of the motion word is compared with the one stored at start, so 0x05000004 still
// counts as the same animation. The running bit decides the script's end: bit 28 alone does not
// keep the trail alive.
TEST_F(TrailTest, ANewAnimationOrAnEndedScriptEndsTheTrail) {
  struct Case {
    u32 motion, frame_bits;
    bool lives;
  } cases[] = {
      {0x05000000, sprite::kRunning, true},
      {0x06000000, sprite::kRunning, false},
      {0x05000000, 1u << 28, false},
      {0x05000004, sprite::kRunning | 1u << 28, true},
  };
  for (const Case& c : cases) {
    set(kSprite + sprite::kMotion, 0x05000000);
    set(kSprite + sprite::kFrameBits, sprite::kRunning);
    // Start records the current animation, so the case's state has to be written after it.
    const u32 t = start();
    set(kSprite + sprite::kMotion, c.motion);
    set(kSprite + sprite::kFrameBits, c.frame_bits);
    update(t);
    EXPECT_EQ(in_list(kMainList, t), c.lives) << std::hex << c.motion << " " << c.frame_bits;
    // The draw node must leave its list together with the update task, as both lie in the same
    // block.
    EXPECT_EQ(in_list(kDrawList, t + 28), c.lives);
  }
}

// The published values are shared by all trails. Blend and width are fixed when a trail starts,
// whereas depth is read from the sprite at each update.
TEST_F(TrailTest, TwoTrailsDrawWithWhatTheLaterUpdatePublished) {
  set_byte(kParams, 6);
  set_byte(kParams + 16, 0);
  set(kSprite + sprite::kRender, 1 | 2u << 5);
  set_half(kSprite + sprite::kDepth, 300);
  const u32 first = start(kParams);
  set(kSprite + sprite::kRender, 1 | 6u << 5);
  const u32 second = start(kParams + 16);
  update(first);
  EXPECT_EQ(word(kTrailColors), kParams);
  EXPECT_EQ(shalf(kTrailCount), 6);
  // Still 2, although the sprite's render word already says 6: the first trail kept the blend it
  // started with.
  EXPECT_EQ(shalf(kTrailBlend), 2);
  EXPECT_EQ(shalf(kTrailDepth), 300);
  set_half(kSprite + sprite::kDepth, 41);
  update(second);
  EXPECT_EQ(word(kTrailColors), kParams + 16);
  EXPECT_EQ(shalf(kTrailCount), 4);
  EXPECT_EQ(shalf(kTrailBlend), 6);
  EXPECT_EQ(shalf(kTrailDepth), 41);
}

// Segments drawn on their own, with the trail's published values set by hand; the draw matrix
// puts z = 0 at the screen distance, so a point (x, y) projects to (160 + x, 120 + y).
class SegmentTest : public BattleEffectsTest {
 protected:
  // Segments project with the matrix already loaded in the coprocessor, so one empty trail draw is
  // made to load it. That draw also resets the segment count to 0, which tests that do not set the
  // count rely on.
  void SetUp() override {
    BattleEffectsTest::SetUp();
    set_matrix(kDrawMatrix, 0, 0, 256);
    set_params(1, 1, 6, 0, 100);
    // The sprite draw-matrix double runs at the start of every trail draw; a trail whose points
    // all coincide loads it and draws nothing.
    call(kTrailDraw, {call(kTrailStart, {kSprite, kParams})});
    ASSERT_EQ(queue_used(), 0u);
    set_params(1, 1, 6, 0, 100);
  }
  // The first byte is the depth flag for segments 0 to 7 and the second for 8 to 15. Width, blend
  // and depth go straight to the published values, with no update involved.
  void set_params(u8 first, u8 second, s16 width, s16 blend, s16 depth) {
    set_byte(kParams, first);
    set_byte(kParams + 1, second);
    set(kTrailColors, kParams);
    set_half(kTrailCount, static_cast<u16>(width));
    set_half(kTrailBlend, static_cast<u16>(blend));
    set_half(kTrailDepth, static_cast<u16>(depth));
  }
  // Both ends are vectors of three words with z at 0, so the screen position depends on x and y
  // alone.
  void segment(Xy a, Xy b) {
    set(kFrom, w(a.x));
    set(kFrom + 4, w(a.y));
    set(kFrom + 8, 0);
    set(kTo, w(b.x));
    set(kTo + 4, w(b.y));
    set(kTo + 8, 0);
    call(kSegment, {kFrom, kTo});
  }
  // Corners lie 8 bytes apart, each followed by its texture coordinates; the first pair is the
  // near end and the second pair the far end.
  std::array<Xy, 4> corners(u32 quad) const {
    return {xy(quad + 8), xy(quad + 16), xy(quad + 24), xy(quad + 32)};
  }
};

// The offset across the segment is half the width, truncated. Going right with width 6 gives 117
// and 123 around y 120; width 3 gives 1.5, cut to 1, hence 161 and 159 around x 160.
TEST_F(SegmentTest, TheQuadIsTheSegmentWidenedAcrossItsDirection) {
  struct Case {
    Xy from, to;
    s16 width;
    std::array<Xy, 4> corners;
  } cases[] = {
      {{0, 0}, {100, 0}, 6, {{{160, 117}, {160, 123}, {260, 117}, {260, 123}}}},
      {{0, 0}, {0, 50}, 6, {{{163, 120}, {157, 120}, {163, 170}, {157, 170}}}},
      {{10, 0}, {-30, 0}, 4, {{{170, 122}, {170, 118}, {130, 122}, {130, 118}}}},
      {{0, 0}, {0, 50}, 3, {{{161, 120}, {159, 120}, {161, 170}, {159, 170}}}},
  };
  for (const Case& c : cases) {
    set(kQueueNextFree, kQueue);
    set(kSegmentsDrawn, 0);
    set_half(kTrailCount, static_cast<u16>(c.width));
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    segment(c.from, c.to);
    // The published depth of 100 plus 2 is the entry, as the flag bytes are not zero.
    const auto quads = linked(102);
    ASSERT_EQ(quads.size(), 1u);
    const u32 q = quads[0];
    EXPECT_EQ(q, kQueue + 16) << "after the line packet";
    EXPECT_EQ(corners(q), c.corners) << c.from << " to " << c.to;
    // Byte 3 of a packet is its length in words after the tag.
    EXPECT_EQ(byte(q + 3), 9) << "a textured quad";
    EXPECT_EQ(byte(q + 7) & 0xFC, 0x2C);
    EXPECT_EQ(byte(q + 7) & 0x03, 0x01) << "raw texture, opaque";
    EXPECT_EQ(word(q + 4) & 0xFFFFFF, 0xF0F0F0u);
    EXPECT_EQ(half(q + 22), (496 / 256) << 4 | (1008 / 64)) << "4-bit page at 1008, 496";
    EXPECT_EQ(half(q + 14), 494 << 6 | 1008 / 16);
    // The line packet holds the two projected ends and is linked nowhere.
    EXPECT_EQ(xy(kQueue + 8), (Xy{160 + c.from.x, 120 + c.from.y}));
    EXPECT_EQ(xy(kQueue + 12), (Xy{160 + c.to.x, 120 + c.to.y}));
    // Just the quad is in the table; the line packet uses queue space but is not drawn.
    EXPECT_EQ(all_linked().size(), 1u);
    EXPECT_EQ(sword(kSegmentsDrawn), 1);
  }
}

// The entry is depth + 2, less 4 when the flag byte is 0. Depth 10 gives 12 or 8, and depth 4097
// with a zero flag gives 4095. Entries below 1 or above 4095 drop the quad, so depth 3 with a zero
// flag lands on 1 and depth 2 is dropped.
TEST_F(SegmentTest, TheFlagByteLowersTheDepthAndTheTableBoundsDropTheQuad) {
  struct Case {
    s16 depth;
    u32 drawn_before;  // picks the flag byte: the first or the second eight
    u8 first, second;
    s32 entry;  // -1: no quad
  } cases[] = {
      {10, 0, 1, 1, 12},     {10, 0, 0, 1, 8},    {10, 8, 0, 1, 12},     {10, 8, 1, 0, 8},
      {-1, 0, 1, 1, 1},      {-2, 0, 1, 1, -1},   {3, 0, 0, 1, 1},       {2, 0, 0, 1, -1},
      {4093, 0, 1, 1, 4095}, {4094, 0, 1, 1, -1}, {4097, 0, 0, 1, 4095}, {4098, 0, 0, 1, -1},
  };
  for (const Case& c : cases) {
    set(kQueueNextFree, kQueue);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(kSegmentsDrawn, c.drawn_before);
    set_params(c.first, c.second, 6, 0, c.depth);
    segment({0, 0}, {20, 10});
    const auto quads = all_linked();
    if (c.entry < 0) {
      EXPECT_TRUE(quads.empty()) << "depth " << c.depth;
      // A dropped quad must not advance the count, because the count selects the texture column
      // and the flag byte.
      EXPECT_EQ(word(kSegmentsDrawn), c.drawn_before) << "not counted";
      continue;
    }
    ASSERT_EQ(quads.size(), 1u) << "depth " << c.depth;
    EXPECT_EQ(quads[0].first, static_cast<u32>(c.entry)) << "depth " << c.depth;
    EXPECT_EQ(word(kSegmentsDrawn), c.drawn_before + 1);
  }
}

// The path repeats one point, so ten steps make nine quads; the ninth wraps back to the first
// texture column.
TEST_F(SegmentTest, SegmentsTakeTheNextColumnAndJoinWithoutGaps) {
  const Xy path[] = {{0, 0}, {30, 0}, {50, 20}, {50, 21}, {50, 21}, {10, 40},
                     {0, 0}, {5, 5},  {9, 1},   {40, 2},  {41, 3}};
  std::vector<u32> quads;
  for (u32 i = 0; i + 1 < std::size(path); ++i) {
    const u32 before = queue_used();
    segment(path[i], path[i + 1]);
    if (path[i] == path[i + 1]) {
      EXPECT_EQ(queue_used(), before) << "a zero-length segment takes nothing";
      continue;
    }
    // New packets are linked at the head of their entry, so the front is the quad just drawn.
    quads.push_back(linked(102).front());
  }
  ASSERT_EQ(quads.size(), 9u);
  EXPECT_EQ(sword(kSegmentsDrawn), 9);
  for (u32 n = 0; n < quads.size(); ++n) {
    const u32 q = quads[n];
    const u8 k = static_cast<u8>(n & 7);
    EXPECT_EQ(byte(q + 12), 0xC0 + k) << "quad " << n;
    EXPECT_EQ(byte(q + 28), 0xC0 + k);
    EXPECT_EQ(byte(q + 20), 0xC1 + k);
    EXPECT_EQ(byte(q + 36), 0xC1 + k);
    EXPECT_EQ(byte(q + 13), 240);
    EXPECT_EQ(byte(q + 21), 240);
    EXPECT_EQ(byte(q + 29), 247);
    EXPECT_EQ(byte(q + 37), 247);
    if (n > 0) {
      // Exact equality matters here: the near edge is the stored far edge of the previous quad,
      // not one recomputed from the new direction, which would open gaps at bends.
      EXPECT_EQ(xy(q + 8), xy(quads[n - 1] + 24)) << "quad " << n;
      EXPECT_EQ(xy(q + 16), xy(quads[n - 1] + 32)) << "quad " << n;
    }
  }
  // The stored corners are the far edge of the last quad, ready for the next segment.
  EXPECT_EQ(xy(kCorners), xy(quads.back() + 24));
  EXPECT_EQ(xy(kCorners + 4), xy(quads.back() + 32));
}

// A packet needs more free bytes than its own size. The 16-byte line fits from 17 on, and the
// 40-byte quad after it needs 57 in total, because 56 leaves exactly 40.
TEST_F(SegmentTest, AFullPacketAreaSkipsTheRestOfTheSegmentUncounted) {
  struct Case {
    u32 room;
    u32 taken;
    bool quad;
  } cases[] = {{16, 0, false}, {17, 16, false}, {56, 16, false}, {57, 56, true}};
  for (const Case& c : cases) {
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + c.room);
    set(kSegmentsDrawn, 0);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    segment({0, 0}, {20, 10});
    EXPECT_EQ(queue_used(), c.taken) << "room " << c.room;
    EXPECT_EQ(all_linked().size(), c.quad ? 1u : 0u);
    // The count stays at 0 when the line fits but the quad does not.
    EXPECT_EQ(word(kSegmentsDrawn), c.quad ? 1u : 0u);
  }
}

// Blends 1 to 4 map to rates 0 to 3 and 5 to 8 would repeat them, so 1 and 5 give the same page
// bits. Blend 0 also gives rate 0, and the line's opcode tells the two apart.
TEST_F(SegmentTest, TheBlendReachesThePageRateAndTheLineButNotTheQuad) {
  for (s16 blend = 0; blend < 8; ++blend) {
    set(kQueueNextFree, kQueue);
    set(kSegmentsDrawn, 0);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set_params(1, 1, 6, blend, 100);
    segment({0, 0}, {20, 10});
    const u32 q = linked(102).at(0);
    const u32 rate = blend != 0 ? static_cast<u32>(blend - 1) & 3 : 0;
    EXPECT_EQ((half(q + 22) >> 5) & 3, rate) << "blend " << blend;
    // Bit 1 of the opcode is the semi-transparency switch, which stays off on the quad for every
    // blend.
    EXPECT_EQ(byte(q + 7) & 2, 0) << "blend " << blend;
    EXPECT_EQ(byte(kQueue + 7), blend != 0 ? 0x42 : 0x40);
    EXPECT_EQ(word(kQueue + 4) & 0xFFFFFF, 0xF0F0F0u);
  }
}

TEST_F(TrailTest, ADrawLaysSixteenSegmentsThroughTheCurveOfBothGroups) {
  set_matrix(kDrawMatrix, 0, 0, 256);
  // Fills the two groups a draw reads, rows 0 to 7 and 32 to 39, with the same eight steps.
  for (u32 s = 0; s < 8; ++s)
    for (u32 k = 0; k < 4; ++k) {
      set(kWeights + 16 * s + 4 * k, w(bspline_weight(s, k)));
      set(kWeights + 16 * (32 + s) + 4 * k, w(bspline_weight(s, k)));
    }
  set_half(kSprite + sprite::kScale, 8192);
  set_anchors({{-60, 0}, {-30, 10}, {0, 0}, {30, -10}, {60, 0}});
  // This byte is both the width and the depth flag of the first eight segments, so 4 sets the
  // width and leaves the depth alone.
  set_byte(kParams, 4);
  set_byte(kParams + 1, 1);
  set_half(kSprite + sprite::kDepth, 50);
  const u32 t = start();
  // The update has to come before the draw, since it publishes the depth, width and blend that the
  // draw takes.
  update(t);
  call(kTrailDraw, {t});
  EXPECT_EQ(sword(kSegmentsDrawn), 16);
  // Byte 0 (width 4, not 0) and byte 1 both leave the depth: all sixteen at entry 52.
  const auto quads = linked(52);
  ASSERT_EQ(quads.size(), 16u);
  EXPECT_EQ(all_linked().size(), 16u);
  // Linked last-first: the strip ends on either side of point 4, projected.
  const Xy v2 = xy(quads.front() + 24), v3 = xy(quads.front() + 32);
  // The half-width offsets cancel in the sum, which leaves twice the projected centre: point 4 at
  // (60, 0) lands on (220, 120).
  EXPECT_EQ((Xy{v2.x + v3.x, v2.y + v3.y}), (Xy{2 * 220, 2 * 120}));
  EXPECT_NE(v2, v3);
  // Coinciding points draw nothing.
  set_anchors({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
  const u32 still = start();
  update(still);
  for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
  set(kSegmentsDrawn, 99);
  // The draw starts by resetting the count, so the 99 becomes 0 even though no segment is drawn.
  call(kTrailDraw, {still});
  EXPECT_EQ(sword(kSegmentsDrawn), 0);
  EXPECT_TRUE(all_linked().empty());
}

class LineTest : public BattleEffectsTest {
 protected:
  void SetUp() override {
    BattleEffectsTest::SetUp();
    // With z at 256, the screen distance, a sprite at (40, -20) appears at (200, 100), and its
    // depth entry is 256 / 4 = 64.
    set_matrix(kViewMatrix, 0, 0, 256);
    for (u32 k = 0; k < 28; ++k) set_byte(kNode + k, 0);
    set(kNode + 4, kSprite);
    set_position(kSprite, 40, -20, 0);
    set(kSprite + sprite::kFrame, 0);
    set(kSprite + sprite::kRed, 0x40302010);
    set(kSprite + sprite::kParent, kParent);
    set_position(kParent, -30, 10, 0);
  }
  // The line packet's two ends, with its depth entry; checks its length and colour word.
  std::pair<Xy, Xy> line_at(u32 entry) const {
    // The line is linked before any mode packet, so it is the last one in its entry.
    const auto prims = linked(entry);
    EXPECT_FALSE(prims.empty());
    if (prims.empty()) return {};
    const u32 line = prims.back();
    EXPECT_EQ(byte(line + 3), 3);
    EXPECT_EQ(word(line + 4), 0x40302010u);
    return {xy(line + 8), xy(line + 12)};
  }
};

// The tail is the position minus speed >> (height + 8), rounded down: at height 8 a y speed of
// -0x00020002 becomes -3, so the tail is 3 lower. At height 24 the shift of 32 counts as 0, since
// the processor uses five bits of it, and the low halves 3 and -2 remain.
TEST_F(LineTest, TheStreakTailTrailsTheVelocityShiftedByHeightPlusEight) {
  struct Case {
    s32 speed_x, speed_y;
    u16 height;
    u32 no_view;
    s32 depth_shift;
    Xy tail;
    u32 entry;
  } cases[] = {
      {0, 0, 8, 0, 0, {200, 100}, 64},
      {0x00010003, -0x00020002, 8, 0, 0, {199, 103}, 64},
      {0x00010003, -0x00020002, 24, 0, 0, {197, 102}, 64},
      {0x00010003, -0x00020002, 0, 0, 0, {160 + 40 - 256, 120 - 20 + 513}, 64},
      {0, 0, 8, 0, 2, {200, 100}, 16},
      // Screen space: z = 0 lies at twice the screen distance.
      {0x00040000, 0, 8, sprite::kNoView, 0, {160 + 18, 110}, 128},
  };
  for (const Case& c : cases) {
    set(kQueueNextFree, kQueue);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(kSprite + sprite::kSpeedX, w(c.speed_x));
    set(kSprite + sprite::kSpeedY, w(c.speed_y));
    set_half(kSprite + sprite::kHeight, c.height);
    set(kSprite + sprite::kRender, 1 | c.no_view);
    set(kOtDepthShift, w(c.depth_shift));
    set_byte(kPaused, 1);  // the pause does not hide lines
    call(kStreakDraw, {kNode});
    const auto [head, tail] = line_at(c.entry);
    EXPECT_EQ(head, c.no_view ? (Xy{180, 110}) : (Xy{200, 100})) << "height " << c.height;
    EXPECT_EQ(tail, c.tail) << "height " << c.height;
    // The draw also writes the entry into the sprite's depth field, after the table's depth shift:
    // 64 >> 2 = 16.
    EXPECT_EQ(shalf(kSprite + sprite::kDepth), static_cast<s32>(c.entry));
    EXPECT_EQ(all_linked().size(), 1u);
  }
}

// The line goes to the queue first and the 8-byte mode packet second. Linking at the head reverses
// them, so the GPU sets the blend rate before it reaches the line.
TEST_F(LineTest, TheBlendSendsAModePacketTheGpuMeetsBeforeTheLine) {
  for (u32 blend = 0; blend < 8; ++blend) {
    set(kQueueNextFree, kQueue);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    // The other low bits all set: only the blend field decides.
    set(kSprite + sprite::kRender, 0x1F | blend << 5);
    call(kParentLineDraw, {kNode});
    const auto prims = linked(64);
    ASSERT_EQ(prims.size(), blend == 0 ? 1u : 2u) << "blend " << blend;
    EXPECT_EQ(prims.back(), kQueue);
    if (blend != 0) {
      EXPECT_EQ(prims.front(), kQueue + 16);
      EXPECT_EQ(byte(kQueue + 19), 1);
      // A draw-mode command with the rate in bits 5 and 6; blend 1 means rate 0 and blend 5
      // repeats it.
      EXPECT_EQ(word(kQueue + 20), 0xE1000000u | ((blend - 1) & 3) << 5) << "blend " << blend;
    }
    const auto [head, tail] = line_at(64);
    EXPECT_EQ(head, (Xy{200, 100}));
    EXPECT_EQ(tail, (Xy{130, 130}));
  }
}

// The 16-byte line needs at least 17 bytes free, and the 8-byte mode packet then needs more than
// 8. With 17 or 24 the line is therefore linked without its mode packet, and 25 takes both.
TEST_F(LineTest, LinesDrawOnlyAtFrameZeroWithRoomAndAParent) {
  struct Case {
    u16 frame;
    u32 parent;
    u32 room;
    u32 taken;
    u32 linked;
  } cases[] = {
      {0, kParent, 0x100, 24, 2}, {1, kParent, 0x100, 0, 0}, {0, 0, 0x100, 0, 0},
      {0, kParent, 16, 0, 0},     {0, kParent, 17, 16, 1},   {0, kParent, 24, 16, 1},
      {0, kParent, 25, 24, 2},
  };
  for (const Case& c : cases) {
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + c.room);
    for (u32 i = 0; i < kOtEntries; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(kSprite + sprite::kRender, 1 | 3u << 5);
    set_half(kSprite + sprite::kFrame, c.frame);
    set(kSprite + sprite::kParent, c.parent);
    // A marker value: it is replaced by 64 just when the line packet was taken, so a skipped draw
    // leaves the sprite's depth untouched.
    set_half(kSprite + sprite::kDepth, 999);
    call(kParentLineDraw, {kNode});
    EXPECT_EQ(queue_used(), c.taken) << "room " << c.room << " frame " << c.frame;
    EXPECT_EQ(all_linked().size(), c.linked) << "room " << c.room;
    EXPECT_EQ(shalf(kSprite + sprite::kDepth), c.taken != 0 ? 64 : 999);
  }
}

TEST_F(LineTest, ADepthPastTheTableLinksNothing) {
  // The near end far away: its depth (z / 4) passes the 4096 entries.
  set_position(kSprite, 0, 0, 20000);
  set(kSprite + sprite::kRender, 1);
  call(kStreakDraw, {kNode});
  // (20000 + 256) / 4 is 5064. The depth is still stored in the sprite although nothing is linked.
  EXPECT_GE(shalf(kSprite + sprite::kDepth), 4096);
  EXPECT_TRUE(all_linked().empty());
}

class OrbitTest : public BattleEffectsTest {
 protected:
  // Builds the task by hand: the sprite goes in the word at 4 and the routine in the word at 8, so
  // the main list can run it as well as a direct call.
  u32 orbit_task() {
    const u32 t = call(kAllocMain, {0, 0});
    set(t + 4, kSprite);
    set(t + 8, 0x800B5CC0);
    return t;
  }
};

// The radius is x speed >> 13, rounded down, so 8191 gives 0 and -1 gives -1. A non-zero rate then
// scales it with 1024 as one: 512 turns 100 into 50. The fraction is dropped before scaling, so
// (100 << 13) + 8191 at rate 2048 gives 200 and not 201.
TEST_F(OrbitTest, TheSpriteSitsOnItsCircleAfterItsScript) {
  struct Case {
    s32 speed_x;
    u16 rate;
    s32 radius;
  } cases[] = {
      {100 << 13, 0, 100},
      {8191, 0, 0},
      {-1, 0, -1},
      {100 << 13, 512, 50},
      {(100 << 13) + 8191, 2048, 200},
  };
  for (const Case& c : cases) {
    const u32 t = orbit_task();
    set(kSprite + sprite::kX, 0x12345678);
    set(kSprite + sprite::kSpeedX, w(c.speed_x));
    set(kSprite + sprite::kSpeedY, 0);
    set(kSprite + sprite::kSpeedZ, 0);
    set_half(kSprite + sprite::kRate, c.rate);
    set_half(kSprite + sprite::kTargetX, 10);
    set_half(kSprite + sprite::kTargetY, static_cast<u16>(-20));
    set_half(kSprite + sprite::kTargetZ, 30);
    set(kTicks, 0);
    call(kOrbitUpdate, {t});
    EXPECT_EQ(word(kTicks), 1u);
    // The whole word is replaced, so the old fraction 0x5678 must be gone.
    EXPECT_EQ(sword(kSprite + sprite::kX), (10 + c.radius) << 16) << "speed " << c.speed_x;
    EXPECT_EQ(sword(kSprite + sprite::kY), -20 << 16);
    EXPECT_EQ(sword(kSprite + sprite::kZ), 30 << 16);
    EXPECT_TRUE(in_list(kMainList, t));
  }
}

// Angles also carry 13 fraction bits, and 4096 is a full turn: 1024 << 13 is a quarter and 2048 <<
// 13 a half.
TEST_F(OrbitTest, TheAnglesTurnTheArmAndAnEndedScriptEndsTheTask) {
  const u32 t = orbit_task();
  set(kSprite + sprite::kSpeedX, 64 << 13);
  set(kSprite + sprite::kSpeedZ, 1024 << 13);
  set_byte(kPaused, 1);  // the pause does not stop an orbit
  call(kRunMainList);
  EXPECT_EQ(word(kTicks), 1u);
  EXPECT_EQ(sword(kSprite + sprite::kX), 0) << "a quarter turn about z";
  // The absolute value leaves the direction of the turn open and checks the arm's length.
  EXPECT_EQ(std::abs(sword(kSprite + sprite::kY) >> 16), 64);
  EXPECT_EQ(sword(kSprite + sprite::kY) & 0xFFFF, 0);
  set(kSprite + sprite::kSpeedZ, 0);
  set(kSprite + sprite::kSpeedY, 2048 << 13);
  call(kRunMainList);
  EXPECT_EQ(sword(kSprite + sprite::kX), -64 << 16) << "a half turn about y";
  EXPECT_EQ(sword(kSprite + sprite::kZ), 0);
  set(kTickEndsScript, 1);
  call(kRunMainList);
  EXPECT_FALSE(in_list(kMainList, t));
  // The third tick still ran, as it is the one that ended the script; the task goes after it.
  EXPECT_EQ(word(kTicks), 3u);
}

class LinkTest : public BattleEffectsTest {
 protected:
  // The pinned position is the sprite's plus its anchor minus the partner's: 100 + 10 - 3 = 107
  // and 50 - 4 - 5 = 41. The partner starts with a fraction in x and a z of 33 to show what must
  // survive.
  void SetUp() override {
    BattleEffectsTest::SetUp();
    set(kSprite + sprite::kPartner, kPartner);
    set_position(kSprite, 100, 50, 0);
    set_anchor(kSprite, 1, 10, -4);
    set(kPartner + sprite::kX, (7u << 16) | 0x1234);
    set(kPartner + sprite::kY, 9u << 16);
    set(kPartner + sprite::kZ, 33u << 16);
    set_anchor(kPartner, 2, 3, 5);
    set(kSprite + sprite::kMotion, 0x09000000);
  }
  // The low four bits name the sprite's anchor, 1, and the next four the partner's, 2.
  u32 start() { return call(kLinkStart, {kSprite, 0x21}); }
};

// The block stores both sprites, the two anchor numbers, and the sprite's frame and animation at
// start; the animation, 9, is what the end test later compares.
TEST_F(LinkTest, StartPinsThePartnersAnchorOntoTheSpritesAtOnce) {
  const u32 owner = call(kAllocMain, {0, 0});
  set(kSprite + sprite::kBlock, owner);
  set_half(kSprite + sprite::kFrame, 4);
  const u32 l = start();
  ASSERT_NE(l, 0u);
  EXPECT_EQ(word(l), owner);
  EXPECT_EQ(word(l + 8), 0x800B5B3Cu);
  EXPECT_EQ(word(l + 28), kSprite);
  EXPECT_EQ(word(l + 32), kPartner);
  EXPECT_EQ(sword(l + 36), 1);
  EXPECT_EQ(sword(l + 40), 2);
  EXPECT_EQ(sword(l + 44), 4);
  EXPECT_EQ(sword(l + 48), 9);
  EXPECT_EQ(word(kPartner + sprite::kX), (107u << 16) | 0x1234) << "fraction kept";
  EXPECT_EQ(sword(kPartner + sprite::kY), 41 << 16);
  EXPECT_EQ(sword(kPartner + sprite::kZ), 33 << 16) << "z left alone";
  // Already in place: another frame moves nothing.
  call(kLinkUpdate, {l});
  // The correction is the difference between the two anchors, so a second update finds it zero and
  // does not drift.
  EXPECT_EQ(word(kPartner + sprite::kX), (107u << 16) | 0x1234);
  EXPECT_EQ(sword(kPartner + sprite::kY), 41 << 16);
}

// The partner is read from the sprite again at each update instead of being kept from start, so
// the link moves to the new one.
TEST_F(LinkTest, TheLinkFollowsAChangedPartnerAndRunsWhileSpritesArePaused) {
  start();
  set(kSprite + sprite::kPartner, kParent);
  set_anchor(kParent, 2, -6, 0);
  set_position(kParent, 0, 0, 0);
  set_position(kSprite, 120, 50, 0);
  set_byte(kPaused, 1);
  call(kRunMainList);
  EXPECT_EQ(sword(kParent + sprite::kX) >> 16, 120 + 10 + 6);
  EXPECT_EQ(sword(kParent + sprite::kY) >> 16, 50 - 4);
  EXPECT_EQ(sword(kPartner + sprite::kX) >> 16, 107) << "the old partner stays";
}

// The missing table makes the sprite's own offset zero, while the partner's anchor still applies.
// The fraction 0xFFFF is cut off, not rounded up, so x is 100 - 3 = 97.
TEST_F(LinkTest, WithoutAnAnchorTableTheSpritesWholePositionIsTheAnchor) {
  set(kSprite + kRendererOffset + 52, 0);
  set(kSprite + sprite::kX, (100u << 16) | 0xFFFF);
  start();
  EXPECT_EQ(sword(kPartner + sprite::kX) >> 16, 100 - 3);
  EXPECT_EQ(sword(kPartner + sprite::kY) >> 16, 50 - 5);
}

TEST_F(LinkTest, WithoutAPartnerNothingMovesAndTheEndTestStillRuns) {
  set(kSprite + sprite::kPartner, 0);
  // Address 0 mirrors this memory, so the pattern would show a write through a null partner.
  for (u32 k = 0; k < 16; ++k) set(0x80000000 + 4 * k, 0xA5A5A5A5);
  const u32 l = start();
  for (u32 k = 0; k < 16; ++k) EXPECT_EQ(word(0x80000000 + 4 * k), 0xA5A5A5A5u);
  EXPECT_EQ(word(kPartner + sprite::kX), (7u << 16) | 0x1234);
  EXPECT_TRUE(in_list(kMainList, l));
  set(kSprite + sprite::kMotion, 0x0A000000);
  call(kLinkUpdate, {l});
  // The animation went from 9 to 10, which ends the link even though it had nothing to move.
  EXPECT_FALSE(in_list(kMainList, l));
}

// The end test looks at the sprite alone. The partner is given another animation and a stopped
// script, and the first case must survive that.
TEST_F(LinkTest, ANewAnimationOrAnEndedScriptOnTheSpriteEndsTheLink) {
  struct Case {
    u32 motion, frame_bits;
    bool lives;
  } cases[] = {
      {0x09000000, sprite::kRunning, true},
      {0x08000000, sprite::kRunning, false},
      {0x09000000, 0, false},
  };
  for (const Case& c : cases) {
    set(kSprite + sprite::kMotion, 0x09000000);
    set(kSprite + sprite::kFrameBits, sprite::kRunning);
    // Start stores animation 9 for the comparison, so the changes come after it.
    const u32 l = start();
    // The partner's own state is not the test.
    set(kPartner + sprite::kMotion, 0x01000000);
    set(kPartner + sprite::kFrameBits, 0);
    set(kSprite + sprite::kMotion, c.motion);
    set(kSprite + sprite::kFrameBits, c.frame_bits);
    call(kLinkUpdate, {l});
    EXPECT_EQ(in_list(kMainList, l), c.lives) << std::hex << c.motion;
  }
}

}  // namespace
}  // namespace battle_effects_test
