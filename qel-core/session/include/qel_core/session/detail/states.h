/*
 * Moves the game to another point in time, from a save state or from the rewind history. Both ways
 * restore the content, note the jump in a running recording, call game_state_restored and then
 * tell the observer. They differ in the history: restore_bytes clears it and begins a new one,
 * while rewind_step and rewind_by drop only part of it, and only after the restore has succeeded.
 */
#pragma once

// The session's save states and rewind (part of session.h): a state made and restored, what a
// restored timeline resets, the rewind history's limits, its steps with their catch-up frames,
// and going back a number of checkpoints.

#include <algorithm>
#include <utility>

#include "qel_core/commands/state_commands.h"
#include "qel_core/session/session.h"
#include "qel_core/session/snapshot.h"

namespace qel_core::control {

template <module::GameModule M>
std::expected<std::vector<std::uint8_t>, std::string> Session<M>::snapshot_bytes() {
  // A state is refused while a debug operation runs; restoring one resets debug instead.
  if (debug.running()) {
    return std::unexpected(
        std::string("Wait for the debug operation to finish before saving a state."));
  }
  auto made = snapshot::snapshot(runtime_);
  if (!made) return std::unexpected(made.error().message());
  return std::move(*made);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::restore_bytes(std::span<const std::uint8_t> bytes) {
  if (auto sized = snapshot::size_check(bytes.size()); !sized) return sized.error().message();
  // Read before the restore, since afterwards vblanks() belongs to the loaded state; the log entry
  // needs both ends of the jump.
  const std::uint64_t from = vblanks();
  auto content = snapshot::checked(bytes);
  if (!content) return content.error().message();
  if (auto restored = snapshot::restore_content(runtime_, kinds_, *content); !restored) {
    return restored.error().message();
  }
  if (recording) recording->restores.push_back({from, vblanks(), RestoreKind::StateLoad});
  game_state_restored();
  if (observer_) observer_->timeline(false);
  // The old checkpoints belong to the timeline just left; the checkpoint that follows gives the
  // new one its first entry.
  rewind_.clear();
  checkpoint();
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::game_state_restored() {
  debug = {};
  // A game that had stopped with an error can run again after a restore.
  stopped_.reset();
  // A running assist is ended as interrupted; with none running, the last outcome stays as it was.
  if (assist_) {
    assist_.reset();
    assist_outcome_ = kOutcomeInterrupted;
  }
  end_auto_advance_press();
  scene_field_.reset();
  timeline_generation_ += 1;
  // Restarts the capture interval from here, so that time spent before or during the restore does
  // not count towards it.
  rewind_.rebase(clock_());
  runtime::Services& s = runtime_.services();
  // The restored game may hold another sound mode, so a chosen one is marked to be applied again;
  // without a choice the flag is cleared.
  s.sound_mode_change_pending = s.chosen_sound_mode.has_value();
  runtime_.update_binaural();
}

template <module::GameModule M>
std::optional<std::string> Session<M>::configure_rewind(std::uint64_t max_bytes,
                                                        std::uint32_t interval_seconds,
                                                        std::uint32_t history_seconds) {
  if (auto refused = rewind_.configure(max_bytes, interval_seconds, history_seconds, clock_())) {
    return refused;
  }
  // Taken at once, without waiting for the first interval to pass.
  checkpoint();
  return std::nullopt;
}

// Leaves the history alone, because rewind_step and rewind_by each trim it in their own way.
template <module::GameModule M>
std::optional<std::string> Session<M>::restore_rewind_state(std::span<const std::uint8_t> content) {
  const std::uint64_t from = vblanks();
  if (auto restored = snapshot::restore_content(runtime_, kinds_, content); !restored) {
    return restored.error().message();
  }
  if (recording) recording->restores.push_back({from, vblanks(), RestoreKind::RewindStep});
  game_state_restored();
  if (observer_) observer_->timeline(false);
  return std::nullopt;
}

template <module::GameModule M>
std::expected<bool, std::string> Session<M>::rewind_step() {
  if (rewind_.failure()) return std::unexpected(*rewind_.failure());
  if (rewind_.max_bytes() == 0) {
    return std::unexpected(std::string("Enable rewind history in Settings first."));
  }
  // The restore changes runtime_.frames, so the starting frame is kept for both the drop and the
  // catch-up.
  const std::uint64_t current = runtime_.frames;
  // Looked up first and dropped only once restored, so that a failed step loses nothing.
  auto found = rewind_.peek_before(current);
  // False means that no older checkpoint exists, which is not an error.
  if (!found) return false;
  if (auto failed = restore_rewind_state(found->content)) return std::unexpected(*failed);
  rewind_.drop_before(current);
  rewind_stepping_ = true;
  std::optional<std::string> failed;
  run_catch_up(current, found->frame, failed);
  // Cleared before the failure is looked at, so a failed catch-up does not leave the session
  // marked as stepping.
  rewind_stepping_ = false;
  if (failed) return std::unexpected(*failed);
  return true;
}

// Runs the frames between the restored checkpoint and the frame the step began at, so that the
// picture is whole again.
template <module::GameModule M>
void Session<M>::run_catch_up(std::uint64_t current, std::uint64_t restored,
                              std::optional<std::string>& failed) {
  // From checkpoint 100 and start 160 the way is 59 frames, one short of the start so that the
  // step still goes back; from checkpoint 159 there is nothing to run. kRewindCatchUpFrames bounds
  // the count.
  if (restored + 1 >= current) return;
  const std::uint64_t frames =
      std::min<std::uint64_t>(current - restored - 1, kRewindCatchUpFrames);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> shown;
  if (display_start) shown = display_start();
  int changes = 0;
  for (std::uint64_t k = 0; k < frames; k++) {
    const FrameResult ran = frame();
    if (!ran.ok()) {
      failed = ran.display();
      return;
    }
    // A frame that did not complete ends the catch-up without an error, and the step still counts
    // as done.
    if (!ran.completed) return;
    // With the music clock detached, frames do not carry the music along, so it is moved by one
    // frame's cycles here.
    if (fast_forward_ && !replaying() && !stopped_ && runtime_.services().clock.music_detached) {
      if (auto music = advance_music(clock::kFrameCycles)) {
        failed = *music;
        return;
      }
    }
    if (!display_start) continue;
    const auto now_shown = display_start();
    if (now_shown != shown) changes += 1;
    shown = now_shown;
    // Three changes of the display start end the catch-up early; without a display_start reader
    // the full count runs.
    if (changes == 3) return;
  }
}

template <module::GameModule M>
std::optional<std::string> Session<M>::rewind_by(std::uint64_t steps) {
  const auto state = rewind_.previous(runtime_.frames, steps);
  if (!state) return outside_rewind_history();
  if (auto failed = restore_rewind_state(state->content)) return failed;
  // Cut only after the restore succeeded, so a failure keeps the history. No catch-up frames
  // follow, unlike in rewind_step.
  rewind_.truncate(state->frame);
  return std::nullopt;
}

}  // namespace qel_core::control
