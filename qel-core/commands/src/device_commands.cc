#include "qel_core/commands/device_commands.h"

#include <algorithm>
#include <cmath>

#include "qel_core/commands/vocabulary.h"
#include "qel_core/memory/hash.h"

namespace qel_core::control {

namespace {

// The mean square of a full-scale square wave: 32768 squared.
constexpr double kFullScaleSquare = 1073741824.0;

constexpr std::uint32_t kModelKind = 1;
constexpr std::uint32_t kSpriteMatrixKind = 2;
constexpr std::uint32_t kSpritePartKind = 3;

json::Value pair_of(const std::array<json::Value, 2>& channels) {
  return json::Value::array({channels[0], channels[1]});
}

}  // namespace

std::expected<CaptureAction, std::string> capture_action(const json::Value& command) {
  const json::Value* action = json::member(command, "action");
  const auto* name = action ? action->get_ptr<const json::Value::string_t*>() : nullptr;
  if (!name) return std::unexpected(std::string("audio_capture needs action: start or stop"));
  if (*name == "start") {
    const json::Value* tap = json::member(command, "tap");
    if (tap && !tap->is_boolean()) {
      return std::unexpected(std::string("audio_capture tap must be boolean"));
    }
    return CaptureStart{json::boolean_argument(command, "tap").value_or(false)};
  }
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

CaptureLevels capture_levels(std::span<const std::int16_t> samples) {
  // One pass: the digest's chain of multiplications sets the pace, and the levels ride beside it.
  std::uint64_t hash = kFnvOffsetBasis;
  std::array<std::uint32_t, 2> peak{};
  std::array<std::uint64_t, 2> squares{};
  const std::size_t n = samples.size();
  for (std::size_t i = 0; i < n; i++) {
    const std::int32_t s = samples[i];
    const auto u = static_cast<std::uint16_t>(s);
    hash = ((hash ^ (u & 0xFF)) * kFnvPrime ^ (u >> 8)) * kFnvPrime;
    const auto magnitude = static_cast<std::uint32_t>(s < 0 ? -s : s);
    peak[i & 1] = std::max(peak[i & 1], magnitude);
    squares[i & 1] += static_cast<std::uint64_t>(s * s);
  }
  CaptureLevels levels{.frames = n / 2, .hash = hash};
  const std::array<std::size_t, 2> counts{(n + 1) / 2, n / 2};
  for (std::size_t c = 0; c < 2; c++) {
    if (counts[c] == 0) continue;
    levels.peak[c] = peak[c];
    levels.mean_square[c] = static_cast<double>(squares[c]) / static_cast<double>(counts[c]);
  }
  return levels;
}

json::Value capture_reply(std::span<const std::int16_t> samples, bool with_samples) {
  const CaptureLevels levels = capture_levels(samples);
  std::array<json::Value, 2> peak;
  std::array<json::Value, 2> rms_db;
  for (std::size_t c = 0; c < 2; c++) {
    if (levels.peak[c]) peak[c] = *levels.peak[c];
    if (levels.mean_square[c] && *levels.mean_square[c] > 0) {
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

std::expected<BinauralChange, std::string> binaural_change(const binaural::Config& current,
                                                           const json::Value& command) {
  json::Value settings = json::generic(binaural::config_json(current));
  bool named = false;
  if (command.is_object()) {
    for (const auto& [name, value] : command.items()) {
      if (name == "cmd") continue;
      if (!settings.contains(name)) return std::unexpected("binaural has no setting " + name);
      settings[name] = value;
      named = true;
    }
  }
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
  if (*slot > 1) return std::unexpected(std::string("card_list: memory cards are 0 and 1"));
  return static_cast<std::uint32_t>(*slot);
}

PresentationArguments presentation_arguments(const json::Value& command) {
  return {json::boolean_argument(command, "enable").value_or(true),
          json::integer_argument(command, "limit").value_or(8)};
}

json::Value presentation_reply(std::span<const presentation::Record> records,
                               std::uint64_t limit) {
  json::Value listed = json::Value::array();
  std::array<std::uint64_t, 3> counts{};
  for (const presentation::Record& record : records) {
    if (record.kind >= kModelKind && record.kind <= kSpritePartKind) counts[record.kind - 1] += 1;
    if (listed.size() < limit) listed.push_back(presentation_entry(record));
  }
  return {{"models", counts[kModelKind - 1]},
          {"records", std::move(listed)},
          {"sprite_matrices", counts[kSpriteMatrixKind - 1]},
          {"sprite_parts", counts[kSpritePartKind - 1]}};
}

}  // namespace qel_core::control
