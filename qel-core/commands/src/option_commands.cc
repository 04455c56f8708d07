// The game options' ranges, the option commands' argument readers and their handler.
#include "qel_core/commands/option_commands.h"

#include <algorithm>
#include <array>

#include "qel_core/commands/door.h"

namespace qel_core::control {

namespace {

// The pull-back is a percentage, held in the low 16 bits of the view word. Both limits are allowed
// values.
constexpr std::uint32_t kLeastPullBack = 100;
constexpr std::uint32_t kMostPullBack = 1000;
// In pixels, held in the high 16 bits of the view word. Zero is allowed, as there is no lower
// limit.
constexpr std::uint32_t kMostSides = 1024;

// An option command's one argument and the message when it is missing or of another kind.
struct Argument {
  Command command;
  std::string_view key;
  std::string_view needs;
};

// Rows for the commands read through option_flag or option_word. A command sent to either needs a
// row here, because argument_of has no answer for one without. Commands with several arguments, or
// one of another kind, have their own readers below, though SoundMode has a row for mode and reads
// taken separately.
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
  // Has three outcomes: a missing key is a success holding an empty optional, a boolean is a
  // success holding its value, and anything else, null included, is the malformed message. Callers
  // choose what a missing key means.
  const json::Value* flag = json::member(command, key);
  if (!flag) return std::optional<bool>{};
  if (!flag->is_boolean()) return std::unexpected(std::string(malformed));
  return std::optional(*flag->get_ptr<const json::Value::boolean_t*>());
}

// The command must have a row in kArguments: the search result is dereferenced without a test for
// the end.
const Argument& argument_of(Command which) {
  return *std::find_if(kArguments.begin(), kArguments.end(),
                       [&](const Argument& a) { return a.command == which; });
}

}  // namespace

// Splits the packed word and checks each half. 0x014000C8 is sides of 320 and a pull-back of 200,
// which passes. Zero needs its own test since its pull-back of 0 is below the minimum, and for the
// same reason sides without a pull-back, such as 0x01400000, are refused.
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

// An empty list passes. Otherwise the message names the first map above the limit, even when more
// follow.
std::optional<std::string> battle_maps_refusal(std::span<const std::uint16_t> maps) {
  const auto above =
      std::find_if(maps.begin(), maps.end(), [](std::uint16_t map) { return map > kMostFieldMap; });
  if (above == maps.end()) return std::nullopt;
  return "random_battles turns off field maps 0-4095, not " + std::to_string(*above);
}

// A missing key and a value that isn't a boolean give the same message, the one in the command's
// row.
std::expected<bool, std::string> option_flag(const json::Value& command, Command which) {
  const Argument& a = argument_of(which);
  const auto flag = json::boolean_argument(command, a.key);
  if (!flag) return std::unexpected(std::string(a.needs));
  return *flag;
}

// Checks only that the value reads as a 32-bit number. Limits are left to the session's operation,
// whose refusal word_option hands back.
std::expected<std::uint32_t, std::string> option_word(const json::Value& command, Command which) {
  const Argument& a = argument_of(which);
  const auto word = json::u32_argument(command, a.key);
  if (!word) return std::unexpected(std::string(a.needs));
  return *word;
}

// Leaving enabled out toggles: with fast-forward on, the command without it asks for off. A given
// value is used as it is, whatever the current state.
std::expected<bool, std::string> fast_forward_wanted(const json::Value& command, bool current) {
  const auto enabled = optional_flag(command, "enabled", "fast_forward enabled must be boolean");
  if (!enabled) return std::unexpected(enabled.error());
  return enabled->value_or(!current);
}

// The message for a missing rate comes from the caller, because a recorded control and the live
// command word it differently. A rate that reads is returned without a call to validate, which the
// check for recorded controls makes itself.
std::expected<time::FastForwardRate, std::string> rate_argument(const json::Value& command,
                                                                std::string_view needs) {
  const json::Value* rate = json::member(command, "rate");
  if (!rate) return std::unexpected(std::string(needs));
  const json::Document document = json::Document::of(*rate);
  auto read = time::FastForwardRate::read(document.root());
  if (!read) return std::unexpected(read.error().message());
  return *read;
}

// A missing key and a null both succeed with an empty pace, so only a value that is present and
// doesn't read as a 32-bit number is an error. The range isn't checked here.
std::expected<std::optional<std::uint32_t>, std::string> pace_argument(const json::Value& command) {
  const json::Value* pace = json::member(command, "pace");
  if (!pace || pace->is_null()) return std::optional<std::uint32_t>{};
  if (const auto value = json::u32_argument(command, "pace")) return std::optional(*value);
  return std::unexpected(std::string("fast_forward_pace pace must be a number or null"));
}

// Only reads the number. The limit in the message isn't compared here, so a larger value is passed
// on to advance_music.
std::expected<std::uint64_t, std::string> cycles_argument(const json::Value& command) {
  const auto cycles = json::integer_argument(command, "cycles");
  if (!cycles) return std::unexpected(std::string("music_advance needs cycles (at most 100 ms)"));
  return *cycles;
}

// Uses the same random_battle_maps as the check on recorded controls, so a list that is refused
// here can't get in through a log either.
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

// A missing taken means false, while one that is present but not a boolean is an error.
std::expected<bool, std::string> taken_argument(const json::Value& command) {
  const auto taken = optional_flag(command, "taken", "sound_mode taken must be boolean");
  if (!taken) return std::unexpected(taken.error());
  return taken->value_or(false);
}

// --- The handlers ------------------------------------------------------------------------------

namespace {

// The options whose operations always succeed once their argument has been read.
void flag_option(SessionDoor& session, Command which, bool value) {
  // The default is the focus-pause case and would also catch any other command. A new boolean
  // option therefore needs a case of its own, or it would be applied as a focus-pause request.
  switch (which) {
    case Command::AttackPage:
      return session.apply_attack_page(value);
    case Command::HalfEncounters:
      return session.apply_half_encounters(value);
    case Command::MovieSkip:
      return session.apply_movie_skip(value);
    case Command::FastDisc:
      return session.apply_fast_disc(value);
    default:
      return session.request_focus_pause(value);
  }
}

// Handles the commands that apply_option doesn't route elsewhere. In each branch the argument is
// read in full before the session is called, so a refusal from here means that nothing was
// changed.
std::optional<std::string> choice_option(SessionDoor& session, Command which,
                                         const json::Value& command) {
  if (which == Command::FastForward) {
    // Passes the session's present state because a command without enabled is a toggle.
    const auto enabled = fast_forward_wanted(command, session.fast_forward());
    if (!enabled) return enabled.error();
    session.set_fast_forward(*enabled);
  } else if (which == Command::CardPresent) {
    const auto card = card_argument(command);
    if (!card) return card.error();
    session.apply_card_present(card->slot, card->present);
  } else if (which == Command::Voices) {
    const auto voices = voices_argument(command);
    if (!voices) return voices.error();
    session.apply_voices(*voices == Voices::Japanese);
  } else if (which == Command::Language) {
    const auto language = language_argument(command);
    if (!language) return language.error();
    session.apply_language(*language);
  } else {
    // Whatever is left must be a boolean option with a row in kArguments, since option_flag looks
    // it up there.
    const auto value = option_flag(command, which);
    if (!value) return value.error();
    flag_option(session, which, *value);
  }
  return std::nullopt;
}

std::optional<std::string> word_option(SessionDoor& session, Command which,
                                       const json::Value& command) {
  // ActorView is the fall-through at the end, so a new command routed here needs its own test
  // before that line. The refusals of the apply operations are returned unchanged.
  const auto word = option_word(command, which);
  if (!word) return word.error();
  if (which == Command::TextSpeed) return session.apply_text_speed(*word);
  if (which == Command::AutoAdvance) return session.apply_auto_advance(*word);
  return session.apply_actor_view(*word);
}

std::optional<std::string> sound_mode_option(SessionDoor& session, const json::Value& command) {
  const auto mode = option_word(command, Command::SoundMode);
  if (!mode) return mode.error();
  // Read before the mode is applied, so a malformed taken leaves the current mode alone.
  const auto taken = taken_argument(command);
  if (!taken) return taken.error();
  // A refused mode returns here, before the reset, so the game's own choice stays on record unless
  // the new mode was accepted.
  if (auto refused = session.apply_sound_mode(*mode, *taken)) return refused;
  // The mode is the host's now, not one the game chose itself.
  session.services().chosen_sound_mode.reset();
  return std::nullopt;
}

// Reads the command's argument and applies it: the command's message or the operation's refusal.
std::optional<std::string> apply_option(SessionDoor& session, Command which,
                                        const json::Value& command) {
  // Routes each command by the kind of argument it takes. In the cases with a conditional, the
  // session is called only if the argument was read, and an empty result means that the option was
  // applied.
  switch (which) {
    case Command::TextSpeed:
    case Command::AutoAdvance:
    case Command::ActorView:
      return word_option(session, which, command);
    case Command::SoundMode:
      return sound_mode_option(session, command);
    case Command::FastForwardConfigure: {
      const auto rate = rate_argument(command, "fast_forward_configure needs rate");
      return rate ? session.configure_fast_forward(*rate) : rate.error();
    }
    case Command::FastForwardPace: {
      const auto pace = pace_argument(command);
      return pace ? session.pace_fast_forward(*pace) : pace.error();
    }
    case Command::MusicAdvance: {
      const auto cycles = cycles_argument(command);
      return cycles ? session.advance_music(*cycles) : cycles.error();
    }
    case Command::RandomBattles: {
      const auto maps = battle_maps_argument(command);
      return maps ? session.apply_random_battles(*maps) : maps.error();
    }
    default:
      return choice_option(session, which, command);
  }
}

}  // namespace

// The one entry point for option commands. The status is taken after the option has been applied,
// so the reply reflects the change, and a refusal is returned as the error instead of a status.
Reply option_command(SessionDoor& session, Command which, const json::Value& command) {
  if (auto refused = apply_option(session, which, command)) {
    return std::unexpected(std::move(*refused));
  }
  return session.status();
}

}  // namespace qel_core::control
