/*
 * Pins down the game bindings: splitting and checking input names, editing a set, finding the
 * actions that held inputs mean, and reading and writing JSON. It also covers the mouse, whose
 * movement is turned into timed presses of the camera buttons. Edits return a new set or a refusal
 * and leave their source alone, so results are compared with an unchanged base. Held inputs are
 * key names plus two bit masks, and the bit numbers in the tests follow the order of the input
 * name tables.
 */
#include "qel_settings/bindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qel_settings::bindings {
namespace bindings_test {
namespace {

using A = GameAction;
using Names = std::vector<std::string>;

GameBindings defaults() { return GameBindings::defaults(); }

// Uses at, so an action without an entry throws instead of passing for one with empty lists.
const GameBinding& play(const GameBindings& b, A action) { return b.play.at(action); }

std::string message(const Check& check) { return check ? "ok" : check.error(); }

// The bindings read from the text, as their one-line text, or the refusal.
std::string reading(std::string_view text) {
  // Two stages can fail: text that is not JSON gives a fixed answer, while JSON that does not fit
  // the type gives the reader's message with its position.
  auto document = json::parse(text);
  if (!document) return "not JSON";
  auto read = qel_settings::read<GameBindings>(document->root());
  return read ? qel_settings::diagnostic(*read) : read.error().message();
}

TEST(GameBinding, ParseSplitsAtBlanksAndCommasAndDropsEmptyPieces) {
  const GameBinding b = GameBinding::parse("KeyE, Backslash", "", " ");
  EXPECT_EQ(b.keyboard, (Names{"KeyE", "Backslash"}));
  EXPECT_TRUE(b.gamepad.empty());
  EXPECT_TRUE(b.mouse.empty());
  // Runs of commas, tabs, newlines and blanks leave empty pieces, which are dropped.
  EXPECT_EQ(GameBinding::parse(",,KeyA\t,\nKeyB  ", "Up,Down", "x").keyboard,
            (Names{"KeyA", "KeyB"}));
  EXPECT_EQ(GameBinding::parse("", "", "x").mouse, (Names{"x"}));  // checks no name
  const GameBinding all = GameBinding::parse("KeyA", "South", "MouseLeft");
  EXPECT_EQ(all.inputs(), (std::vector<std::string_view>{"KeyA", "South", "MouseLeft"}));
}

TEST(InputNames, EachNameHasItsBitAndNoOtherNameHasOne) {
  for (std::size_t k = 0; k < kGamepadInputNames.size(); k++) {
    // The result is the bit's index, 0 for South and 16 for LStickUp, not a mask as with the
    // function of the same name in qel_settings::controls.
    EXPECT_EQ(gamepad_bit(kGamepadInputNames[k]), k) << kGamepadInputNames[k];
    EXPECT_EQ(mouse_bit(kGamepadInputNames[k]), std::nullopt);
  }
  for (std::size_t k = 0; k < kMouseButtonNames.size(); k++) {
    EXPECT_EQ(mouse_bit(kMouseButtonNames[k]), k);
    EXPECT_EQ(gamepad_bit(kMouseButtonNames[k]), std::nullopt);
  }
  // Near misses: a letter too few, a letter too many, a wrong case or one changed letter at the
  // start or end. A lookup that trusts the length or only part of a name would accept some of
  // them.
  for (const std::string_view name :
       {"", "U1", "R2", "up", "Eest", "Sout", "South ", "XStickUp", "LStickUq", "RStickDowN",
        "LStickRighT", "Mouse", "MouseLefT", "MouseRights", "mouseleft", "KeyW"}) {
    EXPECT_EQ(gamepad_bit(name), std::nullopt) << name;
    EXPECT_EQ(mouse_bit(name), std::nullopt) << name;
  }
}

// The result points at a list inside the binding itself, so writing through it edits the binding.
// It is null for a name that fits no list, and Escape is refused on purpose although it is a real
// key code.
TEST(GameBinding, ListOfAnInputIsDecidedByItsName) {
  GameBinding b;
  EXPECT_EQ(b.list_mut("RStickLeft"), &b.gamepad);
  EXPECT_EQ(b.list_mut("Up"), &b.gamepad);  // never the keyboard's ArrowUp
  EXPECT_EQ(b.list_mut("MouseMiddle"), &b.mouse);
  EXPECT_EQ(b.list_mut("ArrowUp"), &b.keyboard);
  EXPECT_EQ(b.list_mut("up"), nullptr);
  EXPECT_EQ(b.list_mut("Escape"), nullptr);
}

// Counts and duplicates are checked ahead of names, even across lists: the second row has the
// unknown key Nope, but South given twice is what gets reported. Among the names, the keyboard
// comes before the gamepad, so Up is reported and not Escape. Four inputs of a kind are still
// allowed.
TEST(GameBinding, ValidateReportsTheFirstBrokenRule) {
  const std::string kPads =
      "South, East, West, North, L1, R1, LT, RT, Back, Start, L3, R3, Up, Down, Left, Right, "
      "LStickUp, LStickDown, LStickLeft, LStickRight, RStickUp, RStickDown, RStickLeft, "
      "RStickRight";
  const struct {
    GameBinding binding;
    std::string outcome;
  } cases[] = {
      {GameBinding::parse("KeyA KeyB KeyC KeyD", "South", "MouseLeft"), "ok"},
      {GameBinding::parse("Nope", "South South", ""),
       "an action has at most four distinct inputs of each kind"},
      {GameBinding::parse("KeyA KeyB KeyC KeyD KeyE", "", ""),
       "an action has at most four distinct inputs of each kind"},
      {GameBinding::parse("", "", "MouseLeft MouseLeft"),
       "an action has at most four distinct inputs of each kind"},
      {GameBinding::parse("KeyA Up", "Escape", ""),
       "Up is not a KeyboardEvent.code name such as KeyW or Space"},
      {GameBinding::parse("", "ArrowUp", ""), "ArrowUp is not a gamepad input (" + kPads + ")"},
      {GameBinding::parse("", "", "Mouse4"),
       "Mouse4 is not a mouse button (MouseLeft, MouseRight, MouseMiddle)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message(c.binding.validate()), c.outcome) << qel_settings::diagnostic(c.binding);
}

TEST(GameBindings, DefaultsAreValidAndComeFromTheirTexts) {
  const GameBindings b = defaults();
  EXPECT_EQ(message(b.validate()), "ok");
  EXPECT_EQ(b.play.size(), 15u);
  EXPECT_EQ(b.attack.size(), 4u);
  EXPECT_EQ(play(b, A::Confirm), GameBinding::parse("KeyE Backslash", "South", "MouseLeft"));
  EXPECT_EQ(play(b, A::CameraLeft).gamepad, (Names{"L1", "RStickLeft"}));
  EXPECT_EQ(b.attack.at(A::AttackEnd), GameBinding::parse("KeyD", "East", ""));
  // Gathers the keys of both contexts in sorted order, each once: KeyW serves Up in one set and
  // AttackWeak in the other but is listed a single time.
  const auto keys = b.keys();
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
            (Names{"ArrowLeft", "ArrowRight", "Backslash", "Backspace", "Digit1", "Digit2", "Enter",
                   "KeyA", "KeyD", "KeyE", "KeyF", "KeyS", "KeyW", "ShiftLeft", "ShiftRight",
                   "Space", "Tab"}));
  EXPECT_TRUE(b.binds_key("KeyW"));
  EXPECT_FALSE(b.binds_key("KeyQ"));
}

TEST(GameBindings, WithInputJoinsTheListAndLeavesActionsOfOtherButtons) {
  const GameBindings base = defaults();

  // A fifth key drops the oldest.
  GameBindings four = base;
  // Four is the limit, so adding KeyU pushes out KeyW at the front and moves the others up.
  four.play[A::Up].keyboard = {"KeyW", "KeyI", "ArrowUp", "Numpad8"};
  auto fifth = four.with_input(InputContext::Play, A::Up, "KeyU");
  ASSERT_TRUE(fifth);
  EXPECT_EQ(play(*fifth, A::Up).keyboard, (Names{"KeyI", "ArrowUp", "Numpad8", "KeyU"}));

  // A key the action has keeps its place, yet still leaves other buttons' actions.
  GameBindings shared = base;
  // Down has KeyS by default, so the key is now held by two different buttons, which the call must
  // sort out even though Up gains nothing new.
  shared.play[A::Up].keyboard = {"KeyW", "KeyS"};
  auto again = shared.with_input(InputContext::Play, A::Up, "KeyS");
  ASSERT_TRUE(again);
  EXPECT_EQ(play(*again, A::Up).keyboard, (Names{"KeyW", "KeyS"}));
  EXPECT_TRUE(play(*again, A::Down).keyboard.empty());

  // By default East sits on both Cancel and Run, and giving it to Menu takes it from both.
  // AttackEnd in the other context uses East too and keeps it.
  auto menu = base.with_input(InputContext::Play, A::Menu, "East");
  ASSERT_TRUE(menu);
  EXPECT_EQ(play(*menu, A::Menu).gamepad, (Names{"West", "East"}));
  EXPECT_TRUE(play(*menu, A::Cancel).gamepad.empty());
  EXPECT_TRUE(play(*menu, A::Run).gamepad.empty());
  EXPECT_EQ(menu->attack, base.attack);

  // Cancel and Run count as one button, so asking for East on Run leaves it on Cancel as well and
  // nothing changes.
  auto run = base.with_input(InputContext::Play, A::Run, "East");
  ASSERT_TRUE(run);
  EXPECT_EQ(*run, base);

  // An action without an entry gets one; the other context is never touched.
  auto added = base.with_input(InputContext::Attack, A::AttackWeak, "MouseMiddle");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->attack.at(A::AttackWeak).mouse, (Names{"MouseMiddle"}));
  // Starts without any entries, so the call has to create the one for Jump and put Space in the
  // list its name decides.
  GameBindings empty{{}, {}};
  auto fresh = empty.with_input(InputContext::Play, A::Jump, "Space");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(play(*fresh, A::Jump), GameBinding::parse("Space", "", ""));
}

TEST(GameBindings, WithInputRefusesNamesOfNoKind) {
  const GameBindings base = defaults();
  // The empty name is refused like the others, with a message that starts at the blank before
  // "is".
  for (const std::string_view name : {"Foo", "up", "mouseleft", ""}) {
    auto refused = base.with_input(InputContext::Play, A::Up, name);
    ASSERT_FALSE(refused) << name;
    EXPECT_EQ(refused.error(), std::string(name) + " is not a key, gamepad input or mouse button");
  }
}

TEST(GameBindings, WithoutInputRemovesOnlyFromThatActionAndNeverFails) {
  const GameBindings base = defaults();
  // East is shared with Run, yet only the named action loses it. This differs from with_input,
  // which also edits other actions.
  const GameBindings less = base.without_input(InputContext::Play, A::Cancel, "East");
  EXPECT_TRUE(play(less, A::Cancel).gamepad.empty());
  EXPECT_EQ(play(less, A::Run).gamepad, (Names{"East"}));
  // The entry stays behind with an empty list; it is not erased.
  EXPECT_EQ(less.play.count(A::Cancel), 1u);
  // Removing what is not there returns an equal set: Up has no entry in the attack context, and
  // Foo is no input at all.
  EXPECT_EQ(base.without_input(InputContext::Attack, A::Up, "KeyW"), base);
  EXPECT_EQ(base.without_input(InputContext::Play, A::Up, "Foo"), base);
}

TEST(GameBindings, ValidateKeepsActionsInTheirContextAndInputsToOneButton) {
  // Applies one edit to a fresh copy of the defaults, so the reported fault can only come from
  // that edit.
  const auto with = [](auto edit) {
    GameBindings b = defaults();
    edit(b);
    return message(b.validate());
  };
  // An empty binding is enough to be refused, since the rule looks at which set the action is in
  // and not at its inputs.
  EXPECT_EQ(with([](GameBindings& b) { b.play[A::AttackWeak] = {}; }),
            "AttackWeak belongs to the attack context");
  EXPECT_EQ(with([](GameBindings& b) { b.attack[A::Up] = {}; }), "Up belongs to the play context");
  // The default Up already has KeyW, and the two actions belong to different buttons. The message
  // names them in action order, not in the order of the edit.
  EXPECT_EQ(with([](GameBindings& b) { b.play[A::Jump].keyboard.push_back("KeyW"); }),
            "KeyW holds both Up and Jump");
  EXPECT_EQ(with([](GameBindings& b) { b.play[A::Run].keyboard.push_back("KeyF"); }), "ok");
  EXPECT_EQ(with([](GameBindings& b) { b.attack[A::AttackEnd].gamepad.push_back("X"); }),
            std::string("X is not a gamepad input (South, East, West, North, L1, R1, LT, RT, "
                        "Back, Start, L3, R3, Up, Down, Left, Right, LStickUp, LStickDown, "
                        "LStickLeft, LStickRight, RStickUp, RStickDown, RStickLeft, RStickRight)"));
}

TEST(GameBindings, HeldActionsWithTheAttackSetShadowingThePlaySet) {
  const GameBindings b = defaults();
  // With attack on, an input bound in the attack set no longer reaches the play set: KeyW gives
  // AttackWeak without Up. Inputs that set does not bind fall through, so ArrowLeft still turns
  // the camera. Bit 1 is East and gives both Cancel and Run, and the mouse mask 0xF8 has only bits
  // above the three buttons, which mean nothing.
  const struct {
    std::vector<std::string> keys;
    std::uint32_t gamepad;
    std::uint8_t mouse;
    bool attack;
    ActionSet outcome;
  } cases[] = {
      {{"KeyW"}, 0, 0, false, {A::Up}},
      {{"KeyW"}, 0, 0, true, {A::AttackWeak}},
      {{"ArrowLeft"}, 0, 0, true, {A::CameraLeft}},
      {{}, 1u << 0, 0, true, {A::AttackFierce}},
      {{"Space"}, 0, 0, true, {A::Jump}},
      {{}, 1u << 16, 0, false, {A::Up}},
      {{}, 1u << 1, 0, false, {A::Cancel, A::Run}},
      {{}, 0, 1, false, {A::Confirm}},
      {{}, 0, 1, true, {A::Confirm}},
      {{"Escape", "Upp"}, 0, 0xF8, false, {}},
  };
  for (const auto& c : cases) {
    Held held;
    held.keys.insert(c.keys.begin(), c.keys.end());
    held.gamepad = c.gamepad;
    held.mouse = c.mouse;
    EXPECT_EQ(b.actions(held, c.attack), c.outcome) << c.gamepad << " " << c.attack;
  }
  // A misspelt name is never held, whatever is held.
  GameBindings misspelt{{}, {}};
  misspelt.play[A::Up] = GameBinding::parse("Upp", "Upp", "Upp");
  Held held;
  // The masks cover the 24 gamepad names and the three mouse buttons, so a misspelt name that fell
  // back to some bit would show up as held.
  held.gamepad = 0xFFFFFF;
  held.mouse = 0x07;
  EXPECT_TRUE(misspelt.actions(held, false).empty());
}

// Axes come as left x, left y, right x, right y, and negative y is up. The left stick can hold two
// directions at once, while the right one holds only its stronger direction: 0.6 with -0.7 gives
// just RStickUp, and a tie goes to the horizontal.
TEST(Held, SetGamepadReadsButtonsAndStickDirections) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    std::vector<float> axes;
    std::uint32_t mask;
  } cases[] = {
      {{0, 0, 0.6f, -0.7f}, 1u << 20},
      {{0, 0, 0.7f, 0.7f}, 1u << 23},
      {{0, 0, -0.7f, 0.7f}, 1u << 22},
      {{0.6f, -0.7f}, (1u << 16) | (1u << 19)},
      {{-0.51f, 0.51f, 0, 0}, (1u << 17) | (1u << 18)},
      {{0.5f, -0.5f, 0.5f, 0.5f}, 0},
      {{0.9f}, 1u << 19},
      {{0, -0.9f, 0.9f}, (1u << 16) | (1u << 23)},
      {{0, 0, kNaN, -0.9f}, 0},
      {{0, 0, 0.9f, kInf}, 0},
      {{kNaN, kNaN}, 0},
      {{}, 0},
  };
  for (const auto& c : cases) {
    Held held;
    // Starts with a full mask, so bits that the call fails to clear would show.
    held.gamepad = 0xFFFFFFFF;
    held.set_gamepad({}, c.axes);
    EXPECT_EQ(held.gamepad, c.mask) << c.axes.size();
  }
  Held held;
  // Twenty pressed buttons must still give only 16 bits, because the bits above belong to the
  // stick directions.
  std::array<bool, 20> many{};
  many.fill(true);
  held.set_gamepad(many, {});
  EXPECT_EQ(held.gamepad, 0xFFFFu);
  std::array<bool, 16> two{};
  two[0] = two[15] = true;
  held.set_gamepad(two, {});
  EXPECT_EQ(held.gamepad, 0x8001u);
  EXPECT_TRUE(held.holds("South"));
  EXPECT_TRUE(held.holds("Right"));
  EXPECT_FALSE(held.holds("East"));
}

// The sign of pending picks the direction and its size is the time left to hold. Each turn takes
// off the time since the turn before, stopping at zero: 10 less 16 gives 0 but still reports that
// frame's press, and -30 becomes -14 after 16.
TEST(Mouse, TurnHoldsTheCameraButtonForThePendingTime) {
  Mouse m;
  EXPECT_EQ(m.turn(0), std::nullopt);
  m.pending = 10;
  EXPECT_EQ(m.turn(16), A::CameraRight);
  EXPECT_EQ(m.pending, 0);
  EXPECT_EQ(m.turn(32), std::nullopt);
  m.pending = -30;
  EXPECT_EQ(m.turn(48), A::CameraLeft);
  EXPECT_EQ(m.pending, -14);
  EXPECT_EQ(m.turn(40), A::CameraLeft);  // time going back decays nothing
  EXPECT_EQ(m.pending, -14);
}

// Movement adds up across calls until it passes the dead zone of 40. Two moves of 30 make 60, and
// the 20 beyond it count four times each, giving 80, or 40 at sensitivity 50. After a gap of 150
// the first move is forgotten and the second stays below the dead zone; at 100 it still counts.
TEST(Mouse, TheDeadZoneCarriesOverBurstsCloseTogether) {
  const struct {
    double gap;
    std::uint16_t sensitivity;
    double pending;
  } cases[] = {
      {50, 100, (60 - 40) * 4.0},
      {100, 50, (60 - 40) * 4.0 * 0.5},
      {150, 100, 0},
  };
  for (const auto& c : cases) {
    Mouse m;
    m.turn(1000);
    m.moved(30, c.sensitivity, 40);
    EXPECT_EQ(m.pending, 0);
    // moved is given no time, so the gap between the moves is known only through the turn calls.
    m.turn(1000 + c.gap);
    m.moved(30, c.sensitivity, 40);
    EXPECT_DOUBLE_EQ(m.pending, c.pending) << c.gap;
  }
  Mouse far;
  // Pending time is capped at 400 either way, so a huge jump cannot keep the camera turning for
  // long, and a NaN is ignored instead of spoiling the sum.
  far.moved(1e6f, 100, 0);
  EXPECT_EQ(far.pending, 400);
  far.moved(std::numeric_limits<float>::quiet_NaN(), 100, 0);
  EXPECT_EQ(far.pending, 400);
  // A scroll step is worth 150: 400 less 150 leaves 250, and ten more steps run into the cap on
  // the other side.
  far.scrolled(-1);
  EXPECT_EQ(far.pending, 250);
  far.scrolled(-10);
  EXPECT_EQ(far.pending, -400);
  far.scrolled(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(far.pending, -400);
}

TEST(GameBindingsJson, ReadsMissingSetsAsDefaultsAndRefusesUnknownMembers) {
  const GameBindings d = defaults();
  GameBindings only_attack = d;
  only_attack.play.clear();
  // An empty set and a missing one differ: play given as {} stays empty, while the absent attack
  // gets its defaults. An empty array likewise falls back to the defaults, and an array with two
  // empty objects gives two empty sets.
  EXPECT_EQ(reading(R"({"play": {}})"), qel_settings::diagnostic(only_attack));
  EXPECT_EQ(reading("{}"), qel_settings::diagnostic(d));
  EXPECT_EQ(reading("[]"), qel_settings::diagnostic(d));
  EXPECT_EQ(reading(R"([{}, {}])"), qel_settings::diagnostic(GameBindings{{}, {}}));

  GameBindings jump = d;
  jump.play = {{A::Jump, GameBinding::parse("KeyJ", "", "")}};
  // Actions are map keys, so the later Jump replaces the earlier one whole. Its value is in array
  // form, where the first element is the keyboard list.
  EXPECT_EQ(reading(R"({"play": {"Jump": {"keyboard": ["Space"]}, "Jump": [["KeyJ"]]}})"),
            qel_settings::diagnostic(jump));

  EXPECT_EQ(reading(R"({"play": {}, "extra": 1})"),
            "unknown field `extra`, expected `play` or `attack` at line 1 column 20");
  // Members of a struct, unlike actions, may not appear twice.
  EXPECT_EQ(reading(R"({"play": {}, "play": {}})"), "duplicate field `play` at line 1 column 19");
  EXPECT_EQ(reading(R"({"play": {"Jump": {"mouse": [], "mouse": []}}})"),
            "duplicate field `mouse` at line 1 column 39");
  // The expected names include the attack actions even inside play; keeping actions to their own
  // context is a rule of validate.
  EXPECT_EQ(reading(R"({"play": {"jump": {}}})"),
            "unknown variant `jump`, expected one of `Up`, `Down`, `Left`, `Right`, `Confirm`, "
            "`Cancel`, `Run`, `Jump`, `Menu`, `CameraLeft`, `CameraRight`, `Start`, `Select`, "
            "`L2`, `R2`, `AttackWeak`, `AttackStrong`, `AttackFierce`, `AttackEnd` at line 1 "
            "column 16");
  EXPECT_EQ(reading(R"({"play": {"Up": {"keys": []}}})"),
            "unknown field `keys`, expected one of `keyboard`, `gamepad`, `mouse` at line 1 "
            "column 23");
  EXPECT_EQ(reading(R"({"play": {"Up": {"keyboard": [1]}}})"),
            "invalid type: integer `1`, expected a string at line 1 column 31");
  EXPECT_EQ(reading(R"({"play": []})"),
            "invalid type: sequence, expected a map at line 1 column 11");
}

// Inside one binding a missing list means no inputs, not the default ones. In array form the order
// is keyboard, gamepad, mouse, and trailing lists may be left out.
TEST(GameBindingsJson, ABindingReadsWithEmptyListsForMissingMembers) {
  auto document = json::parse(R"({"keyboard": ["KeyE", "Backslash"]})");
  ASSERT_TRUE(document);
  auto read = qel_settings::read<GameBinding>(document->root());
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, GameBinding::parse("KeyE Backslash", "", ""));
  auto positional = json::parse(R"([["KeyA"], ["South"]])");
  ASSERT_TRUE(positional);
  EXPECT_EQ(qel_settings::read<GameBinding>(positional->root()),
            GameBinding::parse("KeyA", "South", ""));
}

TEST(GameBindingsJson, TheDefaultsWriteEveryListAndReadBackEqual) {
  const GameBindings d = defaults();
  // Members are written in their own order, with Up first, and not sorted by name as in the
  // generic form. Empty lists are written too.
  const std::string text = json::write_compact(qel_settings::to_json(d));
  EXPECT_TRUE(text.starts_with(
      R"({"play":{"Up":{"keyboard":["KeyW"],"gamepad":["Up","LStickUp"],"mouse":[]},"Down":{)"))
      << text;
  EXPECT_NE(
      text.find(
          R"(},"attack":{"AttackWeak":{"keyboard":["KeyW"],"gamepad":["North"],"mouse":[]},)"),
      std::string::npos);
  auto document = json::parse(text);
  ASSERT_TRUE(document);
  auto back = qel_settings::read<GameBindings>(document->root());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, d);
  // Walks the parsed document instead of the typed result, because the reader fills in missing
  // lists and would hide one that was not written.
  const json::Value generic = document->value();
  std::size_t bindings = 0;
  for (const char* set : {"play", "attack"}) {
    for (const auto& [action, binding] : generic[set].items()) {
      EXPECT_EQ(binding.size(), 3u) << action;
      for (const char* list : {"keyboard", "gamepad", "mouse"}) EXPECT_TRUE(binding.contains(list));
      bindings++;
    }
  }
  // Fifteen play actions and four attack actions; the count also shows that the loops above really
  // ran.
  EXPECT_EQ(bindings, 19u);
  EXPECT_EQ(qel_settings::diagnostic(GameBinding::parse("KeyE", "", "")),
            R"(GameBinding { keyboard: ["KeyE"], gamepad: [], mouse: [] })");
}

TEST(InputContext, ReadsAndWritesItsNames) {
  const auto read_context = [](std::string_view text) {
    auto document = json::parse(text);
    // The parsed document is used unchecked, so these texts must be valid JSON, quotes included.
    // The quotes count for the position as well, which puts the end of "play" at column 6.
    auto read = qel_settings::read<InputContext>(document->root());
    return read ? qel_settings::diagnostic(*read) : read.error().message();
  };
  EXPECT_EQ(read_context(R"("Attack")"), "Attack");
  EXPECT_EQ(read_context(R"("Play")"), "Play");
  EXPECT_EQ(read_context(R"("play")"),
            "unknown variant `play`, expected `Play` or `Attack` at line 1 column 6");
  EXPECT_EQ(json::write_compact(qel_settings::to_json(InputContext::Attack)), R"("Attack")");
}

}  // namespace
}  // namespace bindings_test
}  // namespace qel_settings::bindings
