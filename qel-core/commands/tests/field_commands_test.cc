// The field and assist commands over synthetic fields in game memory, read by the landed walk
// mesh, picking and reach: their checks in order, the walk target they resolve and their
// replies.
#include <gtest/gtest.h>

#include "session/tests/assist_fixture.h"

namespace qel_core::session_testing {
namespace {

using qel_testkit::field::SyntheticField;

// The field lives twice: built is the copy a test edits, and place writes it into game memory,
// where the commands read it. After changing built, a test must call place again or the game keeps
// the old field.
struct Fielded : Assisted {
  explicit Fielded(std::uint32_t layers = 2) : built(floor_field(layers)) {
    place(built, game().memory());
  }
  // The reply's member as compact text.
  std::string reply(std::string_view line, std::string_view name) {
    const json::Value r = send(line);
    const json::Value* v = json::member(r, name);
    return v ? json::write_compact(*v) : json::write_compact(r);
  }
  // Gives the text null while no assist runs, which the refusal tests use to show that nothing was
  // started.
  std::string assist() { return json::write_compact(session.status()["assist"]); }

  SyntheticField built;
};

TEST(FieldCommands, TheirChecksFailInOrderWithTheirOwnTexts) {
  // The setup puts the session into the state a refusal needs and runs before the command. Cases
  // without one use the plain field with the player walking.
  struct Case {
    std::string_view line;
    std::string_view error;
    std::function<void(Fielded&)> setup = nullptr;
  };
  const auto dialogue = [](Fielded& f) { f.context = context::Dialogue{}; };
  const auto inspecting = [](Fielded& f) { f.session.inspecting = true; };
  // Clearing either this slot or the random draw's is enough for the field command to answer that
  // there is no field.
  const auto no_field = [](Fielded& f) { f.session.assistance.read_field = nullptr; };
  const auto no_draw = [](Fielded& f) { f.session.assistance.random_draw = nullptr; };
  const auto no_player = [](Fielded& f) {
    // A negative index means that no actor is controlled. The field itself stays readable, so the
    // error is about the player and not the field.
    f.built.work.controlled = -1;
    place(f.built, f.game().memory());
  };
  const auto shop = [](Fielded& f) { f.quantities_shown(true); };
  // The field's globals still read as a field: before the game reports its first mode, or while
  // another mode runs, there is none.
  const auto no_mode_yet = [](Fielded& f) { f.game().services().mode_announced = 0; };
  const auto in_menu = [](Fielded& f) { f.in_mode(context::kMenuMode); };
  const auto in_battle = [](Fielded& f) { f.in_mode(context::kBattleMode); };
  const std::string_view first_person =
      "first-person inspection keeps the character where it stands: turn it off to walk, jump, "
      "turn the camera or interact";
  // An empty screen array is an error about x for pick, but navigate treats empty arrays as not
  // given and asks for one of the two. Actor 0 is the player, so interact refuses it with the same
  // text as an index past the last actor. The shop's operations are matched by case, so All is
  // unknown.
  const std::vector<Case> cases = {
      {R"({"cmd": "field"})", "no field", no_field},
      {R"({"cmd": "field"})", "no field", no_draw},
      {R"({"cmd": "field"})", "no field", no_mode_yet},
      {R"({"cmd": "field"})", "no field", in_menu},
      {R"({"cmd": "field"})", "no field", in_battle},
      {R"({"cmd": "pick", "screen": [1, 2]})", "no field", no_mode_yet},
      {R"({"cmd": "pick"})", "pick needs screen [x, y]"},
      {R"({"cmd": "pick", "screen": 5})", "pick needs screen [x, y]"},
      {R"({"cmd": "pick", "screen": []})", "screen x"},
      {R"({"cmd": "pick", "screen": [1]})", "screen y"},
      {R"({"cmd": "pick", "screen": [1, 2]})", "no field", no_field},
      {R"({"cmd": "navigate", "to": [1, 2]})", first_person, inspecting},
      {R"({"cmd": "navigate", "to": [1, 2]})", "navigate needs the player walking in a field",
       dialogue},
      {R"({"cmd": "navigate", "to": [1, 2]})", "no field", no_field},
      {R"({"cmd": "navigate", "to": [1, 2]})", "no player", no_player},
      {R"({"cmd": "navigate", "to": ["a", 2]})", "to x"},
      {R"({"cmd": "navigate", "to": [1]})", "to z"},
      {R"({"cmd": "navigate", "to": [1, null]})", "to z"},
      {R"({"cmd": "navigate", "to": [1, 2], "layer": 1})", "no such layer"},
      {R"({"cmd": "navigate", "to": [900, 900]})", "not on that layer's floor"},
      // Past the range of a 32-bit float the point is infinitely far: on no floor.
      {R"({"cmd": "navigate", "to": [1e300, 0]})", "not on that layer's floor"},
      {R"({"cmd": "navigate", "screen": [1e300, -1e300]})", "no floor there"},
      {R"({"cmd": "navigate", "screen": ["a"]})", "screen x"},
      {R"({"cmd": "navigate", "screen": [1, "b"]})", "screen y"},
      {R"({"cmd": "navigate", "screen": [900, 900]})", "no floor there"},
      {R"({"cmd": "navigate", "to": [], "screen": []})",
       "navigate needs to [x, z] or screen [x, y]"},
      {R"({"cmd": "interact", "actor": 1})", first_person, inspecting},
      {R"({"cmd": "interact", "actor": 1})", "interact needs the player walking in a field",
       dialogue},
      {R"({"cmd": "interact", "actor": -1})", "interact needs actor"},
      {R"({"cmd": "interact", "actor": 1})", "no field", no_field},
      {R"({"cmd": "interact", "actor": 0})", "no other actor 0"},
      {R"({"cmd": "interact", "actor": 3})", "no other actor 3"},
      {R"({"cmd": "assist"})", "assist needs intent"},
      {R"({"cmd": "assist", "intent": {"kind": "interact", "actor": 1}})", first_person,
       inspecting},
      {R"({"cmd": "shop_quantity", "op": "plus"})",
       "shop_quantity needs a shop's buy or sell list"},
      {R"({"cmd": "shop_quantity"})", "shop_quantity needs op: plus, minus, all or none", shop},
      {R"({"cmd": "shop_quantity", "op": 1})", "shop_quantity needs op: plus, minus, all or none",
       shop},
      {R"({"cmd": "shop_quantity", "op": "All"})", "unknown op All", shop},
  };
  for (const Case& c : cases) {
    // Each case gets its own session, so a cleared slot or a changed mode cannot carry over into
    // the next.
    Fielded f;
    if (c.setup) c.setup(f);
    f.run(R"({"cmd": "record"})");
    // The count is taken after recording has begun, so only something added by the refused command
    // could change it.
    const std::size_t recorded = f.session.recording->controls.size();
    EXPECT_EQ(f.error(c.line), c.error) << c.line;
    // A refusal starts nothing and records nothing.
    EXPECT_EQ(f.assist(), "null") << c.line;
    EXPECT_FALSE(f.session.quantity_presses()) << c.line;
    EXPECT_EQ(f.session.recording->controls.size(), recorded) << c.line;
  }
}

TEST(FieldCommands, WithoutSlotsThereIsNoFieldAndNoContext) {
  // A plain session has none of the assist slots filled. Questions about context and targets still
  // get an answer, while commands that need a field or a walking player fail.
  Commands c;
  EXPECT_EQ(c.run(R"({"cmd": "context"})"), R"({"kind":"none"})");
  EXPECT_EQ(c.run(R"({"cmd": "targets"})"), "null");
  EXPECT_EQ(c.error(R"({"cmd": "field"})"), "no field");
  EXPECT_EQ(c.error(R"({"cmd": "pick", "screen": [1, 2]})"), "no field");
  // The player's context is checked before the field is read, so the missing context is reported
  // here and not the missing field.
  EXPECT_EQ(c.error(R"({"cmd": "navigate", "to": [1, 2]})"),
            "navigate needs the player walking in a field");
  EXPECT_EQ(c.error(R"({"cmd": "shop_quantity", "op": "plus"})"),
            "shop_quantity needs a shop's buy or sell list");
}

TEST(FieldCommands, AnAssistIntentThatDoesNotReadFailsWithTheReadersText) {
  Fielded f;
  const std::string_view intent = R"({"kind": "fly"})";
  // The document is a temporary that is gone after this statement, so the intent has to be read
  // within it. The expected text is taken from the reader itself, which leaves its wording free to
  // change.
  const auto read = assist::read_intent(json::Document::of(*json::parse_value(intent)).root());
  ASSERT_FALSE(read);
  EXPECT_EQ(f.error(R"({"cmd": "assist", "intent": )" + std::string(intent) + "}"),
            read.error().message());
}

TEST(FieldCommands, ContextAndTargetsReplyWhatTheSlotsRead) {
  Fielded f;
  f.context = context::Menu{.screen = 3, .quantities = true};
  EXPECT_EQ(f.run(R"({"cmd": "context"})"),
            json::write_compact(json::generic(context::to_json(f.context))));
  // This slot shows targets only when it is handed a menu context, so the two replies below prove
  // that the command passes on the current context.
  f.session.assistance.targets = [](memory::GameMemory&, const context::Context& now) {
    std::optional<menu::Targets> shown;
    if (std::holds_alternative<context::Menu>(now)) shown = menu::Targets{};
    return shown;
  };
  EXPECT_EQ(f.run(R"({"cmd": "targets"})"),
            json::write_compact(json::generic(menu::to_json(menu::Targets{}))));
  f.context = context::Walk{};
  EXPECT_EQ(f.run(R"({"cmd": "targets"})"), "null");
}

TEST(FieldCommands, FieldListsTheActorsOnScreenAndTheDrawWithOffHere) {
  Fielded f;
  f.built.camera.angle = -300;
  // This actor keeps its place in the list although it cannot be drawn: its screen member is null.
  // The drawable added next has no actor and is left out, so the list ends at index 2.
  f.built.drawable({.x = 96, .y = -300, .z = 96, .radius = -2});  // above the camera: behind it
  f.built.drawable({.has_actor = false});
  // One step is counted, so the reply lists just the first entry of the steps.
  f.built.work.random_count = 1;
  f.built.work.random_steps[0] = 7;
  place(f.built, f.game().memory());
  const json::Value reply = f.send(R"({"cmd": "field"})");
  EXPECT_EQ(
      json::write_compact(reply["actors"]),
      R"([{"index":0,"position":{"x":32.0,"y":0.0,"z":32.0},"radius":16,"screen":[32.0,32.0]},)"
      R"({"index":1,"position":{"x":160.0,"y":0.0,"z":160.0},"radius":16,)"
      R"("screen":[160.0,160.0]},)"
      R"({"index":2,"position":{"x":96.0,"y":-300.0,"z":96.0},"radius":-2,"screen":null}])");
  EXPECT_EQ(reply["camera_angle"], -300);
  EXPECT_EQ(reply["player"], 0);
  EXPECT_EQ(reply["random_draw"]["off_here"], false);
  EXPECT_EQ(reply["random_draw"]["steps"], json::Value::array({7}));
  // Nothing but this list changes between the two replies, so it is what turns off_here from false
  // to true.
  f.run(R"({"cmd": "random_battles", "off": [1, 291, 4000]})");
  EXPECT_EQ(f.send(R"({"cmd": "field"})")["random_draw"]["off_here"], true);
}

TEST(FieldCommands, PickRepliesNullWhereNavigateFindsNoFloor) {
  Fielded f;
  // Missing the floor is an ordinary answer for pick, which only asks, but an error for navigate,
  // which would have to walk there.
  EXPECT_EQ(f.run(R"({"cmd": "pick", "screen": [900, 900]})"), "null");
  EXPECT_EQ(f.error(R"({"cmd": "navigate", "screen": [900, 900]})"), "no floor there");
  // The camera looks straight down and maps screen to floor one to one, so screen (100, 40) lands
  // on x 100 and z 40.
  const json::Value hit = f.send(R"({"cmd": "pick", "screen": [100, 40]})");
  EXPECT_EQ(json::write_compact(hit["point"]), R"({"x":100.0,"y":0.0,"z":40.0})");
  EXPECT_EQ(hit["layer"], 0);
  EXPECT_EQ(hit["reach"], "walk");
}

TEST(FieldCommands, NavigateTakesToOverScreenAndFallsBackToScreenWhenToIsEmpty) {
  struct Case {
    std::string_view line;
    std::string_view point;
  };
  // A destination that is empty or no array gives way to the screen point. One that has members is
  // used even if they are bad: the table of refusals has ["a", 2] failing on its x. The fraction
  // in 200.5 must survive the pick.
  const std::vector<Case> cases = {
      {R"({"cmd": "navigate", "to": [100, 40], "screen": [200, 150]})",
       R"({"x":100.0,"y":0.0,"z":40.0})"},
      {R"({"cmd": "navigate", "to": [], "screen": [200, 150]})",
       R"({"x":200.0,"y":0.0,"z":150.0})"},
      {R"({"cmd": "navigate", "to": 5, "screen": [200.5, 150]})",
       R"({"x":200.5,"y":0.0,"z":150.0})"},
  };
  for (const Case& c : cases) {
    Fielded f;
    const json::Value reply = f.send(c.line);
    EXPECT_EQ(json::write_compact(reply["hit"]["point"]), c.point) << c.line;
    EXPECT_EQ(json::write_compact(f.session.status()["assist"]["intent"]["to"]), c.point);
    // The reply's status is the one after the walk was started, so a client needs no second query.
    EXPECT_EQ(reply["status"], f.session.status()) << c.line;
  }
}

TEST(FieldCommands, OnlyTheWalkableLayersCanBeChosen) {
  struct Case {
    std::uint32_t layers;
    std::uint64_t layer;
    bool accepted;
  };
  // With several layers the last one cannot be chosen: three layers allow 1 but not 2, and two
  // layers do not allow 1. A single layer is the exception and can be chosen as layer 0.
  for (const Case c : {Case{3, 2, false}, Case{3, 1, true}, Case{2, 1, false}, Case{1, 0, true},
                       Case{1, 1, false}}) {
    Fielded f(c.layers);
    // Whether the layers are linked is the reach's question, not this one.
    f.session.assistance.reach = [](const field::Field&, const field::Actor&, std::uint32_t,
                                    std::uint32_t, field::V3) { return field::Reach::Walk; };
    const std::string line =
        R"({"cmd": "navigate", "to": [100, 40], "layer": )" + std::to_string(c.layer) + "}";
    const json::Value reply = f.send(line);
    // The reply carries either an error or a hit, so the check first settles which one it is and
    // then compares that member.
    EXPECT_EQ(json::member(reply, "error") == nullptr, c.accepted) << line;
    const json::Value expected = c.accepted ? json::Value(c.layer) : json::Value("no such layer");
    EXPECT_EQ(c.accepted ? reply["hit"]["layer"] : reply["error"], expected) << line;
  }
}

TEST(FieldCommands, ATriangleBeyondTheLayersCountIsLocatedFromThePoint) {
  Fielded f;
  // The answer without a triangle is the yardstick for the one out of range. The later commands
  // come while this walk is under way and replace it, with no stop needed.
  const json::Value located = f.send(R"({"cmd": "navigate", "to": [100, 40]})")["hit"];
  const json::Value beyond =
      f.send(R"({"cmd": "navigate", "to": [100, 40], "triangle": 9999})")["hit"];
  EXPECT_EQ(beyond, located);
  // A triangle in range is taken as given.
  EXPECT_EQ(f.send(R"({"cmd": "navigate", "to": [100, 40], "triangle": 5})")["hit"]["triangle"], 5);
}

TEST(FieldCommands, BeyondTakesTheHeightOfTheFloorUnderItOrElseTheTargets) {
  Fielded f;
  // A floor that rises a quarter unit for every unit of x: y = -x / 4.
  SyntheticField sloped(1);
  sloped.grid(0, {.x0 = 0,
                  .z0 = 0,
                  .cell = 64,
                  .columns = 4,
                  .rows = 4,
                  .height = [](std::uint32_t column, std::uint32_t) {
                    // The column is made signed before the multiplication; otherwise -16 would be
                    // converted to a large unsigned number.
                    return static_cast<std::int16_t>(-16 * static_cast<int>(column));
                  }});
  // At x 32 the slope's height is -32 / 4 = -8, so the player stands on the floor and not above or
  // below it.
  sloped.drawable({.x = 32, .y = -8, .z = 32});
  sloped.camera = top_down_camera();
  sloped.work.controlled = 0;
  sloped.work.map = kFieldMap;
  // This writes over the flat field placed by the constructor. The copy in f.built no longer
  // matches, so placing that one again would bring the flat floor back.
  place(sloped, f.game().memory());
  // Sends the walk and then reads the point from the running intent, not from the reply. The text
  // none means that the intent has no such member.
  const auto beyond = [&](std::string_view b) {
    f.run(R"({"cmd": "navigate", "to": [100, 40], "beyond": )" + std::string(b) + "}");
    const json::Value intent = f.session.status()["assist"]["intent"];
    const json::Value* point = json::member(intent, "beyond");
    return point ? json::write_compact(*point) : "none";
  };
  // There is floor at x 120, so the height is -120 / 4 = -30. The next point lies off the floor
  // and takes the target's height, -100 / 4 = -25. A malformed point is dropped without failing
  // the walk.
  EXPECT_EQ(beyond("[120, 60]"), R"({"x":120.0,"y":-30.0,"z":60.0})");
  EXPECT_EQ(beyond("[900, 60.5]"), R"({"x":900.0,"y":-25.0,"z":60.5})");
  EXPECT_EQ(beyond("[120]"), "none");
  EXPECT_EQ(beyond(R"([120, "z"])"), "none");
}

// On the ground the reach slot tells; a screen point's pick carries its own reach.
TEST(FieldCommands, APointThePlayerCannotReachIsRefused) {
  Fielded f;
  // With this slot refusing every point, the destination on the ground fails, yet the same spot
  // given as a screen point is accepted, because its pick already says walk.
  f.session.assistance.reach = [](const field::Field&, const field::Actor&, std::uint32_t,
                                  std::uint32_t, field::V3) { return field::Reach::Invalid; };
  EXPECT_EQ(f.error(R"({"cmd": "navigate", "to": [100, 40]})"),
            "the player cannot reach that point");
  EXPECT_EQ(f.assist(), "null");
  EXPECT_EQ(f.send(R"({"cmd": "navigate", "screen": [100, 40]})")["hit"]["reach"], "walk");
  f.session.assistance.pick = [](const field::Field& field, field::ScreenPoint at) {
    // The real pick is still used and only its reach is changed, so the refusal that follows can
    // come from nothing else.
    auto hit = field.pick(at);
    if (hit) hit->reach = field::Reach::Invalid;
    return hit;
  };
  // The accepted screen walk is still running and must be ended first, or the last check would see
  // that walk instead of showing that the refused one started nothing.
  f.run(R"({"cmd": "assist_stop"})");
  EXPECT_EQ(f.error(R"({"cmd": "navigate", "screen": [100, 40]})"),
            "the player cannot reach that point");
  EXPECT_EQ(f.assist(), "null");
}

TEST(FieldCommands, InteractStartsAnInteractionWithAnotherActor) {
  Fielded f;
  // The reply already shows the interaction under way, in its moving phase, before any frame has
  // run.
  EXPECT_EQ(json::write_compact(f.send(R"({"cmd": "interact", "actor": 1})")["assist"]),
            R"({"intent":{"actor":1,"kind":"interact"},"phase":"moving"})");
}

TEST(FieldCommands, AScheduledAssistRunsDuringInspectionWhileASentOneIsRefused) {
  Fielded f;
  f.session.inspecting = true;
  const std::string line = R"({"cmd": "assist", "intent": {"kind": "interact", "actor": 1}})";
  EXPECT_EQ(f.error(line),
            "first-person inspection keeps the character where it stands: turn it off to walk, "
            "jump, turn the camera or interact");
  // The very line that was just refused is scheduled for offset 0, and inspection stays on. The
  // difference in outcome therefore comes from how the command arrives.
  f.run(R"({"cmd": "schedule", "commands": [[0, )" + line + "]]}");
  f.frames(1);
  EXPECT_EQ(f.session.stopped(), std::nullopt);
  ASSERT_TRUE(f.session.assist());
  EXPECT_EQ(f.session.assist()->intent, assist::Intent(assist::Interact{.actor = 1}));
}

TEST(FieldCommands, ShopQuantityStartsItsOperation) {
  struct Case {
    std::string_view op;
    control::QuantityPresses started;
  };
  // Plus and all share one code, and minus and none the other. The single steps press once, while
  // the other two may press up to 99 times and carry the flag to_limit.
  const std::vector<Case> cases = {
      {"plus", {.presses_left = 1, .code = 1}},
      {"minus", {.presses_left = 1, .code = 0}},
      {"all", {.presses_left = 99, .code = 1, .to_limit = true}},
      {"none", {.presses_left = 99, .code = 0, .to_limit = true}},
  };
  for (const Case& c : cases) {
    Fielded f;
    // The quantity list must be showing before the command is sent, or it is refused whatever the
    // operation is.
    f.quantities_shown(true);
    f.run(R"({"cmd": "shop_quantity", "op": ")" + std::string(c.op) + R"("})");
    EXPECT_EQ(f.session.quantity_presses(), c.started) << c.op;
  }
}

}  // namespace
}  // namespace qel_core::session_testing
