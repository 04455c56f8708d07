/*
 * Turns the fast-forward switch, rate and pace into a playback speed, and decides when the music
 * clock runs detached. A capped rate raises the speed; an uncapped one leaves it at 1 and detaches
 * the music instead. Callers then use begin_live_music once and advance_live_music for each
 * further stretch of music.
 */
#pragma once

// The session's pace (part of session.h): fast-forward with its rate and pace, the playback
// speed they give, and the music clock advanced on its own.

#include <algorithm>

#include "qel_core/commands/option_commands.h"
#include "qel_core/runtime/clock.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

template <module::GameModule M>
void Session<M>::set_live_music(bool live) {
  // The services are called only on a real change of the clock's state.
  if (runtime_.services().clock.music_detached != live)
    runtime_.services().set_music_detached(live);
}

template <module::GameModule M>
void Session<M>::apply_speed() {
  std::uint32_t speed = 1;
  if (fast_forward_ && !fast_forward_rate_.uncapped) {
    // The pace is held between 1 and the rate, which must be at least 1: with rate 8, pace 5 gives
    // 5, pace 12 gives 8 and no pace gives 8.
    speed = fast_forward_pace_ ? std::clamp(*fast_forward_pace_, 1u, fast_forward_rate_.n)
                               : fast_forward_rate_.n;
  }
  (void)runtime_.services().set_playback_speed(speed);
}

template <module::GameModule M>
void Session<M>::set_fast_forward(bool enabled) {
  if (enabled == fast_forward_) return;
  record_control({{"cmd", "fast_forward"}, {"enabled", enabled}});
  fast_forward_ = enabled;
  // A pace does not outlive a switch on or off; it is cleared before apply_speed, which reads it.
  fast_forward_pace_.reset();
  apply_speed();
  set_live_music(enabled && fast_forward_rate_.uncapped);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::configure_fast_forward(time::FastForwardRate rate) {
  if (auto refused = rate.validate()) return refused;
  if (rate == fast_forward_rate_) return std::nullopt;
  record_control({{"cmd", "fast_forward_configure"}, {"rate", rate.to_json()}});
  fast_forward_rate_ = rate;
  fast_forward_pace_.reset();
  // While fast-forward is off the new rate is only stored, and set_fast_forward applies it later.
  if (fast_forward_) {
    apply_speed();
    set_live_music(rate.uncapped);
  }
  return std::nullopt;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::pace_fast_forward(std::optional<std::uint32_t> pace) {
  if (pace && (*pace < 1 || *pace > clock::kMaxSpeed)) return "fast-forward pace must be 1-20";
  // An empty pace is a valid value meaning the full rate, and is logged as null.
  if (pace == fast_forward_pace_) return std::nullopt;
  record_control(
      {{"cmd", "fast_forward_pace"}, {"pace", pace ? json::Value(*pace) : json::Value(nullptr)}});
  fast_forward_pace_ = pace;
  if (fast_forward_ && !fast_forward_rate_.uncapped) apply_speed();
  return std::nullopt;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::advance_music(std::uint64_t cycles) {
  // Checked before the clock is detached, so a refused amount changes nothing.
  if (cycles > kMusicAdvanceLimit) return "music advance is bounded to 100 ms";
  set_live_music(true);
  if (auto advanced = runtime_.advance_music(cycles); !advanced) {
    // A failed advance stops the game and is not recorded; the caller gets the stop text.
    stop_game(advanced.error(), FrameResult::host_stop(advanced.error()));
    return stopped_;
  }
  record_control({{"cmd", "music_advance"}, {"cycles", cycles}});
  return std::nullopt;
}

template <module::GameModule M>
std::expected<bool, std::string> Session<M>::begin_live_music() {
  if (!fast_forward_ || replaying() || stopped_) return false;
  if (!runtime_.services().clock.music_detached) {
    // Zero cycles detach the clock without moving the music, and leave a control in the log that
    // detaches it on replay as well.
    if (auto failed = advance_music(0)) return std::unexpected(*failed);
  }
  return true;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::advance_live_music(std::uint64_t cycles) {
  // Outside live music this is a quiet no-op, not an error.
  if (!fast_forward_ || replaying() || stopped_ || !runtime_.services().clock.music_detached) {
    return std::nullopt;
  }
  return advance_music(cycles);
}

}  // namespace qel_core::control
