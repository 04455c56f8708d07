// The touch deck: the controls of each situation, the layout's sizes, the stick's ways and
// hysteresis, taps, drags, latches and labels, driven through the deck's own calls.

#include "qel_assist/touch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace qel_assist::touch {
namespace {

namespace ctx = qel_core::context;
using A = GameAction;
using K = Control::Kind;
using SK = Slot::Kind;

Control c(K kind) { return Control::of(kind); }

const Rect kWideWindowPicture{160, 0, 960, 800};  // 1280 × 800 with bands of 160

// The braces follow the field order of Situation: context, script buttons, whether an assist is
// running, whether there is a map.
Situation walk(std::uint16_t buttons = 0, bool assisting = false, bool map = false) {
  return {ctx::Walk{}, buttons, assisting, map};
}

// The pointer refers into deck.widgets and is null when the situation does not offer the control.
// Tests take the centre out of it before they arrange the deck again, because a new arrangement
// may replace the widgets.
const Rect* widget(const Deck& deck, Control control) {
  for (const auto& [w, r] : deck.widgets) {
    if (w == control) return &r;
  }
  return nullptr;
}

std::array<float, 2> centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

TEST(TouchLayout, WideWindowGivesTheBandSizes) {
  // L2 in the script buttons puts a button in the column above the stick.
  const Layout l = layout(1280, 800, kWideWindowPicture, 1, walk(0x0001));
  // The sizes hang on the unit: the stick radius is 0.75 of it (40.55 of 54.06) and the primary
  // button is 1.45 units wide (78.39).
  EXPECT_NEAR(l.unit, 54.06, 0.005);
  EXPECT_NEAR(l.stick_radius, 40.55, 0.005);
  // The stick may start anywhere in the left half of the window, which includes part of the
  // picture and not just the left band.
  EXPECT_EQ(l.stick_zone, (Rect{0, 0, 640, 800}));
  const float S = l.unit;
  for (const auto& [control, r] : l.widgets) {
    const auto [cx, cy] = centre(r);
    if (control == c(K::Confirm)) {
      EXPECT_NEAR(cx, 1227.29, 0.005);
      EXPECT_NEAR(cy, 727.02, 0.005);
      EXPECT_NEAR(r.w, 78.39, 0.005);
      EXPECT_NEAR(r.h, 78.39, 0.005);
    }
    if (control == c(K::L2)) {  // Column(0) sits 1.7 units above the anchor
      // The column is centred in the left band, 80 being half of 160. Adding the 1.7 units back
      // gives the height of the anchor, so the button itself is centred near y = 602.7.
      EXPECT_NEAR(cx, 80, 0.005);
      EXPECT_NEAR(cy + 1.7 * S, 694.58, 0.005);
    }
    if (control == c(K::Menu)) {  // Grid(0): its right edge is the primary button's
      EXPECT_NEAR(r.x + r.w, 1227.29 + 78.39 / 2, 0.01);
    }
    if (control == c(K::Settings)) {
      EXPECT_NEAR(cx, 1280 - 0.7 * S, 0.005);
      EXPECT_NEAR(cy, 0.7 * S, 0.005);
    }
  }
}

TEST(TouchLayout, NarrowBandsKeepTheCornerCluster) {
  // The picture fills the width: no band, so S = min(max(0.13·800, 52), 160, 800/6.9, 1280/7).
  const Layout l = layout(1280, 800, {0, 0, 1280, 800}, 1, walk());
  EXPECT_FLOAT_EQ(l.unit, 104);
  // Settings takes index 0 and the primary button index 1, the order that the keys test also
  // expects. The centre works out at (1103.2, 659.6).
  ASSERT_EQ(l.widgets[1].first, c(K::Confirm));
  const auto [cx, cy] = centre(l.widgets[1].second);
  EXPECT_NEAR(cx, 1280 - 1.7 * 104, 0.01);
  EXPECT_NEAR(cy, 800 - 1.35 * 104, 0.01);
  // A NaN picture edge counts as no band rather than poisoning the sizes.
  const Layout nan = layout(1280, 800, {std::nanf(""), 0, 960, 800}, 1, walk());
  // Comparisons with NaN are false, so an unguarded minimum could let it through or drop a limit.
  // The same unit as without bands shows that neither happens.
  EXPECT_FLOAT_EQ(nan.unit, 104);
}

using Offered = std::vector<std::pair<Control, Slot>>;
// The number picks a place within a Grid, Column or TopRow; the arcs and the primary slot are
// single places and keep 0.
Slot s(SK kind, std::uint8_t n = 0) { return {kind, n}; }

// The list leaves out the two controls that come first in every case, Settings and Confirm; the
// test puts them back in front.
struct KeysCase {
  const char* name;
  Situation situation;
  Offered after_settings_and_confirm;
  bool stick_at_rest;
};

// The button bits decide some of the keys. The event value 0x1084 splits into 0x0080, which offers
// Jump, 0x0004, which offers TurnLeft, and 0x1000, the direction, which gets no key because the
// stick covers it. The script's own 0x0001 then adds L2 in the next free column place. In 0x008c
// the bits for jump and both turns are set, yet an assist leaves them out.
TEST(TouchKeys, EachSituationOffersItsControls) {
  const Slot start = s(SK::TopRow, 1);
  const std::vector<KeysCase> cases = {
      {"none", {}, {{c(K::Start), start}}, false},
      {"walk with map and circle",
       walk(0x0040, false, true),
       {{c(K::TurnLeft), s(SK::ArcLeft)},
        {c(K::Jump), s(SK::ArcUpperLeft)},
        {c(K::TurnRight), s(SK::ArcUp)},
        {c(K::Run), s(SK::Grid, 1)},
        {c(K::Menu), s(SK::Grid, 0)},
        {c(K::Look), s(SK::Grid, 2)},
        {c(K::Select), s(SK::Grid, 3)},
        {c(K::Back), s(SK::Grid, 4)},
        {c(K::Start), start}},
       true},
      {"walk while assisting has no arc and no stick",
       walk(0x0002, true),
       {{c(K::Menu), s(SK::Grid, 0)},
        {c(K::Look), s(SK::Grid, 2)},
        {c(K::R2), s(SK::Grid, 5)},
        {c(K::Start), start}},
       false},
      {"dialogue with a choice",
       {ctx::Dialogue{ctx::Choice{2, 0}}, 0x0010},
       {{c(K::Auto), s(SK::Grid, 0)},
        {c(K::Select), s(SK::Grid, 1)},
        {c(K::Look), s(SK::Grid, 2)},
        {c(K::Menu), s(SK::ArcLeft)},
        {c(K::Start), start}},
       true},
      {"event with its own buttons, a direction among them",
       {ctx::Event{1, 0x1084}, 0x0001},
       {{c(K::Auto), s(SK::Grid, 0)},
        {c(K::Select), s(SK::Grid, 1)},
        {c(K::Look), s(SK::Grid, 2)},
        {c(K::Jump), s(SK::ArcUp)},
        {c(K::TurnLeft), s(SK::Column, 0)},
        {c(K::L2), s(SK::Column, 1)},
        {c(K::Start), start}},
       true},
      {"event while assisting drops jump and turns",
       {ctx::Event{1, 0x008c}, 0, true},
       {{c(K::Auto), s(SK::Grid, 0)},
        {c(K::Select), s(SK::Grid, 1)},
        {c(K::Look), s(SK::Grid, 2)},
        {c(K::Start), start}},
       false},
      {"menu with quantities",
       {ctx::Menu{.screen = 1, .quantities = true}},
       {{c(K::Back), s(SK::ArcLeft)},
        {c(K::TurnRight), s(SK::Grid, 0)},
        {c(K::TurnLeft), s(SK::Grid, 1)},
        {Control::quantity(0), s(SK::Grid, 2)},
        {Control::quantity(1), s(SK::Grid, 3)},
        {Control::quantity(2), s(SK::Grid, 4)},
        {Control::quantity(3), s(SK::Grid, 5)}},
       true},
      {"menu screen 3",
       {ctx::Menu{.screen = 3}},
       {{c(K::Back), s(SK::ArcLeft)},
        {c(K::TurnRight), s(SK::Grid, 0)},
        {c(K::TurnLeft), s(SK::Grid, 1)},
        {c(K::Start), s(SK::Grid, 2)}},
       true},
      {"battle attack",
       {ctx::Battle{.attack = true}},
       {{c(K::Menu), s(SK::ArcLeft)},
        {c(K::Jump), s(SK::ArcUp)},
        {c(K::Back), s(SK::Grid, 0)},
        {c(K::Start), start}},
       true},
      {"battle message",
       {ctx::Battle{.message = true}},
       {{c(K::Select), s(SK::Grid, 0)}, {c(K::Start), start}},
       false},
      {"battle list",
       {ctx::Battle{.list = true, .message = true}},
       {{c(K::Back), s(SK::ArcLeft)}, {c(K::Start), start}},
       true},
      {"world map on foot",
       {ctx::WorldMap{5, 0}},
       {{c(K::TurnLeft), s(SK::ArcLeft)},
        {c(K::TurnRight), s(SK::ArcUp)},
        {c(K::Menu), s(SK::Grid, 0)},
        {c(K::Select), s(SK::Grid, 2)},
        {c(K::Back), s(SK::Grid, 1)},
        {c(K::Jump), s(SK::Grid, 3)},
        {c(K::Start), start}},
       true},
      {"world map boarding",
       {ctx::WorldMap{3, 7}},
       {{c(K::TurnLeft), s(SK::ArcLeft)},
        {c(K::TurnRight), s(SK::ArcUp)},
        {c(K::Menu), s(SK::Grid, 0)},
        {c(K::Select), s(SK::Grid, 2)},
        {c(K::Board), s(SK::Grid, 1)},
        {c(K::Start), start}},
       true},
      {"world map scene 8", {ctx::WorldMap{0, 8}}, {{c(K::Start), start}}, false},
      {"arena fight",
       {ctx::Arena{1}},
       {{c(K::Menu), s(SK::ArcLeft)},
        {c(K::TurnRight), s(SK::ArcUpperLeft)},
        {c(K::Jump), s(SK::ArcUp)},
        {c(K::Back), s(SK::Grid, 0)},
        {c(K::TurnLeft), s(SK::Grid, 1)},
        {c(K::Start), start}},
       true},
      {"arena otherwise",
       {ctx::Arena{2}},
       {{c(K::Back), s(SK::ArcLeft)}, {c(K::Start), start}},
       true},
  };
  for (const KeysCase& k : cases) {
    SCOPED_TRACE(k.name);
    Offered expected{{c(K::Settings), s(SK::TopRow, 0)}, {c(K::Confirm), s(SK::Primary)}};
    expected.insert(expected.end(), k.after_settings_and_confirm.begin(),
                    k.after_settings_and_confirm.end());
    const Keys got = keys(k.situation);
    // Comparing the vectors checks the order as well as the slots, so offering the same controls
    // in another sequence fails.
    EXPECT_EQ(got.controls, expected);
    EXPECT_EQ(got.stick_at_rest, k.stick_at_rest);
  }
}

// A deck on the 1280 × 800 window, arranged for the situation.
Deck arranged(const Situation& situation, float scale = 1) {
  Deck deck;
  deck.arrange(1280, 800, kWideWindowPicture, scale, situation);
  return deck;
}

// A deck whose stick radius is 60: a 1200 × 600 window with the picture filling it, at the
// scale that makes the unit 80.
Deck radius_60(const Situation& situation = walk()) {
  Deck deck;
  // Three quarters of the unit of 80 give the radius of 60. The stick tests below rest on it: the
  // dead zone ends at 15 pixels and the base begins to follow beyond 60.
  deck.arrange(1200, 600, {0, 0, 1200, 600}, 80.0f / 52, situation);
  return deck;
}

TEST(TouchDeck, AButtonInTheLeftHalfNeverDrivesTheStick) {
  Deck deck = arranged(walk(0x0001));  // L2 sits in the column above the stick
  const Rect* l2 = widget(deck, c(K::L2));
  ASSERT_NE(l2, nullptr);
  const auto [x, y] = centre(*l2);
  // Makes sure that the button really lies inside the stick's zone; otherwise the test would pass
  // without showing that a control wins over the stick.
  ASSERT_TRUE(deck.stick_zone.contains(x, y));
  EXPECT_EQ(deck.down(1, x, y, 0), Request{});
  // Thirty pixels is well past the dead zone of about 10, a quarter of 40.55, so a finger that
  // owned the stick would now steer. The finger keeps holding L2 instead.
  deck.moved(1, x + 30, y);
  EXPECT_EQ(deck.fingers.at(1).stick.kind, Stick::Kind::NotStick);
  EXPECT_EQ(deck.held(), std::set<Control>{c(K::L2)});
  EXPECT_EQ(deck.actions(), std::set<GameAction>{A::L2});
}

TEST(TouchDeck, ASecondFingerOnTheLeftIsNoStick) {
  Deck deck = arranged(walk());
  deck.down(1, 100, 300, 0);
  // Only one finger can own the stick at a time. The second lands in the same zone, clear of the
  // buttons, and gets NotStick when it goes down, so its later move of 60 pixels presses nothing.
  deck.down(2, 200, 200, 0);
  EXPECT_EQ(deck.fingers.at(1).stick.kind, Stick::Kind::Rest);
  EXPECT_EQ(deck.fingers.at(2).stick.kind, Stick::Kind::NotStick);
  deck.moved(2, 260, 200);
  EXPECT_TRUE(deck.held().empty());
}

TEST(TouchDeck, TheDeadZoneIsAQuarterRadius) {
  Deck deck = radius_60();
  ASSERT_NEAR(deck.stick_radius, 60, 1e-3);
  deck.down(1, 100, 300, 0);
  // Ten pixels stay inside the dead zone of 60 / 4 = 15, and twenty leave it. Way 0 points right.
  deck.moved(1, 110, 300);
  EXPECT_EQ(deck.fingers.at(1).stick, (Stick{Stick::Kind::Rest, 0}));
  EXPECT_TRUE(deck.actions().empty());
  deck.moved(1, 120, 300);
  EXPECT_EQ(deck.fingers.at(1).stick, (Stick{Stick::Kind::Way, 0}));
  EXPECT_EQ(deck.actions(), std::set<GameAction>{A::Right});
}

// The finger 40 pixels from the base at an angle below the horizontal.
void push(Deck& deck, double degrees) {
  // Screen y grows downwards, so positive angles point down and the ways count clockwise in steps
  // of 45°: 0 right, 1 down right, 4 left, 7 up right. The push of 40 pixels is beyond the dead
  // zone of 15 but within the radius of 60, so the base stays at (100, 300).
  const double a = degrees * std::numbers::pi / 180;
  deck.moved(1, static_cast<float>(100 + 40 * std::cos(a)),
             static_cast<float>(300 + 40 * std::sin(a)));
}

TEST(TouchDeck, AHeldWayTurnsOnlyPastItsMargin) {
  struct Step {
    double degrees;
    std::uint8_t way;
  };
  // 320/4096 of a turn is 28.125°; the plain sector edge, 22.5°.
  const std::vector<std::vector<Step>> paths = {
      {{0, 0}, {10, 0}, {22.6, 0}, {28, 0}, {28.2, 1}, {20, 1}, {16.8, 0}},
      {{25, 1}},
      {{0, 0}, {-28, 0}, {-28.2, 7}, {-170, 4}, {160, 4}, {150, 3}},
      {{-28, 7}},
  };
  for (const auto& path : paths) {
    // A new deck for each path, because the held way would otherwise carry over and change where
    // the first push lands.
    Deck deck = radius_60();
    deck.down(1, 100, 300, 0);
    for (const Step& step : path) {
      SCOPED_TRACE(step.degrees);
      push(deck, step.degrees);
      EXPECT_EQ(deck.fingers.at(1).stick, (Stick{Stick::Kind::Way, step.way}));
    }
  }
  Deck deck = radius_60();
  deck.down(1, 100, 300, 0);
  push(deck, 28.2);
  // A diagonal way presses both of its directions together.
  EXPECT_EQ(deck.actions(), (std::set<GameAction>{A::Down, A::Right}));
}

TEST(TouchDeck, TheBaseFollowsAFingerDraggedThreeRadii) {
  Deck deck = radius_60();
  deck.down(1, 100, 300, 0);
  // Up to x = 160 the finger is within one radius and the base stays at 100. Beyond that the base
  // trails it by exactly 60, so a finger at 280 leaves it at 220. Turning back would then take
  // effect without first crossing the whole distance dragged.
  for (float x = 110; x <= 280; x += 10) deck.moved(1, x, 300);
  const Finger& f = deck.fingers.at(1);
  EXPECT_NEAR(f.centre[0], 220, 1e-3);
  EXPECT_NEAR(f.centre[1], 300, 1e-3);
  const auto view = deck.stick_shown();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->right);
  EXPECT_FALSE(view->up || view->down || view->left);
  EXPECT_NEAR(view->knob[0], 280, 1e-3);
  EXPECT_NEAR(std::hypot(view->knob[0] - view->centre[0], view->knob[1] - view->centre[1]), 60,
              1e-3);
}

TEST(TouchDeck, TheStickShowsAtRestOnlyWhereTheSituationSaysSo) {
  Deck walking = arranged(walk());
  walking.down(1, 100, 300, 0);
  ASSERT_TRUE(walking.stick_shown());
  EXPECT_EQ(walking.stick_shown()->centre, (std::array<float, 2>{100, 300}));
  Deck message = arranged({ctx::Battle{.message = true}});
  // A battle message has stick_at_rest false, so the finger owns a stick that is not drawn until
  // it leaves the dead zone.
  message.down(1, 100, 300, 0);
  EXPECT_FALSE(message.stick_shown());
  message.moved(1, 160, 300);
  EXPECT_TRUE(message.stick_shown());
}

TEST(TouchDeck, ShortStillTouchesOnThePictureAreTaps) {
  struct Case {
    const char* name;
    double seconds;
    std::vector<std::array<float, 2>> path;  // moves, the last one where it lifts
    bool cancelled;
    bool tap;
  };
  // The touch starts at (700, 300), on the picture and right of the stick's zone. The point (713,
  // 305) is hypot(13, 5), about 13.9 pixels away, just under the limit of 14. The finger that
  // wandered 15 pixels and came back is refused although it lifts where it began, so the furthest
  // distance has to be remembered, not just the last one.
  const std::vector<Case> cases = {
      {"0.3 s within 14 pixels", 0.3, {{710, 300}, {713, 305}}, false, true},
      {"0.35 s", 0.35, {{700, 300}}, false, true},
      {"0.4 s", 0.4, {{700, 300}}, false, false},
      {"wandered 15 and back", 0.1, {{715, 300}, {700, 300}}, false, false},
      {"cancelled", 0.1, {{700, 300}}, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Deck deck = arranged(walk());
    deck.down(1, 700, 300, 10);
    for (const auto& [x, y] : k.path) deck.moved(1, x, y);
    const auto [x, y] = k.path.back();
    const auto tap = deck.up(1, x, y, 10 + k.seconds, k.cancelled);
    EXPECT_EQ(tap.has_value(), k.tap);
    if (tap) {
      EXPECT_EQ(*tap, (std::array<float, 2>{x, y}));
    }
    // The finger is forgotten whether or not it made a tap, so a cancelled touch leaves nothing
    // behind.
    EXPECT_TRUE(deck.fingers.empty());
  }
  // Without an arrangement there is no picture to tap, so even a short still touch gives nothing.
  // Lifting finger 9, which never went down, is accepted and gives nothing either.
  Deck unarranged;
  unarranged.down(1, 700, 300, 0);
  EXPECT_FALSE(unarranged.up(1, 700, 300, 0.1, false));
  EXPECT_FALSE(unarranged.up(9, 700, 300, 0.1, false));
}

TEST(TouchDeck, OneFingerOnThePictureDragsAndTwoDoNot) {
  Deck deck = arranged(walk());
  deck.down(1, 700, 300, 0);
  deck.moved(1, 720, 290);
  EXPECT_EQ(deck.take_drag(), (std::array<float, 2>{20, -10}));
  // Taking the drag empties it, so a caller that asks once per frame does not apply the same
  // movement twice.
  EXPECT_EQ(deck.take_drag(), (std::array<float, 2>{0, 0}));
  deck.down(2, 800, 300, 0);
  // With two fingers on the picture neither one's movement counts, not even that of the finger
  // which was dragging before the second arrived.
  deck.moved(1, 740, 290);
  deck.moved(2, 820, 300);
  EXPECT_EQ(deck.take_drag(), (std::array<float, 2>{0, 0}));
}

TEST(TouchDeck, ThrottleLatchesOnTheWorldMapAndIsDroppedOnLeaving) {
  const Situation world{ctx::WorldMap{5, 0}};
  Deck deck = arranged(world);
  const Rect* jump = widget(deck, c(K::Jump));
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(c(K::Jump).label(world), "THROTTLE");
  const auto [x, y] = centre(*jump);
  EXPECT_EQ(deck.down(1, x, y, 0), Request{});
  deck.up(1, x, y, 0.1, false);
  // The finger has lifted, yet the control stays held: on the world map a press of the throttle
  // latches it instead of holding it only while touched.
  EXPECT_EQ(deck.held(), std::set<Control>{c(K::Jump)});
  EXPECT_EQ(deck.actions(), std::set<GameAction>{A::Jump});
  // The second press releases the latch as the finger goes down, not when it lifts. That is why
  // held() is empty while pressed() still reports the finger on the button.
  deck.down(1, x, y, 1);
  EXPECT_TRUE(deck.held().empty());  // unlatched, and the finger on it holds nothing
  EXPECT_EQ(deck.pressed(), std::set<Control>{c(K::Jump)});
  deck.up(1, x, y, 1.1, false);
  deck.down(1, x, y, 2);
  deck.up(1, x, y, 2.1, false);
  ASSERT_EQ(deck.latched, std::set<Control>{c(K::Jump)});
  // Walking offers Jump as well, so the latch is not dropped because its control vanished; leaving
  // the world map is what ends it. Otherwise the character would keep jumping with no finger on
  // the screen.
  deck.arrange(1280, 800, kWideWindowPicture, 1, walk());
  EXPECT_TRUE(deck.latched.empty());
  EXPECT_TRUE(deck.held().empty());
}

TEST(TouchDeck, AnAssistStopsTheStickAtOnce) {
  Deck deck = arranged(walk());
  deck.down(1, 100, 300, 0);
  deck.moved(1, 160, 300);
  ASSERT_EQ(deck.actions(), std::set<GameAction>{A::Right});
  // The finger is still down and pushed to the right when the assist starts. Arranging the deck
  // must silence it by itself, without waiting for a move or a lift.
  deck.arrange(1280, 800, kWideWindowPicture, 1, walk(0, true));
  EXPECT_EQ(deck.stick, StickMode::Off);
  EXPECT_TRUE(deck.actions().empty());
  EXPECT_FALSE(deck.stick_shown());
  EXPECT_EQ(widget(deck, c(K::TurnLeft)), nullptr);
  // While the stick is off, a new finger in its zone does not become one either.
  deck.down(2, 100, 300, 1);
  EXPECT_EQ(deck.fingers.at(2).stick.kind, Stick::Kind::NotStick);
}

TEST(TouchDeck, AFingerLetsGoOfAControlThatVanished) {
  Deck deck = arranged(walk());
  const auto [x, y] = centre(*widget(deck, c(K::Jump)));
  deck.down(1, x, y, 0);
  ASSERT_EQ(deck.actions(), std::set<GameAction>{A::Jump});
  deck.arrange(1280, 800, kWideWindowPicture, 1, {ctx::Menu{.screen = 1}});
  // The finger stays in the map without a control, so its later moves and lift still find an entry
  // but press nothing.
  EXPECT_EQ(deck.fingers.size(), 1u);
  EXPECT_FALSE(deck.fingers.at(1).control);
  EXPECT_TRUE(deck.held().empty());
}

TEST(TouchDeck, TheQuantityKeysAskForTheirNumbers) {
  const Situation shop{ctx::Menu{.screen = 1, .quantities = true}};
  Deck deck = arranged(shop);
  const char* labels[] = {"+", "-", "ALL", "NONE"};
  // k serves both as the finger's id and as the number of the key. The request carries that
  // number, and no game action is pressed because the key works through the request alone.
  for (std::uint8_t k = 0; k < 4; ++k) {
    const Rect* r = widget(deck, Control::quantity(k));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Control::quantity(k).label(shop), labels[k]);
    const auto [x, y] = centre(*r);
    EXPECT_EQ(deck.down(k, x, y, 0), (Request{Request::Kind::Key, k}));
    EXPECT_TRUE(deck.actions().empty());
    deck.up(k, x, y, 0.1, false);
  }
}

TEST(TouchDeck, RoundButtonsTakeTouchesJustBeyondTheirEdge) {
  Deck deck = arranged(walk());
  const Rect& primary = *widget(deck, c(K::Confirm));
  const auto [x, y] = centre(primary);
  const float r = primary.w / 2;
  // The radius is about 39.2, so 1.07 of it reaches 41.9 pixels from the centre and still counts,
  // while 1.09 reaches 42.7 and misses. The limit lies between the two.
  deck.down(1, x - r * 1.07f, y, 0);
  EXPECT_EQ(deck.pressed(), std::set<Control>{c(K::Confirm)});
  // There was no lift in between, so the press on Confirm must go with the old entry; keeping it
  // would leave the button stuck.
  deck.down(1, x - r * 1.09f, y, 0);  // the same finger again replaces it
  EXPECT_TRUE(deck.pressed().empty());
  deck.release();
  EXPECT_TRUE(deck.fingers.empty());
}

TEST(TouchDeck, ControlsAskForWhatTheyDo) {
  Deck deck = arranged(walk());
  // Presses and lifts in one go, so that no finger carries over to the next control. The deck is
  // captured by reference, which lets the same helper work after the new arrangement below. The
  // control must be offered by the situation, since the pointer from widget() is not checked.
  const auto press = [&](K kind) {
    const auto [x, y] = centre(*widget(deck, c(kind)));
    const Request r = deck.down(7, x, y, 0);
    deck.up(7, x, y, 0.1, false);
    return r.kind;
  };
  EXPECT_EQ(press(K::Settings), Request::Kind::Settings);
  EXPECT_EQ(press(K::Look), Request::Kind::Look);
  EXPECT_EQ(press(K::Run), Request::Kind::Run);
  // Menu returns no request: it reaches the game as a held action, whereas Settings, Look, Run and
  // Auto are requests to the caller.
  EXPECT_EQ(press(K::Menu), Request::Kind::None);
  deck.arrange(1280, 800, kWideWindowPicture, 1, {ctx::Dialogue{}});
  EXPECT_EQ(press(K::Auto), Request::Kind::Auto);
}

TEST(TouchLabels, LabelsFollowTheSituation) {
  struct Case {
    K kind;
    Situation situation;
    std::string_view label;
  };
  // The context decides first, then its details. Confirm reads TALK when walking, cross:NEXT in a
  // dialogue whose buttons include 0x0020, and OK once there is a choice. On the world map a
  // second number of 3 gives ENTER and 9 gives NEXT.
  const std::vector<Case> cases = {
      {K::Confirm, walk(), "TALK"},
      {K::Confirm, {ctx::Dialogue{}, 0x0020}, "cross:NEXT"},
      {K::Confirm, {ctx::Dialogue{ctx::Choice{2, 1}}}, "OK"},
      {K::Confirm, {ctx::Event{1, 0x0020}}, "cross:NEXT"},
      {K::Confirm, {ctx::Battle{.attack = true}}, "cross:FIERCE"},
      {K::Confirm, {ctx::Battle{.message = true}}, "NEXT"},
      {K::Confirm, {ctx::WorldMap{0, 3}}, "ENTER"},
      {K::Confirm, {ctx::WorldMap{0, 9}}, "NEXT"},
      {K::Confirm, {ctx::Arena{1}}, "A"},
      {K::Back, walk(), "circle"},
      {K::Back, {ctx::Event{}}, "circle"},
      {K::Back, {ctx::WorldMap{5, 0}}, "LAND"},
      {K::Back, {ctx::Arena{1}}, "DASH"},
      {K::Back, {ctx::Menu{}}, "BACK"},
      {K::Menu, {ctx::Menu{}}, "CLOSE"},
      {K::Menu, {ctx::Dialogue{}, 0x0010}, "square"},
      {K::Jump, walk(), "JUMP"},
      {K::Jump, {ctx::Event{0, 0x0080}}, "triangle"},
      {K::TurnLeft, walk(), "turn left"},
      {K::TurnLeft, {ctx::Menu{}}, "<"},
      {K::TurnRight, {ctx::Event{0, 0x0008}}, "R1"},
      {K::Start, {ctx::Menu{}}, "DONE"},
      {K::Start, walk(), "pause"},
      {K::Select, walk(0, false, true), "MAP"},
      {K::Select, walk(), "SELECT"},
      {K::Select, {ctx::WorldMap{}}, "VIEW"},
      {K::Select, {ctx::Battle{.message = true}}, "HIDE"},
      {K::Settings, {}, "gear"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c(k.kind).label(k.situation), k.label)
        << static_cast<int>(k.kind) << " in " << ctx::to_compact(k.situation.context);
  }
}

TEST(TouchControls, HeldControlsPressTheirActions) {
  // The two iterators come from separate calls on separate temporaries, so actions() has to return
  // a view of storage that outlives the control and is the same for both calls. A container
  // returned by value would make the range invalid.
  EXPECT_EQ(std::vector<A>(c(K::Back).actions().begin(), c(K::Back).actions().end()),
            (std::vector<A>{A::Cancel, A::Run}));
  EXPECT_EQ(std::vector<A>(c(K::Board).actions().begin(), c(K::Board).actions().end()),
            (std::vector<A>{A::L2, A::R2}));
  // Look holds no action; pressing it only gives its request.
  EXPECT_TRUE(c(K::Look).actions().empty());
  EXPECT_TRUE(holds(0x0100, A::Select));
  // Run has no bit of its own in the button mask, so even a mask with its sixteen bits set does
  // not hold it.
  EXPECT_FALSE(holds(0xffff, A::Run));
}

}  // namespace
}  // namespace qel_assist::touch
