#pragma once

// A game driver over the translated session test module with the real sound, movie-decoder and
// card devices and the built-in globals schema, on a scripted clock that the session's rewind
// history reads too. SDL's audio comes up on whatever driver SDL_AUDIODRIVER names.

#include <gtest/gtest.h>

#include <memory>

#include "qel_host/sdl.h"
#include "session_fixture.h"

namespace qel_host::game {

using namespace std::chrono_literals;

// Each read moves the time on by `step`; the session's own reads do not.
struct ScriptedTime {
  Instant now{0};
  Instant step{0};
};

inline std::unique_ptr<GameSession> make_session(ScriptedTime& time, bool with_gpu = false) {
  EXPECT_TRUE(builtin_schema()) << "the built-in globals schema";
  return make_session(
      [&time] {
        const auto ns = static_cast<std::uint64_t>(time.now.count());
        return qel_core::rewind::Time{ns / 1'000'000'000,
                                      static_cast<std::uint32_t>(ns % 1'000'000'000)};
      },
      with_gpu);
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto sdl = sdl::Sdl::init_without_video();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
    open_game();
  }
  void TearDown() override {
    game_.reset();
    sdl_.reset();
  }

  void open_game(bool with_gpu = false, Game::Doors doors = {}) {
    game_.reset();
    game_ = std::make_unique<Game>(
        make_session(time_, with_gpu), [this] { return time_.now += time_.step; },
        std::move(doors));
  }
  // One update after `elapsed` more time; the frames it ran.
  std::uint32_t update_after(Instant elapsed, std::uint16_t pad = 0) {
    time_.now += elapsed;
    const auto ran = game_->update(pad, settings_, [] { return true; });
    EXPECT_TRUE(ran) << ran.error();
    return ran ? *ran : 0;
  }
  void first_person_on() {
    game_->first_person = true;
    update_after(kFramePeriod);
  }
  qel_core::runtime::Services& services() { return game_->session().runtime().services(); }
  std::uint64_t frames() { return game_->session().runtime().frames; }

  ScriptedTime time_;
  std::optional<sdl::Sdl> sdl_;
  qel_settings::Settings settings_ = qel_settings::Settings::defaults();
  std::unique_ptr<Game> game_;
};

}  // namespace qel_host::game
