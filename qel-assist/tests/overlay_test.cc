// Overlay marks on a synthetic field seen from straight above, on battle targets and menu
// choices, and the side keys by context.

#include "qel_assist/overlay.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qel_core/readers/field/graph.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_assist::overlay {
namespace {

namespace ctx = qel_core::context;
namespace field = qel_core::field;
namespace menu = qel_core::menu;
using dispatch::Pointed;

// Seen from 200 units above with projection 200, ground (x, 0, z) shows at (x, z).
const field::Camera kAbove{.rotation = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                           .translation = {-160, -112, 200},
                           .projection = 200};

// Sends the synthetic field through Field::read, so the tests work on a field as the reader builds
// it. The checks are EXPECT because ASSERT cannot be used in a function that returns a value;
// value_or then hands on an empty Field, so a failed read ends in failed checks instead of an
// access to an empty optional.
field::Field read(qel_testkit::field::SyntheticField& synthetic) {
  qel_testkit::game_memory::ModuleMemory memory;
  EXPECT_TRUE(synthetic.place(memory.memory(), qel_testkit::game_memory::kFreeRam));
  auto f = field::Field::read(memory.memory());
  EXPECT_TRUE(f);
  field::Field out = f.value_or(field::Field{});
  // Replacing the camera makes picture and ground coordinates agree at y = 0. For (64, 0, 48) the
  // camera space point is (-96, -64, 200); scaled by 200 / 200 about the picture centre (160, 112)
  // it lands on (64, 48).
  out.camera = kAbove;
  return out;
}

// Ground of 32-unit cells over x 0..128 and z 0..96, the party at (16, 80).
const field::Field& ground() {
  // Built on the first call and kept until the program ends, so tests can hold references to it
  // and pass its address to marks(). It is const because the tests share it.
  static const field::Field built = [] {
    qel_testkit::field::SyntheticField synthetic;
    synthetic.grid(0, {.x0 = 0, .z0 = 0, .cell = 32, .columns = 4, .rows = 3});
    synthetic.drawable({.x = 16, .z = 80, .height = 0});
    synthetic.work.controlled = 0;
    return read(synthetic);
  }();
  return built;
}

// A corridor of 10-unit cells along x whose cells 1 to 3 are a sunken slide: past it, cell 4 is
// reached only by a leap.
const field::Field& slide() {
  static const field::Field built = [] {
    qel_testkit::field::SyntheticField synthetic;
    qel_testkit::field::CellGrid grid{.x0 = 0, .z0 = 0, .cell = 10, .columns = 10, .rows = 1};
    for (std::uint32_t k = 0; k < 10; ++k) grid.attributes[k] = 0x10000;
    // Has to follow the loop above, which gives all ten cells the plain attribute; this one
    // overwrites cells 1 to 3.
    for (std::uint32_t k = 1; k <= 3; ++k) grid.attributes[k] = field::kSlide;
    grid.height = [](std::uint32_t c, std::uint32_t) {
      // The -30 covers indexes 1 to 4, one past the last slide cell, so the case that points at x
      // = 45 does not count on ground at height 0.
      return static_cast<std::int16_t>(c >= 1 && c <= 4 ? -30 : 0);
    };
    synthetic.grid(0, grid);
    // At x = 3 the party stands in cell 0, on the near side of the slide, which is what puts cell
    // 4 beyond it.
    synthetic.drawable({.x = 3, .z = 3, .flags = 0x100, .layer_flags = 9u << 16});
    synthetic.work.controlled = 0;
    return read(synthetic);
  }();
  return built;
}

// Unwraps a mark that should lie on the picture. A mark of the other shape fails the check here
// and yields a default ellipse, so the caller's comparisons go on without reading through a null
// pointer.
OnPicture ellipse(const Mark& mark) {
  const auto* e = std::get_if<OnPicture>(&mark.shape);
  EXPECT_NE(e, nullptr);
  return e ? *e : OnPicture{};
}

// The second axis is negative because ground rings come out with it pointing up the picture, where
// y grows downward. Pointer rings have it the other way, so comparisons that use this helper for
// both drop its sign.
Mark ring(float x, float y, float r, std::uint8_t kind) {
  return {OnPicture{{x, y}, {r, 0}, {0, -r}}, kind};
}

Pointed picture(float x, float y) { return dispatch::Picture{x, y}; }
// Straight down onto the ground at (x, z), from 100 units above.
Pointed down_at(float x, float z) { return dispatch::Ray{{x, -100, z}, {0, 1, 0}, 200, 4}; }

TEST(OverlaySideKeys, AutoInEventsAndDialoguesQuantitiesInAShop) {
  // Flattens the keys to one string, with a star after a lit label, so a single comparison covers
  // number, order, text and state.
  const auto labels = [](const std::vector<SideKey>& keys) {
    std::string s;
    for (const SideKey& k : keys) s += k.label + (k.on ? "*" : "") + " ";
    return s;
  };
  EXPECT_EQ(labels(side_keys(ctx::Dialogue{}, nullptr, true)), "AUTO* ");
  EXPECT_EQ(labels(side_keys(ctx::Dialogue{ctx::Choice{2, 0}}, nullptr, false)), "AUTO ");
  EXPECT_EQ(labels(side_keys(ctx::Event{3, 0}, nullptr, false)), "AUTO ");
  EXPECT_TRUE(std::holds_alternative<dispatch::out::AutoAdvance>(
      side_keys(ctx::Event{}, nullptr, false)[0].out));
  // The last argument lights AUTO in a dialogue but leaves the quantity keys unlit: it is true
  // here and no star is expected.
  const auto shop = side_keys(ctx::Menu{.quantities = true}, nullptr, true);
  EXPECT_EQ(labels(shop), "+ - ALL NONE ");
  // The number sent with a quantity key is its position in the row, so reordering the labels
  // changes what each one does.
  for (std::uint32_t k = 0; k < 4; ++k) {
    const auto* q = std::get_if<dispatch::out::Quantity>(&shop[k].out);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->key, k);
  }
  EXPECT_TRUE(side_keys(ctx::Menu{}, nullptr, true).empty());
  EXPECT_TRUE(side_keys(ctx::Walk{}, nullptr, true).empty());
}

// The optional has three outcomes: true can be picked, false is present but cannot be picked, and
// nullopt leaves the entry without any ground, which stands for an absent combatant.
menu::Entry combatant(std::uint8_t slot, std::optional<bool> selectable,
                      std::array<std::int32_t, 3> at = {}, std::uint16_t height = 100) {
  menu::Entry e{.rect = {0, 0, 10, 10}};
  if (selectable)
    e.ground =
        menu::Ground{.slot = slot, .selectable = *selectable, .sprite = at, .height = height};
  return e;
}

TEST(OverlaySideKeys, BattleTargetsAreNumberedBySideSkippingOnlyAbsentOnes) {
  menu::Targets targets;
  targets.kind = menu::Kind::BattleTargets;
  // Slots are listed out of order on purpose. Slot 1 gets no key yet still uses up the number 2,
  // so slot 2 is ALLY 3; slot 3 opens the other side as FOE 1; slot 4 is absent and gets nothing.
  targets.entries = {combatant(0, true), combatant(1, false), combatant(3, true),
                     combatant(4, std::nullopt), combatant(2, true)};
  // This is an index into entries, not a slot: entry 2 holds slot 3, so FOE 1 is the lit key. The
  // index each key sends counts the same way, giving 0, 2 and 4 for three neighbouring keys.
  targets.selected = 2;
  const auto keys = side_keys(ctx::Battle{}, &targets, false);
  ASSERT_EQ(keys.size(), 3u);
  const struct {
    const char* label;
    std::uint64_t index;
    bool on;
  } want[] = {{"ALLY 1", 0, false}, {"FOE 1", 2, true}, {"ALLY 3", 4, false}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(keys[i].label, want[i].label);
    EXPECT_EQ(keys[i].on, want[i].on);
    const auto* t = std::get_if<dispatch::out::Target>(&keys[i].out);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->index, want[i].index);
    EXPECT_TRUE(t->confirm);
  }
  // Other lists give no keys.
  targets.kind = menu::Kind::BattleList;
  EXPECT_TRUE(side_keys(ctx::Battle{}, &targets, false).empty());
}

TEST(OverlayFloor, TheDestinationRingIsSeenInPerspectiveUnlessAtOrBehindTheEye) {
  // An exact comparison: the radius has to be the first float above 16.8f, so a constant written
  // as 16.8f fails.
  EXPECT_EQ(kDestinationRadius, std::nextafter(16.8f, 17.0f));
  // At y = 0 the depth is 200, equal to the projection, so the ring keeps its world radius on the
  // picture.
  const auto seen = destination(kAbove, {64, 0, 48});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, kDestination);
  const OnPicture e = ellipse(*seen);
  EXPECT_FLOAT_EQ(e.centre[0], 64);
  EXPECT_FLOAT_EQ(e.centre[1], 48);
  EXPECT_FLOAT_EQ(e.axis_a[0], kDestinationRadius);
  EXPECT_FLOAT_EQ(e.axis_a[1], 0);
  EXPECT_FLOAT_EQ(e.axis_b[0], 0);
  EXPECT_FLOAT_EQ(e.axis_b[1], -kDestinationRadius);
  // Nearer the eye the ring is larger: at depth 100 twice the size.
  EXPECT_FLOAT_EQ(ellipse(*destination(kAbove, {160, -100, 112})).axis_a[0],
                  2 * kDestinationRadius);
  // Depth 1 exactly, and behind the eye: none.
  EXPECT_FALSE(destination(kAbove, {64, -199, 48}));
  // The depth is -300 + 200 = -100. Dividing by it would mirror the ring back into the picture, so
  // no mark may come out.
  EXPECT_FALSE(destination(kAbove, {64, -300, 48}));
  // In the diorama the ring lies in the world whatever the camera.
  EXPECT_EQ(floor(kDestination, kAbove, {64, -300, 48}, kDestinationRadius, true),
            (Mark{OnGround{{64, -300, 48}, kDestinationRadius}, kDestination}));
}

TEST(OverlayMarks, ThePointerInAFieldRingsTheGroundByItsReach) {
  const ctx::Context walk = ctx::Walk{};
  const struct {
    const char* name;
    const field::Field* f;
    Pointed pointed;
    bool world;
    std::optional<Mark> mark;
    bool sized = true;  // the ring lies at depth 200
  } cases[] = {
      {"open ground", &ground(), picture(64, 48), false, ring(64, 48, 14, kWalk)},
      {"ground only a leap reaches", &slide(), picture(45, 5), false, ring(45, 5, 14, kJump),
       false},
      {"a wall", &ground(), picture(300, 200), false, ring(300, 200, 9, kPointer)},
      {"a picture point in the diorama", &ground(), picture(64, 48), true,
       Mark{OnGround{{64, 0, 48}, 14}, kWalk}},
      {"the pane", &ground(), dispatch::Pane{64, 48}, false, ring(64, 48, 9, kPointer)},
      {"a world ray onto ground", &ground(), down_at(40, 20), true,
       Mark{OnGround{{40, 0, 20}, 14}, kWalk}},
      {"a world ray beside the mesh", &ground(), down_at(400, 20), true, std::nullopt},
      {"a world ray without a field", nullptr, down_at(40, 20), true, std::nullopt},
      {"a picture point without a field", nullptr, picture(40, 20), false,
       ring(40, 20, 9, kPointer)},
  };
  // The cases give neither a destination nor targets, so a mark can come only from the pointer. An
  // empty expected mark means the list must be empty, not that the result goes unchecked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = marks(walk, c.pointed, c.f, std::nullopt, nullptr, c.world);
    if (!c.mark) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, c.mark->kind);
    if (const auto* want = std::get_if<OnGround>(&c.mark->shape)) {
      const auto* at = std::get_if<OnGround>(&got[0].shape);
      ASSERT_NE(at, nullptr);
      // The position comes out of intersecting a ray with the mesh and gets a tolerance; the
      // radius is a plain constant and is compared exactly.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(at->position[k], want->position[k], 1e-3f);
      EXPECT_EQ(at->radius, want->radius);
      continue;
    }
    const OnPicture want = std::get<OnPicture>(c.mark->shape), e = ellipse(got[0]);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(e.centre[k], want.centre[k], 1e-3f);
      // The centre must match wherever the ground lies, since the ring is put under the pointer.
      // Its size depends on depth, and only at depth 200 does a radius of 14 show as 14.
      if (!c.sized) continue;
      EXPECT_NEAR(e.axis_a[k], want.axis_a[k], 1e-3f);
      // The pointer ring's second axis points down the picture, the ground's up it.
      EXPECT_NEAR(std::fabs(e.axis_b[k]), std::fabs(want.axis_b[k]), 1e-3f);
    }
  }
}

// The field is passed in every call here, and (10, 20) and (40, 20) both lie over its ground, so
// the plain pointer ring and the missing world mark are due to the context and not to a lack of
// ground.
TEST(OverlayMarks, OtherContextsRingThePointerOnThePictureOnly) {
  for (const ctx::Context& context :
       {ctx::Context{ctx::Dialogue{}}, ctx::Context{ctx::Menu{}}, ctx::Context{ctx::WorldMap{}}}) {
    SCOPED_TRACE(ctx::to_compact(context));
    const auto on_picture =
        marks(context, picture(10, 20), &ground(), std::nullopt, nullptr, false);
    ASSERT_EQ(on_picture.size(), 1u);
    EXPECT_EQ(on_picture[0], (Mark{OnPicture{{10, 20}, {9, 0}, {0, 9}}, kPointer}));
    EXPECT_TRUE(marks(context, down_at(40, 20), &ground(), std::nullopt, nullptr, true).empty());
  }
  EXPECT_TRUE(marks(ctx::None{}, picture(10, 20), &ground(), std::nullopt, nullptr, false).empty());
}

TEST(OverlayMarks, AWorldRayOnABattleTargetRingsItBySize) {
  // The radius does not simply follow the height: 35 at height 100 would shrink to 7 at height 20,
  // but 14 is expected.
  const struct {
    std::uint16_t height;
    float radius;
  } cases[] = {{20, 14}, {100, 35}};
  for (const auto& c : cases) {
    menu::Targets targets;
    targets.kind = menu::Kind::BattleTargets;
    targets.entries = {combatant(4, true, {100, -10, 200}, c.height)};
    // The direction is not of unit length: the ray reaches the target's z of 200 at 1200 / 2000 =
    // 0.6 of it, passing 5 units from the sprite's y.
    const Pointed ray = dispatch::Ray{{100, -5, -1000}, {0, 0, 2000}, 1, 4};
    const auto got = marks(ctx::Battle{}, ray, nullptr, std::nullopt, &targets, true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Mark{OnGround{{100, -10, 200}, c.radius}, kPointer}));
  }
  // A ray that finds nothing, or no targets: no mark; on the picture the pointer ring.
  menu::Targets none;
  none.kind = menu::Kind::BattleTargets;
  EXPECT_TRUE(marks(ctx::Battle{}, down_at(0, 0), nullptr, std::nullopt, &none, true).empty());
  EXPECT_TRUE(marks(ctx::Battle{}, down_at(0, 0), nullptr, std::nullopt, nullptr, true).empty());
  EXPECT_EQ(marks(ctx::Battle{}, picture(5, 6), nullptr, std::nullopt, nullptr, false).size(), 1u);
}

TEST(OverlayMarks, RegionThenDestinationThenPointer) {
  menu::Targets choice;
  choice.kind = menu::Kind::DialogueChoice;
  choice.entries = {menu::Entry{.rect = {40, 100, 100, 16}},
                    menu::Entry{.rect = {40, 116, 100, 16}}};
  const ctx::Context dialogue = ctx::Dialogue{ctx::Choice{2, 0}};
  const auto got =
      marks(dialogue, picture(60, 110), &ground(), field::V3{64, 0, 48}, &choice, false);
  ASSERT_EQ(got.size(), 3u);
  // The region spans all the choices, not just the one under the pointer. Together the two
  // rectangles cover x 40 to 140 and y 100 to 132, so the centre is (90, 116), and the half sizes
  // 50 and 16 each grow by 3 to 53 and 19.
  EXPECT_EQ(got[0], (Mark{OnPicture{{90, 116}, {53, 0}, {0, 19}}, kRegion}));
  EXPECT_EQ(got[1].kind, kDestination);
  EXPECT_EQ(got[2].kind, kPointer);
  // With no pointer only the destination ring shows.
  const auto alone =
      marks(ctx::Walk{}, std::nullopt, &ground(), field::V3{64, 0, 48}, &choice, false);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].kind, kDestination);
  // Behind the camera in the screen view the destination gives no ring; in the diorama it does.
  EXPECT_TRUE(
      marks(ctx::Walk{}, std::nullopt, &ground(), field::V3{64, -300, 48}, nullptr, false).empty());
  EXPECT_EQ(marks(ctx::Walk{}, std::nullopt, &ground(), field::V3{64, -300, 48}, nullptr, true),
            (std::vector<Mark>{{OnGround{{64, -300, 48}, kDestinationRadius}, kDestination}}));
}

TEST(OverlayShown, TheDrawnCameraThenTheViewpointMakeThePicturesCamera) {
  EXPECT_EQ(shown(kAbove, std::nullopt, std::nullopt), kAbove);
  // Its rotation equals that of kAbove and only the translation differs, so the checks below show
  // the translation being taken over while the projection stays with the field's camera.
  qel_render::enhanced::view::DrawnCamera drawn{{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                                                {-100, -50, 400}};
  const field::Camera moved = shown(kAbove, drawn, std::nullopt);
  EXPECT_EQ(moved.translation, (std::array<float, 3>{-100, -50, 400}));
  EXPECT_EQ(moved.projection, kAbove.projection);
  // Through a viewpoint that changes nothing the camera draws as before.
  qel_render::enhanced::view::Viewpoint still{
      {160, 112}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, 200, 1};
  const field::Camera through = shown(kAbove, std::nullopt, still);
  // Compared by where a point lands, within a tolerance, because passing through a viewpoint may
  // leave rounding in the camera's numbers.
  const auto before = kAbove.project({64, 0, 48}), after = through.project({64, 0, 48});
  ASSERT_TRUE(before && after);
  EXPECT_NEAR(after->x, before->x, 1e-3f);
  EXPECT_NEAR(after->y, before->y, 1e-3f);
  // The field was read with kAbove, so seen() has to give the same camera as shown() does for it.
  EXPECT_EQ(seen(ground(), drawn, std::nullopt).camera, moved);
}

}  // namespace
}  // namespace qel_assist::overlay
