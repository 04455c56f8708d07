// The status reply of a running session, and the scene text the renderer lights by.
#include "qel_core/session/status.h"

#include <cstddef>

#include "mode/mode.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/game_globals.h"
#include "qel_core/readers/movie.h"
#include "qel_core/runtime/runtime.h"
#include "qel_core/text/bios/kanji.h"
#include "qel_core/text/locale/language.h"

namespace qel_core::control {

namespace {

// Globals the scene reads, by their inspection names.
constexpr std::uint32_t kModeFieldMapId = game_globals::mode_field_map_id;                    // s32
// Zero in this flag or the next one means that a request is pending; field_scene reads both that
// way round.
constexpr std::uint32_t kFieldBattleNotRequested = game_globals::field_battle_not_requested;  // s32
constexpr std::uint32_t kFieldMapChangeNotRequested =
    game_globals::field_map_change_not_requested;  // s32
constexpr std::uint32_t kGameDataVars =
    game_globals::game_data + offsetof(GameData, vars);  // u16[512]
constexpr std::uint32_t kFormationBattle =
    game_globals::formation_active;  // formation_active.battle, u8

constexpr std::uint32_t kFieldMode = 1;
constexpr std::uint32_t kBattleMode = 2;
constexpr std::int32_t kOpeningMap = 2;
// The bound is exclusive: on map 2 a story value of 5 gives "field:2:opening" and 6 gives
// "field:2".
constexpr std::uint32_t kOpeningBefore = 6;

// Only an absent text becomes null; an empty one stays an empty string.
json::Value or_null(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value();
}

// A number past the end of the table gives null instead of indexing beyond it.
json::Value language_json(std::uint8_t language) {
  if (language >= locale::kLanguageCodes.size()) return nullptr;
  return locale::kLanguageCodes[language];
}

// Ports keep their order and an unconnected one is still listed, so a reader can go by the index.
json::Value pads_json(const pad::Pads& pads) {
  json::Value ports = json::Value::array();
  for (const pad::Pad& p : pads.ports) {
    json::Value names = json::Value::array();
    for (const std::string_view name : names_of(p.buttons)) names.push_back(name);
    ports.push_back({{"buttons", std::move(names)}, {"connected", p.connected}});
  }
  return ports;
}

// Without a card port the reply keeps its shape, with an empty list of errors and 0 pending
// writes.
json::Value storage_json(const runtime::Services& services) {
  const runtime::CardPort* card = services.devices.card.get();
  json::Value errors = json::Value::array();
  if (card) {
    for (std::string& e : card->storage_errors()) errors.push_back(std::move(e));
  }
  return {{"errors", std::move(errors)},
          {"kanji_font_notice", or_null(services.kanji_font_notice)},
          {"pending_writes", card ? card->pending_writes() : 0u}};
}

// Without a card port both slots are reported as present; false needs a port that says so.
json::Value card_present_json(const runtime::Services& services) {
  const runtime::CardPort* card = services.devices.card.get();
  return json::Value::array({!card || card->present(0), !card || card->present(1)});
}

// With no reader set, a default prompt goes through the same conversion, so the reply has the same
// form either way.
json::Value dialogue_json(const runtime::Services& services, memory::GameMemory& memory) {
  if (!services.readers.dialogue_prompt) return prompt_json({});
  return prompt_json(
      services.readers.dialogue_prompt(memory, services.mode_announced, services.mode));
}

// Null means that no line is showing. A line whose text is unknown, or for which no text reader is
// set, still gives its name, with null only for the text.
json::Value subtitle_json(const runtime::Services& services, memory::GameMemory& memory) {
  const runtime::Subtitle subtitle = runtime::detail::subtitle(memory, services);
  if (!subtitle.line) return nullptr;
  std::optional<std::string> text;
  if (services.readers.subtitle_text) {
    text = services.readers.subtitle_text(*subtitle.line, subtitle.language);
  }
  return {{"line", subtitle.line->name()}, {"text", or_null(text)}};
}

json::Value sound_mode_json(const runtime::Services& services) {
  return services.wanted_sound_mode ? json::Value(*services.wanted_sound_mode) : json::Value();
}

// With no such maps the reply holds an empty list, not null.
json::Value random_battles_json(const runtime::Services& services) {
  json::Value maps = json::Value::array();
  for (const std::uint16_t m : services.battle_free_maps) maps.push_back(m);
  return maps;
}

json::Value names_json(std::vector<std::string> names) {
  json::Value list = json::Value::array();
  for (std::string& n : names) list.push_back(std::move(n));
  return list;
}

// Names the map the player is on, even while the game prepares the next one. With map 5 live and
// no request, cache becomes 5; when a change is requested and the live number turns to 7, the text
// stays "field:5" until the request is over.
std::string field_scene(memory::GameMemory& memory, std::optional<std::int32_t>& cache) {
  const auto live = memory.read_u32(kModeFieldMapId);
  if (!live) return "field";
  // A battle or a map change on its way: the live number may already name the next map.
  auto holds = [&](std::uint32_t flag) {
    // A flag that cannot be read counts as no request, so the live number is then trusted.
    const auto read = memory.read_u32(flag);
    return read && *read == 0;
  };
  const bool trusted = !holds(kFieldBattleNotRequested) && !holds(kFieldMapChangeNotRequested);
  const std::int32_t live_map = static_cast<std::int32_t>(*live);
  if (trusted) cache = live_map;
  // With nothing cached yet, the live number is the best there is and is used even during a
  // request, but it is not stored.
  const std::int32_t map = trusted ? live_map : cache.value_or(live_map);
  const std::string text = "field:" + std::to_string(map);
  if (map != kOpeningMap) return text;
  // The story's first steps: the opening form while the first story value is low.
  const auto vars = memory.read_u32(kGameDataVars);
  // The read spans two of the 16-bit values and the mask keeps one. If it fails, the plain map
  // text is returned.
  if (vars && (*vars & 0xFFFF) < kOpeningBefore) return text + ":opening";
  return text;
}

}  // namespace

// The installed font's name; none before one is installed.
json::Value kanji_font_json(std::uint8_t kind) {
  if (kind >= bios::kKanjiFontNames.size()) return nullptr;
  return std::string(bios::kKanjiFontNames[kind]);
}

json::Value prompt_json(const runtime::DialoguePrompt& prompt) {
  return json::generic(dialogue::to_json(prompt));
}

// facts is taken by value because several of its members are moved into the reply; each of those
// may be used only once here.
json::Value status_reply(const runtime::Services& services, memory::GameMemory& memory,
                         SessionFacts facts) {
  const std::optional<std::uint32_t> mode = services.game_mode();
  const pad::Pads& pads = services.pads;
  return {
      {"actor_view", services.actor_view},
      {"assist", std::move(facts.assist)},
      {"assist_outcome", std::move(facts.assist_outcome)},
      {"attack_page", services.attack_page != 0},
      {"auto_advance", facts.auto_advance},
      {"auto_advance_waited", facts.auto_advance_waited},
      {"binaural", std::move(facts.binaural)},
      {"card_present", card_present_json(services)},
      {"cycles", services.clock.cycles},
      {"dialogue", dialogue_json(services, memory)},
      {"fast_disc", services.devices.cd && services.devices.cd->fast_disc_enabled()},
      {"fast_forward", facts.fast_forward},
      {"fast_forward_pace",
       facts.fast_forward_pace ? json::Value(*facts.fast_forward_pace) : json::Value()},
      {"fast_forward_rate", facts.fast_forward_rate.to_json()},
      {"frames", facts.frames},
      {"half_encounters", services.half_encounters != 0},
      {"inspecting", facts.inspecting},
      {"japanese", facts.japanese},
      {"kanji_font", kanji_font_json(services.kanji_font)},
      {"language", language_json(services.language)},
      {"locale_notice", or_null(services.locale_notice)},
      {"movie", movie::to_json(movie::movie(memory, mode))},
      {"movie_skip", services.movie_skip != 0},
      {"pads", pads_json(pads)},
      {"random_battles_off", random_battles_json(services)},
      {"recording", facts.recording},
      {"rewind", std::move(facts.rewind)},
      {"snapshots", names_json(std::move(facts.snapshots))},
      {"sound_mode", sound_mode_json(services)},
      {"stopped", or_null(facts.stopped)},
      {"storage", storage_json(services)},
      {"subtitle", subtitle_json(services, memory)},
      {"text_speed", services.text_speed},
      {"vblanks", services.clock.vblanks},
      {"voices", services.voices_japanese != 0 ? "ja" : "en"},
  };
}

// cache belongs to the caller and must be the same object from call to call, since field_scene
// remembers the last trusted map in it.
std::string scene_text(memory::GameMemory& memory, std::optional<std::uint32_t> mode,
                       std::optional<std::int32_t>& cache) {
  // Indexed by the mode number, so the order matters. Field mode returns before the table is used,
  // and battle mode adds its number.
  static constexpr std::array<const char*, 7> kScenes{"kernel", "field", "battle", "worldmap",
                                                      "arena",  "menu",  "movie"};
  if (mode == kFieldMode) return field_scene(memory, cache);
  // Outside field mode the remembered map is dropped, so a later return to the field cannot show a
  // map from before.
  cache.reset();
  // No mode yet, or a number of 7 or more, reads as "boot". This test must come before the table
  // is indexed.
  if (!mode || *mode >= kScenes.size()) return "boot";
  if (*mode != kBattleMode) return kScenes[*mode];
  // A battle number of 12 gives "battle:12"; when it cannot be read the text is just "battle".
  const auto battle = memory.read_u8(kFormationBattle);
  return battle ? "battle:" + std::to_string(*battle) : "battle";
}

}  // namespace qel_core::control
