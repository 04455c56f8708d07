#pragma once

// The session's input logs (part of session.h): recording controls, carrying out a replayed
// log's controls and the scheduled commands in the frame, and starting and ending a recording,
// a replay and a schedule.

#include <algorithm>
#include <iterator>

#include "qel_core/commands/log_commands.h"
#include "qel_core/session/options.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

template <module::GameModule M>
void Session<M>::record_control(json::Value command) {
  if (recording) recording->controls.push_back({vblanks(), std::move(command)});
}

template <module::GameModule M>
std::optional<std::string> Session<M>::apply_replay_controls() {
  const std::uint64_t now = vblanks();
  while (!replay_controls_.empty() && replay_controls_.front().vblank <= now) {
    const json::Value command = std::move(replay_controls_.front().command);
    replay_controls_.pop_front();
    const bool outer = std::exchange(replaying_command, true);
    auto reply = try_execute(command);
    replaying_command = outer;
    if (!reply) return std::move(reply.error());
  }
  if (replay_end_ && now >= *replay_end_) replay_end_.reset();
  return std::nullopt;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::run_scheduled() {
  while (!scheduled_.empty() && scheduled_.front().frame <= runtime_.frames) {
    const ScheduledCommand entry = std::move(scheduled_.front());
    scheduled_.pop_front();
    const bool outer = std::exchange(replaying_command, true);
    const json::Value reply = execute(entry.command);
    replaying_command = outer;
    if (const json::Value* error = json::member(reply, "error")) {
      const std::string failure = scheduled_failure(entry.frame, *error);
      stop_game(failure, FrameResult::host_stop(failure));
      return stopped_;
    }
  }
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::start_recording() {
  end_auto_advance_press();
  const auto& ports = runtime_.services().pads.ports;
  recording = started_log(vblanks(), {ports[0].buttons, ports[1].buttons}, fast_forward_rate_,
                          fast_forward_, fast_forward_pace_);
  const bool live = runtime_.services().clock.music_detached;
  for (json::Value& control : option_controls(runtime_.services(), live, auto_advance_dwell)) {
    record_control(std::move(control));
  }
}

template <module::GameModule M>
std::optional<InputLog> Session<M>::stop_recording() {
  if (!recording) return std::nullopt;
  InputLog log = std::move(*recording);
  recording.reset();
  log.end_vblank = vblanks();
  return log;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::start_replay(ReplayPlan plan) {
  pending_changes.clear();
  replay_changes_.assign(plan.changes.begin(), plan.changes.end());
  reset_for_replay();
  replay_end_ = plan.end;
  replay_controls_.assign(std::make_move_iterator(plan.controls.begin()),
                          std::make_move_iterator(plan.controls.end()));
  return apply_replay_controls();
}

// The options at their defaults, so that the log's own controls set them again. The music clock
// follows fast-forward as at its last change, so that an earlier music advance does not leave it
// running on its own.
template <module::GameModule M>
void Session<M>::reset_for_replay() {
  reset_options(runtime_.services(), runtime_.memory());
  auto_advance_dwell = 0;
  end_auto_advance_press();
  set_live_music(fast_forward_ && fast_forward_rate_.uncapped);
}

template <module::GameModule M>
std::size_t Session<M>::schedule(std::vector<ScheduledCommand> entries) {
  for (ScheduledCommand& e : entries) scheduled_.push_back(std::move(e));
  std::stable_sort(
      scheduled_.begin(), scheduled_.end(),
      [](const ScheduledCommand& a, const ScheduledCommand& b) { return a.frame < b.frame; });
  return scheduled_.size();
}

}  // namespace qel_core::control
