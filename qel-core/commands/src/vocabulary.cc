// The command layer's vocabulary: button names, language codes, voices, card slots, map lists,
// hexadecimal bytes and the element forms of a few replies.
#include "qel_core/commands/vocabulary.h"

#include <algorithm>
#include <cstdio>

namespace qel_core::control {

namespace {

// Converts between JSON and the command layer's plain values, in both directions. The list and hex
// parsers accept all or nothing: one bad element refuses the whole input, with no partial result.
// The reply builders write a missing optional value as null and keep its key, so the shape of a
// reply stays steady. No function here keeps state between calls, so they can be used in any
// order.
constexpr std::uint32_t kMapCount = 4096;
// Only reported in the tap summary; the grouping there counts in blocks and does not use it.
constexpr std::uint32_t kBlockFrames = 128;
constexpr std::uint32_t kVoiceCount = 24;

// Route numbers become text because JSON object keys are strings. A route that appears twice keeps
// the voices of its later mask, and a mask of 0 gives an empty list.
json::Value sources_of(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& routes) {
  json::Value sources = json::Value::object();
  for (const auto& [route, mask] : routes) {
    json::Value voices = json::Value::array();
    for (std::uint32_t v = 0; v < kVoiceCount; v++) {
      // The shift binds tighter than the &, so this tests bit v: a mask of 0x5 gives [0, 2]. Bits
      // from 24 up are not looked at.
      if (mask >> v & 1) voices.push_back(v);
    }
    sources[std::to_string(route)] = std::move(voices);
  }
  return sources;
}

json::Value texts(const std::vector<std::string>& lines) {
  json::Value list = json::Value::array();
  for (const std::string& line : lines) list.push_back(line);
  return list;
}

json::Value save_kind(const devices::card_file::Kind& kind) {
  using devices::card_file::Game;
  switch (kind.game) {
    case Game::tessalune:
      // An absent disc is written as null, so a reader of this kind can count on the key.
      return {{"disc", kind.disc ? json::Value(*kind.disc) : json::Value()},
              {"file", kind.file},
              {"game", "tessalune"}};
    case Game::japanese_tessalune:
      return {{"game", "japanese_tessalune"}};
    case Game::other:
      break;
  }
  return {{"game", "other"}};
}

json::Value listing_json(const devices::card_file::Listing& listing) {
  json::Value saves = json::Value::array();
  for (const devices::card_file::Entry& save : listing.saves) {
    saves.push_back({{"blocks", save.blocks},
                     {"first_block", save.first_block},
                     {"kind", save_kind(save.kind)},
                     {"name", save.name},
                     {"problems", texts(save.problems)},
                     {"title", save.title}});
  }
  return {{"formatted", listing.formatted},
          {"free_blocks", listing.free_blocks},
          {"notes", texts(listing.notes)},
          {"problems", texts(listing.problems)},
          {"saves", std::move(saves)}};
}

}  // namespace

// An empty list is valid and gives 0, meaning no button.
std::expected<std::uint16_t, std::string> buttons_of(const json::Value& value) {
  if (!value.is_array()) return std::unexpected(std::string("buttons must be a list of names"));
  std::uint16_t mask = 0;
  for (const json::Value& element : *value.get_ptr<const json::Value::array_t*>()) {
    const auto* name = element.get_ptr<const json::Value::string_t*>();
    if (!name) return std::unexpected(std::string("button names are strings"));
    // Names must match exactly, including case.
    const auto* found = std::find_if(kButtons.begin(), kButtons.end(),
                                     [&](const ButtonName& b) { return b.name == *name; });
    if (found == kButtons.end()) return std::unexpected("unknown button " + *name);
    // Or-ing makes a repeated name harmless: 0x1000 and 0x0010 give 0x1010 however often each is
    // listed.
    mask |= found->bit;
  }
  return mask;
}

// The names follow the order of kButtons, not the order in which they were given to buttons_of.
// Bits without an entry in the table are left out.
std::vector<std::string_view> names_of(std::uint16_t mask) {
  std::vector<std::string_view> names;
  for (const ButtonName& b : kButtons) {
    if (mask & b.bit) names.push_back(b.name);
  }
  return names;
}

std::optional<locale::Language> language_of(const json::Value& arguments) {
  const auto code = json::string_argument(arguments, "language");
  if (!code) return std::nullopt;
  return locale::from_code(*code);
}

std::string language_codes() {
  std::string out;
  for (const std::string_view code : locale::kLanguageCodes) {
    if (!out.empty()) out += ", ";
    out += "\"" + std::string(code) + "\"";
  }
  return out;
}

std::optional<Voices> voices_of(const json::Value& arguments) {
  const auto code = json::string_argument(arguments, "language");
  // An empty optional never equals a text, so a missing language falls through to nullopt without
  // a check of its own.
  if (code == "en") return Voices::English;
  if (code == "ja") return Voices::Japanese;
  return std::nullopt;
}

std::optional<CardPresence> card_presence(const json::Value& arguments) {
  const auto slot = json::integer_argument(arguments, "slot");
  const auto present = json::boolean_argument(arguments, "present");
  // Tests whether present was given, not its value, so "present": false is a valid request. Slots
  // are 0 and 1.
  if (!slot || *slot >= 2 || !present) return std::nullopt;
  return CardPresence{static_cast<std::uint32_t>(*slot), *present};
}

// An empty list is a valid answer and differs from nullopt, which stands for a missing or
// malformed one. Order and duplicates are kept.
std::optional<std::vector<std::uint16_t>> random_battle_maps(const json::Value& arguments) {
  const json::Value* off = json::member(arguments, "off");
  if (!off || !off->is_array()) return std::nullopt;
  std::vector<std::uint16_t> maps;
  for (const json::Value& element : *off->get_ptr<const json::Value::array_t*>()) {
    const auto map = json::integer_value(element);
    // The bound also makes the cast below lossless, as 4095 fits in 16 bits.
    if (!map || *map >= kMapCount) return std::nullopt;
    maps.push_back(static_cast<std::uint16_t>(*map));
  }
  return maps;
}

json::Value tap_summary(const TapJournal& journal) {
  json::Value routes = json::Value::array();
  const auto& blocks = journal.block_routes;
  // The header has no step: the body moves first past the run it has just reported, and last is
  // never below first, so the loop always advances.
  for (std::size_t first = 0; first < blocks.size();) {
    // Grows over neighbouring blocks with equal routes, both ends included: blocks A, A, B are
    // reported as [0, 1] and [2, 2].
    std::size_t last = first;
    while (last + 1 < blocks.size() && blocks[last + 1] == blocks[first]) last++;
    routes.push_back({{"blocks", {first, last}}, {"sources", sources_of(blocks[first])}});
    first = last + 1;
  }
  return {{"block", kBlockFrames},
          {"frames", journal.frames},
          {"lead", journal.lead},
          {"routes", std::move(routes)},
          {"truncated", journal.truncated}};
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Sized once and filled in place: a read_memory reply is up to 128 KiB of digits.
  std::string out(bytes.size() * 2, '\0');
  // Moves two places for each byte, high half first, and so ends exactly at the end of the text:
  // 0x2C becomes "2c".
  char* digit = out.data();
  for (const std::uint8_t b : bytes) {
    *digit++ = kDigits[b >> 4];
    *digit++ = kDigits[b & 15];
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> unhex(std::string_view text) {
  // Refused up front, so that each substr below yields two digits; an empty text passes and gives
  // no bytes.
  if (text.size() % 2 != 0) return std::unexpected(std::string("odd hex length"));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t k = 0; k < text.size(); k += 2) {
    auto byte = json::parse_integer<std::uint8_t>(text.substr(k, 2), 16);
    if (!byte) return std::unexpected(std::move(byte.error()));
    bytes.push_back(*byte);
  }
  return bytes;
}

std::string digest_text(std::uint64_t digest) {
  // Needs 17 bytes: sixteen digits and the closing zero.
  char text[24];
  // Leading zeros are kept, so 255 becomes 00000000000000ff and all digests have the same width.
  // The cast matches %llx on platforms where the 64-bit type is unsigned long.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

json::Value presentation_entry(const presentation::Record& record) {
  json::Value words = json::Value::array();
  // The division rounds down, so trailing bytes that do not fill a word are left out: 10 bytes
  // give 2 words.
  for (std::size_t i = 0; i < record.bytes.size() / 4; ++i) words.push_back(record.word(i));
  return {{"kind", record.kind},
          {"object", memory::hex_word(record.word(0))},
          {"words", std::move(words)}};
}

std::vector<std::uint8_t> audio_bytes(std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> out;
  out.reserve(samples.size() * 2);
  for (const std::int16_t s : samples) {
    // Low byte first whatever the host's own order: -2 becomes 0xFFFE and is stored as FE FF.
    const auto u = static_cast<std::uint16_t>(s);
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

json::Value card_status_entry(const devices::card::CardStatus& status) {
  return {{"busy", status.busy ? json::Value(*status.busy) : json::Value()},
          {"card", status.card ? listing_json(*status.card) : json::Value()},
          {"present", status.present},
          {"slot", status.slot}};
}

}  // namespace qel_core::control
