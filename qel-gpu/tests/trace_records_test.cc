/*
 * Checks the value types a trace is made of, without running a processor. Rectangles are split at
 * the edges of the 1024 by 512 video memory and packed into a word, and primitives get their depth
 * and class from their vertices. The remaining tests fix how many face words are kept, the index
 * of each operation type, the sharing of pixels between copies and the comparison of stages. Every
 * test builds its own values, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "qel_gpu/trace.h"

namespace qel_gpu::trace {
namespace {

std::vector<VramRect> pieces(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  const VramRect::Pieces p = VramRect::wrapped(x, y, w, h);
  return {p.begin(), p.end()};
}

TEST(VramRect, WrapsInTheGivenOrder) {
  using Rects = std::vector<VramRect>;
  // 1008 + 32 passes the right edge by 16, so the second piece starts at column 0.
  EXPECT_EQ(pieces(1008, 7, 32, 5), (Rects{{1008, 7, 16, 5}, {0, 7, 16, 5}}));
  EXPECT_EQ(pieces(3, 500, 4, 20), (Rects{{3, 500, 4, 12}, {3, 0, 4, 8}}));
  // Over the corner, the pieces go right first and then down.
  EXPECT_EQ(pieces(1008, 500, 32, 20),
            (Rects{{1008, 500, 16, 12}, {0, 500, 16, 12}, {1008, 0, 16, 8}, {0, 0, 16, 8}}));
  // A start beyond the memory is brought back into it: 2053 becomes 5 and 518 becomes 6.
  EXPECT_EQ(pieces(2048 + 5, 512 + 6, 1, 1), (Rects{{5, 6, 1, 1}}));
  EXPECT_EQ(pieces(0, 0, 1024, 512), (Rects{{0, 0, 1024, 512}}));
  EXPECT_TRUE(pieces(5, 5, 0, 3).empty());
  EXPECT_TRUE(pieces(5, 5, 3, 0).empty());
}

TEST(VramRect, PacksIntoOneWord) {
  const VramRect r{1008, 500, 16, 12};
  // Sixteen bits for each field, x lowest.
  EXPECT_EQ(r.packed(), 1008ull | 500ull << 16 | 16ull << 32 | 12ull << 48);
  EXPECT_EQ(VramRect::unpacked(r.packed()), r);
}

// Vertices without a depth are left out of the count: 100 and 300 give 200, not 400 / 3. With none
// at all the answer is 0.
TEST(Primitive, DepthIsTheMeanOfPositiveDepths) {
  Primitive p;
  EXPECT_EQ(p.depth(), 0.0f);
  p.vertices[0].depth = 100;
  p.vertices[1].depth = 0;
  p.vertices[2].depth = 300;
  EXPECT_EQ(p.depth(), 200.0f);
}

TEST(PrimitiveClass, FromTheLinkedVertices) {
  const auto of = [](Class c) { return Projected{0, 0, 0, 0, 0, c, false}; };
  const std::vector<Projected> two{of(Class::kModel), of(Class::kModel)};
  // Only two of three vertices are linked, which is not enough for a class.
  EXPECT_EQ(primitive_class(two, 3), Class::kFlat);
  const std::vector<Projected> mixed{of(Class::kScene), of(Class::kModel), of(Class::kSpritePiece)};
  // One sprite piece outranks the others, as one model vertex outranks scene ones below.
  EXPECT_EQ(primitive_class(mixed, 3), Class::kSpritePiece);
  const std::vector<Projected> model{of(Class::kScene), of(Class::kModel), of(Class::kScene)};
  EXPECT_EQ(primitive_class(model, 3), Class::kModel);
  const std::vector<Projected> scene{of(Class::kScene), of(Class::kScene)};
  EXPECT_EQ(primitive_class(scene, 2), Class::kScene);
}

TEST(FaceWords, KeepsAtMostTwelve) {
  std::vector<std::uint32_t> words(14);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint32_t>(i + 1);
  }
  const FaceWords face = FaceWords::from(words);
  ASSERT_EQ(face.view().size(), 12u);
  EXPECT_EQ(face.view().back(), 12u);
  const FaceWords short_face = FaceWords::from(std::span(words).first(3));
  EXPECT_EQ(std::vector<std::uint32_t>(short_face.view().begin(), short_face.view().end()),
            (std::vector<std::uint32_t>{1, 2, 3}));
}

// A new type put anywhere but at the end would shift the numbers after it.
TEST(TraceOp, KeepsTheDeclarationOrder) {
  EXPECT_EQ(TraceOp(Identity{}).index(), 0u);
  EXPECT_EQ(TraceOp(Primitive{}).index(), 1u);
  EXPECT_EQ(TraceOp(Fill{}).index(), 2u);
  EXPECT_EQ(TraceOp(Copy{}).index(), 3u);
  EXPECT_EQ(TraceOp(Write{}).index(), 4u);
  EXPECT_EQ(TraceOp(VBlank{}).index(), 5u);
  EXPECT_EQ(TraceOp(MovieBlockAt{}).index(), 6u);
  EXPECT_EQ(TraceOp(MovieFramesLeft{}).index(), 7u);
  EXPECT_EQ(TraceOp(History{}).index(), 8u);
  EXPECT_EQ(TraceOp(ViewPoint{}).index(), 9u);
  EXPECT_EQ(TraceOp(Camera{}).index(), 10u);
  EXPECT_EQ(TraceOp(Placement{}).index(), 11u);
}

TEST(TraceOp, CopiesSharePixels) {
  const auto pixels = std::make_shared<const std::vector<std::uint16_t>>(64, 7);
  const TraceOp op = Write{pixels, {0, 0, 8, 8}, true};
  const TraceOp copy = op;
  EXPECT_EQ(std::get<Write>(copy).pixels.get(), pixels.get());
}

TEST(Stage, FloatsCompareAsFloats) {
  Stage a;
  Stage b;
  EXPECT_EQ(a, b);
  // NaN differs from itself, so the stages differ although both hold the same bits.
  a.point_a[0] = std::numeric_limits<float>::quiet_NaN();
  b.point_a[0] = a.point_a[0];
  EXPECT_FALSE(a == b);
  Stage c;
  c.combatants[3] = Combatant{1.0f, {}};
  EXPECT_FALSE(c == Stage{});
}

}  // namespace
}  // namespace qel_gpu::trace
