// navigate over the translated session test module: a walk intent on a two-layer walk mesh,
// pressed by a scripted engine on port 0 where the game reads it, recorded and replayed to the
// same memory.
#include <gtest/gtest.h>

#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/session.h"
#include "qel_game/native.h"
#include "scripted_field.h"

namespace qel_core::session_testing {
namespace {

using qel_game::native::NativeModule;
using Game = runtime::Runtime<NativeModule>;

constexpr std::uint32_t kPadSeen = 0x8000000C;  // the buttons the game saw at the last blank
constexpr std::uint16_t kRightAndRun = 0x0020 | 0x2000;
constexpr std::uint32_t kWalkFrames = 30;

Game module_game() {
  runtime::Devices devices;
  devices.spu = std::make_unique<devices::spu::Spu>();
  Game game(NativeModule::create(), std::move(devices));
  game.identity.disc = "session-test";
  return game;
}

struct Walked {
  Walked() {
    session.assistance = control::standard_assistance();
    session.assistance.read_context = [](memory::GameMemory&, context::Mode) {
      return context::Context(context::Walk{});
    };
    session.assistance.step =
        ScriptedEngine{.held = {GameAction::Right, GameAction::Run}, .ends_at = kWalkFrames};
    // The walk mesh is read while the game runs its field mode.
    session.runtime().services().mode_announced = 1;
    session.runtime().services().mode = context::kFieldMode;
  }
  json::Value command(const std::string& line) {
    const json::Value reply = session.execute(*json::parse_value(line));
    EXPECT_FALSE(json::member(reply, "error")) << line << " " << json::write_compact(reply);
    return reply;
  }
  // Runs the frames and gives how many of them the game saw the engine's buttons in.
  std::uint32_t run(std::uint32_t frames) {
    std::uint32_t pressed = 0;
    for (std::uint32_t k = 0; k < frames; k++) {
      const control::FrameResult ran = session.frame();
      EXPECT_TRUE(ran.ok() && ran.completed) << ran.display();
      if (session.runtime().memory().read_u16(kPadSeen).value_or(0) == kRightAndRun) pressed++;
    }
    return pressed;
  }
  std::string outcome() { return json::write_compact(session.status()["assist_outcome"]); }

  control::Session<NativeModule> session{module_game(), snapshot::standard_kinds(),
                                         [] { return rewind::Time{}; }};
};

TEST(AssistModule, ANavigatedWalkPressesPortZeroAndItsLogReplaysToTheSameMemory) {
  Walked w;
  w.run(10);
  auto built = floor_field(2);
  place(built, w.session.runtime().memory());
  const auto saved = w.session.snapshot_bytes();
  ASSERT_TRUE(saved) << saved.error();

  w.command(R"({"cmd": "record"})");
  const json::Value reply = w.command(R"({"cmd": "navigate", "to": [200, 100]})");
  EXPECT_EQ(json::write_compact(reply["hit"]),
            R"({"layer":0,"point":{"x":200.0,"y":0.0,"z":100.0},"reach":"walk","triangle":)" +
                json::write_compact(reply["hit"]["triangle"]) + "}");
  const std::uint32_t pressed = w.run(kWalkFrames);
  // The buttons go on at the first frame's step and come off at the last one's.
  EXPECT_EQ(pressed, kWalkFrames - 1);
  EXPECT_EQ(w.outcome(), R"("arrived")");
  json::Value log = w.command(R"({"cmd": "stop_recording"})");
  const auto recorded = w.session.memory_hash();
  ASSERT_TRUE(recorded);

  const json::Value intent = log["controls"].back()[1];
  EXPECT_EQ(json::write_compact(intent), R"({"cmd":"assist","intent":{"kind":"walk","layer":0,)"
                                         R"("to":{"x":200.0,"y":0.0,"z":100.0},"triangle":)" +
                                             json::write_compact(reply["hit"]["triangle"]) + "}}");

  ASSERT_FALSE(w.session.restore_bytes(*saved));
  log["cmd"] = "replay";
  w.command(json::write_compact(log));
  EXPECT_EQ(w.run(kWalkFrames), kWalkFrames - 1);
  EXPECT_EQ(w.outcome(), R"("arrived")");
  EXPECT_EQ(w.session.memory_hash(), recorded);
}

}  // namespace
}  // namespace qel_core::session_testing
