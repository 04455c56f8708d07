#pragma once

// qel-desktop's command line: twenty-two options read strictly into one plain record before
// anything else happens. Every argument is an option name exactly; a value-taking option takes
// the next argument whatever it looks like; the first problem is the one reported.
//
// Here: `Options`, `scan`, `options`, `kUsage`, `kVersionLine`, `number`, `coordinate`, `quoted`.
// Automation: `--exit-after-frames N [--screenshot out.png]` ends at the N-th frame the window
// shows, each display period one, presented anew or the picture on show standing, unchanged or
// while the next is drawn (writing the picture on show then), so that it ends under either
// renderer on a still title and after N periods of game time however slowly the device draws
// (no frame runs past the N-th period); `--exit-at-frame N` prints
// "qel-desktop: frame N memory_hash H" on standard output, `--save-state-at N:FILE` writes a
// state at game frame N and plays on, `--control` answers JSON commands on standard input, one
// compact reply a line. With QEL_FRAME_STATS set (to anything) a timing line goes to standard
// error once a second, ending with the game's audio queue: the second's underruns and the queue's
// mean and largest fill. `--xr` boots the game without a window and plays it in the OpenXR
// headset.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qel_desktop {

using Path = std::filesystem::path;  // kept exactly as typed

struct PadEntry {
  std::uint64_t frame = 0;
  std::uint16_t buttons = 0;  // bit n: the n-th name of kPadButtons
  std::optional<std::pair<float, float>> panel;
  bool operator==(const PadEntry&) const = default;
};

struct StickEntry {
  std::uint64_t frame = 0;
  float x = 0, y = 0;
  bool operator==(const StickEntry&) const = default;
};

struct HandsEntry {
  std::uint64_t frame = 0;
  std::string gesture;  // the whole text after the colon
  bool operator==(const HandsEntry&) const = default;
};

using FramePair = std::pair<std::uint64_t, std::uint64_t>;

// In the order of the usage line.
struct Options {
  std::optional<Path> disc;
  std::optional<Path> cards;
  std::optional<Path> bios;
  std::optional<Path> script;
  std::optional<std::uint64_t> exit_at_frame;
  std::optional<Path> load_state;
  std::optional<std::pair<std::uint64_t, Path>> save_state_at;
  bool xr = false;
  std::optional<FramePair> xr_pause;
  std::optional<Path> xr_capture;
  std::vector<std::uint64_t> xr_capture_at;
  std::vector<HandsEntry> xr_hands;
  std::vector<std::uint64_t> xr_recenter_at;
  std::optional<FramePair> xr_lose_tracking;
  std::vector<PadEntry> xr_pad;      // sorted by frame, stable
  std::vector<StickEntry> xr_stick;  // sorted by frame, stable
  bool show_settings = false;
  std::optional<std::uint64_t> exit_after_frames;
  std::optional<Path> screenshot;
  bool control = false;
  bool operator==(const Options&) const = default;
};

// The usage text (eight lines) and the version line.
extern const std::string_view kUsage;
inline constexpr std::string_view kVersionLine = "Tessalune Ostravel v1.23\n";

// The pad buttons in bit order.
inline constexpr std::string_view kPadButtons[16] = {"South", "East", "West", "North", "L1", "R1",
                                                     "LT",    "RT",   "Back", "Start", "L3", "R3",
                                                     "Up",    "Down", "Left", "Right"};

// What --help and --version print on standard output before the program ends with status 0.
struct Printed {
  std::string_view text;
};

// The arguments after the program name: the options, what to print and end with, or the error.
std::expected<std::variant<Options, Printed>, std::string> scan(
    std::span<const std::string> arguments);
// `scan`, printing and ending the process for --help and --version.
std::expected<Options, std::string> options(std::span<const std::string> arguments);

// An unsigned 64-bit decimal: an optional "+" and digits only.
std::optional<std::uint64_t> number(std::string_view text);
// A 32-bit float in plain decimal notation, or inf, infinity, nan in any case.
std::optional<float> coordinate(std::string_view text);
// Text in double quotes with its escapes, as the errors show arguments.
std::string quoted(std::string_view text);
// Whether the synthetic gesture reader knows the name.
bool synthetic_gesture(std::string_view name);

}  // namespace qel_desktop
