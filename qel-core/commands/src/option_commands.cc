#include "qel_core/commands/option_commands.h"

#include <algorithm>
#include <array>

namespace qel_core::control {

namespace {

constexpr std::uint32_t kLeastPullBack = 100;
constexpr std::uint32_t kMostPullBack = 1000;
constexpr std::uint32_t kMostSides = 1024;

// An option command's one argument and the message when it is missing or of another kind.
struct Argument {
  Command command;
  std::string_view key;
  std::string_view needs;
};

constexpr std::array<Argument, 9> kArguments{{
    {Command::AttackPage, "kept", "attack_page needs kept: true or false"},
    {Command::HalfEncounters, "enabled", "half_encounters needs enabled: true or false"},
    {Command::MovieSkip, "enabled", "movie_skip needs enabled: true or false"},
    {Command::FastDisc, "enabled", "fast_disc needs enabled: true or false"},
    {Command::FocusPause, "requested", "focus_pause needs requested boolean"},
    {Command::TextSpeed, "glyphs", "text_speed needs glyphs: 0 (the original's) or 1-255"},
    {Command::AutoAdvance, "dwell", "auto_advance needs dwell: 0 (off) or 1-3600 vertical blanks"},
    {Command::ActorView, "view", "actor_view needs view"},
    {Command::SoundMode, "mode", "sound_mode needs mode"},
}};

// A boolean that may be left out; present, it must be a boolean.
std::expected<std::optional<bool>, std::string> optional_flag(const json::Value& command,
                                                              std::string_view key,
                                                              std::string_view malformed) {
  const json::Value* flag = json::member(command, key);
  if (!flag) return std::optional<bool>{};
  if (!flag->is_boolean()) return std::unexpected(std::string(malformed));
  return std::optional(*flag->get_ptr<const json::Value::boolean_t*>());
}

const Argument& argument_of(Command which) {
  return *std::find_if(kArguments.begin(), kArguments.end(),
                       [&](const Argument& a) { return a.command == which; });
}

}  // namespace

std::optional<std::string> actor_view_refusal(std::uint32_t view) {
  const std::uint32_t pull_back = view & 0xFFFF;
  const std::uint32_t sides = view >> 16;
  if (view == 0 ||
      (pull_back >= kLeastPullBack && pull_back <= kMostPullBack && sides <= kMostSides)) {
    return std::nullopt;
  }
  return "actor_view is 0, or a pull-back of 100-1000 percent with sides of at most 1024 pixels";
}

std::optional<std::string> text_speed_refusal(std::uint32_t glyphs) {
  if (glyphs <= kMostGlyphs) return std::nullopt;
  return "text_speed glyphs is 0 (the original's speed) or 1-255";
}

std::optional<std::string> auto_advance_refusal(std::uint32_t dwell) {
  if (dwell <= kMostDwell) return std::nullopt;
  return "auto_advance dwell is 0 (off) or 1-" + std::to_string(kMostDwell) + " vertical blanks";
}

std::optional<std::string> sound_mode_refusal(std::uint32_t mode) {
  if (mode <= kMostSoundMode) return std::nullopt;
  return "sound_mode is 0 (Mono), 1 (Stereo) or 2 (Wide)";
}

std::optional<std::string> battle_maps_refusal(std::span<const std::uint16_t> maps) {
  const auto above = std::find_if(maps.begin(), maps.end(),
                                   [](std::uint16_t map) { return map > kMostFieldMap; });
  if (above == maps.end()) return std::nullopt;
  return "random_battles turns off field maps 0-4095, not " + std::to_string(*above);
}

std::expected<bool, std::string> option_flag(const json::Value& command, Command which) {
  const Argument& a = argument_of(which);
  const auto flag = json::boolean_argument(command, a.key);
  if (!flag) return std::unexpected(std::string(a.needs));
  return *flag;
}

std::expected<std::uint32_t, std::string> option_word(const json::Value& command, Command which) {
  const Argument& a = argument_of(which);
  const auto word = json::u32_argument(command, a.key);
  if (!word) return std::unexpected(std::string(a.needs));
  return *word;
}

std::expected<bool, std::string> fast_forward_wanted(const json::Value& command, bool current) {
  const auto enabled = optional_flag(command, "enabled", "fast_forward enabled must be boolean");
  if (!enabled) return std::unexpected(enabled.error());
  return enabled->value_or(!current);
}

std::expected<time::FastForwardRate, std::string> rate_argument(const json::Value& command,
                                                                std::string_view needs) {
  const json::Value* rate = json::member(command, "rate");
  if (!rate) return std::unexpected(std::string(needs));
  const json::Document document = json::Document::of(*rate);
  auto read = time::FastForwardRate::read(document.root());
  if (!read) return std::unexpected(read.error().message());
  return *read;
}

std::expected<std::optional<std::uint32_t>, std::string> pace_argument(const json::Value& command) {
  const json::Value* pace = json::member(command, "pace");
  if (!pace || pace->is_null()) return std::optional<std::uint32_t>{};
  if (const auto value = json::u32_argument(command, "pace")) return std::optional(*value);
  return std::unexpected(std::string("fast_forward_pace pace must be a number or null"));
}

std::expected<std::uint64_t, std::string> cycles_argument(const json::Value& command) {
  const auto cycles = json::integer_argument(command, "cycles");
  if (!cycles) return std::unexpected(std::string("music_advance needs cycles (at most 100 ms)"));
  return *cycles;
}

std::expected<std::vector<std::uint16_t>, std::string> battle_maps_argument(
    const json::Value& command) {
  auto maps = random_battle_maps(command);
  if (!maps) {
    return std::unexpected(std::string("random_battles needs off: a list of field maps 0-4095"));
  }
  return std::move(*maps);
}

std::expected<CardPresence, std::string> card_argument(const json::Value& command) {
  const auto card = card_presence(command);
  if (!card) {
    return std::unexpected(
        std::string("card_present needs slot (0 or 1) and present (true or false)"));
  }
  return *card;
}

std::expected<Voices, std::string> voices_argument(const json::Value& command) {
  const auto voices = voices_of(command);
  if (!voices) return std::unexpected(std::string(R"(voices needs language: "en" or "ja")"));
  return *voices;
}

std::expected<locale::Language, std::string> language_argument(const json::Value& command) {
  const auto language = language_of(command);
  if (!language) return std::unexpected("language needs language: one of " + language_codes());
  return *language;
}

std::expected<bool, std::string> taken_argument(const json::Value& command) {
  const auto taken = optional_flag(command, "taken", "sound_mode taken must be boolean");
  if (!taken) return std::unexpected(taken.error());
  return taken->value_or(false);
}

}  // namespace qel_core::control
