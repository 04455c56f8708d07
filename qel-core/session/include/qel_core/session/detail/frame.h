/*
 * Advances the game by one console frame and does the session's work around it. Port 0 is built up
 * in layers: apply_change stores the player's word, then the quantity, assist and debug steps may
 * write over it before the console runs. A completed frame is followed by the countdown, a rewind
 * checkpoint, the draw trace and the observer. A failed console frame is latched by stop_game, and
 * frame() repeats that stop without running anything until restart_mode_loop clears it with resume
 * set.
 */
#pragma once

// The session's frame (part of session.h): the frame loop with its duties before and after the
// console frame, the pad changes, the rewind checkpoint, reset, the restart of the mode loop, the
// title movie's frames for the draw trace, and the command layer's entry.

#include <algorithm>
#include <utility>

#include "qel_core/commands/commands.h"
#include "qel_core/commands/memory_paths.h"
#include "qel_core/readers/movie.h"
#include "qel_core/session/options.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

template <module::GameModule M>
FrameResult Session<M>::frame() {
  if (stopped_) return stop_;
  if (auto failed = apply_replay_controls()) return FrameResult::host_stop(std::move(*failed));
  if (auto failed = run_scheduled()) return FrameResult::host_stop(std::move(*failed));
  apply_pending_changes();
  step_quantity();
  step_assist();
  runtime::Services& s = runtime_.services();
  if (debug.running()) {
    if (auto failed = run_debug_step()) return FrameResult::host_stop(std::move(*failed));
  }
  press_auto_advance();
  swap_voice_files(runtime_.memory(), s.devices.cd.get(), s.voices_japanese != 0);
  if (s.readers.activate_locale) s.readers.activate_locale(runtime_.memory(), s.language);
  auto ran = runtime_.run_frame();
  if (!ran) {
    // Only a trap of the module's own kind is reported as a trap, and only by this call; what is
    // latched for later calls is a host stop in either case.
    FrameResult failed{ran.error().kind == module::Trap::Kind::Module ? FrameResult::Kind::Trap
                                                                      : FrameResult::Kind::HostStop,
                       false, ran.error().text};
    if (debug.running()) fail_debug(failed.display());
    // A host stop is said once: later frames repeat it rather than name it as a stop again.
    stop_game(failed.display(), failed.kind == FrameResult::Kind::HostStop
                                    ? failed
                                    : FrameResult::host_stop(failed.display()));
    return failed;
  }
  // A stalled frame did not complete, so it must not use up the debug countdown or leave a
  // checkpoint; tick_debug ends its batch on this result.
  if (ran->stalled) return FrameResult::done(false);
  debug::count_down(debug);
  time_auto_advance();
  if (auto failed = apply_replay_controls()) return FrameResult::host_stop(std::move(*failed));
  checkpoint();
  trace_title_movie();
  runtime_.update_binaural();
  if (observer_) observer_->frame(runtime_.memory());
  return FrameResult::done(true);
}

template <module::GameModule M>
void Session<M>::stop_game(std::string said, FrameResult later) {
  stopped_ = std::move(said);
  stop_ = std::move(later);
}

// Replay changes are taken from the front only, so the queue has to be in vblank order: a later
// one at the front holds back those behind it. Pending changes may be in any order, and those not
// yet due are packed to the front. At vblank 100, entries for 98, 105 and 100 apply the first and
// last and keep 105 in slot 0.
template <module::GameModule M>
void Session<M>::apply_pending_changes() {
  const std::uint64_t now = vblanks();
  while (!replay_changes_.empty() && replay_changes_.front().vblank <= now) {
    apply_change(replay_changes_.front(), now);
    replay_changes_.pop_front();
  }
  if (pending_changes.empty()) return;
  std::size_t kept = 0;
  for (const InputLog::Change c : pending_changes) {
    if (c.vblank > now) {
      pending_changes[kept++] = c;
      continue;
    }
    apply_change(c, now);
  }
  pending_changes.resize(kept);
}

// The port 0 word is stored twice because quantity and assist steps overwrite the port, and
// player_buttons_ is what they restore from. A recording gets the vblank at which the change took
// effect, not the one it was scheduled for, which is why set_pad can pass 0.
template <module::GameModule M>
void Session<M>::apply_change(const InputLog::Change& change, std::uint64_t now) {
  auto& pads = runtime_.services().pads.ports;
  if (change.port == 1) pads[1].buttons = change.buttons;
  if (change.port == 0) {
    player_buttons_ = change.buttons;
    pads[0].buttons = change.buttons;
  }
  if (recording) recording->changes.push_back({now, change.port, change.buttons});
}

// No value means uncapped, and 1 means normal speed. With a rate of 4, a pace of 6 gives 4 and a
// pace of 0 gives 1; the rate must be at least 1 for the clamp to be valid.
template <module::GameModule M>
std::optional<std::uint32_t> Session<M>::frame_factor() const {
  if (!fast_forward_) return 1;
  if (fast_forward_rate_.uncapped) return std::nullopt;
  const std::uint32_t n = fast_forward_rate_.n;
  if (!fast_forward_pace_) return n;
  return std::clamp(*fast_forward_pace_, 1u, n);
}

// Takes the checkpoint as well as deciding on it, and true means one was captured. While the game
// is paused the time base follows the clock, and the flag moves it once more on the first frame
// after, so paused time does not count towards the interval. A stored failure keeps the answer
// false until it is cleared, as reset_game does.
template <module::GameModule M>
bool Session<M>::capture_due() {
  if (debug.running() || rewind_.max_bytes() == 0 || rewind_stepping_) return false;
  if (runtime_.game_paused()) {
    rewind_.rebase(clock_());
    rewind_rebase_ = true;
    return false;
  }
  if (std::exchange(rewind_rebase_, false)) rewind_.rebase(clock_());
  const rewind::Time now = clock_();
  if (!rewind_.due(now)) return false;
  if (auto captured = rewind_.capture(runtime_, runtime_.frames, now); !captured) {
    rewind_.set_failure(captured.error().message());
  }
  return !rewind_.failure();
}

template <module::GameModule M>
void Session<M>::checkpoint() {
  const bool captured = capture_due();
  runtime::GpuPort* gpu = runtime_.services().devices.gpu.get();
  if (!gpu || !gpu->trace_on()) return;
  // The renderer keeps the picture of a checkpoint whole, so what was drawn goes in first.
  if (captured) gpu->flush_sampled(kWholeVideoMemory);
  // Read after the capture, so that the renderer hears of the oldest checkpoint still held now.
  const auto& kept = rewind_.checkpoints();
  const std::optional<std::uint64_t> oldest =
      kept.empty() ? std::nullopt : std::optional(kept.front().frame);
  gpu->trace_history(oldest, runtime_.frames, captured);
}

template <module::GameModule M>
void Session<M>::set_pad(std::uint32_t port, std::uint16_t buttons) {
  apply_change({0, port, buttons}, vblanks());
}

// Both ports are released directly, so the recording needs its two neutral changes added by hand,
// stamped with the vblank count after the reset. The checkpoints belong to the game that was left
// and are dropped with any capture failure.
template <module::GameModule M>
void Session<M>::reset_game() {
  runtime_.reset();
  quantity_presses_.reset();
  player_buttons_ = 0;
  auto& pads = runtime_.services().pads.ports;
  pads[0].buttons = 0;
  pads[1].buttons = 0;
  if (recording) {
    recording->changes.push_back({vblanks(), 0, 0});
    recording->changes.push_back({vblanks(), 1, 0});
  }
  rewind_.clear();
  rewind_.set_failure(std::nullopt);
  rewind_rebase_ = false;
  game_state_restored();
  if (observer_) observer_->timeline(true);
}

template <module::GameModule M>
void Session<M>::restart_mode_loop(bool resume) {
  runtime_.restart_mode_loop();
  if (resume) stopped_.reset();
}

template <module::GameModule M>
void Session<M>::trace_title_movie() {
  runtime::Services& s = runtime_.services();
  runtime::GpuPort* gpu = s.devices.gpu.get();
  if (s.game_mode() != movie::kMovieMode || !gpu || !gpu->trace_on() || !gpu->display_depth24()) {
    return;
  }
  // The order must match the names unpacked from values below.
  static constexpr std::array<std::string_view, 4> kGlobals{
      "cd_movie_request_kind", "movie_player_state", "movie_shown_frame", "movie_end_frame"};
  std::array<std::int64_t, 4> values{};
  for (std::size_t k = 0; k < kGlobals.size(); k++) {
    const auto read = inspect(kGlobals[k], 0);
    const auto value = read ? signed_integer(*read) : std::nullopt;
    if (!value) return;
    values[k] = *value;
  }
  // The checks come before the subtraction is narrowed to 16 bits: shown 120 and end 150 leave 30,
  // if kMostMovieFramesLeft allows that many, while a shown frame past the end is dropped.
  const auto [request_kind, player_state, shown, end] = values;
  if (request_kind != 1 || (player_state != 1 && player_state != -1) || shown < 0 || end < 0 ||
      shown > end || end - shown > kMostMovieFramesLeft) {
    return;
  }
  gpu->trace_movie_frames_left(static_cast<std::uint16_t>(end - shown));
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::try_execute(const json::Value& command) {
  return answer(*this, command);
}

// Turns a failure into an error reply, so the caller looks for it in the JSON; try_execute keeps
// the two apart.
template <module::GameModule M>
json::Value Session<M>::execute(const json::Value& command) {
  auto reply = try_execute(command);
  if (!reply) return error_reply(std::move(reply.error()));
  return std::move(*reply);
}

}  // namespace qel_core::control
