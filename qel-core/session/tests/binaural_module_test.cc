// Binaural presentation in the running game, over the translated session test module with the
// real sound and movie-decoder devices: the presenter's scene is read once when the settings
// create it, after every frame, after a reset and after a load; the movie flag follows the
// decoder's last output for half a second; the binaural and audio_capture commands answer with
// the presenter's status and its tap journal.
#include <gtest/gtest.h>

#include "module_game.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/session.h"

namespace qel_core::control {
namespace {

using qel_game::native::NativeModule;

struct Presenting {
  Presenting()
      : session(testing::module_game(), snapshot::standard_kinds(), [] { return rewind::Time{}; }) {
  }

  devices::spu::Spu& spu() {
    return static_cast<devices::spu::Spu&>(*session.runtime().services().devices.spu);
  }
  // How often the presenter read its scene: the test hook.
  std::uint64_t updates() { return spu().presenter()->scene_updates; }
  void frames(int n) {
    std::vector<std::int16_t> drained(8192);
    for (int k = 0; k < n; k++) {
      const FrameResult ran = session.frame();
      ASSERT_TRUE(ran.ok() && ran.completed) << ran.display();
      while (spu().take_audio(drained) != 0) {
      }
    }
  }
  json::Value command(std::string_view line) {
    const json::Value reply = session.execute(*json::parse_value(line));
    EXPECT_FALSE(json::member(reply, "error")) << line << " " << json::write_compact(reply);
    return reply;
  }

  Session<NativeModule> session;
};

TEST(BinauralModule, TheSceneIsReadWhenCreatedAfterEveryFrameAfterAResetAndAfterALoad) {
  Presenting p;
  p.frames(2);
  p.session.set_binaural({.enabled = true});
  ASSERT_TRUE(p.spu().presenter());
  EXPECT_EQ(p.updates(), 1u) << "once at once";
  EXPECT_EQ(p.spu().presenter()->scene.mode, p.session.runtime().services().game_mode());
  p.session.set_binaural({.enabled = true, .music_immersion = 30});
  EXPECT_EQ(p.updates(), 1u) << "a presenter already there is only configured";

  p.frames(5);
  EXPECT_EQ(p.updates(), 6u);
  const auto saved = p.session.snapshot_bytes();
  ASSERT_TRUE(saved) << saved.error();

  p.session.reset_game();
  EXPECT_EQ(p.updates(), 7u);
  EXPECT_EQ(p.spu().presenter()->scene.mode, std::nullopt) << "no mode after a reset";
  EXPECT_TRUE(p.spu().presenter()->retag_pending);

  p.frames(3);
  EXPECT_EQ(p.updates(), 10u);
  ASSERT_EQ(p.session.restore_bytes(*saved), std::nullopt);
  EXPECT_EQ(p.updates(), 11u);
  EXPECT_EQ(p.spu().binaural_config()->music_immersion, 30) << "the presenter stays";
  p.frames(1);
  EXPECT_EQ(p.updates(), 12u);
}

TEST(BinauralModule, TheMovieFlagIsOnFromTheDecodersOutputForHalfASecond) {
  Presenting p;
  p.session.set_binaural({.enabled = true});
  p.frames(1);
  EXPECT_FALSE(p.spu().presenter()->scene.movie);
  runtime::Services& s = p.session.runtime().services();
  auto& decoder = static_cast<devices::mdec::Mdec&>(*s.devices.mdec);
  decoder.last_output = s.clock.cycles;
  const std::uint64_t stamp = s.clock.cycles;
  bool seen_on = false;
  for (int k = 0; k < 40; k++) {
    p.frames(1);
    const bool playing = s.clock.cycles - stamp < clock::kMovieAudioCycles;
    EXPECT_EQ(p.spu().presenter()->scene.movie, playing) << "frame " << k;
    seen_on = seen_on || playing;
  }
  EXPECT_TRUE(seen_on);
  EXPECT_FALSE(p.spu().presenter()->scene.movie);
  json::Value status = *p.spu().binaural_status();
  EXPECT_EQ(status["cd"], "estimated arrangement (premixed music)");
}

TEST(BinauralModule, TheCommandsAnswerWithTheStatusAndTheTapJournal) {
  Presenting p;
  const json::Value idle = p.command(R"({"cmd": "binaural"})");
  EXPECT_EQ(idle["presenting"], false);
  EXPECT_EQ(idle["why"], "off");

  const json::Value status = p.command(R"({"cmd": "binaural", "enabled": true})");
  ASSERT_TRUE(p.spu().presenter());
  EXPECT_EQ(status, *p.spu().binaural_status());
  EXPECT_EQ(status.size(), 10u);
  EXPECT_EQ(status["presenting"], true);

  p.command(R"({"cmd": "audio_capture", "action": "start", "tap": true})");
  p.frames(10);
  json::Value stopped = p.command(R"({"cmd": "audio_capture", "action": "stop"})");
  ASSERT_TRUE(stopped.contains("tap")) << json::write_compact(stopped);
  const json::Value& tap = stopped["tap"];
  EXPECT_EQ(tap["block"], 128);
  EXPECT_EQ(tap["truncated"], false);
  // The journal holds every frame the sound processor rendered; the capture lags it by less
  // than a block.
  const auto journal_frames = json::integer_value(tap["frames"]).value_or(0);
  const auto captured = json::integer_value(stopped["frames"]).value_or(0);
  EXPECT_GT(journal_frames, 10u * 700);
  EXPECT_LE(captured, journal_frames + 127);
  EXPECT_GE(captured + 128, journal_frames);

  // A capture without a tap has no journal to summarise.
  p.command(R"({"cmd": "audio_capture", "action": "start"})");
  p.frames(1);
  EXPECT_FALSE(p.command(R"({"cmd": "audio_capture", "action": "stop"})").contains("tap"));
}

}  // namespace
}  // namespace qel_core::control
