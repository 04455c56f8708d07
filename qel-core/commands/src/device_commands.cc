// The audio, card and presentation commands: the capture's digest and levels, the binaural
// settings, the card slots and the frame's presentation records.
#include "qel_core/commands/device_commands.h"

#include <algorithm>
#include <cmath>

#include "qel_core/commands/door.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/memory/hash.h"

namespace qel_core::control {

namespace {

// The mean square of a full-scale square wave: 32768 squared.
constexpr double kFullScaleSquare = 1073741824.0;

// The three kinds run from 1 without a gap because presentation_reply uses kind - 1 as an index
// into its counts; a new kind needs a wider array and range check there too.
constexpr std::uint32_t kModelKind = 1;
constexpr std::uint32_t kSpriteMatrixKind = 2;
constexpr std::uint32_t kSpritePartKind = 3;

json::Value pair_of(const std::array<json::Value, 2>& channels) {
  return json::Value::array({channels[0], channels[1]});
}

}  // namespace

std::expected<CaptureAction, std::string> capture_action(const json::Value& command) {
  const json::Value* action = json::member(command, "action");
  // get_ptr gives null when the value is not a string, so a missing action and one of the wrong
  // type share the same message.
  const auto* name = action ? action->get_ptr<const json::Value::string_t*>() : nullptr;
  if (!name) return std::unexpected(std::string("audio_capture needs action: start or stop"));
  if (*name == "start") {
    // A tap that is present but not boolean is refused here, so the false below stands only for an
    // absent one.
    const json::Value* tap = json::member(command, "tap");
    if (tap && !tap->is_boolean()) {
      return std::unexpected(std::string("audio_capture tap must be boolean"));
    }
    return CaptureStart{json::boolean_argument(command, "tap").value_or(false)};
  }
  // Comparing the optional with true makes an absent flag count as false, since an empty optional
  // never equals a value.
  if (*name == "stop") return CaptureStop{json::boolean_argument(command, "samples") == true};
  return std::unexpected("audio_capture action " + *name + ": start or stop");
}

std::string nothing_presents() {
  return "audio_capture tap: true keeps what the Binaural presentation mixes, and nothing "
         "presents";
}

std::string nothing_to_capture() {
  return "the SPU's output is not kept for a host (headless without --wav): nothing to capture";
}

std::string no_capture_under_way() { return "no audio capture under way"; }

// Samples are interleaved, so the low bit of the index picks the channel: even indexes go to
// channel 0 and odd ones to channel 1. An empty span gives zero frames, the bare offset basis as
// hash, and no levels.
CaptureLevels capture_levels(std::span<const std::int16_t> samples) {
  // One pass: the digest's chain of multiplications sets the pace, and the levels ride beside it.
  std::uint64_t hash = kFnvOffsetBasis;
  std::array<std::uint32_t, 2> peak{};
  std::array<std::uint64_t, 2> squares{};
  const std::size_t n = samples.size();
  for (std::size_t i = 0; i < n; i++) {
    // Widening to 32 bits comes first because -32768 has no positive counterpart in 16 bits. Here
    // its magnitude is 32768 and its square 1073741824, which still fits a signed 32-bit integer.
    const std::int32_t s = samples[i];
    const auto u = static_cast<std::uint16_t>(s);
    // Two FNV-1a steps, low byte first and then high byte, so the digest does not depend on the
    // host's byte order. The sample 0x1234 feeds 0x34 and then 0x12.
    hash = ((hash ^ (u & 0xFF)) * kFnvPrime ^ (u >> 8)) * kFnvPrime;
    const auto magnitude = static_cast<std::uint32_t>(s < 0 ? -s : s);
    peak[i & 1] = std::max(peak[i & 1], magnitude);
    squares[i & 1] += static_cast<std::uint64_t>(s * s);
  }
  CaptureLevels levels{.frames = n / 2, .hash = hash};
  // With an odd number of samples channel 0 has one more than channel 1: five samples give counts
  // of 3 and 2, while frames counts only the 2 whole pairs.
  const std::array<std::size_t, 2> counts{(n + 1) / 2, n / 2};
  for (std::size_t c = 0; c < 2; c++) {
    // A channel without samples keeps its empty optionals, which also avoids a division by zero.
    // This is channel 1 when there is a single sample.
    if (counts[c] == 0) continue;
    levels.peak[c] = peak[c];
    levels.mean_square[c] = static_cast<double>(squares[c]) / static_cast<double>(counts[c]);
  }
  return levels;
}

json::Value capture_reply(std::span<const std::int16_t> samples, bool with_samples) {
  const CaptureLevels levels = capture_levels(samples);
  // Both arrays start as JSON nulls, and a channel with nothing to report stays null in the reply.
  std::array<json::Value, 2> peak;
  std::array<json::Value, 2> rms_db;
  for (std::size_t c = 0; c < 2; c++) {
    if (levels.peak[c]) peak[c] = *levels.peak[c];
    // A silent channel has a mean square of 0, whose logarithm is minus infinity and has no JSON
    // number, so its level stays null while its peak reads 0.
    if (levels.mean_square[c] && *levels.mean_square[c] > 0) {
      // The factor is 10 rather than 20 because the ratio is already one of squares. A constant
      // 16384 gives 268435456 / 1073741824 = 0.25, about -6.02 dB.
      rms_db[c] = 10 * std::log10(*levels.mean_square[c] / kFullScaleSquare);
    }
  }
  json::Value reply{{"frames", levels.frames},
                    {"hash", digest_text(levels.hash)},
                    {"peak", pair_of(peak)},
                    {"rms_db", pair_of(rms_db)}};
  if (with_samples) reply["samples"] = hex(audio_bytes(samples));
  return reply;
}

// Lays the command's settings over the current ones and reads the result back as a whole, so
// settings that are not named keep their values. Nothing is applied here; the handler does that
// with the returned change.
std::expected<BinauralChange, std::string> binaural_change(const binaural::Config& current,
                                                           const json::Value& command) {
  json::Value settings = json::generic(binaural::config_json(current));
  bool named = false;
  if (command.is_object()) {
    for (const auto& [name, value] : command.items()) {
      if (name == "cmd") continue;
      // The current configuration's own JSON serves as the list of valid names, so a misspelled
      // setting is refused instead of ignored.
      if (!settings.contains(name)) return std::unexpected("binaural has no setting " + name);
      settings[name] = value;
      named = true;
    }
  }
  // The values were copied in unchecked; reading the merged JSON back catches wrong types, and
  // validate then judges the configuration that results.
  auto config = binaural::read_config(json::Document::of(settings).root());
  if (!config) return std::unexpected("binaural: " + config.error().message());
  if (auto refused = config->validate()) return std::unexpected(std::move(*refused));
  return BinauralChange{*config, named};
}

json::Value binaural_idle_reply(const binaural::Config& config, bool output_kept) {
  return {{"config", json::generic(binaural::config_json(config))},
          {"presenting", false},
          {"why", output_kept ? "off"
                              : "the SPU's output is not kept for a host (headless without "
                                "--wav): nothing to present"}};
}

std::expected<std::uint32_t, std::string> card_list_slot(const json::Value& command) {
  const auto slot = json::integer_argument(command, "slot");
  if (!slot) return std::unexpected(std::string("card_list needs slot (0 or 1)"));
  // The range is checked on the full-width value, before the cast below could cut a large number
  // down to a valid slot.
  if (*slot > 1) return std::unexpected(std::string("card_list: memory cards are 0 and 1"));
  return static_cast<std::uint32_t>(*slot);
}

PresentationArguments presentation_arguments(const json::Value& command) {
  return {json::boolean_argument(command, "enable").value_or(true),
          json::integer_argument(command, "limit").value_or(8)};
}

// The limit shortens only the listing; the counts cover all the records. With 12 model records and
// a limit of 8, the reply says 12 models and lists 8. A limit of 0 gives the counts alone.
json::Value presentation_reply(std::span<const presentation::Record> records, std::uint64_t limit) {
  json::Value listed = json::Value::array();
  std::array<std::uint64_t, 3> counts{};
  for (const presentation::Record& record : records) {
    // The range test keeps the index inside the three counters; a record of another kind is not
    // counted but can still be listed.
    if (record.kind >= kModelKind && record.kind <= kSpritePartKind) counts[record.kind - 1] += 1;
    if (listed.size() < limit) listed.push_back(presentation_entry(record));
  }
  return {{"models", counts[kModelKind - 1]},
          {"records", std::move(listed)},
          {"sprite_matrices", counts[kSpriteMatrixKind - 1]},
          {"sprite_parts", counts[kSpritePartKind - 1]}};
}

// --- The handlers ------------------------------------------------------------------------------

Reply audio_capture_command(SessionDoor& session, const json::Value& command) {
  const auto action = capture_action(command);
  if (!action) return std::unexpected(action.error());
  runtime::SoundPort* spu = session.services().devices.spu.get();
  if (const auto* start = std::get_if<CaptureStart>(&*action)) {
    // Tested before start_capture, so a refused tap request does not start a plain capture on the
    // way.
    if (start->tap && !(spu && spu->binaural_presenter())) {
      return std::unexpected(nothing_presents());
    }
    if (!spu || !spu->start_capture()) return std::unexpected(nothing_to_capture());
    if (start->tap) {
      spu->start_tap_capture();
    } else {
      // The stop branch adds a tap summary whenever take_tap_journal returns a journal, so a start
      // without tap drops the tap capture.
      spu->drop_tap_capture();
    }
    return json::Value{{"capturing", true}, {"tap", start->tap}};
  }
  auto samples = spu ? spu->take_capture() : std::nullopt;
  if (!samples) return std::unexpected(no_capture_under_way());
  // Samples can hold a value only if spu was not null, which is why the pointer is used here
  // without another test.
  const std::optional<binaural::TapJournal> journal = spu->take_tap_journal();
  json::Value reply = capture_reply(*samples, std::get<CaptureStop>(*action).samples);
  if (journal) reply["tap"] = tap_summary(*journal);
  return reply;
}

Reply binaural_command(SessionDoor& session, const json::Value& command) {
  runtime::SoundPort* spu = session.services().devices.spu.get();
  const std::optional<binaural::Config> running = spu ? spu->binaural_config() : std::nullopt;
  // Without a running configuration the command's settings are laid over a default-constructed
  // one.
  const auto change = binaural_change(running.value_or(binaural::Config{}), command);
  if (!change) return std::unexpected(change.error());
  // A command that names no setting only asks for the state, so the session's configuration is
  // left alone.
  if (change->named) session.set_binaural(change->config);
  // The presenter is looked up after the change is applied, so the reply reflects the new
  // settings; the idle reply is for when there is none.
  if (spu && spu->binaural_presenter()) return spu->binaural_status().value_or(json::Value());
  return binaural_idle_reply(change->config, spu && spu->output_kept());
}

Reply card_list_command(SessionDoor& session, const json::Value& command) {
  const auto slot = card_list_slot(command);
  if (!slot) return std::unexpected(slot.error());
  const runtime::Services& s = session.services();
  const runtime::CardPort* card = s.devices.card.get();
  // A null card, or one that returns no status for the slot, falls through to the plain entry,
  // where a null card reads as not present.
  if (card) {
    if (const auto status = card->slot_status(*slot, s.clock.cycles)) {
      return card_status_entry(*status);
    }
  }
  // A device that keeps no images reports only whether a card is in.
  return card_status_entry({*slot, std::nullopt, card && card->present(*slot), std::nullopt});
}

Reply presentation_command(SessionDoor& session, const json::Value& command) {
  const PresentationArguments args = presentation_arguments(command);
  presentation::Presentation& kept = session.services().presentation;
  // Enable defaults to true, so a command without arguments also switches the records on. No frame
  // runs here: the reply describes the records already kept.
  kept.enabled = args.enable;
  return presentation_reply(kept.last, args.limit);
}

}  // namespace qel_core::control
