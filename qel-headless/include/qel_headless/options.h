#pragma once

// qel-headless's command line: one options record from the arguments, or the end of the
// program with what it prints.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "qel_core/binaural/config.h"

namespace qel_headless {

struct Options {
  std::filesystem::path disc;
  std::filesystem::path stubs = "build/game/stubs.txt";
  std::optional<std::filesystem::path> cards;
  std::optional<std::filesystem::path> bios;
  std::optional<std::filesystem::path> wav;
  std::optional<std::filesystem::path> screenshot;
  std::optional<std::filesystem::path> vram;
  std::optional<std::filesystem::path> inputs;
  std::optional<std::filesystem::path> checkpoint_dir;
  std::uint64_t frames = 600;
  std::uint64_t checkpoint_every = 0;
  // `--binaural` or `--binaural-config`: stereo asked of the game unless it chose a sound mode
  // itself, and the binaural presenter on. The report's "binaural:" line is the reply to
  // {"cmd":"binaural"}: presenting, with its sources and voices, under `--wav`; without it
  // nothing is kept to present, and its "why" says so.
  std::optional<qel_core::binaural::Config> binaural;
  bool control = false;
  bool cd_trace = false;
};

// The program ends before any run: its exit code and the texts it prints.
struct Exit {
  int code = 0;
  std::string out;
  std::string err;
  bool operator==(const Exit&) const = default;
};

inline constexpr std::string_view kVersionLine = "Tessalune Ostravel v1.23 (headless)";
inline constexpr std::string_view kUsage =
    "usage: qel-headless --disc <chd|cue|bin> [--frames N | --control] [--stubs FILE] "
    "[--screenshot out.png] [--cd-trace] [--cards DIR] [--bios FILE] [--wav FILE] "
    "[--binaural | --binaural-config JSON]";
inline constexpr std::string_view kBinauralConfigHelp =
    "--binaural-config takes the settings as JSON, e.g. "
    "'{\"enabled\":true,\"music_immersion\":100}'";
inline constexpr std::string_view kDiscRequired = "--disc is required";

// The arguments after the program's name, compared whole and case-sensitively.
std::variant<Options, Exit> parse_command_line(std::span<const std::string> arguments);

// An unsigned 64-bit decimal count: an optional "+", then ASCII digits and nothing else.
std::optional<std::uint64_t> read_count(std::string_view text);

// The configuration `--binaural-config` gives: its JSON form, valid; none for anything else.
std::optional<qel_core::binaural::Config> read_binaural_config(std::string_view text);

}  // namespace qel_headless
