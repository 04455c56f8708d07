// The driver's time settings, rewind hold, schedule and command, and the time lines of the
// status display and the overlay.
#include <cstdio>

#include "qel_game/file_commands.h"
#include "qel_host/game.h"

namespace qel_host::game {

namespace {

// Keeps the session's fast-forward and rewind in step with the settings and with the two sources
// that can hold rewind. sync_time_settings passes on what changed, while configure_rewind and
// schedule alter the history budget and end a hold through release_rewind when they turn the
// history off. set_rewind_held is where a hold starts or ends, so the sound, frame clock and
// timeline bookkeeping hang on its transitions. time_activity and time_status read that state for
// display and change nothing.
constexpr Instant kFastForwardShown{150'000'000};
constexpr Instant kRewindShown{350'000'000};
constexpr double kMebibyte = 1'048'576.0;

// An empty timestamp means the event was not seen and gives false. The end is exclusive: an age
// equal to span is already outside.
bool within(const std::optional<Instant>& since, Instant t, Instant span) {
  return since && t - *since < span;
}

}  // namespace

std::expected<void, std::string> Game::sync_time_settings(const qel_settings::Settings& settings) {
  const qel_core::time::FastForwardRate rate = settings.fast_forward_rate;
  const SyncedFastForward fast_forward{rate.uncapped ? 1u : 0u, rate.n};
  // The settings yield kind 0 (capped) or 1 (uncapped), so 2 can only mean that nothing was synced
  // yet. It differs from both, which makes the first call configure fast-forward and rewind alike.
  const bool first = synced_fast_forward_.kind == 2;
  // The rate matters only while capped: a change of n under an uncapped rate sends nothing to the
  // session.
  if (fast_forward.kind != synced_fast_forward_.kind ||
      (fast_forward.kind == 0 && fast_forward.rate != synced_fast_forward_.rate)) {
    if (auto refused = session_->configure_fast_forward(rate)) return std::unexpected(*refused);
  }
  const SyncedRewind rewind{settings.rewind_interval_seconds, settings.rewind_enabled,
                            settings.rewind_history_seconds};
  if (first || rewind.enabled != synced_rewind_.enabled ||
      rewind.interval_seconds != synced_rewind_.interval_seconds ||
      rewind.history_seconds != synced_rewind_.history_seconds) {
    if (auto configured =
            configure_rewind(rewind.enabled, rewind.interval_seconds, rewind.history_seconds);
        !configured) {
      return configured;
    }
  }
  // Recorded only after both halves were accepted. A refusal leaves the old values in place, so
  // the next sync sees the difference and tries again.
  synced_fast_forward_ = fast_forward;
  synced_rewind_ = rewind;
  session_->assist_flag = settings.assisted.ledge_brake;
  return {};
}

std::expected<void, std::string> Game::configure_rewind(bool enabled, std::uint32_t interval,
                                                        std::uint32_t history) {
  // Disabled history is a budget of zero bytes, and set_rewind_held reads it that way too.
  const std::uint64_t budget = enabled ? kRewindBudget : 0;
  const qel_core::rewind::Rewind& kept = session_->rewind();
  // Compared with what the session holds, not with synced_rewind_, so settings that already match
  // cost no reconfiguring and no new checkpoint.
  if (budget == kept.max_bytes() && interval == kept.interval_seconds() &&
      history == kept.history_seconds()) {
    return {};
  }
  // The session checkpoints right after configuring.
  if (auto refused = session_->configure_rewind(budget, interval, history)) {
    return std::unexpected(*refused);
  }
  if (!enabled) return release_rewind();
  return {};
}

std::expected<void, std::string> Game::release_rewind() {
  // Clears both slots in turn. The end-of-hold work runs in whichever call changes the answer of
  // rewind_held(), and in neither if rewind was not held.
  if (auto released = set_rewind_held(false, 0); !released) return released;
  return set_rewind_held(false, 1);
}

std::expected<void, std::string> Game::set_rewind_held(bool held, std::uint32_t source) {
  // source indexes rewind_held_, so the range check has to come before any use of it.
  if (source > 1) return std::unexpected(std::string("rewind source must be 0 or 1"));
  // Only starting a hold needs a usable history. Letting go skips these checks, so a hold can
  // still end after the history was turned off or has failed.
  if (held) {
    const qel_core::rewind::Rewind& kept = session_->rewind();
    if (kept.max_bytes() == 0) {
      return std::unexpected(std::string("Enable rewind history in Settings first."));
    }
    if (kept.failure()) return std::unexpected(*kept.failure());
  }
  const bool before = rewind_held();
  rewind_held_[source] = held;
  const bool after = rewind_held();
  // A source that changes its own slot without changing the combined answer must not silence the
  // sound or restart the clock.
  if (before == after) return {};
  const Instant t = now();
  rewind_deadline_ = t;
  silence();
  if (after) {
    // With both stamps gone, time_activity shows no rewinding until rewind_audio_at_ is stamped
    // anew, and no fast-forward left over from before the hold.
    fast_forward_seen_.reset();
    rewind_audio_at_.reset();
    return {};
  }
  restart_frame_clock(t);
  session_->resume_rewind();
  // The jumps made while rewinding are not news once it ends.
  seen_time_jumps_ = session_->timeline_generation();
  return {};
}

std::expected<void, std::string> Game::schedule(const qel_core::json::Value& request) {
  namespace json = qel_core::json;
  // A request that is no object, or lacks commands, goes on as null and is left for the session to
  // answer.
  const json::Value* commands = request.is_object() ? json::member(request, "commands") : nullptr;
  const json::Value reply =
      session_->execute({{"cmd", "schedule"}, {"commands", commands ? *commands : nullptr}});
  if (const json::Value* error = reply.is_object() ? json::member(reply, "error") : nullptr) {
    return std::unexpected("schedule: " + json::write_compact(*error));
  }
  // Set as soon as the session took the schedule, even if turning off the history below is
  // refused.
  scheduled_ = true;
  const qel_core::rewind::Rewind& kept = session_->rewind();
  if (kept.max_bytes() == 0) return {};
  // Only the budget drops to zero; interval and history length keep their values. synced_rewind_
  // is not touched, so a later sync reconfigures rewind only when a rewind setting differs from
  // it.
  if (auto refused =
          session_->configure_rewind(0, kept.interval_seconds(), kept.history_seconds())) {
    return std::unexpected(*refused);
  }
  return release_rewind();
}

std::expected<qel_core::json::Value, std::string> Game::command(
    const qel_core::json::Value& command) {
  namespace json = qel_core::json;
  json::Value reply = qel_game::storage::command(*session_, command);
  if (const json::Value* error = reply.is_object() ? json::member(reply, "error") : nullptr) {
    // A string error is passed on bare, without JSON quotes; an error of another type is written
    // out as compact JSON.
    if (const auto* text = error->get_ptr<const std::string*>()) return std::unexpected(*text);
    return std::unexpected(json::write_compact(*error));
  }
  return reply;
}

TimeActivity Game::time_activity() const {
  const Instant t = now();
  TimeActivity activity;
  // The two flags cannot both be true, since one needs the hold and the other its absence.
  activity.fast_forward = !rewind_held() && session_->fast_forward() && !session_->stopped() &&
                          within(fast_forward_seen_, t, kFastForwardShown);
  activity.rewinding = rewind_held() && within(rewind_audio_at_, t, kRewindShown);
  return activity;
}

std::pair<std::string, bool> Game::time_status() const {
  const qel_core::rewind::Rewind& kept = session_->rewind();
  const double available = kept.checkpoints().empty() ? 0.0 : kept.available_seconds();
  char line[160];
  // The history length comes from the last synced settings, not from the session. With 12.4
  // seconds available, a history of 60 and 1,572,864 bytes the line reads "12 of 60 seconds
  // available · 1.5 MiB used".
  std::snprintf(line, sizeof line, "%.0f of %u seconds available \u00b7 %.1f MiB used", available,
                synced_rewind_.history_seconds, static_cast<double>(kept.bytes()) / kMebibyte);
  std::string text = line;
  // Appended outside the fixed buffer, so the length of a failure text is not cut by it.
  if (kept.failure()) text += " \u2014 " + *kept.failure();
  return {std::move(text), session_->fast_forward()};
}

}  // namespace qel_host::game
