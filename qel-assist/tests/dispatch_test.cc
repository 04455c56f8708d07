// Pointer dispatch: desktop taps and clicks on a synthetic field and on menu targets, and the
// headset's gestures by context.

#include "qel_assist/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_assist::dispatch {
namespace dispatch_test {
namespace {

namespace ctx = qel_core::context;
namespace field = qel_core::field;
namespace menu = qel_core::menu;
namespace json = qel_core::json;
using A = GameAction;
using gesture::Gesture;
using gesture::Hand;
using gesture::Swipe;

// Ground of 32-unit cells over x 0..128 and z 0..96 under a camera looking straight down from
// 200 units, so that ground (x, 0, z) shows at (x, z); the party in slot 0 at (16, 80) and an
// actor in slot 1 at (96, 16).
const Field& ground() {
  // The field is built on the first call and then shared by reference, so tests must only read it.
  // The expectations inside the lambda report in whichever test calls ground() first.
  static const Field built = [] {
    qel_testkit::field::SyntheticField synthetic;
    synthetic.grid(0, {.x0 = 0, .z0 = 0, .cell = 32, .columns = 4, .rows = 3});
    // Slots follow the order of these calls: the first drawable is slot 0, which controlled names
    // below, and the second is slot 1, the actor number in the expected interact commands.
    // Swapping them would change both.
    synthetic.drawable({.x = 16, .z = 80, .height = 0});
    synthetic.drawable({.x = 96, .z = 16, .height = 0});
    synthetic.work.controlled = 0;
    qel_testkit::game_memory::ModuleMemory memory;
    EXPECT_TRUE(synthetic.place(memory.memory(), qel_testkit::game_memory::kFreeRam));
    auto read = Field::read(memory.memory());
    EXPECT_TRUE(read);
    // A failed read falls back to an empty Field, so the expectation above reports the failure
    // without an empty result being dereferenced.
    Field f = read.value_or(Field{});
    // Set after the read, replacing whatever camera came from memory. The rows send world z to
    // picture y and world y to depth, so ground at y 0 has depth 200 and the scale is 200 / 200 =
    // 1. The actor at (96, 16) lands at (-64, -96) from the picture's centre (160, 112), which is
    // (96, 16) again. Translation and projection must change together to keep this one to one.
    f.camera = {.rotation = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
                .translation = {-160, -112, 200},
                .projection = 200};
    return f;
  }();
  return built;
}

// Two options one above the other, 100 wide and 16 high, at x 40.
Targets options(bool confirm, menu::Steps steps = menu::Direct{},
                menu::Kind kind = menu::Kind::DialogueChoice) {
  Targets t;
  t.kind = kind;
  // Rects are x, y, width, height, so the entries cover y 100 to 116 and 116 to 132 over x 40 to
  // 140. The tests rely on this: (60, 104) is entry 0, (60, 120) is entry 1, and (200, 120) is
  // beside both.
  t.entries = {menu::Entry{.rect = {40, 100, 100, 16}}, menu::Entry{.rect = {40, 116, 100, 16}}};
  t.selected = 0;
  t.steps = steps;
  t.confirm = confirm;
  return t;
}

const Context kWalk = ctx::Walk{};
const Context kChoice = ctx::Dialogue{ctx::Choice{2, 0}};

// Wraps the point as a Picture position. Cases that need the other form build Pointed{Pane{...}}
// themselves, since field taps treat the two differently.
std::optional<Pointed> at(float x, float y) { return Pointed{Picture{x, y}}; }

// An Out in a short text form the cases compare.
std::string text(const Out& o) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The type is decayed first because v is a const reference. Being constexpr, the chain
        // compiles v.actions, v.index and the rest only for the alternative that has them.
        if constexpr (std::is_same_v<T, out::Press>) {
          std::string s = "press";
          // Actions of a single press share one string, as in "press Left Confirm", while two
          // presses give two strings. The cases can thus tell a chord from a sequence.
          for (A a : v.actions) s += " " + std::string(qel_core::action::name(a));
          return s;
        } else if constexpr (std::is_same_v<T, out::Target>) {
          return "target " + std::to_string(v.index) + (v.confirm ? " confirm" : "");
        } else if constexpr (std::is_same_v<T, out::Command>) {
          // Commands are compared as compact text, so expected strings need the writer's key
          // order, with actor before cmd.
          return json::write_compact(v.value);
        } else if constexpr (std::is_same_v<T, out::Scale>) {
          // std::to_string prints six decimals, 1.375 as "1.375000", so the scale test compares
          // the factor itself instead of this text.
          return "scale " + std::to_string(v.factor);
        } else if constexpr (std::is_same_v<T, out::Pause>) {
          return "pause";
        } else if constexpr (std::is_same_v<T, out::Settings>) {
          return "settings";
        } else {
          return "other";
        }
      },
      o);
}
// An empty optional reads "nothing", which no alternative above produces, so a missing result
// cannot be taken for an unnamed one ("other").
std::string text(const std::optional<Out>& o) { return o ? text(*o) : "nothing"; }
std::vector<std::string> texts(const std::vector<Out>& outs) {
  std::vector<std::string> s;
  for (const Out& o : outs) s.push_back(text(o));
  return s;
}

const std::string kStop = R"({"cmd":"assist_stop"})";

TEST(DispatchTap, FieldTapsInteractWalkOrDoNothing) {
  const Field& f = ground();
  EXPECT_EQ(text(tap_at(at(96, 16), kWalk, &f, nullptr)), R"({"actor":1,"cmd":"interact"})");
  // 10 right of and 6 below the actor's spot, about 11.7 away, still picks the actor rather than
  // the walkable ground there.
  EXPECT_EQ(text(tap_at(at(106, 22), kWalk, &f, nullptr)), R"({"actor":1,"cmd":"interact"})");
  // The expected command is built from the field's own pick at the same spot, so the text
  // comparison checks how the pick is carried into the command. The two near checks further down
  // test the pick itself.
  const auto pick = f.pick_walkable({48, 40}, 48);
  ASSERT_TRUE(pick);
  EXPECT_EQ(text(tap_at(at(48, 40), kWalk, &f, nullptr)),
            json::write_compact(
                json::Value({{"cmd", "navigate"},
                             {"to", {json::f32(pick->hit.point.x), json::f32(pick->hit.point.z)}},
                             {"triangle", pick->hit.triangle},
                             {"layer", pick->hit.layer}})));
  // Picture and ground coordinates coincide under this camera, so the hit must be the tapped spot.
  // The tolerance allows for float rounding in the projection.
  EXPECT_NEAR(pick->hit.point.x, 48, 1e-3);
  EXPECT_NEAR(pick->hit.point.z, 40, 1e-3);
  // Unresolvable ground: far off the mesh, beyond the fallback.
  EXPECT_EQ(text(tap_at(at(400, 300), kWalk, &f, nullptr)), "nothing");
  // The same walkable spot gives nothing once the field, the pointer or the Picture form of the
  // position is taken away.
  EXPECT_EQ(text(tap_at(at(48, 40), kWalk, nullptr, nullptr)), "nothing");
  EXPECT_EQ(text(tap_at(std::nullopt, kWalk, &f, nullptr)), "nothing");
  EXPECT_EQ(text(tap_at(Pointed{Pane{48, 40}}, kWalk, &f, nullptr)), "nothing");
}

TEST(DispatchTap, AFallbackPickCarriesThePointedSpotBeyond) {
  const Field& f = ground();
  // x 150 is 22 past the mesh's edge at 128, near enough for the pick to settle on the mesh and
  // keep the pointed spot in beyond.
  const auto pick = f.pick_walkable({150, 40}, 48);
  ASSERT_TRUE(pick);
  ASSERT_TRUE(pick->beyond);
  const auto walk = pinch(kWalk, at(150, 40), &f);
  ASSERT_TRUE(walk);
  // The reference points into walk, so walk must outlive it. std::get throws if the pinch gave
  // something other than a command.
  const json::Value& command = std::get<out::Command>(*walk).value;
  ASSERT_TRUE(command.contains("beyond"));
  EXPECT_EQ(command["beyond"],
            json::Value({json::f32(pick->beyond->x), json::f32(pick->beyond->z)}));
  // The destination stays the hit on the mesh; the spot outside it travels separately in beyond.
  EXPECT_EQ(command["to"][0], json::f32(pick->hit.point.x));
  // Only in the field.
  EXPECT_FALSE(pinch(ctx::Menu{}, at(150, 40), &f));
}

TEST(DispatchTap, DialogueAndMenuTapsByContext) {
  const Targets confirming = options(true), plain = options(false);
  struct Case {
    const char* name;
    Context context;
    std::optional<Pointed> pointer;
    const Targets* targets;
    std::string out;
  };
  // Each row is run with the ground field as well, so the context decides. The world map and event
  // rows give nothing although the pointer lies on an option.
  const std::vector<Case> cases = {
      {"dialogue without a choice", ctx::Dialogue{}, at(0, 0), nullptr, "press Confirm"},
      {"an option", kChoice, at(60, 120), &plain, "target 1"},
      {"an option that confirms", kChoice, at(60, 104), &confirming, "target 0 confirm"},
      {"beside the options", kChoice, at(200, 120), &plain, "nothing"},
      {"no targets", kChoice, at(60, 120), nullptr, "nothing"},
      {"no pointer", kChoice, std::nullopt, &plain, "nothing"},
      {"a menu entry", ctx::Menu{}, at(60, 104), &plain, "target 0"},
      {"a battle list", ctx::Battle{.list = true}, at(60, 120), &confirming, "target 1 confirm"},
      {"the world map", ctx::WorldMap{}, at(60, 120), &plain, "nothing"},
      {"an event", ctx::Event{}, at(60, 120), &plain, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(tap_at(c.pointer, c.context, &ground(), c.targets)), c.out);
  }
}

TEST(DispatchClick, ClicksOnlyGiveAssistCommands) {
  const Field& f = ground();
  // click_at takes coordinates and a field but no context or targets, so a click cannot become a
  // press or a menu target.
  EXPECT_EQ(click_at(96, 16, &f), json::Value({{"cmd", "interact"}, {"actor", 1}}));
  const auto walk = click_at(48, 40, &f);
  ASSERT_TRUE(walk);
  EXPECT_EQ((*walk)["cmd"], "navigate");
  // A click where a menu target lies asks the field only: off the ground, nothing.
  EXPECT_EQ(click_at(400, 300, &f), std::nullopt);
  EXPECT_EQ(click_at(96, 16, nullptr), std::nullopt);
}

TEST(DispatchGestures, HeadsetTaps) {
  const Field& f = ground();
  const Targets plain = options(false);
  const Gesture tap = Gesture::tap(Hand::Right);
  // Runs a single tap through dispatch as a span over the local gesture. An empty list means that
  // no output at all was produced, which differs from an output reading "other".
  const auto one = [&](const Context& c, std::optional<Pointed> p, const Field* fld,
                       const Targets* t) {
    return texts(dispatch({&tap, 1}, c, p, fld, t));
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(one(kWalk, at(48, 40), &f, nullptr), V{kStop});  // a headset tap never walks
  EXPECT_EQ(one(kWalk, std::nullopt, &f, nullptr), V{kStop});
  // On an actor the tap sends the interact command alone, with no stop before it.
  EXPECT_EQ(one(kWalk, at(96, 16), &f, nullptr), V{R"({"actor":1,"cmd":"interact"})"});
  // Without a field not even the stop is sent, although the context is still walking.
  EXPECT_EQ(one(kWalk, at(96, 16), nullptr, nullptr), V{});
  // These targets have confirm off, and tap_at gives plain "target 1" for them. In a dialogue
  // choice the headset's tap confirms regardless.
  EXPECT_EQ(one(kChoice, at(60, 120), &f, &plain), V{"target 1 confirm"});
  EXPECT_EQ(one(kChoice, at(200, 120), &f, &plain), V{});
  EXPECT_EQ(one(ctx::Dialogue{}, at(200, 120), &f, &plain), V{"press Confirm"});
  // A tap beside a menu's entries presses Confirm, whereas beside a choice's options, above, it
  // does nothing.
  EXPECT_EQ(one(ctx::Menu{}, at(200, 120), &f, &plain), V{"press Confirm"});
  // A Pane position hits menu entries just as a Picture one does, and here confirm follows the
  // targets' flag, unlike in a choice.
  EXPECT_EQ(one(ctx::Menu{}, Pointed{Pane{60, 104}}, &f, &plain), V{"target 0"});
  EXPECT_EQ(one(ctx::Battle{.targeting = true}, at(60, 104), &f, &plain), V{"target 0"});
  EXPECT_EQ(one(ctx::WorldMap{}, std::nullopt, nullptr, nullptr), V{"press Confirm"});
  EXPECT_EQ(one(ctx::Arena{1}, std::nullopt, nullptr, nullptr), V{});
}

TEST(DispatchGestures, SwipesByContext) {
  // The ring's action is the one an upward swipe presses, here Right; a downward swipe presses its
  // opposite, Left.
  const Targets ring = options(false, menu::Ring{2, A::Right}, menu::Kind::Commands);
  const Targets list = options(false, menu::Direct{}, menu::Kind::List);
  struct Case {
    const char* name;
    Context context;
    Swipe d;
    const Targets* targets;
    // The rows with a pointer test the member switch: (300, 20) is off the targets and (60, 104)
    // is on entry 0. Beside the list a swipe switches members, on it the ring moves as usual.
    std::optional<Pointed> pointer;
    // Compared as a list, so order and count matter. Swiping down in the field must stop the
    // assist before Menu is pressed, and left on page 8 is two presses in turn.
    std::vector<std::string> out;
  };
  // In lists and choices an upward swipe presses Down, as if the content were pushed up, and a
  // downward one presses Up. The "attack" row sets targeting too and still expects AttackFierce,
  // so attack takes precedence over the Cancel that targeting would give.
  const std::vector<Case> cases = {
      {"field down", kWalk, Swipe::Down, nullptr, {}, {kStop, "press Menu"}},
      {"field up", kWalk, Swipe::Up, nullptr, {}, {"press Jump"}},
      {"field left", kWalk, Swipe::Left, nullptr, {}, {"press CameraLeft"}},
      {"choice up", kChoice, Swipe::Up, nullptr, {}, {"press Down"}},
      {"choice left", kChoice, Swipe::Left, nullptr, {}, {}},
      {"dialogue", ctx::Dialogue{}, Swipe::Up, nullptr, {}, {}},
      {"ring up", ctx::Menu{}, Swipe::Up, &ring, {}, {"press Right"}},
      {"ring down", ctx::Menu{}, Swipe::Down, &ring, {}, {"press Left"}},
      {"list up", ctx::Menu{}, Swipe::Up, &list, {}, {"press Down"}},
      {"no targets down", ctx::Menu{}, Swipe::Down, nullptr, {}, {"press Up"}},
      {"menu right", ctx::Menu{}, Swipe::Right, &list, {}, {"press Cancel"}},
      {"switch beside the list",
       ctx::Menu{.member_switch = true},
       Swipe::Up,
       &ring,
       at(300, 20),
       {"press CameraRight"}},
      {"switch on the list",
       ctx::Menu{.member_switch = true},
       Swipe::Down,
       &ring,
       at(60, 104),
       {"press Left"}},
      {"no switch beside the list", ctx::Menu{}, Swipe::Down, &ring, at(300, 20), {"press Left"}},
      {"attack",
       ctx::Battle{.attack = true, .targeting = true},
       Swipe::Down,
       nullptr,
       {},
       {"press AttackFierce"}},
      {"targeting",
       ctx::Battle{.list = true, .targeting = true},
       Swipe::Right,
       nullptr,
       {},
       {"press Cancel"}},
      {"battle list", ctx::Battle{.list = true}, Swipe::Up, nullptr, {}, {"press Down"}},
      {"page 8 down", ctx::Battle{.page = 8}, Swipe::Down, nullptr, {}, {"press Confirm"}},
      {"page 8 left",
       ctx::Battle{.page = 8},
       Swipe::Left,
       nullptr,
       {},
       {"press Left", "press Confirm"}},
      {"page 24 up", ctx::Battle{.page = 24}, Swipe::Up, nullptr, {}, {"press Confirm"}},
      {"page 5 holds no compass", ctx::Battle{.page = 5}, Swipe::Up, nullptr, {}, {}},
      {"world map down", ctx::WorldMap{}, Swipe::Down, nullptr, {}, {"press Menu"}},
      {"world map up", ctx::WorldMap{}, Swipe::Up, nullptr, {}, {}},
      {"event", ctx::Event{}, Swipe::Down, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Gesture g = Gesture::swipe(c.d, Hand::Right);
    EXPECT_EQ(texts(dispatch({&g, 1}, c.context, c.pointer, &ground(), c.targets)), c.out);
  }
}

TEST(DispatchGestures, BattleCompassTaps) {
  const Gesture tap = Gesture::tap(Hand::Left);
  // Passes no pointer, field or targets, so the result rests on the battle context alone.
  const auto on = [&](ctx::Battle b) {
    return texts(dispatch({&tap, 1}, b, {}, nullptr, nullptr));
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(on({.page = 8}), V{"press Down"});
  EXPECT_EQ(on({.page = 21}), V{"press Right"});
  EXPECT_EQ(on({.page = 10}), V{"press Up"});
  EXPECT_EQ(on({.page = 11}), V{});
  // Page 8 gives Down by itself; an attack in progress suppresses the press.
  EXPECT_EQ(on({.page = 8, .attack = true}), V{});
}

TEST(DispatchGestures, EventsPassThroughInOrder) {
  // 1.375 is exactly representable in binary, so the factor can be compared for equality after
  // passing through.
  const std::vector<Gesture> gestures = {Gesture::pause(Hand::Left), Gesture::scale(1.375f),
                                         Gesture::settings(), Gesture::pinch(Hand::Right)};
  const auto outs = dispatch(gestures, kWalk, at(48, 40), &ground(), nullptr);
  // Must stop the test on a wrong size, because the outputs are indexed below.
  ASSERT_EQ(outs.size(), 4u);
  EXPECT_EQ(text(outs[0]), "pause");
  ASSERT_TRUE(std::holds_alternative<out::Scale>(outs[1]));
  EXPECT_EQ(std::get<out::Scale>(outs[1]).factor, 1.375f);
  EXPECT_EQ(text(outs[2]), "settings");
  EXPECT_EQ(std::get<out::Command>(outs[3]).value["cmd"], "navigate");
}

TEST(DispatchRegion, WhereTargetsTakePointing) {
  const Targets list = options(false, menu::Direct{}, menu::Kind::List);
  const Targets yes_no = options(false, menu::Direct{}, menu::Kind::YesNo);
  const Targets empty{};
  using R = std::optional<std::array<float, 4>>;
  // The region is left, top, right, bottom, unlike the entries' x, y, width, height. Joining the
  // two entries gives right 40 + 100 = 140 and bottom 116 + 16 = 132.
  const R box = std::array<float, 4>{40, 100, 140, 132};
  EXPECT_EQ(receiving_region(kChoice, &list, 0, 0), box);
  EXPECT_EQ(receiving_region(ctx::Battle{.list = true}, &list, 0, 0), box);
  EXPECT_EQ(receiving_region(ctx::Battle{}, &list, 0, 0), R{});
  EXPECT_EQ(receiving_region(ctx::Menu{}, &list, 0, 0), box);
  // A yes/no prompt in a menu has no region even with the pointer on its first entry.
  EXPECT_EQ(receiving_region(ctx::Menu{}, &yes_no, 60, 104), R{});
  // With a member switch the region exists only while the pointer is on the list, which leaves the
  // space beside it to the switching swipes.
  EXPECT_EQ(receiving_region(ctx::Menu{.member_switch = true}, &list, 0, 0), R{});
  EXPECT_EQ(receiving_region(ctx::Menu{.member_switch = true}, &list, 60, 104), box);
  EXPECT_EQ(receiving_region(ctx::Menu{}, &empty, 0, 0), R{});
  EXPECT_EQ(receiving_region(ctx::Menu{}, nullptr, 0, 0), R{});
}

}  // namespace
}  // namespace dispatch_test
}  // namespace qel_assist::dispatch
