#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "qel_render/enhanced/effects/analysis.h"

namespace qel_render::enhanced::effects {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;

constexpr DisplayWindow kWindow{0, 0, 320, 240};  // centre (160, 120)

struct Quad {
  Class c = Class::kScene;
  std::uint32_t owner = 0;
  float x0 = 150, y0 = 110, x1 = 170, y1 = 130;
  float depth = 500;
  std::optional<std::uint32_t> offset = 0x00780000;  // (0, 120)
  bool revealed = false;
  std::optional<std::array<float, 3>> floor;
};

TraceOp quad(const Quad& q) {
  Primitive p;
  p.shape = 1;
  p.class_of = q.c;
  p.owner = q.owner;
  p.revealed = q.revealed;
  const float xs[4] = {q.x0, q.x1, q.x0, q.x1}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
  for (int k = 0; k < 4; k++) {
    p.vertices[k].x = static_cast<std::int32_t>(std::lround(xs[k]));
    p.vertices[k].y = static_cast<std::int32_t>(std::lround(ys[k]));
    p.vertices[k].position = {xs[k], ys[k]};
    p.vertices[k].depth = q.depth;
  }
  if (q.offset) p.projection = {{*q.offset, 0}};
  if (q.floor) p.anchor = {{{(*q.floor)[0], (*q.floor)[1]}, (*q.floor)[2]}};
  return p;
}

TEST(SceneAnalysis, NothingWithoutProjectedPrimitives) {
  EXPECT_FALSE(SceneAnalysis::of({}, kWindow).depth);
  const std::vector<TraceOp> ops{qel_gpu::trace::VBlank{}, quad({.depth = 0}),
                                 quad({.c = Class::kFlat, .owner = 3})};
  const SceneAnalysis a = SceneAnalysis::of(ops, kWindow);
  EXPECT_TRUE(a.groups.empty());
  EXPECT_FALSE(a.depth);
  EXPECT_FALSE(a.subject);
}

TEST(SceneAnalysis, DepthPercentilesOfTheSceneDepths) {
  std::vector<TraceOp> ops;
  for (int k = 10; k >= 1; k--) ops.push_back(quad({.depth = 100.0f * k}));
  EXPECT_EQ(SceneAnalysis::of(ops, kWindow).depth, (DepthRange{100, 500, 900}));
  const std::vector<TraceOp> one{quad({.depth = 500})};
  const SceneAnalysis a = SceneAnalysis::of(one, kWindow);
  EXPECT_EQ(a.depth, (DepthRange{500, 500, 500}));
  // The central depth alone, so the band comes from the central list.
  EXPECT_EQ(a.subject, (SubjectRange{500, 500}));
}

TEST(SceneAnalysis, PrimitivesAtAnotherOffsetCountForNothing) {
  const std::vector<TraceOp> ops{quad({.depth = 400}), quad({.depth = 400}),
                                 quad({.c = Class::kSpritePiece,
                                       .owner = 9,
                                       .x0 = 100,
                                       .y0 = 100,
                                       .x1 = 120,
                                       .y1 = 140,
                                       .depth = 2000,
                                       .offset = 0x00100010})};
  const SceneAnalysis a = SceneAnalysis::of(ops, kWindow);
  EXPECT_EQ(a.depth, (DepthRange{400, 400, 400}));
  EXPECT_TRUE(a.groups.empty());
  // Without any scene offset known, an offset excludes nothing.
  const std::vector<TraceOp> alone{quad({.c = Class::kSpritePiece,
                                         .owner = 9,
                                         .x0 = 100,
                                         .y0 = 100,
                                         .x1 = 120,
                                         .y1 = 140,
                                         .depth = 2000,
                                         .offset = std::nullopt})};
  EXPECT_EQ(SceneAnalysis::of(alone, kWindow).groups.size(), 1u);
}

TEST(SceneAnalysis, SpritePartsGroupByOwnerAndSmallGroupsAreDropped) {
  const Class s = Class::kSpritePiece;
  const std::vector<TraceOp> ops{
      quad({.c = s, .owner = 7, .x0 = 10, .y0 = 10, .x1 = 14, .y1 = 14, .depth = 300}),
      quad({.c = Class::kScene, .depth = 800}),
      quad({.c = s,
            .owner = 7,
            .x0 = 12,
            .y0 = 14,
            .x1 = 20,
            .y1 = 30,
            .depth = 320,
            .floor = std::array<float, 3>{16, 30, 320}}),
      quad({.c = s,
            .owner = 7,
            .x0 = 12,
            .y0 = 14,
            .x1 = 20,
            .y1 = 30,
            .depth = 310,
            .floor = std::array<float, 3>{99, 99, 99}}),
      quad({.c = s, .owner = 8, .x0 = 50, .y0 = 50, .x1 = 53, .y1 = 70}),   // 3 wide
      quad({.c = s, .owner = 9, .x0 = 60, .y0 = 50, .x1 = 70, .y1 = 57}),   // 7 high
      quad({.c = s, .owner = 10, .x0 = 80, .y0 = 50, .x1 = 84, .y1 = 58}),  // 4 x 8 stays
      quad({.c = s, .owner = 0, .x0 = 200, .y0 = 50, .x1 = 210, .y1 = 60}),
      quad({.c = s, .owner = 0, .x0 = 230, .y0 = 80, .x1 = 240, .y1 = 90, .revealed = true}),
  };
  const SceneAnalysis a = SceneAnalysis::of(ops, kWindow);
  ASSERT_EQ(a.groups.size(), 3u);
  const SpriteGroup& g = a.groups[0];
  EXPECT_EQ(g.owner, 7u);
  EXPECT_EQ(g.parts, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(g.min, (std::array<float, 2>{10, 10}));
  EXPECT_EQ(g.max, (std::array<float, 2>{20, 30}));
  EXPECT_EQ(g.depth, 320);
  EXPECT_EQ(g.floor, (std::array<float, 3>{16, 30, 320}));
  EXPECT_EQ(a.groups[1].owner, 10u);
  EXPECT_FALSE(a.groups[1].floor);
  EXPECT_EQ(a.groups[2].owner, 0u);
  EXPECT_EQ(a.groups[2].parts, (std::vector<std::size_t>{7, 8}));  // revealed part included
  EXPECT_EQ(a.groups[2].max, (std::array<float, 2>{240, 90}));
}

TEST(SceneAnalysis, RevealedPrimitivesAreNoSubjects) {
  // A revealed model off the central box: its depth counts, but as no subject the band falls
  // back to the middle depth and a tenth of the span (1) around it.
  const std::vector<TraceOp> ops{quad({.c = Class::kModel,
                                       .owner = 4,
                                       .x0 = 240,
                                       .y0 = 100,
                                       .x1 = 260,
                                       .y1 = 140,
                                       .depth = 600,
                                       .revealed = true})};
  const SceneAnalysis a = SceneAnalysis::of(ops, kWindow);
  EXPECT_EQ(a.depth, (DepthRange{600, 600, 600}));
  ASSERT_TRUE(a.subject);
  EXPECT_FLOAT_EQ(a.subject->near, 599.95f);
  EXPECT_FLOAT_EQ(a.subject->far, 600.05f);
}

TEST(SceneAnalysis, SubjectBandAndItsFallbacks) {
  const Class m = Class::kModel;
  // Central depths 300 and 700, no subjects: indices 0 and 0.
  const std::vector<TraceOp> central{quad({.depth = 300}), quad({.depth = 700})};
  EXPECT_EQ(SceneAnalysis::of(central, kWindow).subject, (SubjectRange{300, 300}));
  // A model wider than 0.35 w is no subject: the band is again the central depths'.
  std::vector<TraceOp> wide = central;
  wide.push_back(
      quad({.c = m, .owner = 2, .x0 = 40, .y0 = 60, .x1 = 160, .y1 = 180, .depth = 1000}));
  EXPECT_EQ(SceneAnalysis::of(wide, kWindow).subject, (SubjectRange{300, 300}));
  // Nothing central at all: the middle depth and a tenth of the span around it.
  std::vector<TraceOp> outer;
  for (const float d : {3000.0f, 1000.0f, 2000.0f}) {
    outer.push_back(quad({.x0 = 0, .y0 = 0, .x1 = 10, .y1 = 10, .depth = d}));
  }
  const auto band = SceneAnalysis::of(outer, kWindow).subject;
  ASSERT_TRUE(band);
  EXPECT_FLOAT_EQ(band->near, 1950);  // near 1000, middle and far 2000 (index 1): span 1000
  EXPECT_FLOAT_EQ(band->far, 2050);
}

TEST(SceneAnalysis, SubjectsNearThePickJoinTheBand) {
  const Class m = Class::kModel, s = Class::kSpritePiece;
  // Depths 1000..10000 make the span 8000 and the tolerance 2400.
  std::vector<TraceOp> ops;
  for (int k = 1; k <= 10; k++)
    ops.push_back(quad({.x0 = 0, .y0 = 0, .x1 = 5, .y1 = 5, .depth = 1000.0f * k}));
  // The pick: nearest to (160, 144); its parts span 1900 to 2100, so m = 2000.
  ops.push_back(
      quad({.c = m, .owner = 1, .x0 = 150, .y0 = 130, .x1 = 170, .y1 = 160, .depth = 1900}));
  ops.push_back(
      quad({.c = m, .owner = 1, .x0 = 150, .y0 = 130, .x1 = 170, .y1 = 160, .depth = 2100}));
  // The same owner as a sprite is another subject: away from the centre, but within the
  // tolerance, it widens the band to 4300.
  ops.push_back(quad({.c = s, .owner = 1, .x0 = 10, .y0 = 10, .x1 = 20, .y1 = 30, .depth = 4300}));
  // Away from the centre and far beyond the tolerance: left out.
  ops.push_back(
      quad({.c = m, .owner = 3, .x0 = 290, .y0 = 10, .x1 = 300, .y1 = 30, .depth = 9000}));
  // In the central box, however deep: taken in.
  ops.push_back(
      quad({.c = m, .owner = 5, .x0 = 180, .y0 = 90, .x1 = 190, .y1 = 110, .depth = 7000}));
  EXPECT_EQ(SceneAnalysis::of(ops, kWindow).subject, (SubjectRange{1900, 7000}));
}

// A sprite part traced at (100, 100) to (120, 140), depth 700.
constexpr Quad kPart{
    .c = Class::kSpritePiece, .owner = 4, .x0 = 100, .y0 = 100, .x1 = 120, .y1 = 140, .depth = 700};

// Positions and depths from game memory: a precise position counts only when finite and within
// two pixels of the traced one, a depth only within the coprocessor's 16 bits.
TEST(SceneAnalysis, PrecisePositionsAndDepthsAreBounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float precise_x;  // of the sprite part's right edge, traced at x 120
    float expected_right;
  };
  const Case positions[] = {
      {"2 pixels off is taken", 122, 122},
      {"a fraction is taken", 119.25f, 119.25f},
      {"just over 2 pixels is not", 122.01f, 120},
      {"2 pixels the other way is taken", 118, 118},
      {"NaN", nan, 120},
      {"infinite", inf, 120},
      {"minus infinite", -inf, 120},
      {"1e6", 1e6f, 120},
      {"-1e6", -1e6f, 120},
  };
  for (const Case& c : positions) {
    SCOPED_TRACE(c.name);
    TraceOp op = quad(kPart);
    auto& p = std::get<Primitive>(op);
    p.vertices[1].position[0] = c.precise_x;
    p.vertices[3].position[0] = c.precise_x;
    const SceneAnalysis a = SceneAnalysis::of(std::span(&op, 1), kWindow);
    ASSERT_EQ(a.groups.size(), 1u);
    EXPECT_EQ(a.groups[0].max[0], c.expected_right);
  }

  // Every kind of hostile value at once: each part's vertices carry them in turn, the frame's
  // other primitive is one ordinary scene quad at depth 500.
  const float hostile[] = {nan, inf, -inf, 1e6f, -1e6f};
  std::vector<TraceOp> ops{quad({.depth = 500})};
  std::uint32_t owner = 1;
  for (const float value : hostile) {
    for (const bool on_depth : {false, true}) {
      Quad part = kPart;
      part.owner = owner++;
      part.floor = std::array<float, 3>{value, value, value};
      TraceOp op = quad(part);
      auto& p = std::get<Primitive>(op);
      for (auto& v : p.vertices) {
        if (on_depth) {
          v.depth = value;
        } else {
          v.position = {value, -value};
        }
      }
      // One vertex keeps its depth, so that a part whose others are refused still counts.
      if (on_depth) p.vertices[0].depth = 700;
      ops.push_back(op);
    }
  }
  const SceneAnalysis a = SceneAnalysis::of(ops, kWindow);
  ASSERT_EQ(a.groups.size(), std::size(hostile) * 2);
  for (const SpriteGroup& g : a.groups) {
    SCOPED_TRACE(g.owner);
    EXPECT_EQ(g.min, (std::array<float, 2>{100, 100}));
    EXPECT_EQ(g.max, (std::array<float, 2>{120, 140}));
    EXPECT_EQ(g.depth, 700);
    EXPECT_FALSE(g.floor) << "no floor point of infinite, NaN or out-of-range depth";
  }
  // 500 and ten parts' 700: no infinite or out-of-range depth reaches the spread.
  EXPECT_EQ(a.depth, (DepthRange{700, 700, 700}));
  ASSERT_TRUE(a.subject);
  EXPECT_TRUE(std::isfinite(a.subject->near) && std::isfinite(a.subject->far));

  // A part whose every depth is refused is a part without projection: it counts for nothing.
  std::vector<TraceOp> refused{quad({.depth = 500})};
  for (const float value : hostile) {
    Quad part = kPart;
    part.depth = value;
    refused.push_back(quad(part));
  }
  const SceneAnalysis none = SceneAnalysis::of(refused, kWindow);
  EXPECT_TRUE(none.groups.empty());
  EXPECT_EQ(none.depth, (DepthRange{500, 500, 500}));
}

// A floor point is kept within 2048 of the origin either way (where the console can draw) and
// at depths 0 to 65535.
TEST(SceneAnalysis, FloorPointsAreKeptWhereTheConsoleCanDrawThem) {
  struct Case {
    const char* name;
    std::array<float, 3> floor;
    bool kept;
  };
  const Case cases[] = {
      {"an ordinary one", {110, 140, 700}, true},
      {"depth 0", {110, 140, 0}, true},
      {"depth 65535", {110, 140, 65535}, true},
      {"depth 65536", {110, 140, 65536}, false},
      {"a negative depth", {110, 140, -1}, false},
      {"x NaN", {std::numeric_limits<float>::quiet_NaN(), 140, 700}, false},
      {"y infinite", {110, std::numeric_limits<float>::infinity(), 700}, false},
      {"x 2048", {2048, 140, 700}, true},
      {"y -2048", {110, -2048, 700}, true},
      {"x 1e6", {1e6f, 140, 700}, false},
      {"y -1e6", {110, -1e6f, 700}, false},
      {"x just past 2048", {2048.5f, 140, 700}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quad first = kPart, second = kPart;
    first.floor = c.floor;
    second.floor = std::array<float, 3>{1, 2, 3};
    const std::vector<TraceOp> ops{quad(first), quad(second)};
    const SceneAnalysis a = SceneAnalysis::of(ops, kWindow);
    ASSERT_EQ(a.groups.size(), 1u);
    // A refused point leaves the place to the next part's.
    const std::array<float, 3> next{1, 2, 3};
    EXPECT_EQ(a.groups[0].floor, c.kept ? c.floor : next);
  }
}

}  // namespace
}  // namespace qel_render::enhanced::effects
