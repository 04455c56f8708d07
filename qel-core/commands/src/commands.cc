#include "qel_core/commands/commands.h"

#include <algorithm>

namespace qel_core::control {

namespace {

struct Named {
  std::string_view name;
  Command command;
};

// By name within each family, for the lookup.
constexpr std::array<Named, 61> kCommands{{
    {"act", Command::Act},
    {"boot_mode", Command::BootMode},
    {"connect_pad", Command::ConnectPad},
    {"enter_field", Command::EnterField},
    {"frames", Command::Frames},
    {"globals", Command::Globals},
    {"hold", Command::Hold},
    {"inspect", Command::Inspect},
    {"memory_hash", Command::MemoryHash},
    {"pad", Command::Pad},
    {"press", Command::Press},
    {"read_memory", Command::ReadMemory},
    {"readiness", Command::Readiness},
    {"reset", Command::Reset},
    {"restore", Command::Restore},
    {"rewind", Command::Rewind},
    {"rewind_configure", Command::RewindConfigure},
    {"rewind_step", Command::RewindStep},
    {"run_until", Command::RunUntil},
    {"scenario", Command::Scenario},
    {"snapshot", Command::Snapshot},
    {"status", Command::Status},
    {"write", Command::Write},
    {"write_memory", Command::WriteMemory},
    {"record", Command::Record},
    {"replay", Command::Replay},
    {"schedule", Command::Schedule},
    {"stop_recording", Command::StopRecording},
    {"actor_view", Command::ActorView},
    {"attack_page", Command::AttackPage},
    {"auto_advance", Command::AutoAdvance},
    {"card_present", Command::CardPresent},
    {"fast_disc", Command::FastDisc},
    {"fast_forward", Command::FastForward},
    {"fast_forward_configure", Command::FastForwardConfigure},
    {"fast_forward_pace", Command::FastForwardPace},
    {"focus_pause", Command::FocusPause},
    {"half_encounters", Command::HalfEncounters},
    {"language", Command::Language},
    {"movie_skip", Command::MovieSkip},
    {"music_advance", Command::MusicAdvance},
    {"random_battles", Command::RandomBattles},
    {"sound_mode", Command::SoundMode},
    {"text_speed", Command::TextSpeed},
    {"voices", Command::Voices},
    {"audio_capture", Command::AudioCapture},
    {"binaural", Command::Binaural},
    {"card_list", Command::CardList},
    {"presentation", Command::Presentation},
    {"debug", Command::Debug},
    {"debug_status", Command::DebugStatus},
    {"debug_tick", Command::DebugTick},
    {"assist", Command::Assist},
    {"assist_stop", Command::AssistStop},
    {"context", Command::Context},
    {"field", Command::Field},
    {"interact", Command::Interact},
    {"navigate", Command::Navigate},
    {"pick", Command::Pick},
    {"shop_quantity", Command::ShopQuantity},
    {"targets", Command::Targets},
}};

constexpr std::array<std::string_view, 7> kModeNames{"kernel menu", "field", "battle", "world map",
                                                     "battling",    "menu",  "movie"};

json::Value waiting_for(const runtime::Services& s) {
  using Kind = runtime::YieldReason::Kind;
  if (s.last_yield == runtime::Services::kNoYield) return nullptr;
  switch (static_cast<Kind>(s.last_yield)) {
    case Kind::VSync:
      return "VSync";
    case Kind::DrawSync:
      return "DrawSync";
    case Kind::Poll:
      return "Poll";
    case Kind::Other:
      break;
  }
  return "Other(" + std::to_string(s.last_yield_raw) + ")";
}

}  // namespace

const std::array<std::string_view, 52> kValidCommands{
    "pad",
    "press",
    "hold",
    "act",
    "context",
    "targets",
    "field",
    "pick",
    "navigate",
    "interact",
    "assist",
    "assist_stop",
    "shop_quantity",
    "frames",
    "run_until",
    "inspect",
    "write",
    "snapshot",
    "restore",
    "rewind_configure",
    "rewind",
    "rewind_step",
    "fast_forward_configure",
    "fast_forward",
    "fast_forward_pace",
    "actor_view",
    "attack_page",
    "sound_mode",
    "random_battles",
    "half_encounters",
    "text_speed",
    "movie_skip",
    "fast_disc",
    "language",
    "voices",
    "auto_advance",
    "binaural",
    "audio_capture",
    "focus_pause",
    "music_advance",
    "scenario",
    "boot_mode",
    "enter_field",
    "debug",
    "debug_status",
    "debug_tick",
    "reset",
    "schedule",
    "record",
    "replay",
    "card_list",
    "card_present",
};

std::expected<Command, std::string> command_of(const json::Value& command) {
  const auto cmd = command.is_object() ? command.find("cmd") : command.end();
  if (!command.is_object() || cmd == command.end() || !cmd->is_string()) {
    return std::unexpected(std::string("missing cmd"));
  }
  const std::string& name = *cmd->get_ptr<const json::Value::string_t*>();
  const auto* found = std::find_if(kCommands.begin(), kCommands.end(),
                                   [&](const Named& n) { return n.name == name; });
  if (found == kCommands.end()) return std::unexpected("unknown command " + name);
  return found->command;
}

json::Value readiness_reply(const runtime::Services& services,
                            const std::optional<std::string>& stopped) {
  const bool known = services.mode_announced != 0;
  json::Value names = json::Value::array();
  for (const std::string_view n : kValidCommands) names.push_back(n);
  return {
      {"dispatches", services.mode_changes},
      {"mode", known ? json::Value(services.mode) : json::Value()},
      {"mode_name", known && services.mode < kModeNames.size()
                        ? json::Value(kModeNames[services.mode])
                        : json::Value()},
      {"pad_queue_reads_last_frame", services.input_reads_last_frame},
      {"stopped", stopped ? json::Value(*stopped) : json::Value()},
      {"valid_commands", std::move(names)},
      {"waiting_for", waiting_for(services)},
  };
}

json::Value error_reply(std::string message) { return {{"error", std::move(message)}}; }

}  // namespace qel_core::control
