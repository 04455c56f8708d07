/*
 * The sound, binaural and card commands parse their arguments first and return the parser's error
 * before changing anything. The sound and card ports may be absent, so each pointer is tested, and
 * a missing device gives a refusal or a plain reply. A capture spans two commands, and the sound
 * port holds its samples and tap journal in between.
 */
#pragma once

// The session's audio, card and presentation commands (part of session.h): the capture of the
// sound device's output, the binaural settings, a card's listing and the frame's presentation
// records.

#include "qel_core/commands/device_commands.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::audio_capture_command(
    const json::Value& command) {
  const auto action = capture_action(command);
  if (!action) return std::unexpected(action.error());
  runtime::SoundPort* spu = runtime_.services().devices.spu.get();
  if (const auto* start = std::get_if<CaptureStart>(&*action)) {
    // Tested before start_capture, so a refused tap request starts no capture.
    if (start->tap && !(spu && spu->binaural_presenter())) {
      return std::unexpected(nothing_presents());
    }
    if (!spu || !spu->start_capture()) return std::unexpected(nothing_to_capture());
    if (start->tap) {
      spu->start_tap_capture();
    } else {
      // Without this, a journal left from an earlier tap could be reported when this plain capture
      // stops.
      spu->drop_tap_capture();
    }
    return json::Value{{"capturing", true}, {"tap", start->tap}};
  }
  auto samples = spu ? spu->take_capture() : std::nullopt;
  // Samples can only come from a port, so past this check `spu` is not null.
  if (!samples) return std::unexpected(no_capture_under_way());
  const std::optional<binaural::TapJournal> journal = spu->take_tap_journal();
  json::Value reply = capture_reply(*samples, std::get<CaptureStop>(*action).samples);
  // The key is present only if a journal was kept.
  if (journal) reply["tap"] = tap_summary(*journal);
  return reply;
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::binaural_command(const json::Value& command) {
  runtime::SoundPort* spu = runtime_.services().devices.spu.get();
  const std::optional<binaural::Config> running = spu ? spu->binaural_config() : std::nullopt;
  // The change is worked out against the running configuration, or the defaults when there is
  // none.
  const auto change = binaural_change(running.value_or(binaural::Config{}), command);
  if (!change) return std::unexpected(change.error());
  // A command that names no setting only reads the status.
  if (change->named) set_binaural(change->config);
  if (spu && spu->binaural_presenter()) return spu->binaural_status().value_or(json::Value());
  return binaural_idle_reply(change->config, spu && spu->output_kept());
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::card_list_command(const json::Value& command) {
  const auto slot = card_list_slot(command);
  if (!slot) return std::unexpected(slot.error());
  const runtime::Services& s = runtime_.services();
  const runtime::CardPort* card = s.devices.card.get();
  if (card) {
    // An empty status falls through to the plain presence reply below.
    if (const auto status = card->slot_status(*slot, s.clock.cycles)) {
      return card_status_entry(*status);
    }
  }
  // A device that keeps no images reports only whether a card is in.
  return card_status_entry({*slot, std::nullopt, card && card->present(*slot), std::nullopt});
}

template <module::GameModule M>
json::Value Session<M>::presentation_command(const json::Value& command) {
  const PresentationArguments args = presentation_arguments(command);
  presentation::Presentation& kept = runtime_.services().presentation;
  // Assigned on each call, while the reply shows the records held at this moment; frames presented
  // after enabling need a later call.
  kept.enabled = args.enable;
  return presentation_reply(kept.last, args.limit);
}

}  // namespace qel_core::control
