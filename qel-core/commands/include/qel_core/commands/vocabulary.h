#pragma once

// The command layer's vocabulary: controller button names, language codes, the voice choice, a
// card slot's presence, lists of field maps, raw bytes as hexadecimal text, and the element forms
// of a few replies. The readers take a command's arguments and give nothing for anything but
// their form; the command decides the message.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/binaural/tap_journal.h"
#include "qel_core/json/json.h"
#include "qel_core/runtime/services.h"
#include "qel_core/text/locale/language.h"

namespace qel_core::control {

struct ButtonName {
  std::string_view name;
  std::uint16_t bit;
};
// The pad mask's buttons in bit order.
inline constexpr std::array<ButtonName, 16> kButtons{{
    {"select", 0x0001},
    {"l3", 0x0002},
    {"r3", 0x0004},
    {"start", 0x0008},
    {"up", 0x0010},
    {"right", 0x0020},
    {"down", 0x0040},
    {"left", 0x0080},
    {"l2", 0x0100},
    {"r2", 0x0200},
    {"l1", 0x0400},
    {"r1", 0x0800},
    {"triangle", 0x1000},
    {"circle", 0x2000},
    {"cross", 0x4000},
    {"square", 0x8000},
}};

// The pad mask of a list of button names.
std::expected<std::uint16_t, std::string> buttons_of(const json::Value& value);
// The names of the mask's buttons, in bit order.
std::vector<std::string_view> names_of(std::uint16_t mask);

// The arguments' "language", when it is one of the codes.
std::optional<locale::Language> language_of(const json::Value& arguments);
// The codes in language order, each in double quotes, joined by ", ".
std::string language_codes();

enum class Voices : std::uint8_t { English, Japanese };
// The arguments' "language": "en" or "ja".
std::optional<Voices> voices_of(const json::Value& arguments);

struct CardPresence {
  std::uint32_t slot = 0;
  bool present = false;
  bool operator==(const CardPresence&) const = default;
};
// The arguments' "slot" (0 or 1) and "present".
std::optional<CardPresence> card_presence(const json::Value& arguments);

// The arguments' "off": field maps 0 to 4095, as given.
std::optional<std::vector<std::uint16_t>> random_battle_maps(const json::Value& arguments);

// What the summary of a binaural tap journal reads of it.
using binaural::TapJournal;
// {block, frames, lead, routes, truncated}; each run of equal blocks gives {blocks, sources}.
json::Value tap_summary(const TapJournal& journal);

// Two lower-case hexadecimal digits a byte.
std::string hex(std::span<const std::uint8_t> bytes);
// The bytes of hexadecimal text: "odd hex length", or the integer parser's message for a pair
// that is no byte.
std::expected<std::vector<std::uint8_t>, std::string> unhex(std::string_view text);
// A 64-bit digest as 16 lower-case hexadecimal digits.
std::string digest_text(std::uint64_t digest);

// --- Reply elements ----------------------------------------------------------------------------

// {kind, object, words}: the record's first word and all its whole little-endian words.
json::Value presentation_entry(const presentation::Record& record);
// Captured samples as two little-endian bytes each, in order.
std::vector<std::uint8_t> audio_bytes(std::span<const std::int16_t> samples);
// {busy, card, present, slot}: card is the slot's listing {formatted, free_blocks, notes,
// problems, saves}, or null without an image.
json::Value card_status_entry(const devices::card::CardStatus& status);

}  // namespace qel_core::control
