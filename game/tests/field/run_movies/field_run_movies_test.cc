// Movies in the running field: the game program booted through the real runtime on the kit map,
// the movie player's stand-in reporting a frame each step. A script plays a windowed movie while
// the field runs on and its end count ends it; another plays a full-screen movie with its sound
// bank, whose cues start their effects at their frames in the captured audio, until the skip
// ends it and the field is rebuilt and runs on.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "field/global_addresses.h"
#include "field_run_movies_ids.h"
#include "mode/global_addresses.h"
#include "qel_testkit/field/layer_files.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/music.h"
#include "tests/field/run/field_run_host.h"
#include "tests/field/run/field_run_ids.h"

namespace field_run {
namespace field_run_movies_test_unit {
namespace {

namespace kit = qel_testkit::field;
namespace sound = qel_testkit::sound;
namespace ids = field_run_movies_test;
using O = kit::Operand;

constexpr u32 kMovieRequested = game_globals::field_movie_requested;
constexpr u32 kMovieStopped = game_globals::field_movie_stopped;
constexpr u32 kMovieMode = game_globals::field_movie_mode;
constexpr u32 kTransitionKind = game_globals::field_transition_kind;
constexpr u32 kPartySpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kCues = game_globals::field_movie_sound_cues;
constexpr u32 kLayerModule = game_globals::field_layer_module;
constexpr u32 kWorkLayerModels = game_globals::field_work + 492;
constexpr u32 kPlayerFile = 169;
constexpr u32 kSoundBankFile = 277;  // bank 0 of the sound directory
constexpr std::uint16_t kMovieBankId = 0x40;
constexpr std::uint16_t kBankKey = 0x5A;  // the song's wave bank, with its sine
constexpr u32 kFirstCue = 20, kSecondCue = 200;
constexpr u32 kSkipFrame = 300;
constexpr std::uint16_t kPadCircle = 0x2000;
constexpr std::size_t kWindow = 256;  // stereo frames of an audio window

enum class Movie { kWindow, kFullScreen };

// Actor 0 chooses the music, waits, then plays the movie (the window one ends it after 40
// frames); actor 1 counts the field's frames; with layer models, actors 2 and 3 show them.
std::expected<Bytes, std::string> scripts(const kit::FieldOverlay& o, Movie movie, bool layers) {
  kit::ScriptAssembler a(o);
  const auto wait = [&](std::int32_t n) { a.op("field_event_wait_countdown", {O::immediate(n)}); };
  a.label("setup0");
  a.op("field_event_select_music_keep", {O::immediate(static_cast<std::int32_t>(kChosenTrack))});
  a.op("field_event_return");
  a.label("main0");
  wait(60);
  if (movie == Movie::kWindow) {
    a.op("field_event_play_movie_window",
         {O::immediate(0), O::immediate(0), O::immediate(1), O::immediate(30000), O::immediate(0),
          O::immediate(16), O::immediate(16), O::immediate(128), O::immediate(96)});
    wait(40);
    a.op("field_event_end_window_movie");
  } else {
    a.op("field_event_play_movie_sound",
         {O::selected_immediate(0), O::selected_immediate(0), O::selected_immediate(1),
          O::selected_immediate(30000), O::selected_immediate(0), O::flag_byte()});
  }
  a.label("idle0").op("field_event_yield");
  a.op("field_event_jump", {O::label("idle0")});
  a.label("setup1").op("field_event_return");
  a.label("main1");
  a.op("field_event_add_variable", {O::variable(static_cast<std::int32_t>(ids::kCounterVariable)),
                                    O::selected_immediate(1), O::flag_byte()});
  a.op("field_event_yield");
  a.op("field_event_jump", {O::label("main1")});
  for (u32 i = 2; i < 4; ++i) {
    a.label("setup" + std::to_string(i));
    if (layers)
      a.op("field_event_set_layer_sprite", {O::immediate(static_cast<std::int32_t>(i - 2))});
    a.op("field_event_return");
    a.label("main" + std::to_string(i)).op("field_event_yield");
    a.op("field_event_jump", {O::label("main" + std::to_string(i))});
  }
  return setup_and_main_package(a, 4);
}

Bytes words16(std::initializer_list<std::uint16_t> hs) {
  Bytes b;
  for (std::uint16_t h : hs) {
    b.push_back(static_cast<std::uint8_t>(h));
    b.push_back(static_cast<std::uint8_t>(h >> 8));
  }
  return b;
}

OwnScene movie_scene(Movie movie, bool layers) {
  OwnScene s;
  s.map = QEL_FIELD_RUN_MAP;
  s.describe = [movie, layers](kit::MapDescription& d,
                               const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = scripts(o, movie, layers);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    if (layers) d.layer_files = kit::layer_files({kit::LayerModel{}, kit::LayerModel{}});
    return {};
  };
  // The player's image reaches over the layer module's place.
  s.field_files = {{kPlayerFile, Bytes(0x10000, 0x11)}};
  // Bank 0's cues follow the first terminator: effect 1 on channel 0, then on channel 2.
  s.overlay_data = {
      {kCues, words16({0xFFFF, 0, kFirstCue, 0x0001, kSecondCue, 0x0101, 0xFFFF, 0})}};
  namespace op = sound::op;
  using sound::operator+;
  const sound::Effect note{.channels = {sound::note(0, 24) + Bytes{op::kEnd}, {}}};
  s.music_files = {
      {kSoundBankFile,
       sound::write_effect_bank({.id = kMovieBankId, .wave_bank = kBankKey, .effects = {{}, note}})
           .bytes},
      // The track keeps its wave bank but plays only rests, so the cues sound alone.
      {2 * kChosenTrack + 20,
       sound::write_music({.wave_bank = kBankKey,
                           .channels = {{}, Bytes{op::kLoopPoint, op::kRest, 96, op::kEnd}}})
           .bytes}};
  return s;
}

class FieldRunMovies : public ::testing::Test {
 protected:
  std::expected<void, std::string> start(Movie movie, bool layers = false) {
    run_.emplace(movie_scene(movie, layers));
    return run_->start();
  }
  u32 word(u32 address) { return run_->word(address); }
  // Host frames until `done`, at most `limit`.
  std::expected<void, std::string> run_until(const std::function<bool()>& done, int limit,
                                             const char* what) {
    for (int n = 0; !done(); ++n) {
      if (n == limit) return std::unexpected(std::string("never: ") + what);
      if (auto ran = run_->run_host_frame(); !ran) return ran;
    }
    return {};
  }
  std::vector<std::uint16_t> vram(u32 x, u32 y, u32 w, u32 h) {
    const auto v = run_->gpu().vram();
    std::vector<std::uint16_t> out;
    for (u32 r = y; r < y + h; ++r) {
      for (u32 c = x; c < x + w; ++c) out.push_back(v[1024 * r + c]);
    }
    return out;
  }
  std::optional<FieldRun> run_;
};

TEST_F(FieldRunMovies, AWindowedMoviePlaysWhileTheFieldRunsAndItsEndCountEndsIt) {
  auto started = start(Movie::kWindow);
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(run_->run_field_frames(20));
  const auto images = vram(768, 0, 256, 256);
  auto played = run_until([&] { return word(ids::kCloses) == 1; }, 3000, "the movie closed");
  ASSERT_TRUE(played) << played.error();
  auto rebuilt = run_until([&] { return word(kMovieRequested) == 0; }, 300, "the field rebuilt");
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  EXPECT_EQ(word(ids::kOpens), 1u);
  EXPECT_EQ(word(ids::kStarts), 1u);
  EXPECT_EQ(word(ids::kFile), 2u);
  EXPECT_EQ(word(ids::kLastFrame), 30000u);
  EXPECT_EQ(word(ids::kFlags), 1u);
  // The field's frames ran on under the window: the counting script ran in each frame the other
  // waited out before its end count (a few of the 40 passed while the disc settled, before the
  // player started), nine player steps a frame.
  const u32 counted = word(ids::kCounterAtClose) - word(ids::kCounterAtStart);
  EXPECT_GE(counted, 20u);
  EXPECT_LE(counted, 41u);
  EXPECT_GE(word(ids::kFrame), 9 * (counted - 1));
  EXPECT_LE(word(ids::kFrame), 9 * (counted + 1));
  EXPECT_EQ(word(kMovieRequested), 0u);
  EXPECT_EQ(static_cast<std::int32_t>(word(kMovieStopped)), -1);
  EXPECT_EQ(word(kMovieMode), 0u);
  EXPECT_EQ(word(kTransitionKind), 0u) << "a windowed movie asks for no transition";
  // The frame loop goes on, with video memory and the party's sprite blocks as before.
  const std::int16_t counter = run_->variable(ids::kCounterVariable);
  ASSERT_TRUE(run_->run_field_frames(10));
  EXPECT_GE(run_->variable(ids::kCounterVariable), counter + 10);
  EXPECT_EQ(vram(768, 0, 256, 256), images);
  EXPECT_NE(word(kPartySpriteBlocks + 4), 0u);
  EXPECT_NE(word(kPartySpriteBlocks + 8), 0u);
  EXPECT_EQ(word(ids::kTransitions), 0u);
}

TEST_F(FieldRunMovies, AFullScreenMoviesCuesSoundAtTheirFramesAndTheSkipEndsIt) {
  auto started = start(Movie::kFullScreen, true);
  ASSERT_TRUE(started) << started.error();
  ASSERT_NE(word(kLayerModule), 0u);
  ASSERT_EQ(word(kWorkLayerModels), 2u);
  const auto module_bytes = [&] {
    std::vector<u32> out;
    for (u32 k = 0; k < 16; ++k) out.push_back(word(word(kLayerModule) + 4 * k));
    return out;
  };
  const std::vector<u32> module = module_bytes();
  std::vector<u32> module_while_playing;
  run_->drop_audio();
  // The audio position at which each host frame ended, with the movie's frame then.
  std::vector<std::pair<std::size_t, u32>> timeline;
  auto& services = run_->runtime().services();
  auto played = run_until(
      [&] {
        timeline.push_back({run_->audio().size(), word(ids::kFrame)});
        if (word(ids::kStarts) == 1 && module_while_playing.empty()) {
          module_while_playing = module_bytes();
        }
        if (word(ids::kFrame) >= kSkipFrame) {
          services.movie_skip = 1;
          services.pads.ports[0].buttons = kPadCircle;
        }
        return word(ids::kCloses) == 1;
      },
      4000, "the movie closed");
  ASSERT_TRUE(played) << played.error();
  auto rebuilt = run_until([&] { return word(kMovieRequested) == 0; }, 300, "the field rebuilt");
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  services.movie_skip = 0;
  services.pads.ports[0].buttons = 0;
  EXPECT_EQ(word(ids::kFlags), 3u) << "the field plays the movie's sound";
  EXPECT_LT(word(ids::kFrame), kSkipFrame + 150) << "the skip ended it";
  // Where the movie reached a frame: the end of the first host frame at which it had.
  const auto reached = [&](u32 frame) -> std::size_t {
    for (const auto& [at, f] : timeline) {
      if (f >= frame) return at;
    }
    return run_->audio().size();
  };
  // The loud windows' starts: a window louder than the quiet after quiet ones.
  const auto& audio = run_->audio();
  std::vector<std::size_t> onsets;
  bool loud = false;
  for (std::size_t w = 0; w + 2 * kWindow <= audio.size(); w += 2 * kWindow) {
    double sum = 0;
    for (std::size_t i = w; i < w + 2 * kWindow; ++i) sum += double(audio[i]) * audio[i];
    const double rms = std::sqrt(sum / (2 * kWindow));
    if (!loud && rms > 300) onsets.push_back(w);
    if (rms > 300) loud = true;
    if (rms < 30) loud = false;
  }
  ASSERT_EQ(onsets.size(), 2u) << "two cues, heard apart";
  const std::size_t slack = 2 * 2 * 800;  // two video frames of stereo audio at 48 kHz
  for (u32 k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const u32 due = (k == 0 ? kFirstCue : kSecondCue) + 1;  // `sound_start` 1
    EXPECT_GE(onsets[k] + slack, reached(due - 6)) << "not before its frame";
    EXPECT_LE(onsets[k], reached(due) + slack) << "not long after its frame";
  }
  // The field is rebuilt: the transition asked for, the frame loop running on.
  EXPECT_EQ(word(kTransitionKind), 1u);
  const std::int16_t counter = run_->variable(ids::kCounterVariable);
  const u32 layer_steps = word(field_run_test::kGearStepLog);
  ASSERT_TRUE(run_->run_field_frames(10));
  EXPECT_GE(run_->variable(ids::kCounterVariable), counter + 10);
  EXPECT_EQ(word(ids::kTransitions), 1u);
  // With its layer models back, stepped and drawn each frame: the module the player's image
  // overwrote is read in again.
  EXPECT_EQ(module_while_playing, std::vector<u32>(16, 0x11111111));
  EXPECT_EQ(module_bytes(), module);
  EXPECT_EQ(word(kWorkLayerModels), 2u);
  EXPECT_GE(word(field_run_test::kGearStepLog), layer_steps + 10);
}

}  // namespace
}  // namespace field_run_movies_test_unit
}  // namespace field_run
