/*
 * Answers questions about the running game by reading its memory through the loaded schema, the
 * devices and the session's own state. inspect is the base for condition_met and run_until_value,
 * so path conditions fail with its error when no schema is loaded. Of these methods only
 * run_until_value runs frames, and write_path is the one that hands a new value to game memory.
 */
#pragma once

// The session's reading of the game (part of session.h): path access through the schema, the
// first-person guard and the memory hash, run_until's conditions, the status reply, the scene
// text and a movie file's length.

#include <algorithm>
#include <string>

#include "qel_core/binaural/config.h"
#include "qel_core/commands/assist_commands.h"
#include "qel_core/commands/input_commands.h"
#include "qel_core/commands/memory_paths.h"
#include "qel_core/session/movie_file.h"
#include "qel_core/session/session.h"
#include "qel_core/session/status.h"

namespace qel_core::control {

template <module::GameModule M>
std::expected<bool, std::string> Session<M>::condition_met(const json::Value& until) {
  const auto condition = condition_of(until);
  // A malformed condition is an error, kept apart from false, which means not met yet.
  if (!condition) return std::unexpected(condition.error());
  switch (condition->kind) {
    case Condition::Kind::Vblanks:
      // The count is compared with the running total, not with the time since the request: at
      // vblank 500 a count of 400 is met at once.
      return vblanks() >= condition->count;
    case Condition::Kind::Frames:
      return runtime_.frames >= condition->count;
    case Condition::Kind::Path:
      break;
  }
  const auto value = inspect(condition->path, kConditionDepth);
  if (!value) return std::unexpected(value.error());
  // The whole request goes along, because the comparison to make is read from it and not from the
  // parsed condition.
  return value_meets(until, *value);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::run_until_value(std::string_view path,
                                                       std::uint64_t max_frames) {
  for (std::uint64_t k = 0; k < max_frames; k++) {
    // Read before the frame runs, so a path that already holds 1 returns without advancing the
    // game.
    const auto value = inspect(path, kConditionDepth);
    if (!value) return value.error();
    if (json::equal(*value, 1)) return std::nullopt;
    const FrameResult ran = frame();
    if (!ran.ok()) return ran.display();
    // A frame that did not complete ends the wait at once instead of being tried again here; the
    // caller has to call again.
    if (!ran.completed) return "a disc read is still being fetched; retry";
  }
  return std::string(path) + " did not become 1 within " + std::to_string(max_frames) + " frames";
}

// Gathers the session's side of the reply into one value, and status_reply joins it with the
// services and memory. An absent assist becomes an empty JSON value, and a reader set in
// status_readers takes the place of the session's own binaural settings.
template <module::GameModule M>
json::Value Session<M>::status() {
  std::vector<std::string> names;
  names.reserve(snapshots.size());
  for (const auto& kept : snapshots) names.push_back(kept.first);
  // The map keeps no order; the reply lists the names sorted so that it reads the same each time.
  std::sort(names.begin(), names.end());
  SessionFacts facts{
      .frames = runtime_.frames,
      .japanese = runtime_.japanese(),
      .fast_forward = fast_forward_,
      .fast_forward_rate = fast_forward_rate_,
      .fast_forward_pace = fast_forward_pace_,
      .inspecting = inspecting,
      .recording = recording.has_value(),
      .auto_advance = auto_advance_dwell,
      .auto_advance_waited = auto_advance_waited,
      .stopped = stopped_,
      .snapshots = std::move(names),
      .rewind = rewind_.status(),
      .assist = assist_ ? assist_status(*assist_) : json::Value(),
      .assist_outcome = outcome_status(assist_outcome_),
      .binaural = status_readers.binaural ? status_readers.binaural() : binaural_settings(),
  };
  return status_reply(runtime_.services(), runtime_.memory(), std::move(facts));
}

template <module::GameModule M>
json::Value Session<M>::binaural_settings() {
  const runtime::SoundPort* spu = runtime_.services().devices.spu.get();
  // No sound device and a device without a binaural config give the same empty value.
  const auto config = spu ? spu->binaural_config() : std::nullopt;
  return config ? json::generic(binaural::config_json(*config)) : json::Value();
}

template <module::GameModule M>
std::string Session<M>::scene() {
  // scene_field_ lives on between calls, and game_state_restored resets it so that nothing from
  // the old timeline carries over.
  return scene_text(runtime_.memory(), runtime_.services().game_mode(), scene_field_);
}

template <module::GameModule M>
std::expected<std::uint16_t, std::string> Session<M>::movie_last_frame(std::uint32_t number,
                                                                       std::uint32_t group) {
  return movie::last_frame(runtime_.services().devices.cd.get(), number, group);
}

template <module::GameModule M>
std::expected<const inspect::Schema*, std::string> Session<M>::schema() const {
  if (!schema_) return std::unexpected(std::string("no schema (build/game/schema.json) loaded"));
  // Points at the session's own schema, not a copy, so it must not be kept beyond the schema's
  // replacement.
  return &*schema_;
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::inspect(std::string_view path,
                                                            std::uint32_t depth) {
  if (!schema_) return std::unexpected(std::string("no schema loaded"));
  return inspect_path(*schema_, runtime_.memory(), path, depth);
}

// Nothing is recorded here, so a write made through this method alone leaves no entry in the input
// log.
template <module::GameModule M>
std::optional<std::string> Session<M>::write_path(std::string_view path, const json::Value& value) {
  if (!schema_) return "no schema loaded";
  return write_at_path(*schema_, runtime_.memory(), path, value);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::inspection_allows(std::uint32_t port,
                                                         std::uint16_t buttons) {
  // The guard covers only port 0 while inspecting. Replayed and scheduled commands pass, since
  // both set replaying_command while they run.
  if (port != 0 || !inspecting || replaying_command) return std::nullopt;
  runtime::Services& s = runtime_.services();
  // The refusal applies only while the game reports walking; in other modes, or without that
  // reader, the buttons pass.
  if (!s.readers.walking || !s.readers.walking(runtime_.memory(), s.mode_announced, s.mode)) {
    return std::nullopt;
  }
  return first_person_refusal(runtime_.memory(), buttons);
}

template <module::GameModule M>
std::expected<std::uint64_t, std::string> Session<M>::memory_hash() {
  // Only game memory is handed over, so a difference in the devices or the session's settings is
  // not looked at here.
  return memory_digest(runtime_.memory());
}

}  // namespace qel_core::control
