#pragma once

// The game options' ranges, the option commands' arguments and their handler. The ranges are the
// operations' own refusals; each argument reader takes its command's arguments in the order the
// command reads them and fails with the command's own message.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/commands/commands.h"
#include "qel_core/commands/fast_forward.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/json/json.h"
#include "qel_core/text/locale/language.h"

namespace qel_core::control {

inline constexpr std::uint32_t kMostGlyphs = 255;
inline constexpr std::uint32_t kMostDwell = 3600;
inline constexpr std::uint32_t kMostSoundMode = 2;
inline constexpr std::uint32_t kMostFieldMap = 4095;
inline constexpr std::uint64_t kMusicAdvanceLimit = 3'386'880;

// --- The operations' refusals ------------------------------------------------------------------

// 0, or a pull-back of 100 to 1000 percent (low 16 bits) with a side limit of at most 1024 pixels
// (the high 16 bits).
std::optional<std::string> actor_view_refusal(std::uint32_t view);
std::optional<std::string> text_speed_refusal(std::uint32_t glyphs);
std::optional<std::string> auto_advance_refusal(std::uint32_t dwell);
std::optional<std::string> sound_mode_refusal(std::uint32_t mode);
// Names the first map above 4095.
std::optional<std::string> battle_maps_refusal(std::span<const std::uint16_t> maps);

// --- The commands' arguments -------------------------------------------------------------------

// The boolean of attack_page, half_encounters, movie_skip, fast_disc and focus_pause.
std::expected<bool, std::string> option_flag(const json::Value& command, Command which);
// The 32-bit word of text_speed, auto_advance, actor_view and sound_mode ("mode").
std::expected<std::uint32_t, std::string> option_word(const json::Value& command, Command which);

// fast_forward's "enabled"; the opposite of the current state when absent.
std::expected<bool, std::string> fast_forward_wanted(const json::Value& command, bool current);
// "rate" in its JSON form, not yet validated: `needs` without it, else the reader's text.
std::expected<time::FastForwardRate, std::string> rate_argument(const json::Value& command,
                                                                std::string_view needs);
// fast_forward_pace's "pace": absent and null clear it.
std::expected<std::optional<std::uint32_t>, std::string> pace_argument(const json::Value& command);
std::expected<std::uint64_t, std::string> cycles_argument(const json::Value& command);
std::expected<std::vector<std::uint16_t>, std::string> battle_maps_argument(
    const json::Value& command);
std::expected<CardPresence, std::string> card_argument(const json::Value& command);
std::expected<Voices, std::string> voices_argument(const json::Value& command);
std::expected<locale::Language, std::string> language_argument(const json::Value& command);
// sound_mode's "taken": false when absent.
std::expected<bool, std::string> taken_argument(const json::Value& command);

// The option commands' handler: the command's argument read and handed to the session's
// operation, then the status; the command's message or the operation's refusal.
Reply option_command(SessionDoor& session, Command which, const json::Value& command);
template <Command which>
Reply option_command(SessionDoor& session, const json::Value& command) {
  return option_command(session, which, command);
}

}  // namespace qel_core::control
