// Headset play's scripted test inputs: windows and entries in force by headset frame, the aims
// of scripted hands, the panel point and the aim toward it, and the synthetic gestures' queue
// played as the assist's hands, which the recogniser then takes for real ones.

#include "qel_headset/scripted.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "qel_assist/headset_frame.h"

namespace qel_headset {
namespace {

using qel_assist::Vec3;
constexpr float kPi = std::numbers::pi_v<float>;

TEST(Scripted, WindowsHoldFromTheirFirstFrameForTheirCount) {
  const XrPlay::Window window{5, 3};
  // A window is a first frame and a count, with the end left out: {5, 3} holds for frames 5, 6 and
  // 7.
  for (std::uint64_t n = 0; n < 10; ++n) EXPECT_EQ(inside(window, n), n >= 5 && n < 8) << n;
  EXPECT_FALSE(inside(std::nullopt, 0));
  EXPECT_FALSE(inside(XrPlay::Window{4, 0}, 4));
  // Adding the start and the count here would wrap round to most - 2, and the last frame would
  // then seem to lie past the end.
  const auto most = std::numeric_limits<std::uint64_t>::max();
  EXPECT_TRUE(inside(XrPlay::Window{most - 1, most}, most)) << "no overflow past the end";
}

TEST(Scripted, ThePadInForceIsTheLastEntryUpToTheFrame) {
  // --xr-pad 0:South,30:none, then two entries for frame 40: the later one holds.
  const std::vector<XrPlay::Pad> pads{{0, 1, {}}, {30, 0, {}}, {40, 2, {}}, {40, 8, {}}};
  // An entry holds until a later one takes over, so frame 29 still has the buttons of frame 0. At
  // frame 40 two entries start together and the later in the list wins, which gives 8 and not 2.
  const struct {
    std::uint64_t frame;
    std::optional<std::uint16_t> buttons;
  } cases[] = {{0, 1}, {29, 1}, {30, 0}, {39, 0}, {40, 8}, {1000, 8}};
  for (const auto& c : cases) {
    const auto* in_force = pad_in_force(pads, c.frame);
    // An entry with buttons 0 is still in force and gives a pointer. Null means that no entry has
    // started yet, as for frame 2 below when the first one is at 3.
    ASSERT_TRUE(in_force) << c.frame;
    EXPECT_EQ(in_force->buttons, c.buttons) << c.frame;
  }
  EXPECT_EQ(pad_in_force({{3, 1, {}}}, 2), nullptr);
  const std::vector<XrPlay::Stick> sticks{{2, 1, 0}, {5, 0, -1}};
  EXPECT_EQ(stick_in_force(sticks, 1), nullptr);
  EXPECT_EQ(stick_in_force(sticks, 4)->x, 1);
  EXPECT_EQ(stick_in_force(sticks, 5)->y, -1);
}

TEST(Scripted, AimsParseAsTwoTwoOrThreeDecimals) {
  using K = ScriptedAim::Kind;
  // An empty kind marks text that must be refused: too few or too many parts, an empty part,
  // letters, an exponent, nan or an unknown prefix. Aims with two parts leave the third number at
  // 0.
  const struct {
    const char* text;
    std::optional<K> kind;
    std::array<float, 3> at;
  } cases[] = {
      {"160/112", K::Screen, {160, 112, 0}},
      {"-4.5/0.25", K::Screen, {-4.5f, 0.25f, 0}},
      {"panel:220/280", K::Panel, {220, 280, 0}},
      {"world:1/-2/3.5", K::World, {1, -2, 3.5f}},
      {"160", {}, {}},
      {"160/112/0", {}, {}},
      {"panel:1/2/3", {}, {}},
      {"world:1/2", {}, {}},
      {"1//2", {}, {}},
      {"1/2/", {}, {}},
      {"a/b", {}, {}},
      {"1e3/2", {}, {}},
      {"nan/1", {}, {}},
      {"desk:1/2", {}, {}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    const auto aim = ScriptedAim::parse(c.text);
    ASSERT_EQ(aim.has_value(), c.kind.has_value()) << c.text;
    if (!aim) continue;
    EXPECT_EQ(aim->kind, *c.kind) << c.text;
    // Compared exactly, which works because the decimals used, such as 0.25 and 3.5, have exact
    // float values.
    EXPECT_EQ(aim->at, c.at) << c.text;
  }
  // A gesture without an @ has no aim to check and passes; one bad aim in the list is enough for
  // the message.
  EXPECT_EQ(bad_aim({{0, "pause"}, {3, "pinch@160/112"}}), std::nullopt);
  EXPECT_EQ(bad_aim({{0, "pause"}, {3, "pinch@160"}}),
            "--xr-hands: expected an aim: x/y, panel:x/y or world:x/y/z");
}

TEST(Scripted, ThePanelPointLiesOnTheTurnedPanel) {
  // A 0.88 by 1.12 m panel turned a quarter about y (facing +x), centred at (1, 1.5, 0).
  const qel_assist::headset::Quad panel{
      qel_assist::Quat::about({0, 1, 0}, kPi / 2), {1, 1.5f, 0}, 0.88f, 1.12f};
  // The panel measures 440 by 560 units, so (220, 280) is its centre and a unit is 0.88 / 440 =
  // 0.002 m. Its y runs down, so (0, 0) lies 0.56 m above the centre. The left edge, 0.44 m along
  // the panel's own -x, ends up on the room's +z after the quarter turn.
  const struct {
    float x, y;
    Vec3 at;
  } cases[] = {
      {220, 280, {1, 1.5f, 0}},
      {0, 0, {1, 1.5f + 0.56f, 0.44f}},
      {440, 560, {1, 1.5f - 0.56f, -0.44f}},
  };
  for (const auto& c : cases) {
    const Vec3 p = panel_point(c.x, c.y, panel);
    EXPECT_NEAR(p.x, c.at.x, 1e-5) << c.x << "," << c.y;
    EXPECT_NEAR(p.y, c.at.y, 1e-5) << c.x << "," << c.y;
    EXPECT_NEAR(p.z, c.at.z, 1e-5) << c.x << "," << c.y;
  }
}

TEST(Scripted, TheAimTurnsStraightAheadTowardThePoint) {
  const Vec3 from{0, 1.5f, 0};
  // The last target lies straight behind. There the directions are exactly opposite and their
  // cross product is zero, so a turn built from that product alone would have no axis.
  for (const Vec3 to : {Vec3{0, 1.5f, -2}, Vec3{1, 2, -1}, Vec3{-3, 0, 1}, Vec3{0, 1.5f, 4}}) {
    const auto pose = aim_toward(from, to);
    const auto& o = pose.orientation;
    // Straight ahead is -z, so turning that vector by the pose must give the unit direction to the
    // target.
    const Vec3 d = qel_assist::Quat{o[0], o[1], o[2], o[3]}.rotate({0, 0, -1});
    const Vec3 want = qel_assist::normalize_or_zero(to - from);
    EXPECT_NEAR(d.x, want.x, 1e-5);
    EXPECT_NEAR(d.y, want.y, 1e-5);
    EXPECT_NEAR(d.z, want.z, 1e-5);
    // The length is checked apart from the direction: a pose has to hold a unit quaternion.
    EXPECT_NEAR(std::hypot(std::hypot(o[0], o[1]), std::hypot(o[2], o[3])), 1, 1e-5);
    EXPECT_EQ(pose.position, (std::array<float, 3>{0, 1.5f, 0}));
  }
}

TEST(Scripted, GesturesQueueAtTheirFrameAndTheAimStaysInForce) {
  const std::vector<XrPlay::Hands> hands{
      {0, "pause"}, {2, "pinch@160/112"}, {2, "nod"}, {4, "pinch"}, {6, "pinch@panel:10/20"}};
  const auto pause = qel_assist::synthetic::gesture("pause");
  const auto pinch = qel_assist::synthetic::gesture("pinch");
  ASSERT_TRUE(pause && pinch);
  ScriptedHands script;
  script.due(hands, 0);
  EXPECT_EQ(script.steps.size(), pause->size());
  EXPECT_FALSE(script.aim);
  script.due(hands, 1);
  // An entry is queued on its own frame and not again later: frame 1 has none, so the count stays
  // and the pause of frame 0 is not repeated.
  EXPECT_EQ(script.steps.size(), pause->size());
  script.due(hands, 2);  // an unknown name adds nothing
  EXPECT_EQ(script.steps.size(), pause->size() + pinch->size());
  ASSERT_TRUE(script.aim);
  EXPECT_EQ(script.aim->kind, ScriptedAim::Kind::Screen);
  script.due(hands, 4);
  EXPECT_EQ(script.aim->kind, ScriptedAim::Kind::Screen) << "an entry without an aim keeps it";
  script.due(hands, 6);
  EXPECT_EQ(script.aim->kind, ScriptedAim::Kind::Panel);
  EXPECT_EQ(script.aim->at, (std::array<float, 3>{10, 20, 0}));

  // Played one a frame; once empty, the resting step.
  const std::size_t queued = script.steps.size();
  // The count is taken before the loop because next() removes a step each time; testing against
  // the live size would stop about halfway.
  for (std::size_t k = 0; k < queued; ++k) script.next();
  EXPECT_TRUE(script.steps.empty());
  const auto rest = script.next();
  // With the queue empty next() still returns a step, whose hands match the first step of the
  // pause gesture, so callers need no case for an empty queue.
  EXPECT_EQ(rest.hands, pause->front().hands);
}

TEST(Scripted, PlayedStepsAreHandsTheRecogniserTakesForReal) {
  // The pause gesture played before a head at 1.6 m, one step a frame at 90 Hz.
  ScriptedHands script;
  script.due({{0, "pause"}}, 0);
  qel_assist::gesture::Recognizer recognizer;
  const qel_assist::headset::Pose head{{}, {0, 1.6f, 0}};
  std::vector<qel_assist::gesture::Gesture> seen;
  // 120 frames at 90 Hz cover 1.33 s of play. If the steps run out before that, next() goes on
  // with the resting step, so at least one hand is present on every frame.
  for (int k = 0; k < 120; ++k) {
    qel_assist::headset::HeadsetInput input;
    input.time = k / 90.0;
    ScriptedHands::play(script.next(), head, input);
    ASSERT_TRUE(input.hands[0] || input.hands[1]);
    qel_assist::gesture::HandFrame frame;
    frame.joints = input.hands;
    frame.time = input.time;
    frame.pinch = input.pinch;
    frame.micro = input.micro;
    frame.micro_available = input.micro_available;
    // One update can return several gestures, so they are gathered over the whole run and searched
    // at the end.
    for (auto& g : recognizer.update(frame)) seen.push_back(g);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& g) {
    return g.kind == qel_assist::gesture::Gesture::Kind::Pause;
  })) << "the recogniser saw the pause";
}

TEST(Scripted, CapturesGoToListedFramesOrOnceTwoThirdsToTheExit) {
  const std::filesystem::path dir = "/captures";
  const qel_assist::Quat ahead{};
  const qel_assist::Quat aside = qel_assist::Quat::about({0, 1, 0}, 0.4f);  // cos 0.4 < 0.95
  // Two ways to be due. A listed frame is captured into a folder named after it, even without a
  // head pose. With no list there is one capture, two thirds of the way to an exit, and the head
  // must then be known and look nearly ahead. Either exit will do: 9 headset frames give frame 6,
  // and 90 console frames give 60, even while the headset's own exit at 900 is far off.
  const struct {
    const char* what;
    std::vector<std::uint64_t> at;
    std::optional<std::uint64_t> after, exit_at;
    std::uint64_t frame, console;
    std::optional<qel_assist::Quat> head;
    std::optional<std::filesystem::path> folder;
  } cases[] = {
      {"listed", {3, 5}, {}, {}, 5, 0, ahead, dir / "5"},
      {"not listed", {3, 5}, {}, {}, 4, 0, ahead, {}},
      {"listed without a head", {3}, {}, {}, 3, 0, {}, dir / "3"},
      {"no exit", {}, {}, {}, 1000, 1000, ahead, {}},
      {"before two thirds of 9", {}, 9, {}, 5, 0, ahead, {}},
      {"two thirds of 9", {}, 9, {}, 6, 0, ahead, dir},
      {"looking aside", {}, 9, {}, 6, 0, aside, {}},
      {"without a head", {}, 9, {}, 6, 0, {}, {}},
      {"two thirds of the console's 90", {}, {}, 90, 0, 60, ahead, dir},
      {"the headset's not yet, the console's", {}, 900, 90, 10, 60, ahead, dir},
      {"the console's not yet", {}, {}, 90, 0, 59, ahead, {}},
  };
  for (const auto& c : cases) {
    XrPlay play;
    play.capture_dir = dir;
    play.capture_at = c.at;
    play.exit_after_frames = c.after;
    play.exit_at_frame = c.exit_at;
    bool taken = false;
    EXPECT_EQ(capture_folder(play, c.frame, c.console, c.head, taken), c.folder) << c.what;
    // `taken` marks the single capture as spent. Listed frames leave it false, so one of them does
    // not stop the next.
    EXPECT_EQ(taken, c.at.empty() && c.folder.has_value()) << c.what;
  }
  XrPlay once;
  once.capture_dir = dir;
  once.exit_after_frames = 3;
  bool taken = false;
  // An exit after 3 frames makes frame 2 the due one. The call sets `taken`, and that is why the
  // next frame, although past two thirds, gives nothing.
  EXPECT_EQ(capture_folder(once, 2, 0, ahead, taken), dir);
  EXPECT_EQ(capture_folder(once, 3, 0, ahead, taken), std::nullopt) << "only once";
  XrPlay none;
  EXPECT_EQ(capture_folder(none, 2, 0, ahead, taken), std::nullopt) << "no capture folder";
}

}  // namespace
}  // namespace qel_headset
