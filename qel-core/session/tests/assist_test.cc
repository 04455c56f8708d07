// Assist tasks and shop-quantity presses in the session's frame: how they share port 0 with the
// player, how they end, and what they record.
#include <gtest/gtest.h>

#include "assist_fixture.h"

namespace qel_core::session_testing {
namespace assist_test {
namespace {

constexpr std::uint16_t kUp = 0x0010;
constexpr std::uint16_t kRight = 0x0020;
constexpr std::uint16_t kLeft = 0x0080;
constexpr std::uint16_t kTriangle = 0x1000;
constexpr std::uint16_t kCircle = 0x2000;  // Run under the default assignment
constexpr std::uint16_t kCross = 0x4000;
// The point goes in as an array but comes back in the status and the log as an object with x, y
// and z, which is the form the expected texts use.
constexpr std::string_view kWalk =
    R"({"cmd": "assist", "intent": {"kind": "walk", "to": [1, 2, 3], "triangle": 0, "layer": 0}})";

// Gives the value as compact JSON, so a string keeps its quotes and an absent value reads as null
// without them.
std::string key(Assisted& a, std::string_view name) {
  return json::write_compact(a.session.status()[std::string(name)]);
}

// The commands of the recorded log's controls.
std::vector<std::string> controls(Assisted& a) {
  // This ends the recording, so a test can call it only once, after everything it wants logged.
  const json::Value log = a.send(R"({"cmd": "stop_recording"})");
  std::vector<std::string> out;
  for (const auto& entry : log["controls"]) out.push_back(json::write_compact(entry[1]));
  return out;
}

TEST(AssistTask, TheEnginesActionsPressUnderTheAssignmentOverThePlayersOtherButtons) {
  Assisted a;
  a.session.assistance.step = ScriptedEngine{.held = {GameAction::Right, GameAction::Confirm}};
  // The player holds 0x3000. The circle bit 0x2000 is withheld and the engine adds 0x0020 and
  // 0x4000, so the port should show 0x5020.
  a.session.set_pad(0, kTriangle | kCircle);
  a.run(kWalk);
  a.frames(1);
  // The run button belongs to the assist; the player's triangle goes through.
  EXPECT_EQ(a.port0(), kRight | kCross | kTriangle);
  EXPECT_EQ(key(a, "assist"),
            R"({"intent":{"kind":"walk","layer":0,"to":{"x":1.0,"y":2.0,"z":3.0},"triangle":0},)"
            R"("phase":"moving"})");
}

TEST(AssistTask, PressingADirectionEndsItAsReplaced) {
  Assisted a;
  a.session.assistance.step = ScriptedEngine{.held = {GameAction::Up}};
  a.run(kWalk);
  a.frames(2);
  // Shows that the engine really held the port before the player steps in; otherwise the left
  // press below would prove little.
  ASSERT_EQ(a.port0(), kUp);
  a.run(R"({"cmd": "pad", "buttons": ["left"]})");
  a.frames(1);
  EXPECT_EQ(key(a, "assist"), "null");
  EXPECT_EQ(key(a, "assist_outcome"), R"("replaced")");
  EXPECT_EQ(a.port0(), kLeft);
}

TEST(AssistTask, TheEnginesOutcomeEndsItAndGivesThePortBack) {
  Assisted a;
  a.session.assistance.step =
      ScriptedEngine{.held = {GameAction::Right}, .ends_at = 3, .outcome = assist::Outcome::Stuck};
  a.session.set_pad(0, kTriangle);
  a.run(kWalk);
  // The engine ends at its third step, so after two frames the task must still hold the port and
  // have no outcome. The third frame both ends it and leaves the player's triangle alone on the
  // port.
  a.frames(2);
  EXPECT_EQ(a.port0(), kRight | kTriangle);
  EXPECT_EQ(key(a, "assist_outcome"), "null");
  a.frames(1);
  EXPECT_EQ(key(a, "assist"), "null");
  EXPECT_EQ(key(a, "assist_outcome"), R"("stuck")");
  EXPECT_EQ(a.port0(), kTriangle);
}

// Recording starts before either stop, so the first one, given with no task running, would show up
// in the log if it were recorded. It still takes the automatic press back, but sets no outcome.
TEST(AssistTask, StartsAndStopsAreRecordedAndAStopWithoutATaskRecordsNothing) {
  Assisted a;
  a.session.assistance.step = ScriptedEngine{.held = {GameAction::Up}};
  a.run(R"({"cmd": "record"})");
  a.session.set_pad(0, kTriangle);
  // An automatic press on port 0 that the stop takes back.
  a.port(0).buttons = kCross;
  a.run(R"({"cmd": "assist_stop"})");
  EXPECT_EQ(a.port0(), kTriangle);
  EXPECT_EQ(key(a, "assist_outcome"), "null");
  a.run(kWalk);
  a.run(R"({"cmd": "assist_stop"})");
  EXPECT_EQ(key(a, "assist_outcome"), R"("stopped")");
  const auto recorded = controls(a);
  // Only the last two entries are compared, as others may come before them; the count below then
  // shows that the first stop left no entry anywhere.
  const std::vector<std::string> tail(recorded.end() - 2, recorded.end());
  EXPECT_EQ(tail, (std::vector<std::string>{R"({"cmd":"assist","intent":{"kind":"walk","layer":0,)"
                                            R"("to":{"x":1.0,"y":2.0,"z":3.0},"triangle":0}})",
                                            R"({"cmd":"assist_stop"})"}));
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), R"({"cmd":"assist_stop"})"), 1);
}

// The first task runs to its end so that there is an outcome for the second start to clear. The
// third start then replaces a task still running, and the outcome stays null, unlike the
// "replaced" that a direction pressed by the player gives.
TEST(AssistTask, ANewTaskReplacesTheRunningOneWithoutAnOutcome) {
  Assisted a;
  a.session.assistance.step = ScriptedEngine{.ends_at = 2};
  a.run(kWalk);
  a.frames(2);
  ASSERT_EQ(key(a, "assist_outcome"), R"("arrived")");
  a.run(kWalk);
  EXPECT_EQ(key(a, "assist_outcome"), "null");
  a.run(R"({"cmd": "assist", "intent": {"kind": "interact", "actor": 1}})");
  EXPECT_EQ(key(a, "assist_outcome"), "null");
  EXPECT_EQ(key(a, "assist"), R"({"intent":{"actor":1,"kind":"interact"},"phase":"moving"})");
}

TEST(AssistTask, ATimelineRestoreInterruptsIt) {
  Assisted a;
  a.session.assistance.step = ScriptedEngine{.held = {GameAction::Up}};
  a.run(kWalk);
  // A reset stands for the restore here. The outcome is "interrupted", which tells it apart from a
  // stop that was asked for.
  a.run(R"({"cmd": "reset"})");
  EXPECT_EQ(key(a, "assist"), "null");
  EXPECT_EQ(key(a, "assist_outcome"), R"("interrupted")");
}

TEST(AssistTask, SwitchingInspectionOnStopsIt) {
  Assisted a;
  a.session.assistance.step = ScriptedEngine{.held = {GameAction::Up}};
  a.run(kWalk);
  a.frames(1);
  // No frame runs after this call, so the stop and the release of the port must both happen within
  // it.
  a.session.set_inspecting(true);
  EXPECT_EQ(key(a, "assist_outcome"), R"("stopped")");
  EXPECT_EQ(a.port0(), 0);
}

TEST(AssistTask, TheTaskTakesTheMapWordAndTheHostsFlag) {
  Assisted a;
  // The word has its two top bits set: 0xC123 must reach the task as 0x0123.
  ASSERT_TRUE(a.game().memory().write_u16(assist::kModeFieldMapId, 0xC123));
  a.session.assist_flag = true;
  a.run(kWalk);
  ASSERT_TRUE(a.session.assist());
  EXPECT_EQ(a.session.assist()->map, 0x0123);
  EXPECT_TRUE(a.session.assist()->ledge_brake);
}

// Without an engine of its own the landed engine steps over the field slot: with no field it
// ends the task as interrupted, and on a field it walks towards the point or arrives there.
TEST(AssistTask, TheLandedEngineWalksOnTheFieldSlotsSnapshot) {
  Assisted none;
  // Removes all that the fixture installed, its context reader included, so the session falls back
  // on the landed engine.
  none.session.assistance = {};
  none.run(kWalk);
  none.frames(1);
  EXPECT_EQ(key(none, "assist_outcome"), R"("interrupted")");

  Assisted a;
  auto built = floor_field(1);
  place(built, a.game().memory());
  // This point is far enough away that one frame cannot reach it, while the one at 34, 32 counts
  // as reached within a single frame.
  a.run(R"({"cmd": "navigate", "to": [224, 32]})");
  a.frames(1);
  EXPECT_EQ(key(a, "assist_outcome"), "null");
  // The mask covers the four direction bits, so the test does not depend on which way the engine
  // chooses to press.
  EXPECT_NE(a.port0() & 0x00F0, 0) << "a direction towards the point";
  a.run(R"({"cmd": "navigate", "to": [34, 32]})");
  a.frames(1);
  EXPECT_EQ(key(a, "assist_outcome"), R"("arrived")");
  EXPECT_EQ(a.port0(), 0);
}

// --- Shop-quantity presses -----------------------------------------------------------------------

// Port 0 after each frame until the operation ends, and the frame it ended at.
struct Presses {
  std::vector<std::uint16_t> ports;
  // Counts frames from 1; 0 means that the operation was still running when the helper gave up.
  std::size_t ended_at = 0;
};
// The limit keeps an operation that never ends from hanging the test. It must stay above the
// longest one expected, which takes 199 frames.
Presses run_operation(Assisted& a, std::string_view op, std::size_t most = 300) {
  a.run(R"({"cmd": "shop_quantity", "op": ")" + std::string(op) + R"("})");
  Presses p;
  for (std::size_t k = 1; k <= most && a.session.quantity_presses(); k++) {
    a.frames(1);
    p.ports.push_back(a.port0());
    if (!a.session.quantity_presses()) p.ended_at = k;
  }
  return p;
}

TEST(ShopQuantity, PlusTakesAPressFrameAReleaseFrameAndAFinalFrame) {
  struct Case {
    std::string_view op;
    std::uint16_t button;
  };
  for (const Case c : {Case{"plus", kRight}, Case{"minus", kLeft}}) {
    Assisted a;
    a.quantities_shown(true);
    a.session.set_pad(0, kTriangle);
    const Presses p = run_operation(a, c.op);
    // The press frame adds the direction to the held triangle, the release frame takes it off, and
    // the final frame ends the operation with the port unchanged.
    EXPECT_EQ(p.ports, (std::vector<std::uint16_t>{std::uint16_t(c.button | kTriangle), kTriangle,
                                                   kTriangle}))
        << c.op;
    EXPECT_EQ(p.ended_at, 3u) << c.op;
    EXPECT_EQ(a.amount_reads, 0u) << "a single press reads no amount";
  }
}

TEST(ShopQuantity, AllEndsAtItsFourthPressOnceTheAmountStopsChanging) {
  Assisted a;
  a.quantities_shown(true);
  // The reads give 5, 6, 7 and 7. The repeated 7 ends the operation at frame 7, where the fourth
  // press would have gone, so only frames 1, 3 and 5 show the button.
  a.amounts = {5, 6, 7, 7};
  const Presses p = run_operation(a, "all");
  EXPECT_EQ(p.ended_at, 7u);
  EXPECT_EQ(a.amount_reads, 4u);
  EXPECT_EQ(p.ports, (std::vector<std::uint16_t>{kRight, 0, kRight, 0, kRight, 0, 0}));
}

TEST(ShopQuantity, WhenTheFirstPressChangesNothingAllNinetyNinePressesAreUsed) {
  Assisted a;
  a.quantities_shown(true);
  // The fixture repeats its last amount, so each read gives 5. An amount that has never changed
  // does not end the operation: 99 pairs of press and release take 198 frames, and the final frame
  // makes 199.
  a.amounts = {5};
  const Presses p = run_operation(a, "none");
  EXPECT_EQ(p.ended_at, 199u);
  EXPECT_EQ(a.amount_reads, 99u);
  EXPECT_EQ(std::count(p.ports.begin(), p.ports.end(), kLeft), 99);
}

TEST(ShopQuantity, TheHeldDirectionsStayBackWhileOtherButtonsGoThrough) {
  Assisted a;
  a.quantities_shown(true);
  // Up must stay off the port in the release frame as well as in the press frame, or the game
  // would see a direction between two presses; cross stays on in both.
  a.session.set_pad(0, kUp | kCross);
  a.run(R"({"cmd": "shop_quantity", "op": "all"})");
  a.frames(1);
  EXPECT_EQ(a.port0(), kRight | kCross);
  a.frames(1);
  EXPECT_EQ(a.port0(), kCross);
}

// The operation ends at the next frame; the player's buttons come back rather than leaving the
// last press held in whatever the game shows next.
TEST(ShopQuantity, LeavingTheQuantityDisplayEndsItAtTheNextFrame) {
  Assisted a;
  a.quantities_shown(true);
  a.session.set_pad(0, kTriangle);
  a.run(R"({"cmd": "shop_quantity", "op": "all"})");
  a.frames(1);
  ASSERT_EQ(a.port0(), kRight | kTriangle);
  // The display goes away right after a press frame, while the button is still down, which is when
  // it could be left held.
  a.quantities_shown(false);
  a.frames(1);
  EXPECT_FALSE(a.session.quantity_presses());
  EXPECT_EQ(a.port0(), kTriangle);
}

TEST(ShopQuantity, AResetEndsItAndTheCommandIsRecordedAsGiven) {
  Assisted a;
  a.quantities_shown(true);
  a.run(R"({"cmd": "record"})");
  // The extra note key must survive in the log, which shows that the command is stored as given
  // and not rebuilt from its parsed operation.
  a.run(R"({"cmd": "shop_quantity", "op": "plus", "note": 1})");
  ASSERT_TRUE(a.session.quantity_presses());
  a.session.reset_game();
  EXPECT_FALSE(a.session.quantity_presses());
  // Looking at the last entry also shows that the direct reset call adds none after the shop
  // command.
  EXPECT_EQ(controls(a).back(), R"({"cmd":"shop_quantity","note":1,"op":"plus"})");
}

}  // namespace
}  // namespace assist_test
}  // namespace qel_core::session_testing
