#pragma once

// The audio, card and presentation commands: the capture's digest and levels, the binaural
// settings laid over the current ones, the card slot asked for, the frame's presentation
// records, and the handlers that answer them from the devices' ports.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "qel_core/binaural/config.h"
#include "qel_core/commands/commands.h"
#include "qel_core/json/json.h"
#include "qel_core/runtime/presentation.h"

namespace qel_core::control {

// --- audio_capture ---------------------------------------------------------------------------

struct CaptureStart {
  bool tap = false;
  bool operator==(const CaptureStart&) const = default;
};
struct CaptureStop {
  bool samples = false;  // the reply carries the captured bytes as hexadecimal text
  bool operator==(const CaptureStop&) const = default;
};
using CaptureAction = std::variant<CaptureStart, CaptureStop>;

// The command's "action" with its own argument.
std::expected<CaptureAction, std::string> capture_action(const json::Value& command);

std::string nothing_presents();
std::string nothing_to_capture();
std::string no_capture_under_way();

// What the captured interleaved stereo samples (left first) come to: the frames, the FNV-1a 64
// digest of their little-endian bytes, and each channel's peak magnitude and mean square, none
// for a channel without samples.
struct CaptureLevels {
  std::uint64_t frames = 0;
  std::uint64_t hash = 0;
  std::array<std::optional<std::uint32_t>, 2> peak;
  std::array<std::optional<double>, 2> mean_square;
};
CaptureLevels capture_levels(std::span<const std::int16_t> samples);

// {"frames", "hash", "peak", "rms_db"}, with "samples" when asked for. A channel's level is
// 10 log10 of its mean square over 2^30, null without samples or for silence.
json::Value capture_reply(std::span<const std::int16_t> samples, bool with_samples);

// --- binaural --------------------------------------------------------------------------------

// The settings that the command's members (all but "cmd") lay over the current ones, read back
// and checked; `named` when the command gave at least one.
struct BinauralChange {
  binaural::Config config;
  bool named = false;
};
std::expected<BinauralChange, std::string> binaural_change(const binaural::Config& current,
                                                           const json::Value& command);

// {"config", "presenting": false, "why"}: what nothing presents tells, with or without an
// output kept for a host.
json::Value binaural_idle_reply(const binaural::Config& config, bool output_kept);

// --- card_list -------------------------------------------------------------------------------

// The command's "slot", 0 or 1.
std::expected<std::uint32_t, std::string> card_list_slot(const json::Value& command);

// --- presentation ----------------------------------------------------------------------------

struct PresentationArguments {
  bool enable = true;
  std::uint64_t limit = 8;
};
PresentationArguments presentation_arguments(const json::Value& command);

// {"models", "records", "sprite_matrices", "sprite_parts"}: the counts of kinds 1, 2 and 3 and
// the first `limit` records.
json::Value presentation_reply(std::span<const presentation::Record> records, std::uint64_t limit);

// The handlers of audio_capture, binaural, card_list and presentation.
Reply audio_capture_command(SessionDoor& session, const json::Value& command);
Reply binaural_command(SessionDoor& session, const json::Value& command);
Reply card_list_command(SessionDoor& session, const json::Value& command);
Reply presentation_command(SessionDoor& session, const json::Value& command);

}  // namespace qel_core::control
