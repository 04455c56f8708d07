// Arcade play: the key sets by context, taps and swipes, hold keys and swipes that latch, and
// the stick a pinched hand drives with its hysteresis.

#include "qel_assist/arcade.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel_assist::arcade {
namespace {

namespace ctx = qel_core::context;
using A = GameAction;
using gesture::Gesture;
using gesture::Hand;
using gesture::Swipe;

// Checks Arcade by feeding it gestures and hand positions frame by frame and comparing the actions
// pressed and held. A Player keeps one Arcade and both hand centres between frames, so a test can
// pinch, move a hand and look at the next frame's result. Latches and the stick persist from frame
// to frame, which is why table-driven cases build a fresh Player each time. A few tests call the
// free functions directly, without a Player.
const Context kFight = ctx::Arena{1};
const Context kVehicle = ctx::WorldMap{3, 0};
const Vec3 kRight{1, 0, 0}, kForward{0, 0, -1};

struct Player {
  Arcade arcade;
  // Index 0 is the left hand and 1 the right. An empty entry stands for a hand that is not
  // tracked.
  std::array<std::optional<Vec3>, 2> centres{Vec3{-0.2f, 1, -0.4f}, Vec3{0.2f, 1, -0.4f}};

  std::optional<Played> frame(const Context& context, std::vector<Gesture> gestures = {}) {
    // The right and forward axes are fixed, with forward along -z, so held directions depend on
    // hand movement alone.
    return arcade.update(context, gestures, centres, kRight, kForward);
  }
  // The right hand moved by (x right, y forward) from where it is.
  void move_right(float x, float y) { *centres[1] = *centres[1] + kRight * x + kForward * y; }
};

TEST(ArcadeKeys, KeySetsFollowTheContext) {
  // Joins the labels in order and marks hold keys with a star, so one string checks order, caption
  // and hold flag together.
  const auto labels = [](const std::vector<Key>& keys) {
    std::string s;
    for (const Key& k : keys) s += std::string(k.label) + (k.hold ? "*" : "") + " ";
    return s;
  };
  EXPECT_EQ(labels(keys(Set::Fight, 0)), "A B JUMP SPECIAL DASH* CHARGE* START ");
  EXPECT_EQ(labels(keys(Set::Vehicle, 0)), "OK MENU LAND THROTTLE* BOARD CAM L CAM R START ");
  // Index 4 is BOARD, a single key that presses two actions together.
  EXPECT_EQ(keys(Set::Vehicle, 0)[4].actions, (std::vector{A::L2, A::R2}));
  // A scripted event's keys: the pad keys its word names, face buttons first, then shoulders,
  // Start and Select, then directions.
  EXPECT_EQ(labels(keys(Set::Buttons, 0x0060)), "cross circle ");
  // The word's bits are written from high to low, yet the keys must come out in display order,
  // with the direction last.
  EXPECT_EQ(labels(keys(Set::Buttons, 0x1000 | 0x0800 | 0x0010 | 0x0004)), "square L1 START ^ ");
  EXPECT_EQ(keys(Set::Buttons, 0x1000)[0].actions, (std::vector{A::Up}));

  // Arcade play depends on more than the context's type: an arena in another state, a world map at
  // scene 8 and an event with an empty word all yield no result.
  const struct {
    Context context;
    bool arcade;
  } cases[] = {{kFight, true},
               {ctx::Arena{0}, false},
               {kVehicle, true},
               {ctx::WorldMap{8, 0}, false},
               {ctx::Event{1, 0x20}, true},
               {ctx::Event{1, 0}, false},
               {ctx::Walk{}, false},
               {ctx::None{}, false}};
  for (const auto& c : cases) {
    Player p;
    EXPECT_EQ(p.frame(c.context).has_value(), c.arcade) << ctx::to_compact(c.context);
  }
}

TEST(ArcadeKeys, TapsPressTheFirstFaceButtonOfTheWordAndSwipesItsDirections) {
  // An empty presses list still expects a played frame: the gesture finds no matching button, as
  // with a tap on 0x1000, which holds only a direction, or a swipe against that direction.
  const struct {
    std::uint16_t word;
    Gesture gesture;
    std::vector<std::vector<A>> presses;
  } cases[] = {
      {0x0060, Gesture::tap(Hand::Right), {{A::Confirm}}},
      {0x0040, Gesture::tap(Hand::Right), {{A::Cancel}}},
      {0x0090, Gesture::tap(Hand::Left), {{A::Menu}}},
      {0x1000, Gesture::tap(Hand::Right), {}},
      {0x1000, Gesture::swipe(Swipe::Up, Hand::Right), {{A::Up}}},
      {0x1000, Gesture::swipe(Swipe::Down, Hand::Right), {}},
      {0x2000, Gesture::swipe(Swipe::Right, Hand::Right), {{A::Right}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    Player p;
    const auto played = p.frame(ctx::Event{7, c.word}, {c.gesture});
    ASSERT_TRUE(played);
    EXPECT_EQ(played->presses, c.presses);
    EXPECT_TRUE(played->held.empty());
  }
  // In a fight and a vehicle a tap confirms; swipes have their fixed buttons.
  for (const Context& context : {kFight, kVehicle}) {
    Player p;
    EXPECT_EQ(p.frame(context, {Gesture::tap(Hand::Left)})->presses,
              (std::vector<std::vector<A>>{{A::Confirm}}));
  }
  Player fight;
  // Three swipes in one frame must give three separate presses in the order they came. The swipe
  // down is missing because it latches instead of pressing.
  EXPECT_EQ(fight
                .frame(kFight, {Gesture::swipe(Swipe::Up, Hand::Left),
                                Gesture::swipe(Swipe::Left, Hand::Left),
                                Gesture::swipe(Swipe::Right, Hand::Left)})
                ->presses,
            (std::vector<std::vector<A>>{{A::Jump}, {A::Menu}, {A::CameraRight}}));
}

TEST(ArcadeKeys, ASwipeDownInAFightLatchesCancelUntilTheNext) {
  Player p;
  EXPECT_EQ(p.frame(kFight, {Gesture::swipe(Swipe::Down, Hand::Right)})->held,
            std::set<A>{A::Cancel});
  // Frames without gestures must neither drop the latch nor toggle it again.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(p.frame(kFight)->held, std::set<A>{A::Cancel});
  EXPECT_TRUE(p.frame(kFight, {Gesture::swipe(Swipe::Down, Hand::Right)})->held.empty());
  EXPECT_TRUE(p.frame(kFight)->held.empty());
}

TEST(ArcadeKeys, LeavingTheWorldMapDropsTheThrottle) {
  Player p;
  // The swipe up latches Jump in a vehicle, whereas in a fight the same swipe is a single press.
  ASSERT_TRUE(p.frame(kVehicle, {Gesture::swipe(Swipe::Up, Hand::Right)}));
  EXPECT_EQ(p.frame(kVehicle)->held, std::set<A>{A::Jump});
  EXPECT_FALSE(p.frame(ctx::Walk{}));
  // Looks at the stored set directly, because a frame outside arcade play returns nothing to
  // inspect.
  EXPECT_TRUE(p.arcade.held.empty());
  EXPECT_FALSE(p.frame(ctx::Walk{}));
  // Back on the world map nothing is held any more.
  EXPECT_TRUE(p.frame(kVehicle)->held.empty());
  // A change of the event's word is a change of set too.
  Player e;
  ASSERT_TRUE(e.frame(ctx::Event{1, 0x20}));
  // Puts a held action in by hand to give the change of word from 0x20 to 0x60 something to clear.
  e.arcade.held.insert(A::Confirm);
  EXPECT_TRUE(e.frame(ctx::Event{1, 0x60})->held.empty());
}

TEST(ArcadeKeys, HoldKeysLatchAndOtherKeysPressOnce) {
  Arcade arcade;
  // The last argument is an index into keys() for that set and word; 4 in a fight is the hold key
  // DASH.
  const Played dash = arcade.key(Set::Fight, 0, 4);
  EXPECT_TRUE(dash.presses.empty());
  EXPECT_EQ(dash.held, std::set<A>{A::Cancel});
  EXPECT_EQ(arcade.key(Set::Fight, 0, 0).presses, (std::vector<std::vector<A>>{{A::Confirm}}));
  EXPECT_EQ(arcade.key(Set::Vehicle, 0, 4).presses, (std::vector<std::vector<A>>{{A::L2, A::R2}}));
  // The second press of DASH lets go. That also shows the vehicle key in between left the latch
  // alone, for had it been cleared, this call would have switched it on again.
  EXPECT_TRUE(arcade.key(Set::Fight, 0, 4).held.empty());
  // A fight has seven keys, 0 to 6, so 7 is just past the end and must press nothing.
  EXPECT_TRUE(arcade.key(Set::Fight, 0, 7).presses.empty());
  EXPECT_EQ(arcade.key(Set::Buttons, 0x0040, 0).presses,
            (std::vector<std::vector<A>>{{A::Cancel}}));
}

TEST(ArcadeKeys, APinchedHandDrivesTheStickBeyondThreeCentimetres) {
  const struct {
    const char* name;
    float x, y;
    std::set<A> held;
  } cases[] = {
      {"2.9 cm forward", 0, 0.029f, {}},
      {"3.1 cm forward", 0, 0.031f, {A::Up}},
      {"3.1 cm back", 0, -0.031f, {A::Down}},
      {"right", 0.05f, 0, {A::Right}},
      {"left", -0.05f, 0, {A::Left}},
      {"forward and left", -0.04f, 0.04f, {A::Up, A::Left}},
      {"back and right", 0.04f, -0.04f, {A::Down, A::Right}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Player p;
    // The pinch frame sets the anchor, so the hand has to move afterwards for the stick to
    // register a push.
    ASSERT_TRUE(p.frame(kFight, {Gesture::pinch(Hand::Right)}));
    p.move_right(c.x, c.y);
    // The pair at 2.9 and 3.1 cm brackets the threshold, and the diagonal cases expect two
    // directions held at once.
    EXPECT_EQ(p.frame(kFight)->held, c.held);
  }
}

TEST(ArcadeKeys, TheOtherHandsPinchLetsGoAndTheNextTakesItAgainWhereItIs) {
  Player p;
  ASSERT_TRUE(p.frame(kFight, {Gesture::pinch(Hand::Left)}));
  EXPECT_EQ(p.arcade.hand, Hand::Left);
  *p.centres[0] = *p.centres[0] + kForward * 0.05f;
  EXPECT_EQ(p.frame(kFight)->held, std::set<A>{A::Up});
  // The right hand's pinch ends the left hand's hold but does not take the stick over, so no hand
  // has it afterwards.
  EXPECT_TRUE(p.frame(kFight, {Gesture::pinch(Hand::Right)})->held.empty());
  EXPECT_FALSE(p.arcade.hand);
  ASSERT_TRUE(p.frame(kFight, {Gesture::pinch(Hand::Left)}));
  EXPECT_EQ(p.arcade.hand, Hand::Left);
  // The new anchor is the hand's present place, 5 cm forward of the first. Keeping the old one
  // would hold Up on the next frame.
  EXPECT_EQ(p.arcade.anchor, *p.centres[0]);
  EXPECT_TRUE(p.frame(kFight)->held.empty());
  // A hand that is not tracked lets go, and cannot take the stick.
  p.centres[0].reset();
  EXPECT_TRUE(p.frame(kFight)->held.empty());
  EXPECT_FALSE(p.arcade.hand);
  // A pinch from a hand without a position has nothing to anchor to, so it is ignored.
  ASSERT_TRUE(p.frame(kFight, {Gesture::pinch(Hand::Left)}));
  EXPECT_FALSE(p.arcade.hand);
}

TEST(ArcadeKeys, ThePushedStickKeepsItsEighthWithinThreeHundredAndTwenty) {
  Player p;
  ASSERT_TRUE(p.frame(kFight, {Gesture::pinch(Hand::Right)}));
  const Vec3 anchor = *p.centres[1];
  // Places the hand on a 5 cm circle around the anchor, well beyond the 3 cm threshold, so that
  // only the angle varies.
  const auto at_angle = [&](float turns) {
    const float a = turns * 6.2831855f;
    p.centres[1] = anchor + kRight * (0.05f * std::cos(a)) + kForward * (0.05f * std::sin(a));
    return p.frame(kFight)->held;
  };
  // Forward is a quarter turn; toward the right the angle falls.
  EXPECT_EQ(at_angle(0.25f), std::set<A>{A::Up});
  // Stick angles run with y down, so forward is 3072 of 4096 and falls in eighth 6; moving toward
  // the right raises that number.
  EXPECT_EQ(p.arcade.stick, (Stick{true, 6}));
  EXPECT_EQ(at_angle(0.25f - 300.0f / 4096), std::set<A>{A::Up});
  // An offset of 330 passes the limit of 320, and the stick goes over to eighth 7, up and right.
  EXPECT_EQ(at_angle(0.25f - 330.0f / 4096), (std::set<A>{A::Up, A::Right}));
  EXPECT_EQ(p.arcade.stick, (Stick{true, 7}));
  // Fresh from rest the same 300 is already the next sector's.
  Player fresh;
  ASSERT_TRUE(fresh.frame(kFight, {Gesture::pinch(Hand::Right)}));
  const float a = (0.25f - 300.0f / 4096) * 6.2831855f;
  fresh.move_right(0.05f * std::cos(a), 0.05f * std::sin(a));
  // The angle is 3372, and (3372 + 256) / 512 rounds down to 7, since there is no earlier eighth
  // to keep.
  EXPECT_EQ(fresh.frame(kFight)->held, (std::set<A>{A::Up, A::Right}));
}

TEST(ArcadeKeys, EighthsOfAngles) {
  // Unpushed rows round to the nearest eighth, with 255 and 256 on either side of a border. Pushed
  // rows test the limit around 3072, the centre of 6: 3391 is 319 away and stays, 3392 is 320 away
  // and moves on. The last three cross the wrap at 4096, where 3800 lies only 296 from eighth 0.
  const struct {
    std::int32_t angle;
    bool pushed;
    std::uint32_t previous, eighth;
  } cases[] = {{256, false, 0, 1}, {255, false, 0, 0}, {4095, false, 0, 0}, {3072, false, 5, 6},
               {3372, true, 6, 6}, {3402, true, 6, 7}, {2772, true, 6, 6},  {2742, true, 6, 5},
               {3391, true, 6, 6}, {3392, true, 6, 7}, {2753, true, 6, 6},  {2752, true, 6, 5},
               {200, true, 7, 0},  {3800, true, 0, 0}, {3700, true, 0, 7}};
  for (const auto& c : cases)
    EXPECT_EQ(eighth(c.angle, c.pushed, c.previous), c.eighth)
        << c.angle << (c.pushed ? " pushed from " : " from ") << c.previous;
}

TEST(ArcadeKeys, ActivityLabelsAndButtonsAreThePadKeys) {
  EXPECT_EQ(activity_label(A::Confirm), "cross");
  EXPECT_EQ(activity_button(A::Confirm), 0x0020);
  EXPECT_EQ(activity_label(A::Right), ">");
  EXPECT_EQ(activity_button(A::Select), 0x0100);
  // These actions have no pad key, so both lookups must come back empty instead of giving a zero
  // mask or a blank label.
  for (const A none : {A::Run, A::AttackWeak, A::AttackStrong, A::AttackFierce, A::AttackEnd}) {
    EXPECT_FALSE(activity_label(none));
    EXPECT_FALSE(activity_button(none));
  }
}

TEST(ArcadeKeys, TrackingLostAndReleaseDropTheStickAndTheLatches) {
  Player p;
  ASSERT_TRUE(
      p.frame(kFight, {Gesture::swipe(Swipe::Down, Hand::Left), Gesture::pinch(Hand::Right)}));
  p.move_right(0, 0.05f);
  EXPECT_EQ(p.frame(kFight)->held, (std::set<A>{A::Up, A::Cancel}));
  // The left hand is the one lost, while the right drives the stick. Losing either clears
  // everything held, the latch included.
  EXPECT_TRUE(p.frame(kFight, {Gesture::tracking_lost(Hand::Left)})->held.empty());
  EXPECT_FALSE(p.arcade.hand);
  ASSERT_TRUE(p.frame(kFight, {Gesture::pinch(Hand::Right)}));
  p.arcade.release();
  EXPECT_FALSE(p.arcade.hand);
  // release() drops what is held but keeps the key set.
  EXPECT_EQ(p.arcade.set, Set::Fight);
}

}  // namespace
}  // namespace qel_assist::arcade
