// The assist's start values, buttons, sectors, pressing frames and JSON forms.
#include <gtest/gtest.h>

#include "qel_core/readers/assist.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/refusing_memory.h"

namespace qel_core::assist {
namespace steer_test {
namespace {

using qel_testkit::game_memory::ModuleMemory;
using qel_testkit::game_memory::RefusingMemory;
using enum GameAction;

// Parse errors and reader errors come back through the same result, so a caller sees one kind of
// failure. The intent is returned by value, since the parsed document ends with this function.
json::Result<Intent> intent_of(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return std::unexpected(document.error());
  return read_intent(document->root());
}

TEST(IntentJson, WritesTheWalkWithBeyondOnlyWhenPresentAndReadsItBack) {
  const Intent cases[] = {
      Walk{.to = {1.5f, -8, 20}, .triangle = 7, .layer = 2},
      Walk{.to = {0, 0, 0}, .triangle = 0, .layer = 0, .beyond = V3{3, 4, -5}},
      Interact{.actor = 12},
  };
  // Whole numbers in a point keep their decimal part, as in -8.0, while triangle, layer and actor
  // are written as integers. The texts are compared exactly, so the key order counts too.
  const std::string_view texts[] = {
      R"({"kind":"walk","to":{"x":1.5,"y":-8.0,"z":20.0},"triangle":7,"layer":2})",
      R"({"kind":"walk","to":{"x":0.0,"y":0.0,"z":0.0},"triangle":0,"layer":0,)"
      R"("beyond":{"x":3.0,"y":4.0,"z":-5.0}})",
      R"({"kind":"interact","actor":12})",
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    const std::string written = json::write_compact(to_json(cases[k]));
    EXPECT_EQ(written, texts[k]);
    EXPECT_EQ(intent_of(written), cases[k]);
  }
}

TEST(IntentJson, IgnoresUnknownKeysAndTakesPointsAsArrays) {
  EXPECT_EQ(intent_of(R"({"kind":"walk","to":[1,2,3],"triangle":4,"layer":1,"speed":9})"),
            Intent(Walk{.to = {1, 2, 3}, .triangle = 4, .layer = 1}));
  // `kind` may come after the other keys. `to` is not a point here, yet it is ignored, because an
  // interact intent does not use it.
  EXPECT_EQ(intent_of(R"({"actor":3,"kind":"interact","to":"x"})"), Intent(Interact{3}));
}

TEST(IntentJson, GivesTheReadersErrors) {
  // An empty reason means that only the refusal is checked and the wording is left open.
  const struct {
    std::string_view text;
    std::string_view reason;
  } cases[] = {
      {R"({"kind":"walk","to":[1,2,3],"layer":1})", "missing field `triangle`"},
      {R"({"kind":"interact"})", "missing field `actor`"},
      {R"({"actor":1})", "missing field `kind`"},
      {R"({"kind":"fly","actor":1})", "unknown variant `fly`, expected `walk` or `interact`"},
      {R"({"kind":"interact","actor":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"kind":"walk","to":[1,2,3],"triangle":0,"layer":0,"beyond":5})", ""},
      {R"([1])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = intent_of(c.text);
    ASSERT_FALSE(read);
    if (!c.reason.empty()) {
      EXPECT_EQ(read.error().reason, c.reason);
    }
  }
}

TEST(PhaseAndOutcome, HaveSnakeCaseJsonNamesAndLowerCaseDisplayTexts) {
  // The two spellings differ only where a name has two words: JSON keeps the underscore and the
  // display text drops it.
  const struct {
    Phase phase;
    std::string_view json, text;
  } phases[] = {{Phase::Moving, "moving", "moving"},
                {Phase::AwaitingJump, "awaiting_jump", "awaitingjump"},
                {Phase::Leaping, "leaping", "leaping"},
                {Phase::Jumping, "jumping", "jumping"},
                {Phase::Pressing, "pressing", "pressing"},
                {Phase::Confirming, "confirming", "confirming"}};
  for (const auto& c : phases) {
    EXPECT_EQ(to_json(c.phase), json::OrderedValue(std::string(c.json)));
    EXPECT_EQ(display(c.phase), c.text);
  }
  const struct {
    Outcome outcome;
    std::string_view json, text;
  } outcomes[] = {{Outcome::Arrived, "arrived", "arrived"},
                  {Outcome::Confirmed, "confirmed", "confirmed"},
                  {Outcome::Replaced, "replaced", "replaced"},
                  {Outcome::Interrupted, "interrupted", "interrupted"},
                  {Outcome::Unreachable, "unreachable", "unreachable"},
                  {Outcome::Stuck, "stuck", "stuck"},
                  {Outcome::TargetLost, "target_lost", "targetlost"},
                  {Outcome::Stopped, "stopped", "stopped"}};
  for (const auto& c : outcomes) {
    EXPECT_EQ(to_json(std::optional(c.outcome)), json::OrderedValue(std::string(c.json)));
    EXPECT_EQ(display(c.outcome), c.text);
  }
  EXPECT_TRUE(to_json(std::optional<Outcome>()).is_null());
}

TEST(AssistStart, KeepsTheLowFourteenBitsOfTheMapWordAndStartValues) {
  ModuleMemory m;
  // The two top bits of the low half-word must go: 0xC123 & 0x3FFF = 0x0123.
  m.put_u32(kModeFieldMapId, 0x1234C123);
  const Assist a = Assist::start(Interact{5}, m.memory(), true);
  EXPECT_EQ(a.map, 0x0123);
  EXPECT_EQ(a.intent, Intent(Interact{5}));
  EXPECT_TRUE(a.ledge_brake);
  EXPECT_EQ(a.phase, Phase::Moving);
  EXPECT_FALSE(a.jump || a.sector || a.landing || a.last_position || a.last_rise);
  EXPECT_EQ(a.best_length, Assist::kInfinity);
  EXPECT_EQ(a.press_best, Assist::kInfinity);
  EXPECT_EQ(a.stall + a.frames + a.confirm_frames + a.leap_frames + a.leaps + a.press_frames +
                a.press_stall,
            0u);
  EXPECT_FALSE(a.running);

  // A map word that cannot be read does not stop the start; the assist is still made, with kNoMap
  // as its map.
  RefusingMemory refusing;
  EXPECT_EQ(Assist::start(Interact{5}, refusing, false).map, kNoMap);
}

TEST(Buttons, AreTheDirectionsAndTheButtonHoldingTheRunRole) {
  EXPECT_EQ(direction_buttons(), 0x00F0);
  // The directions give 0x00F0 and Run adds 0x2000. In the next case role 1 sits at position 4,
  // whose bit is 0x0400, so the word becomes 0x04F0 and 0x2000 is no longer owned.
  EXPECT_EQ(owned_buttons(action::Assignment{}), 0x20F0);
  // Role 1 moved to L1.
  EXPECT_EQ(owned_buttons(action::Assignment::from_bytes({4, 0, 3, 2, 1, 5, 6, 7})), 0x04F0);
}

TEST(Dpad, GivesTheSectorsDirectionsUpDownLeftRight) {
  // Sectors run from Right through Down, Left and Up in steps of an eighth of a turn. On a
  // diagonal the vertical direction comes first, and the vectors are compared in that order.
  const std::vector<GameAction> expected[] = {{Right}, {Down, Right}, {Down}, {Down, Left},
                                              {Left},  {Up, Left},    {Up},   {Up, Right}};
  for (std::uint32_t s = 0; s < 8; ++s) EXPECT_EQ(dpad(s), expected[s]) << s;
}

TEST(ScreenSector, TurnsThroughTheCameraAndKeepsTheSectorUntil320Away) {
  // A full turn is 4096, so a sector is 512 wide and centred on a multiple of 512, with its edge
  // 256 from the centre. Heading and camera are added, 100 + 412 = 512 being the centre of sector
  // 1, and a half turn adds 2048. With a previous sector the edge moves out to 320: sector 1 is
  // kept at 193, which is 319 from 512, and given up at 192.
  const struct {
    std::int32_t heading, camera;
    bool half_turn;
    std::optional<std::uint32_t> previous;
    std::uint32_t sector;
  } cases[] = {
      {0, 0, false, std::nullopt, 0},
      {255, 0, false, std::nullopt, 0},
      {256, 0, false, std::nullopt, 1},
      {4000, 0, false, std::nullopt, 0},  // wraps round to sector 0
      {100, 412, false, std::nullopt, 1},
      {0, 0, true, std::nullopt, 4},
      {-1024, 3072, false, std::nullopt, 4},
      // Hovering on the 0/1 boundary: kept until 320 from the previous sector's centre.
      {256, 0, false, 0u, 0},
      {319, 0, false, 0u, 0},
      {320, 0, false, 0u, 1},
      {255, 0, false, 1u, 1},
      {193, 0, false, 1u, 1},
      {192, 0, false, 1u, 0},
      {3777, 0, false, 0u, 0},  // 319 below sector 0's centre, across the wrap
      {3776, 0, false, 0u, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.heading) + " " + std::to_string(c.camera));
    // The argument is both input and output: it brings in the previous sector and leaves with the
    // chosen one, ready for the next frame.
    std::optional<std::uint32_t> sector = c.previous;
    EXPECT_EQ(screen_sector(c.heading, c.camera, c.half_turn, sector), c.sector);
    EXPECT_EQ(sector, c.sector);
  }
}

TEST(Press, EndsWithinTenAfterNinetyFramesOrAfterTwentyFramesWithoutGainingOne) {
  // The first frame always counts as a gain, because the best distance starts at infinity; 21
  // frames without one then end the stalled case on frame 22. Creeping goes 100, 99.5, 99, so the
  // gain reaches a full unit on every second frame, and the frame limit ends it at 91 with 55
  // still to go.
  const struct {
    const char* name;
    float start;
    float gain;
    std::uint32_t frames;
  } cases[] = {
      {"within 10", 30, 2, 12},  // 10 on frame 11 is not below 10
      {"ninety frames", 1000, 1.5f, 91},
      {"stalled", 100, 0, 22},      // the 21st frame without a gain
      {"creeping", 100, 0.5f, 91},  // a unit gained every other frame keeps it going
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built directly in the Pressing phase, so that press() can be called without a field or a
    // walk leading up to it.
    Assist a{.intent = Walk{.beyond = V3{0, 0, 0}}, .phase = Phase::Pressing};
    std::uint32_t frame = 0;
    Frame f;
    // Each frame `gain` closer to the beyond point at the origin.
    do {
      // Computed before the counter goes up, so frame 1 is at the start distance. With a start of
      // 30 and a gain of 2, frame 11 is at 10 and frame 12 at 8, the first below 10.
      const float x = c.start - c.gain * static_cast<float>(frame);
      ++frame;
      f = a.press(0, false, x, 0, 0, 0);
      if (!f.outcome) {
        // The player is on the +x side of the origin throughout, so the way to the beyond point is
        // Left.
        EXPECT_EQ(f.actions, std::vector<GameAction>{Left});
      }
    } while (!f.outcome && frame < 200);
    EXPECT_EQ(f.outcome, Outcome::Arrived);
    EXPECT_TRUE(f.actions.empty());
    EXPECT_EQ(frame, c.frames);
  }
}

}  // namespace
}  // namespace steer_test
}  // namespace qel_core::assist
