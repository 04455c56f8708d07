/*
 * Plays key, gamepad, wheel and pointer input into PlayerInput and checks the button words that
 * come out frame by frame. Script is the loop: it offers the menu targets, asks for the word, lets
 * the fake menu react to it, and then reports that one frame has run. ColumnTargets closes the
 * circle, since the cursor moved by one word decides what browsing does on the next frame. Other
 * tests call PlayerInput directly and look at its queue of pulses, its target and its remainders.
 */
#include "qel_settings/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qel_settings::player {
namespace {

namespace ctx = qel_core::context;
using A = GameAction;

// Single bits of the word that PlayerInput::buttons returns. The tests compare whole words with
// them or pass one to Script::presses.
constexpr std::uint16_t kDown = 0x0040;
constexpr std::uint16_t kUp = 0x0010;
constexpr std::uint16_t kConfirm = 0x4000;
constexpr std::uint16_t kCancel = 0x2000;
constexpr std::uint16_t kMenu = 0x8000;
constexpr std::uint16_t kStart = 0x0008;

// A column of entries, one a unit of screen height, whose selection the test moves as the game
// would.
class ColumnTargets final : public MenuTargets {
 public:
  explicit ColumnTargets(std::size_t count) : entries(count) {}

  // The x position plays no part. The fraction of y is cut off, so 6.5 and 6.7 both point at entry
  // 6, and a y outside the column points at nothing.
  std::optional<std::size_t> at(float, float y) const override {
    if (y < 0 || y >= static_cast<float>(entries.size())) return std::nullopt;
    return static_cast<std::size_t>(y);
  }
  // An empty answer means the cursor has arrived. With no selection at all the answer is Down.
  std::optional<GameAction> step_toward(std::size_t entry) const override {
    if (!selection) return A::Down;
    if (*selection == entry) return std::nullopt;
    return *selection < entry ? A::Down : A::Up;
  }
  std::optional<std::size_t> selected() const override { return selection; }
  bool confirm() const override { return confirms; }
  std::string_view what() const override { return kind; }
  // Gives nothing past the end, which lets a test shrink the list under a target already chosen.
  std::optional<TargetEntry> entry(std::size_t index) const override {
    if (index >= entries.size()) return std::nullopt;
    return entries[index];
  }

  // The game's cursor follows a fresh press of Down or Up.
  void follow(std::uint16_t word, std::uint16_t before) {
    if (!moves || !selection) return;
    // Bits that were already set in the word before do not count, so a press held for two frames
    // moves the cursor one entry. The cursor stops at both ends of the column instead of wrapping.
    const std::uint16_t fresh = word & ~before;
    if ((fresh & kDown) && *selection + 1 < entries.size()) ++*selection;
    if ((fresh & kUp) && *selection > 0) --*selection;
  }

  std::vector<TargetEntry> entries;
  std::optional<std::size_t> selection = 0;
  bool confirms = true;
  // When false, the cursor ignores presses, which imitates a menu that is stuck.
  bool moves = true;
  // Handed out by what(). The browsing test shows that the number of attempts on a stuck cursor
  // depends on it.
  std::string kind = "item_list";
};

PadContext in(ctx::Context context, std::uint32_t controls = 1) {
  PadContext pad;
  pad.context = context;
  pad.controls = controls;
  return pad;
}

ctx::Menu menu_screen(std::uint8_t screen, bool commands = false, bool open = false) {
  ctx::Menu menu;
  menu.screen = screen;
  menu.commands = commands;
  menu.open = open;
  return menu;
}

// Runs frames one at a time as the view does and keeps the words.
struct Script {
  PlayerInput input;
  GameBindings bindings = GameBindings::defaults();
  PadContext pad = in(ctx::Walk{});
  // Not owned. While it is null, frames run without any browsing.
  ColumnTargets* targets = nullptr;
  std::vector<std::uint16_t> words;
  double now = 0;

  // The order matters: browse sees the cursor as the previous word left it, and the cursor moves
  // after this frame's word is known.
  std::uint16_t frame() {
    if (targets) input.browse(targets);
    const std::uint16_t word = input.buttons(bindings, now, pad);
    // This must come before the word is stored. Afterwards words.back() would be the same word, no
    // bit would look fresh, and the cursor would never move.
    if (targets) targets->follow(word, words.empty() ? 0 : words.back());
    words.push_back(word);
    input.frames_ran(1);
    // The clock counts milliseconds at sixty frames a second.
    now += 1000.0 / 60;
    return word;
  }
  void frames(std::size_t n) {
    for (std::size_t k = 0; k < n; k++) frame();
  }
  // The frames on which a press of the bit began.
  std::vector<std::size_t> presses(std::uint16_t bit) const {
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < words.size(); k++) {
      // A bit set on the very first frame counts as a press. For the words Down, Down, 0, 0, Down
      // the answer is 0 and 4.
      if ((words[k] & bit) && (k == 0 || !(words[k - 1] & bit))) at.push_back(k);
    }
    return at;
  }
};

TEST(PlayerInput, APulsePressesTwoFramesThenReleasesTwoEvenWhileHeld) {
  Script s;
  // The key stays down throughout, yet the third and fourth words are 0: the release half of the
  // pulse masks the held key. The fifth word is the key coming through again.
  s.input.key(s.bindings, "KeyS", true);
  s.input.pulse(Pulse({A::Down}));
  s.frames(5);
  EXPECT_EQ(s.words, (std::vector<std::uint16_t>{kDown, kDown, 0, 0, kDown}));
  EXPECT_TRUE(s.input.pulses.empty());

  PlayerInput fresh;
  fresh.pulse(Pulse({A::Confirm}));
  // A pulse lasts four frames, so five frames reported in one call finish it.
  fresh.frames_ran(5);
  EXPECT_TRUE(fresh.pulses.empty());
}

TEST(PlayerInput, KeysTheBindingsNameAreHeldAndOthersPassedOver) {
  Script s;
  // The answer tells whether the key is bound. An unbound key is not stored among the held ones.
  EXPECT_FALSE(s.input.key(s.bindings, "KeyQ", true));
  EXPECT_TRUE(s.input.held.keys.empty());
  EXPECT_TRUE(s.input.key(s.bindings, "KeyE", true));
  EXPECT_EQ(s.frame(), kConfirm);
  EXPECT_TRUE(s.input.key(s.bindings, "KeyE", false));
  EXPECT_EQ(s.frame(), 0);
  const std::array<bool, 16> buttons{true};  // South
  s.input.gamepad(buttons, {});
  EXPECT_EQ(s.frame(), kConfirm);
  // Under an assignment that swaps the bottom and right face buttons.
  s.pad.assignment = qel_core::action::Assignment::from_bytes({0, 1, 3, 2, 4, 5, 6, 7});
  EXPECT_EQ(s.frame(), kCancel);
}

TEST(PlayerInput, AnEpochChangeDropsQueuedPulsesButOneInItsReleaseHalf) {
  // With 0 frames run, none of the three pulses has begun and all go. With 2 frames run, the first
  // has been pressed and still owes its release, so it stays while the two behind it are dropped.
  for (const std::uint32_t ran : {0u, 2u}) {
    Script s;
    s.pad = in(menu_screen(1));
    // Shows the input screen 1 first, so that the later call with screen 2 is a change. The chosen
    // target is forgotten with it.
    s.input.buttons(s.bindings, 0, s.pad);
    ASSERT_TRUE(s.input.wheel(3, s.pad.context));
    ASSERT_EQ(s.input.pulses.size(), 3u);
    s.input.frames_ran(ran);
    s.input.target = 1;
    s.pad = in(menu_screen(2));
    s.input.buttons(s.bindings, 0, s.pad);
    EXPECT_EQ(s.input.pulses.size(), ran == 0 ? 0u : 1u);
    EXPECT_EQ(s.input.target, std::nullopt);
  }
}

TEST(PlayerInput, EpochsDifferOnlyWhereTheirKindsLook) {
  ctx::Battle page;
  ctx::Battle targeting;
  targeting.targeting = true;
  ctx::Battle attack;
  attack.attack = true;
  ctx::Event event_a{.map = 1};
  ctx::Event event_b{.map = 2};
  ctx::Dialogue choice{.choice = ctx::Choice{2, 0}};
  ctx::Dialogue moved{.choice = ctx::Choice{2, 1}};
  // A change that should cancel queued input differs: another kind of context, a choice appearing,
  // another menu screen, a battle starting to target. Movement inside the same situation does not:
  // the cursor within a choice, the map of an event, the commands flag of a menu.
  const struct {
    ctx::Context a, b;
    bool differ;
  } cases[] = {
      {ctx::Walk{}, ctx::Event{}, true},
      {event_a, event_b, false},
      {ctx::Dialogue{}, choice, true},
      {choice, moved, false},
      {menu_screen(0), menu_screen(3), true},
      {menu_screen(0, true), menu_screen(0), false},
      {page, targeting, true},
      {page, attack, true},
      {ctx::Arena{1}, ctx::Arena{2}, true},
      {ctx::WorldMap{1, 0}, ctx::WorldMap{2, 0}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(epoch(c.b).differs(epoch(c.a)), c.differ) << c.a.index() << " " << c.b.index();
  }
}

TEST(PlayerInput, RunByDefaultTogglesRunWhileWalkingUnlessRunIsHeld) {
  // Run is the Cancel bit. Walking adds it by default and holding ShiftLeft takes it away again.
  // With no direction held, ShiftLeft alone still gives Cancel, and outside walking the default
  // adds nothing.
  const struct {
    std::vector<std::string_view> keys;
    ctx::Context context;
    std::uint16_t word;
  } cases[] = {
      {{"KeyW"}, ctx::Walk{}, kUp | kCancel},
      {{"KeyW", "ShiftLeft"}, ctx::Walk{}, kUp},
      {{"KeyW"}, ctx::Event{}, kUp},
      {{"ShiftLeft"}, ctx::Walk{}, kCancel},
  };
  for (const auto& c : cases) {
    Script s;
    s.input.run_by_default = true;
    s.pad = in(c.context);
    for (const std::string_view key : c.keys) s.input.key(s.bindings, key, true);
    EXPECT_EQ(s.frame(), c.word) << c.keys.size() << " " << c.context.index();
  }
}

TEST(PlayerInput, TheWheelStepsMenusWithAtMostThreePulsesQueued) {
  // Whole notches become pulses and the fraction is kept for later: 0.6 and 0.6 make 1.2, one
  // pulse with 0.2 left. The sign survives, so -1.5 gives one Up and leaves -0.5. Notches beyond
  // the three that fit are discarded, so 5 leaves no rest. Infinity and NaN are refused without
  // touching the rest.
  const struct {
    ctx::Context context;
    std::vector<float> notches;
    bool used;
    std::size_t pulses;
    float rest;
  } cases[] = {
      {menu_screen(1), {5}, true, 3, 0},
      {menu_screen(1), {0.6f, 0.6f}, true, 1, 0.2f},
      {menu_screen(1), {-1.5f}, true, 1, -0.5f},
      {ctx::Dialogue{.choice = ctx::Choice{3, 0}}, {2}, true, 2, 0},
      {ctx::Dialogue{}, {2}, false, 0, 0},
      {ctx::Walk{}, {2}, false, 0, 0},
      {menu_screen(1), {1e30f}, true, 3, 0},
      {menu_screen(1), {std::numeric_limits<float>::infinity()}, false, 0, 0},
      {menu_screen(1), {std::numeric_limits<float>::quiet_NaN()}, false, 0, 0},
  };
  for (const auto& c : cases) {
    PlayerInput input;
    bool used = false;
    // Keeps the answer of the last notch, so 0.6 followed by 0.6 is judged by the second call.
    for (const float notch : c.notches) used = input.wheel(notch, c.context);
    EXPECT_EQ(used, c.used) << c.notches[0];
    EXPECT_EQ(input.pulses.size(), c.pulses) << c.notches[0];
    EXPECT_NEAR(input.wheel_rest, c.rest, 1e-6) << c.notches[0];
    const A step = c.notches[0] < 0 ? A::Up : A::Down;
    for (const Pulse& p : input.pulses) EXPECT_EQ(p.actions, ActionSet{step});
  }
}

TEST(PlayerInput, SidewaysScrollingTurnsTheCameraOnlyWhileWalking) {
  PlayerInput input;
  EXPECT_FALSE(input.scroll_sideways(1, menu_screen(0)));
  EXPECT_EQ(input.mouse.pending, 0);
  // The world map counts as walking here. One unit of scrolling queues 150 of mouse movement.
  EXPECT_TRUE(input.scroll_sideways(1, ctx::WorldMap{}));
  EXPECT_EQ(input.mouse.pending, 150);
  Script s;
  s.input.scroll_sideways(-0.2f, ctx::Walk{});
  EXPECT_EQ(s.frame(), 0x0400);  // CameraLeft
}

// Clicks the entry and runs frames until the targets rest or the frame budget ends.
Script clicked(ColumnTargets& targets, std::size_t entry, std::size_t frames) {
  Script s;
  s.pad = in(menu_screen(1));
  s.targets = &targets;
  // Half an entry down from its top edge, so cutting off the fraction in at() lands on the entry
  // itself.
  s.input.pointer = {{0.0f, static_cast<float>(entry) + 0.5f}};
  EXPECT_TRUE(s.input.click(&targets));
  s.frames(frames);
  return s;
}

TEST(PlayerInput, AClickOnAConfirmEntryConfirmsWhenTheCursorArrivesInTime) {
  // At four frames a pulse, entry 5 takes about 20 frames to reach and entry 95 about 380. Both
  // fit in the 600 frames and the cursor arrives both times, but by the later arrival the confirm
  // has lapsed.
  for (const auto& [entry, confirms] : {std::pair{5u, 1u}, std::pair{95u, 0u}}) {
    ColumnTargets targets(100);
    const Script s = clicked(targets, entry, 600);
    EXPECT_EQ(targets.selection, entry);
    EXPECT_EQ(s.presses(kConfirm).size(), confirms) << entry;
    EXPECT_EQ(s.presses(kDown).size(), entry);
    EXPECT_EQ(s.input.target, std::nullopt);
  }
  ColumnTargets plain(10);
  plain.confirms = false;
  EXPECT_TRUE(clicked(plain, 3, 100).presses(kConfirm).empty());
  EXPECT_EQ(plain.selection, 3u);
}

TEST(PlayerInput, BrowsingGivesUpOnAStuckCursorAndDoesNotRetryWhereThePointerRests) {
  // The cursor never moves, so the count of Down presses is the count of attempts: three for
  // item_list and one for battle_ring. Forty frames leave room for more, which shows that browsing
  // stopped by itself.
  for (const auto& [kind, steps] : {std::pair{"item_list", 3u}, std::pair{"battle_ring", 1u}}) {
    ColumnTargets targets(10);
    targets.moves = false;
    targets.kind = kind;
    Script s;
    s.pad = in(menu_screen(1));
    s.targets = &targets;
    s.input.pointer = {{0.0f, 6.5f}};
    s.input.pointer_moved = true;
    s.frames(40);
    EXPECT_EQ(s.presses(kDown).size(), steps) << kind;
    EXPECT_EQ(s.input.hover, 6u);
    // Still entry 6. The pointer has moved, but the remembered hover keeps the attempts from
    // starting again.
    s.input.pointer = {{0.0f, 6.7f}};
    s.input.pointer_moved = true;
    s.frames(40);
    EXPECT_EQ(s.presses(kDown).size(), steps) << kind;
    // Pointing elsewhere starts afresh.
    s.input.pointer = {{0.0f, 8.5f}};
    s.input.pointer_moved = true;
    s.frames(40);
    EXPECT_EQ(s.presses(kDown).size(), 2 * steps) << kind;
  }
}

TEST(PlayerInput, AnEntryThatPressesItsActionIsPressedOnceOrTwice) {
  for (const bool twice : {false, true}) {
    ColumnTargets targets(4);
    // This entry carries an action of its own, so a click presses Menu directly. No Down is sent
    // and the selection stays at 0.
    targets.entries[2] = {A::Menu, twice};
    const Script s = clicked(targets, 2, 20);
    EXPECT_EQ(s.presses(kMenu).size(), twice ? 2u : 1u);
    EXPECT_TRUE(s.presses(kDown).empty());
    EXPECT_EQ(targets.selection, 0u);
  }
  // An entry the menu no longer has is let go.
  ColumnTargets shrinking(4);
  Script s;
  s.targets = &shrinking;
  s.pad = in(menu_screen(1));
  // The target is set while entry 3 exists. After the resize entry(3) gives nothing, and browsing
  // has to drop the target instead of stepping toward it.
  s.input.target = 3;
  shrinking.entries.resize(2);
  s.frames(8);
  EXPECT_EQ(s.input.target, std::nullopt);
  EXPECT_TRUE(s.presses(kDown).empty());
}

TEST(PlayerInput, ClicksWhilePausedQueueOneStart) {
  Script s;
  s.pad.paused = true;
  // One frame lets the input learn that the game is paused. The PlayerInput below has seen no such
  // frame, so its click and unpause do nothing.
  s.frame();
  ColumnTargets targets(3);
  for (int k = 0; k < 5; k++) EXPECT_TRUE(s.input.click(&targets));
  EXPECT_TRUE(s.input.click(nullptr));
  s.frames(10);
  // Frame 0 ran before the clicks, so the single Start begins on frame 1. Six clicks, with or
  // without targets, still make one press.
  EXPECT_EQ(s.presses(kStart), (std::vector<std::size_t>{1}));
  PlayerInput running;
  EXPECT_FALSE(running.unpause());
  EXPECT_FALSE(running.click(nullptr));
  EXPECT_TRUE(running.pulses.empty());
}

TEST(PlayerInput, MenuInTheTopMenuBacksOutWithCancelPresses) {
  // The fake screen never changes, so backing out runs until it gives up after eight Cancel
  // presses. With the commands showing they follow every 4 frames, the length of one pulse; with
  // open set they are 30 frames apart, ending at 210 although 300 frames run. With neither flag,
  // neither Cancel nor Menu is sent.
  const struct {
    bool commands;
    bool open;
    std::vector<std::size_t> cancels;
  } cases[] = {
      {true, false, {0, 4, 8, 12, 16, 20, 24, 28}},
      {false, true, {0, 30, 60, 90, 120, 150, 180, 210}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    Script s;
    s.pad = in(menu_screen(0, c.commands, c.open));
    s.input.key(s.bindings, "Tab", true);
    s.frame();
    // The key is down for one frame, so the later presses come from the sequence and not from a
    // held key.
    s.input.key(s.bindings, "Tab", false);
    s.frames(299);
    EXPECT_EQ(s.presses(kCancel), c.cancels) << c.commands << c.open;
    EXPECT_TRUE(s.presses(kMenu).empty());
  }
  // Elsewhere Menu reaches the game.
  Script other;
  other.pad = in(menu_screen(2, true, true));
  other.input.key(other.bindings, "Tab", true);
  EXPECT_EQ(other.frame(), kMenu);
  EXPECT_TRUE(other.input.pulses.empty());
  // On the world map the top menu backs out too.
  Script world;
  world.pad = in(menu_screen(0, true), 0);
  world.pad.world_map = true;
  world.input.key(world.bindings, "Tab", true);
  EXPECT_EQ(world.frame(), kCancel);
}

TEST(PlayerInput, AttacksPointedWhileTheFirstAttackIsAwaitedAreNoted) {
  ctx::Battle battle;
  battle.attack = true;
  battle.page = 5;
  Script s;
  s.pad = in(battle, 0);
  s.pad.attack = true;
  // The input has to see a frame with the attack pending before it can note a pointed attack.
  s.frame();
  EXPECT_TRUE(s.input.first_attack_awaited);
  const std::array<A, 1> weak{A::AttackWeak};
  s.input.press_pointed(weak);
  EXPECT_TRUE(s.input.attack_pointed);
  EXPECT_EQ(s.frame(), 0x1000);
  EXPECT_TRUE(s.input.attack_pointed);  // the pointed press itself leaves the note
  // Together with the frame above these make four, the length of a pulse, so the word that follows
  // comes from the key.
  s.frames(3);
  s.input.key(s.bindings, "KeyW", true);
  // On this battle page KeyW gives an attack bit, where it gives Up while walking.
  EXPECT_EQ(s.frame(), 0x1000);
  EXPECT_FALSE(s.input.attack_pointed);  // the player's own attack input takes over
  s.input.key(s.bindings, "KeyW", false);
  s.input.press_pointed(weak);
  // Leaving the battle drops the note even though no attack key was pressed.
  s.pad = in(ctx::Walk{});
  s.frame();
  EXPECT_FALSE(s.input.attack_pointed);
}

TEST(PlayerInput, ClearForgetsAllButTheEntryGivenUpOn) {
  Script s;
  s.input.key(s.bindings, "KeyW", true);
  s.input.pulse(Pulse({A::Down}));
  s.input.mouse.pending = 100;
  s.input.assisted = {A::Jump};
  s.input.hover = 4;
  s.input.target = 2;
  s.input.wheel_rest = 0.5f;
  s.input.zoom_repeat.active = true;
  s.input.clear();
  // A zero word covers the held key, the queued pulse, the pending mouse movement and the assisted
  // action together.
  EXPECT_EQ(s.frame(), 0);
  // The hover survives because it is what stops browsing from trying again on an entry it gave up
  // on while the pointer rests there.
  EXPECT_EQ(s.input.hover, 4u);
  EXPECT_EQ(s.input.target, std::nullopt);
  EXPECT_EQ(s.input.wheel_rest, 0);
  EXPECT_FALSE(s.input.zoom_repeat.active);
}

TEST(PlayerInput, ZoomStepsRepeatWhileTheRightStickHoldsASlice) {
  PlayerInput input;
  const std::array<bool, 16> none{};
  const auto stick = [&](float y) { input.gamepad(none, std::array<float, 4>{0, 0, 0, y}); };
  // The first step comes at once, the next after 400 ms and later ones every 150 ms: 0, 400, 550,
  // 700. Reversing at 701 steps at once and starts the long wait anew, so 1100 is one millisecond
  // early. A frame that is not allowed, or a centred stick, also resets the wait, hence the
  // immediate steps at 1103 and 1105.
  const struct {
    float y;  // the gamepad's right stick y, down positive
    bool allowed;
    double now;
    std::int32_t steps;
  } frames[] = {
      {1, true, 0, 1},      {1, true, 399, 0},    {1, true, 400, 1},    {1, true, 549, 0},
      {1, true, 550, 1},    {1, true, 700, 1},    {-1, true, 701, -1},  {-1, true, 1100, 0},
      {-1, true, 1101, -1}, {-1, false, 1102, 0}, {-1, true, 1103, -1}, {0, true, 1104, 0},
      {1, true, 1105, 1},
  };
  for (std::size_t k = 0; k < std::size(frames); ++k) {
    stick(frames[k].y);
    EXPECT_EQ(input.zoom_steps(frames[k].allowed, frames[k].now), frames[k].steps) << "frame " << k;
  }
}

}  // namespace
}  // namespace qel_settings::player
