// Slide jumps: the two profiles, the ray's exit from a triangle, when a side may be leapt from,
// the march and flight over corridors of slides, and the rise of slide ground ahead.
#include "qel_core/readers/field/jump.h"

#include <algorithm>
#include <string>

#include "navigation_fixture.h"

namespace qel_core::field {
namespace jump_test {
namespace {

using namespace testing;

constexpr std::uint32_t kWallWord = 0x20;  // closed to class-1 actors
constexpr std::uint32_t kClassOne = 0x100;

TEST(JumpProfiles, ReachAndRiseAsBuilt) {
  const struct {
    std::span<const Sample> profile;
    std::size_t samples;
    float reach;
    std::size_t highest;
    float rise;
  } cases[] = {{short_jump(), 22, 240, 10, 118.25f}, {long_jump(), 26, 288, 12, 165.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    ASSERT_EQ(c.profile.size(), c.samples);
    EXPECT_EQ(c.profile[0], (Sample{0, c.profile[0].rise}));
    EXPECT_EQ(c.profile[1].distance, 0);
    EXPECT_EQ(c.profile[2].distance, 12);
    EXPECT_EQ(c.profile.back().distance, c.reach);
    EXPECT_EQ(c.profile.back().rise, 0);
    const auto top = std::ranges::max_element(c.profile, {}, &Sample::rise);
    EXPECT_EQ(top - c.profile.begin(), static_cast<std::ptrdiff_t>(c.highest));
    EXPECT_EQ(top->rise, c.rise);
  }
  EXPECT_EQ(jump_of(Actor{.flags = 0x400}).size(), 22u);
  EXPECT_EQ(jump_of(Actor{.flags = 0x500}).size(), 26u);
  EXPECT_EQ(jump_of(Actor{}).size(), 26u);
}

TEST(JumpExit, LeavesThroughAnotherSide) {
  const Layer layer = layer_of({{V3{0, 0, 0}, V3{0, 0, 10}, V3{10, 0, 0}}});
  const V3 centre = layer.centroid(0);
  const auto corners = layer.corners(0);
  for (std::uint32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const V3 a = corners[k], b = corners[(k + 1) % 3];
    const V3 mid{(a.x + b.x) / 2, 0, (a.z + b.z) / 2};
    const V3 in{centre.x - mid.x, 0, centre.z - mid.z};
    const auto out = exit(layer, 0, mid, in, 0);
    ASSERT_TRUE(out);
    EXPECT_NE(out->side, k);
    EXPECT_GT(out->distance, 0.001f);
  }
  const auto across = exit(layer, 0, {0, 0, 5}, {1, 0, 0}, 0);
  ASSERT_TRUE(across);
  EXPECT_EQ(across->side, 1u);
  EXPECT_NEAR(across->distance, 5, 1e-5);
  EXPECT_FALSE(exit(layer, 0, {0, 0, 5}, {1, 0, 0}, 5));
  EXPECT_FALSE(exit(layer, 0, {0, 0, 5}, {0, 0, 0}, 0));
  // Starting within a thousandth of a side and heading out across it is no exit either.
  EXPECT_FALSE(exit(layer, 0, {0.0005f, 0, 5}, {-1, 0, 0}, 0));
}

// A corridor field: layer 0 as given, then `more` layers, and a class-1 actor of `flags`.
Field corridor_field(const Corridor& corridor, std::vector<CellGrid> more = {},
                     std::uint32_t flags = kClassOne, std::uint32_t layer_flags = 0) {
  SyntheticField built(1 + static_cast<std::uint32_t>(more.size()));
  built.grid(0, cell_grid(corridor));
  for (std::uint32_t l = 0; l < more.size(); ++l) built.grid(l + 1, more[l]);
  built.drawable({.x = 5, .z = 5, .flags = flags, .layer_flags = layer_flags, .height = 0});
  return snapshot(built);
}

// Cell 0 to take off from, `slides` slide cells, then `rest` cells of the given words.
std::vector<std::uint32_t> cells(std::uint32_t slides, std::vector<std::uint32_t> rest) {
  std::vector<std::uint32_t> all(1 + slides, kSlide);
  all[0] = 0;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}
std::vector<std::uint32_t> landable(std::uint32_t count, std::uint32_t then = kSlide) {
  std::vector<std::uint32_t> all(count, 0);
  all.push_back(then);
  return all;
}

// The leap from cell 0 (triangle 1, side 2) along +x.
std::optional<std::pair<std::uint32_t, Jump>> leap(const Field& f,
                                                   std::span<const Sample> profile = short_jump()) {
  const Actor& actor = first_actor(f);
  Graph graph = Graph::of(f, actor);
  graph.grids(*f.layers, 0, true);
  return f.flight(actor, graph, 0, 1, 2, profile, graph.height);
}

TEST(FieldFlight, LandsAtTheAimedPointBehindTheSlide) {
  const auto rise_from = [](std::uint32_t column, std::int16_t up) {
    return [=](std::uint32_t c) { return static_cast<std::int16_t>(c >= column ? -up : 0); };
  };
  // Ten slide cells; the cell size sets the slide's length, so that the march's 32 crossings
  // (two a cell) always reach the ground behind it.
  const struct {
    std::string what;
    Corridor corridor;
    std::optional<float> distance;  // of the landing from the take-off
    float y = 0;
    std::span<const Sample> profile = short_jump();
  } cases[] = {
      {"10 landable units, then a slide: 5 past the slide", {cells(10, landable(1))}, 105},
      {"100 landable units: 24 past the slide", {cells(10, landable(10))}, 124},
      {"a wall right after the slide", {cells(10, {kWallWord, 0, 0})}, std::nullopt},
      {"ground 50 up beyond the slide", {cells(10, landable(10)), 10, rise_from(11, 50)}, 124, -50},
      {"ground 200 up, beyond the arc",
       {cells(10, landable(10)), 10, rise_from(11, 200)},
       std::nullopt},
      {"flat, landable from 200: at 224", {cells(10, landable(5)), 20}, 224},
      {"flat, landable from 250: too far", {cells(10, landable(5)), 25}, std::nullopt},
      {"flat, landable from 250, the long jump: at 274",
       {cells(10, landable(5)), 25},
       274,
       0,
       long_jump()},
      // The arc is back at take-off height in the frame whose sample reaches 240, but that
      // frame's advance would sink below the ground, so the jump ends at the frame before's 228.
      {"flat, landable from 220: at 228", {cells(10, landable(5)), 22}, 228},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Field f = corridor_field(c.corridor);
    const auto found = leap(f, c.profile);
    EXPECT_EQ(found.has_value(), c.distance.has_value());
    if (!found || !c.distance) continue;
    const auto& [landing, jump] = *found;
    const float cell = c.corridor.cell;
    EXPECT_EQ(jump.triangle, 1u);
    EXPECT_EQ(jump.layer, 0u);
    EXPECT_EQ(jump.from, (V3{cell, 0, cell / 2}));
    EXPECT_NEAR(jump.to.x, cell + *c.distance, 1e-3);
    EXPECT_NEAR(jump.to.y, c.y, 1e-3);
    EXPECT_NEAR(jump.to.z, cell / 2, 1e-3);
    EXPECT_TRUE(f.layers->front().contains(landing, jump.to.x, jump.to.z));
  }
}

TEST(FieldFlight, ASlabAboveCapsTheRise) {
  // Ground 95 up beyond the slide; a slab 100 above the take-off over the slide, 10 thick,
  // keeps the arc below 90 (the actor has no height of its own).
  for (const std::int16_t thickness : {0, 10}) {
    SCOPED_TRACE(thickness);
    Field f = corridor_field(
        {cells(10, landable(10)), 10,
         [](std::uint32_t c) { return static_cast<std::int16_t>(c >= 11 ? -95 : 0); }},
        {CellGrid{.x0 = 0, .z0 = -50, .cell = 110, .y = -100}, CellGrid{.x0 = 1000, .y = 0}});
    f = edited(f, [&](std::vector<Layer>& l) {
      for (Triangle& t : l[1].triangles) t.thickness = thickness;
    });
    const auto found = leap(f);
    if (thickness == 0) {
      ASSERT_TRUE(found);
      EXPECT_NEAR(found->second.to.x, 134, 1e-3);
      EXPECT_NEAR(found->second.to.y, -95, 1e-3);
    } else {
      EXPECT_FALSE(found);
    }
  }
}

TEST(FieldFlight, NoLeapOverTheActorsLeapClass) {
  auto words = cells(10, landable(10));
  const Field plain = corridor_field({words}, {}, 0x200);
  EXPECT_TRUE(leap(plain));
  words[5] |= 0x8;  // the leap class of flags bit 9
  EXPECT_FALSE(leap(corridor_field({words}, {}, 0x200)));
}

TEST(LeapableSide, OnlyFromGroundOntoAnOpenSlide) {
  const struct {
    std::string what;
    std::uint32_t from, onto, flags, layer_flags;
    bool collisions_off;
    bool leapable;
  } cases[] = {
      {"onto a slide", 0, kSlide, kClassOne, 0, false, true},
      {"onto ground", 0, 0, kClassOne, 0, false, false},
      {"from a slide", kSlide, kSlide, kClassOne, 0, false, false},
      {"from the actor's leap class", 0x8, kSlide, 0x200, 0, false, false},
      {"onto a closed slide", 0, kSlide | kWallWord, kClassOne, 0, false, false},
      {"onto a slide with the hole bit on layer 0", 0, kSlide | kHole, kClassOne, 0, false, false},
      {"without collisions on the layer", 0, kSlide, kClassOne, 0x8, false, false},
      {"while the field has collisions off", 0, kSlide, kClassOne, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Field f = corridor_field({{c.from, c.onto}}, {}, c.flags, c.layer_flags);
    f.collisions_off = c.collisions_off;
    EXPECT_EQ(leapable_side(f, first_actor(f), 0, 1, 2), c.leapable);
    EXPECT_FALSE(leapable_side(f, first_actor(f), 0, 1, 1));  // no neighbour
  }
  // A slide whose attribute index lies beyond the field's words.
  const Field f = edited(corridor_field({{0, kSlide}}), [](std::vector<Layer>& l) {
    for (std::uint32_t t : {2u, 3u}) l[0].triangles[t].attribute = 200;
  });
  ASSERT_EQ(f.attributes.size(), 2u);
  EXPECT_FALSE(leapable_side(f, first_actor(f), 0, 1, 2));
}

TEST(FieldRiseAhead, TheHighestSlideGroundInTheWindow) {
  // Flat to x = 50, a slide ramp up to 30 at x = 100, flat again.
  const Field f = corridor_field(
      {{0, 0, 0, 0, 0, kSlide, kSlide, kSlide, kSlide, kSlide, 0, 0, 0, 0, 0},
       10,
       [](std::uint32_t c) {
         return static_cast<std::int16_t>(-6 * std::clamp<int>(static_cast<int>(c) - 5, 0, 5));
       }});
  const Jump jump{0, 0, {5, 0, 5}, {140, -30, 5}};
  const struct {
    std::string what;
    float from, to, rise;
  } cases[] = {
      {"a window before the slide", 0, 30, 0},
      {"over the whole slide", 0, 140, 31},
      {"over half of it", -10, 70, 16},
      {"an empty window", 70, 70, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(f.rise_ahead(first_actor(f), jump, c.from, c.to), c.rise, 1e-4);
  }
  Actor off = first_actor(f);
  off.layer_flags = 0x8;
  EXPECT_EQ(f.rise_ahead(off, jump, 0, 140), 0);
  EXPECT_EQ(f.rise_ahead(first_actor(f), Jump{0, 1, jump.from, jump.to}, 0, 140), 0);
  EXPECT_EQ(f.rise_ahead(first_actor(f), Jump{0, 0, jump.from, jump.from}, 0, 140), 0);
}

}  // namespace
}  // namespace jump_test
}  // namespace qel_core::field
