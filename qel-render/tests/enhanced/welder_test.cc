// Welding shared corners of world and model polygons within a frame: which corners move, onto
// what, and which are never touched.

#include "qel_render/enhanced/frame/welder.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;

// A depth of 0 stands for a corner that has none. `point` becomes the vertex's view position when
// given.
struct Corner {
  float x = 0, y = 0, depth = 0;
  std::optional<std::array<float, 3>> point;
};

// A primitive whose first corner is the given one and whose others lie far away, apart.
Primitive with_corner(const Corner& c, Class class_of = Class::kScene, std::uint8_t shape = 0,
                      float away = 0) {
  Primitive p;
  p.class_of = class_of;
  p.shape = shape;
  for (std::size_t k = 0; k < 4; ++k) {
    auto& v = p.vertices[k];
    // The other corners stand at x = 60, 100 and 140 on y = 200, all at depth 300. Two primitives
    // with the same `away` could weld there; a difference of 2 keeps their far corners beyond half
    // a pixel.
    const float x = k == 0 ? c.x : 20 + 40 * k + away, y = k == 0 ? c.y : 200;
    v.position = {x, y};
    v.x = static_cast<std::int32_t>(x);
    v.y = static_cast<std::int32_t>(y);
    v.depth = k == 0 ? c.depth : 300;
    if (k == 0) v.view = c.point;
  }
  return p;
}

const Primitive& at(const std::vector<TraceOp>& ops, std::size_t i) {
  return std::get<Primitive>(ops[i]);
}

TEST(Welder, SnapsACornerOntoTheFirstSeenOneWithinHalfAPixelAndTheDepthTolerance) {
  struct Case {
    const char* name;
    Corner first, second;
    bool welds;
  };
  // Each rejected case breaks one condition. The cases at exactly half a pixel use quarters, which
  // floats hold exactly, so the distance is 0.5 and not nearly 0.5. Depths 0 and 3 differ by less
  // than the tolerance of 4, which leaves the missing depth as the reason for not welding.
  const Case cases[] = {
      {"close in screen and depth", {100.2f, 50.0f, 300}, {100.6f, 50.1f, 302}, true},
      {"depth beyond the tolerance of 4", {100.2f, 50.0f, 300}, {100.6f, 50.1f, 310}, false},
      {"depth tolerance grows with depth", {100.2f, 50.0f, 1000}, {100.6f, 50.1f, 1009}, true},
      {"more than half a pixel across", {100.2f, 50.0f, 300}, {100.75f, 50.0f, 300}, false},
      {"exactly half a pixel, across a cell edge",
       {99.75f, 50.0f, 300},
       {100.25f, 50.0f, 300},
       true},
      {"more than half a pixel down", {100.2f, 50.0f, 300}, {100.2f, 50.6f, 300}, false},
      {"exactly half a pixel, across a row edge",
       {100.2f, 50.25f, 300},
       {100.2f, 49.75f, 300},
       true},
      {"a corner without depth is neither filed nor welded",
       {100.2f, 50.0f, 0},
       {100.3f, 50.0f, 3},
       false},
      {"nor welded onto a filed one", {100.2f, 50.0f, 3}, {100.3f, 50.0f, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TraceOp> ops{with_corner(c.first), with_corner(c.second, Class::kModel, 0, 2)};
    const std::vector<TraceOp> traced = ops;
    Welder welder;
    welder.weld(ops);
    const auto& moved = at(ops, 1).vertices[0];
    const auto& was = at(traced, 1).vertices[0];
    // A weld copies the anchor's position exactly, with no averaging, and the anchor itself must
    // not move, as the last check in the loop demands.
    const std::array<float, 2> expected =
        c.welds ? std::array<float, 2>{c.first.x, c.first.y} : was.position;
    EXPECT_EQ(moved.position, expected);
    // The integer position and the depth stay as traced either way.
    EXPECT_EQ(moved.x, was.x);
    EXPECT_EQ(moved.y, was.y);
    EXPECT_EQ(moved.depth, was.depth);
    EXPECT_EQ(at(ops, 0).vertices[0].position, at(traced, 0).vertices[0].position);
  }
}

TEST(Welder, MovesThePointOnlyWhenBothCornersHaveOne) {
  const std::array<float, 3> a{1, 2, 300}, b{4, 5, 302};
  struct Case {
    std::optional<std::array<float, 3>> anchor, corner, expected;
  };
  // The second corner welds on screen in all three cases; the point follows a rule of its own. An
  // anchor without a point leaves the corner's own in place, and a corner without one does not
  // gain one.
  const Case cases[] = {{a, b, a}, {std::nullopt, b, b}, {a, std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    std::vector<TraceOp> ops{with_corner({100.2f, 50.0f, 300, c.anchor}),
                             with_corner({100.6f, 50.1f, 302, c.corner}, Class::kScene, 0, 2)};
    Welder welder;
    welder.weld(ops);
    EXPECT_EQ(at(ops, 1).vertices[0].position, (std::array<float, 2>{100.2f, 50.0f}));
    EXPECT_EQ(at(ops, 1).vertices[0].view, c.expected);
  }
}

TEST(Welder, TakesTheNewestMatchingAnchorAndNeverOneOfTheSameOp) {
  // Three polygons at one spot: the second is 6 deeper than the first, so both are anchors;
  // the third is within 3 of both and takes the newest.
  std::vector<TraceOp> ops{with_corner({100.0f, 50.0f, 300}),
                           with_corner({100.3f, 50.0f, 306}, Class::kScene, 0, 2),
                           with_corner({100.4f, 50.0f, 303}, Class::kScene, 0, 4),
                           // Past the newest of the cell, which is too deep apart, to the oldest.
                           with_corner({100.1f, 50.0f, 297}, Class::kScene, 0, 8)};
  // A quad whose own corners lie within half a pixel of each other.
  Primitive quad = with_corner({10.0f, 10.0f, 300}, Class::kScene, 1, 6);
  // These lie about 0.22 and 0.4 pixels from corner 0 at the same depth, close enough to weld.
  // Were an op's own corners allowed as anchors, the quad would collapse to a point.
  quad.vertices[1].position = {10.2f, 10.1f};
  quad.vertices[2].position = {10.4f, 10.0f};
  ops.push_back(quad);
  Welder welder;
  welder.weld(ops);
  EXPECT_EQ(at(ops, 1).vertices[0].position, (std::array<float, 2>{100.3f, 50.0f}));
  EXPECT_EQ(at(ops, 2).vertices[0].position, (std::array<float, 2>{100.3f, 50.0f}));
  // Depth 297 is 9 from the anchor at 306 but 3 from the one at 300, so the search has to go on
  // past a failed candidate instead of stopping at it.
  EXPECT_EQ(at(ops, 3).vertices[0].position, (std::array<float, 2>{100.0f, 50.0f}));
  EXPECT_EQ(at(ops, 4).vertices[1].position, (std::array<float, 2>{10.2f, 10.1f}));
  EXPECT_EQ(at(ops, 4).vertices[2].position, (std::array<float, 2>{10.4f, 10.0f}));
}

TEST(Welder, LeavesOtherPrimitivesAndOtherFramesAlone) {
  // 0.2 across, 0.1 down and 1 in depth: two scene polygons of one frame would weld here, so each
  // case stays apart for its class, shape or frame alone.
  const Corner here{100.2f, 50.0f, 300}, close{100.4f, 50.1f, 301};
  struct Case {
    const char* name;
    Primitive second;
    bool vblank_between;
  };
  const Case cases[] = {
      {"sprite", with_corner(close, Class::kSpritePiece, 0, 2), false},
      {"interface", with_corner(close, Class::kFlat, 0, 2), false},
      {"rectangle", with_corner(close, Class::kScene, 2, 2), false},
      {"line", with_corner(close, Class::kScene, 3, 2), false},
      {"next frame", with_corner(close, Class::kScene, 0, 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TraceOp> ops{with_corner(here)};
    // The VBlank ends the first frame and with it the reach of its anchors.
    if (c.vblank_between) ops.emplace_back(qel_gpu::trace::VBlank{});
    ops.push_back(c.second);
    Welder welder;
    welder.weld(ops);
    EXPECT_EQ(std::get<Primitive>(ops.back()).vertices[0].position,
              (std::array<float, 2>{close.x, close.y}));
  }
  // Nor do they serve as anchors.
  std::vector<TraceOp> ops{with_corner(close, Class::kSpritePiece),
                           with_corner(here, Class::kScene, 0, 2)};
  Welder welder;
  welder.weld(ops);
  EXPECT_EQ(at(ops, 1).vertices[0].position, (std::array<float, 2>{here.x, here.y}));
}

TEST(Welder, ReusedAcrossTracesForgetsTheFrameBefore) {
  Welder welder;
  std::vector<TraceOp> first{with_corner({100.2f, 50.0f, 300})};
  welder.weld(first);
  std::vector<TraceOp> second{with_corner({100.4f, 50.1f, 301})};
  // This corner is 0.2 and 0.1 pixels from the one in the first trace and would move to (100.2,
  // 50.0) if weld() kept its anchors between calls.
  welder.weld(second);
  EXPECT_EQ(at(second, 0).vertices[0].position, (std::array<float, 2>{100.4f, 50.1f}));
}

TEST(CellKey, PacksTheColumnHighAndTheRowAsUnsigned) {
  EXPECT_EQ(cell_key(1, 2), 0x0000000100000002ull);
  EXPECT_EQ(cell_key(-1, -2), 0xFFFFFFFFFFFFFFFEull);
  // With a sign-extended row, column 0 and row -1 would fill the high half too and share a key
  // with column -1, row -1.
  EXPECT_EQ(cell_key(0, -1), 0x00000000FFFFFFFFull);
}

}  // namespace
}  // namespace qel_render::enhanced::frame
