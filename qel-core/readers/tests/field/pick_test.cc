// Ray picks: the nearer floor, the controlled actor's layer winning by up to one unit, the tie
// order, the hole rule, excluded layers, the navigation layers, and the thread's grid cache.
#include <cmath>
#include <limits>

#include "pick_fixture.h"
#include "qel_core/readers/field/graph.h"

namespace qel_core::field {
namespace pick_test {
namespace {

using namespace testing;

constexpr float kHoleIndex = 1;           // the attribute index of the hole word below
constexpr ScreenPoint kPointer{100, 50};  // over triangle 0 of every square

struct Floors {
  std::vector<float> heights;        // one square per layer
  std::vector<std::uint32_t> holes;  // layers whose squares are holes
  std::uint32_t layer = 0;           // the controlled actor's
  std::uint32_t layer_flags = 0;
  bool collisions_off = false;
  bool duplicate = false;  // layer 0 holds its square twice
};

Field floors(const Floors& f) {
  std::vector<Layer> layers;
  for (std::uint32_t k = 0; k < f.heights.size(); ++k) {
    const auto sq = square(f.heights[k]);
    std::vector<std::array<V3, 3>> triangles{sq[0], sq[1]};
    if (k == 0 && f.duplicate) triangles.insert(triangles.end(), {sq[0], sq[1]});
    layers.push_back(layer_from(triangles, 0x80100000 + 0x1000 * k));
    if (std::ranges::find(f.holes, k) != f.holes.end()) {
      for (Triangle& t : layers.back().triangles) t.attribute = kHoleIndex;
    }
  }
  Actor actor{.layer = f.layer, .layer_flags = f.layer_flags};
  actor.position = {300, f.layer < f.heights.size() ? f.heights[f.layer] : 0, 200};
  Field field = hand_field(std::move(layers), actor);
  field.attributes = {0, kHole};
  field.collisions_off = f.collisions_off;
  return field;
}

TEST(FieldPick, TheNearestFloorWithTheActorsLayerAUnitAhead) {
  const struct {
    const char* name;
    Floors floors;
    std::optional<std::uint32_t> layer;  // none: no hit
    std::uint32_t triangle = 0;
  } cases[] = {
      {"the nearer floor", {{0, -20, 0}}, 1},
      {"the actor's floor half a unit farther", {{0, -0.5f, 0}}, 0},
      {"the actor's floor half a unit farther, on layer 1", {{-0.5f, 0, 0}, {}, 1}, 1},
      {"the actor's floor two units farther", {{0, -2, 0}}, 1},
      {"a unit farther: equal scores, the lower layer", {{0, -1, 0}}, 0},
      {"equal depths off the actor's layer: the lower layer", {{0, 0, 500, 0}, {}, 2}, 0},
      {"equal depths in one layer: the lower triangle", {{0}, {}, 0, 0, false, true}, 0, 0},
      {"a hole on layer 1 lets the pick through", {{0, -20, 0}, {1}}, 0},
      {"with collisions off the hole is picked", {{0, -20, 0}, {1}, 0, 0, true}, 1},
      {"with the layer's collision bit the hole is picked", {{0, -20, 0}, {1}, 0, 0x10}, 1},
      {"a hole on layer 0 is a floor to pick", {{-20, 0, 0}, {0}, 1}, 0},
      {"layer 2 left out by layer_flags bit 2", {{0, -20, -40, 0}, {}, 0, 0x4}, 1},
      {"layer 2 without the bit", {{0, -20, -40, 0}, {}, 0, 0}, 2},
      {"layer 0 left out by bit 0", {{-40, -20, 0, 0}, {}, 1, 0x1}, 1},
      {"layer 3 is never left out", {{0, -20, -40, -60, 0}, {}, 0, 0xF}, 3},
      {"a single layer is picked", {{0}}, 0},
      {"of two layers only layer 0", {{0, -20}}, 0},
      {"of two layers the last is never picked", {{-20, 0}, {}, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Field field = floors(c.floors);
    const auto hit = field.pick(kPointer);
    ASSERT_EQ(hit.has_value(), c.layer.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->layer, *c.layer);
    EXPECT_EQ(hit->triangle, c.triangle);
    EXPECT_NEAR(hit->point.x, 160 + (100 - 160) * (200 + c.floors.heights[*c.layer]) / 200, 1e-3);
    EXPECT_FLOAT_EQ(hit->point.y, c.floors.heights[*c.layer]);
  }
}

TEST(FieldPick, AnAttributeIndexPastTheWordsIsNoHole) {
  Field field = floors({{0, -20, 0}, {1}});
  field.attributes = {0};
  const auto hit = field.pick(kPointer);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->layer, 1u);
}

TEST(FieldPick, NothingWithoutAControlledActorACameraOrAFloor) {
  Field field = floors({{0}});
  EXPECT_TRUE(field.pick(kPointer));
  EXPECT_FALSE(field.pick({400, 50}));  // off the square
  Field no_camera = field;
  no_camera.camera.rotation = {};
  EXPECT_FALSE(no_camera.pick(kPointer));
  Field no_actor = field;
  no_actor.controlled.reset();
  EXPECT_FALSE(no_actor.pick(kPointer));
  no_actor.controlled = 0;
  no_actor.actors[0].reset();
  EXPECT_FALSE(no_actor.pick(kPointer));
}

TEST(FieldPickRay, LengthAndRaysLevelWithTheGround) {
  // A slope from y = 0 at x = 0 down to y = -10 at x = 100.
  const Field field =
      hand_field({layer_from({{V3{0, 0, 0}, V3{100, -10, 0}, V3{0, 0, 100}},
                              {V3{100, -10, 0}, V3{100, -10, 100}, V3{0, 0, 100}}})},
                 Actor{.position = {5, 0, 5}});
  const struct {
    Ray ray;
    float length;
    std::optional<float> x;  // of the hit
  } cases[] = {
      {{{-10, -5, 10}, {1, 0, 0}}, 1000, 50},          // level, within the heights
      {{{-10, -5, 10}, {1, 0, 0}}, 59, std::nullopt},  // the hit is 60 along
      {{{-10, -5, 10}, {1, 0, 0}}, 60, 50},
      {{{-10, -20, 10}, {1, 0, 0}}, 1000, std::nullopt},   // level, above the heights
      {{{20, -100, 10}, {0, 1, 0}}, 1000, 20},             // straight down
      {{{20, -100, 10}, {0, -1, 0}}, 1000, std::nullopt},  // straight up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const auto hit = field.pick_ray(c.ray, c.length);
    ASSERT_EQ(hit.has_value(), c.x.has_value());
    if (hit) {
      EXPECT_NEAR(hit->point.x, *c.x, 1e-3);
    }
  }
}

TEST(FieldPick, AnswersTheReachOfThePickedPoint) {
  SyntheticField built;
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 32, .columns = 4, .rows = 1, .holes = {2}});
  built.drawable({.x = 16, .z = 16, .layer_flags = 0x70000});
  built.work.controlled = 0;
  Field field = snapshot(built);
  field.camera = top_down();
  const auto walk = field.pick({40, 16});
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->reach, Reach::Walk);
  const auto cut_off = field.pick({112, 16});
  ASSERT_TRUE(cut_off);
  EXPECT_EQ(cut_off->reach, Reach::Invalid);
}

TEST(FieldPickGrids, RebuiltExactlyWhenTheLayerListChanges) {
  const Field first = floors({{0, -20, 0}});
  const std::uint64_t before = pick_grid_builds();
  const auto hit = first.pick(kPointer);
  EXPECT_EQ(pick_grid_builds(), before + 1);
  const Field copy = first;
  EXPECT_EQ(copy.pick(kPointer), hit);
  EXPECT_EQ(first.pick({50, 60}).value_or(Hit{}).layer, 1u);
  EXPECT_EQ(pick_grid_builds(), before + 1);

  // The same layers in a new list.
  const Field again = edited(first, [](std::vector<Layer>&) {});
  EXPECT_EQ(again.pick(kPointer), hit);
  EXPECT_EQ(pick_grid_builds(), before + 2);
  EXPECT_EQ(first.pick(kPointer), hit);
  EXPECT_EQ(pick_grid_builds(), before + 3);

  // A layer without its address: grids for this call only, the cache left alone.
  const Field unaddressed =
      edited(first, [](std::vector<Layer>& layers) { layers[1].address = 0; });
  EXPECT_EQ(unaddressed.pick(kPointer), hit);
  EXPECT_EQ(first.pick(kPointer), hit);
  EXPECT_EQ(pick_grid_builds(), before + 3);
}

TEST(FieldPickGrids, AListMadeAfterTheCachedOneDiedIsBuiltAfresh) {
  std::optional<Field> gone = floors({{0, -20, 0}});
  EXPECT_EQ(gone->pick(kPointer).value_or(Hit{}).layer, 1u);
  gone.reset();
  const std::uint64_t before = pick_grid_builds();
  // Possibly at the dead list's address: its grids must not be taken for these.
  const Field next = floors({{0, 20, 0}});
  EXPECT_EQ(next.pick(kPointer).value_or(Hit{}).layer, 0u);
  EXPECT_EQ(pick_grid_builds(), before + 1);
}

}  // namespace
}  // namespace pick_test
}  // namespace qel_core::field
