// Reach answers: walk, jump or invalid from the route planner, and the thread's cache of them by
// footing, flags and attribute words. Each test salts the actor's layer_flags (bits no
// navigation reads) so that no other test's cached answers match its questions.
#include "navigation_fixture.h"
#include "qel_core/readers/field/route.h"

namespace qel_core::field {
namespace reach_test {
namespace {

using namespace testing;

// Cells whose attribute word is 0x20 are closed to this class, which the slide test relies on for
// its cell 7.
constexpr std::uint32_t kClassOne = 0x100;

// Each 10-unit cell holds two triangles, so triangle t lies in cell t / 2 and the default ten
// cells give 20 triangles. The salt goes into the upper half of layer_flags, and a new test needs
// a number no other test here uses.
Field corridor(std::uint32_t salt, std::uint32_t cells = 10) {
  SyntheticField built;
  built.grid(0, cell_grid({std::vector<std::uint32_t>(cells, 0x10000), 10}));
  built.drawable({.x = 2, .z = 3, .flags = kClassOne, .layer_flags = salt << 16});
  return snapshot(built);
}

TEST(FieldReach, PointsOfOneTargetTriangleShareOneAnswer) {
  const Field f = corridor(1);
  const Actor& actor = first_actor(f);
  const std::uint64_t before = searches_run();
  EXPECT_EQ(f.reach(actor, 0, 15, {74, 0, 6}), Reach::Walk);
  EXPECT_EQ(searches_run(), before + 1);
  // The cache is asked by triangle, not by point: both points go with triangle 15, in cell 7 (x 70
  // to 80), so the second costs no search.
  EXPECT_EQ(f.reach(actor, 0, 15, {76, 0, 8}), Reach::Walk);
  EXPECT_EQ(searches_run(), before + 1);
  // Another footing asks again.
  Actor moved = actor;
  // x = 15 lies in cell 1, while the actor was built at x = 2 in cell 0.
  moved.position = {15, 0, 5};
  EXPECT_EQ(f.reach(moved, 0, 15, {76, 0, 8}), Reach::Walk);
  EXPECT_EQ(searches_run(), before + 2);
}

TEST(FieldReach, AnEmptyLayerIsNeverCached) {
  // Only the address is zeroed. The triangles stay, so both questions still find a walk, and each
  // must search for it.
  const Field f = edited(corridor(2), [](std::vector<Layer>& layers) { layers[0].address = 0; });
  const Actor& actor = first_actor(f);
  const std::uint64_t before = searches_run();
  EXPECT_EQ(f.reach(actor, 0, 15, {74, 0, 6}), Reach::Walk);
  EXPECT_EQ(f.reach(actor, 0, 15, {74, 0, 6}), Reach::Walk);
  EXPECT_EQ(searches_run(), before + 2);
}

TEST(FieldReach, TheSixtyFifthQuestionDropsTheOldest) {
  // 40 cells give 80 triangles, enough for 65 different questions.
  const Field f = corridor(3, 40);
  const Actor& actor = first_actor(f);
  const Layer& layer = (*f.layers)[0];
  const auto ask = [&](std::uint32_t t) { return f.reach(actor, 0, t, layer.centroid(t)); };
  for (std::uint32_t t = 0; t < 65; ++t) EXPECT_EQ(ask(t), Reach::Walk) << t;
  const std::uint64_t before = searches_run();
  // The kept answers are checked before question 0, because asking 0 again stores a new answer and
  // could push one of them out.
  EXPECT_EQ(ask(1), Reach::Walk);
  EXPECT_EQ(ask(64), Reach::Walk);
  EXPECT_EQ(searches_run(), before);
  EXPECT_EQ(ask(0), Reach::Walk);
  EXPECT_EQ(searches_run(), before + 1);
}

TEST(FieldReach, SlidesGiveJumpAndHolesInvalid) {
  SyntheticField built;
  // Grid corners 1 to 4 are raised, so cell 0 ramps up to x = 10, cells 1 to 3 are the slides on
  // top, and cell 4 leads down again.
  built.grid(
      0, cell_grid({{0, kSlide, kSlide, kSlide, 0, 0, kHole, 0x20, 0, 0}, 10, [](std::uint32_t c) {
                      return static_cast<std::int16_t>(c >= 1 && c <= 4 ? -30 : 0);
                    }}));
  built.drawable({.x = 3, .z = 3, .flags = kClassOne, .layer_flags = 4u << 16});
  const Field f = snapshot(built);
  const Actor& actor = first_actor(f);
  const Layer& layer = (*f.layers)[0];
  // By cell t / 2: 1 is in the actor's own cell, 9 in cell 4 beyond the slides, 12 in the hole, 14
  // in the closed cell 7, 18 in open ground cut off behind both, and 99 is past the 20 triangles.
  const struct {
    std::uint32_t triangle;
    Reach reach;
  } cases[] = {{1, Reach::Walk},     {9, Reach::Jump},     {12, Reach::Invalid},
               {14, Reach::Invalid}, {18, Reach::Invalid}, {99, Reach::Invalid}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.triangle);
    // The remainder only keeps centroid in range (99 becomes 19); reach still gets 99.
    EXPECT_EQ(f.reach(actor, 0, c.triangle, layer.centroid(c.triangle % 20)), c.reach);
  }
}

TEST(FieldReach, OneChangedAttributeWordMissesTheCache) {
  Field f = corridor(5);
  const Actor& actor = first_actor(f);
  EXPECT_EQ(f.reach(actor, 0, 15, {74, 0, 6}), Reach::Walk);
  const std::uint64_t before = searches_run();
  f.attributes.back() ^= 0x20000;  // a bit navigation does not read
  EXPECT_EQ(f.reach(actor, 0, 15, {74, 0, 6}), Reach::Walk);
  EXPECT_EQ(searches_run(), before + 1);
  // The answer for the changed words is cached in its turn.
  EXPECT_EQ(f.reach(actor, 0, 15, {74, 0, 6}), Reach::Walk);
  EXPECT_EQ(searches_run(), before + 1);
}

TEST(FieldReach, AWalledMeshAtAnOpenMeshsAddressIsAskedAgain) {
  const V3 p{25, 0, 15};
  const Field open = walled_square({}, 6u << 16);
  const auto t = (*open.layers)[0].locate(p.x, p.z);
  ASSERT_TRUE(t);
  EXPECT_EQ(open.reach(first_actor(open), 0, *t, p), Reach::Walk);
  // The same counts, address and words, no way across on foot.
  const Field walled = walled_square({0, 1, 2}, 6u << 16);
  // Without equal addresses the miss below could come from the address alone and would prove
  // nothing about the mesh's contents.
  ASSERT_EQ((*walled.layers)[0].address, (*open.layers)[0].address);
  const std::uint64_t before = searches_run();
  EXPECT_NE(walled.reach(first_actor(walled), 0, *t, p), Reach::Walk);
  EXPECT_GT(searches_run(), before);
}

TEST(FieldReach, TheAttributeHashFollowsItsFormula) {
  constexpr std::uint64_t kFactor = 0x9E3779B97F4A7C15ull;
  const auto rotl7 = [](std::uint64_t h) { return h << 7 | h >> 57; };
  std::uint64_t h = 0;
  // Starting from 0, the first word gives 1 * kFactor; the product wraps at 64 bits. The rotation
  // between words makes their order count, as the swapped words check.
  for (const std::uint64_t w : {1, 2, 3}) h = (w ^ rotl7(h)) * kFactor;
  const std::uint32_t words[] = {1, 2, 3};
  EXPECT_EQ(attribute_hash(words), h);
  EXPECT_EQ(attribute_hash({}), 0u);
  const std::uint32_t swapped[] = {2, 1, 3};
  EXPECT_NE(attribute_hash(swapped), h);
}

}  // namespace
}  // namespace reach_test
}  // namespace qel_core::field
