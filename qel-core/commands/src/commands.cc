// The command table: the command an object names, its family's handler, and the replies built
// from the runtime's state alone.
#include "qel_core/commands/commands.h"

#include <algorithm>

#include "qel_core/commands/assist_commands.h"
#include "qel_core/commands/debug_commands.h"
#include "qel_core/commands/device_commands.h"
#include "qel_core/commands/input_commands.h"
#include "qel_core/commands/log_commands.h"
#include "qel_core/commands/option_commands.h"
#include "qel_core/commands/state_commands.h"

namespace qel_core::control {

namespace {

// A row of the dispatch table. The table's size is written out: more rows than it says do not
// compile, while fewer leave trailing rows with an empty name and a null handler, so the count
// must change along with the rows.
struct Entry {
  std::string_view name;
  // What command_of hands back, for callers that need to know the command without running it.
  Command command;
  // A plain function pointer. The option commands share one handler, so their rows use the
  // option_command template, whose argument fixes which command it is told to run.
  Handler handler;
};

// Each command's handler, by name within each family.
constexpr std::array<Entry, 61> kCommands{{
    {"act", Command::Act, &act_command},
    {"boot_mode", Command::BootMode, &boot_mode_command},
    {"connect_pad", Command::ConnectPad, &connect_command},
    {"enter_field", Command::EnterField, &enter_field_command},
    {"frames", Command::Frames, &frames_command},
    {"globals", Command::Globals, &globals_command},
    {"hold", Command::Hold, &hold_command},
    {"inspect", Command::Inspect, &inspect_command},
    {"memory_hash", Command::MemoryHash, &memory_hash_command},
    {"pad", Command::Pad, &pad_command},
    {"press", Command::Press, &press_command},
    {"read_memory", Command::ReadMemory, &read_memory_command},
    {"readiness", Command::Readiness, &readiness_command},
    {"reset", Command::Reset, &reset_command},
    {"restore", Command::Restore, &restore_command},
    {"rewind", Command::Rewind, &rewind_command},
    {"rewind_configure", Command::RewindConfigure, &rewind_configure_command},
    {"rewind_step", Command::RewindStep, &rewind_step_command},
    {"run_until", Command::RunUntil, &run_until_command},
    {"scenario", Command::Scenario, &scenario_command},
    {"snapshot", Command::Snapshot, &snapshot_command},
    {"status", Command::Status, &status_command},
    {"write", Command::Write, &write_command},
    {"write_memory", Command::WriteMemory, &write_memory_command},
    {"record", Command::Record, &record_command},
    {"replay", Command::Replay, &replay_command},
    {"schedule", Command::Schedule, &schedule_command},
    {"stop_recording", Command::StopRecording, &stop_recording_command},
    {"actor_view", Command::ActorView, &option_command<Command::ActorView>},
    {"attack_page", Command::AttackPage, &option_command<Command::AttackPage>},
    {"auto_advance", Command::AutoAdvance, &option_command<Command::AutoAdvance>},
    {"card_present", Command::CardPresent, &option_command<Command::CardPresent>},
    {"fast_disc", Command::FastDisc, &option_command<Command::FastDisc>},
    {"fast_forward", Command::FastForward, &option_command<Command::FastForward>},
    {"fast_forward_configure", Command::FastForwardConfigure,
     &option_command<Command::FastForwardConfigure>},
    {"fast_forward_pace", Command::FastForwardPace, &option_command<Command::FastForwardPace>},
    {"focus_pause", Command::FocusPause, &option_command<Command::FocusPause>},
    {"half_encounters", Command::HalfEncounters, &option_command<Command::HalfEncounters>},
    {"language", Command::Language, &option_command<Command::Language>},
    {"movie_skip", Command::MovieSkip, &option_command<Command::MovieSkip>},
    {"music_advance", Command::MusicAdvance, &option_command<Command::MusicAdvance>},
    {"random_battles", Command::RandomBattles, &option_command<Command::RandomBattles>},
    {"sound_mode", Command::SoundMode, &option_command<Command::SoundMode>},
    {"text_speed", Command::TextSpeed, &option_command<Command::TextSpeed>},
    {"voices", Command::Voices, &option_command<Command::Voices>},
    {"audio_capture", Command::AudioCapture, &audio_capture_command},
    {"binaural", Command::Binaural, &binaural_command},
    {"card_list", Command::CardList, &card_list_command},
    {"presentation", Command::Presentation, &presentation_command},
    {"debug", Command::Debug, &debug_command},
    {"debug_status", Command::DebugStatus, &debug_status_command},
    {"debug_tick", Command::DebugTick, &debug_tick_command},
    {"assist", Command::Assist, &assist_command},
    {"assist_stop", Command::AssistStop, &assist_stop_command},
    {"context", Command::Context, &context_command},
    {"field", Command::Field, &field_command},
    {"interact", Command::Interact, &interact_command},
    {"navigate", Command::Navigate, &navigate_command},
    {"pick", Command::Pick, &pick_command},
    {"shop_quantity", Command::ShopQuantity, &shop_quantity_command},
    {"targets", Command::Targets, &targets_command},
}};

// The row of the command that "cmd" names, compared byte for byte.
std::expected<const Entry*, std::string> entry_of(const json::Value& command) {
  // Only an object is searched. Any other JSON value, an object without "cmd" and a "cmd" that is
  // not a string all end in the same message; the tests run in this order so that the iterator is
  // not followed before it is known to point at a member.
  const auto cmd = command.is_object() ? command.find("cmd") : command.end();
  if (!command.is_object() || cmd == command.end() || !cmd->is_string()) {
    return std::unexpected(std::string("missing cmd"));
  }
  // Borrows the string inside the command instead of copying it; the type test above makes the
  // pointer valid.
  const std::string& name = *cmd->get_ptr<const json::Value::string_t*>();
  // A linear search, so rows may stand in any order and the grouping by family is free. If a name
  // appeared twice, the first row would win.
  const auto* found = std::find_if(kCommands.begin(), kCommands.end(),
                                   [&](const Entry& e) { return e.name == name; });
  if (found == kCommands.end()) return std::unexpected("unknown command " + name);
  // The table is static, so the row stays valid after the command is gone.
  return found;
}

// Names what the last yield waited on. The "no yield" value is tested before the cast, since it
// stands for the absence of a kind and becomes JSON null.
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
    // Leaves the switch instead of returning, so that this kind and a value matching no case share
    // the text below, which carries the raw number: a raw 7 reads "Other(7)".
    case Kind::Other:
      break;
  }
  return "Other(" + std::to_string(s.last_yield_raw) + ")";
}

}  // namespace

// The names readiness_reply reports; dispatch does not consult them. The list is shorter than
// kCommands: "status", "globals" and "read_memory", for example, are answered but not listed. A
// new command needs a row in kCommands to work and a name here to be reported, with the array's
// size raised to match.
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

// Runs the same lookup as answer but calls no handler, so it fails with the same messages and
// leaves the session untouched.
std::expected<Command, std::string> command_of(const json::Value& command) {
  const auto entry = entry_of(command);
  if (!entry) return std::unexpected(entry.error());
  return (*entry)->command;
}

// The handler receives the whole command, "cmd" included, and reads its own arguments from it. A
// lookup failure returns before the session is touched.
Reply answer(SessionDoor& session, const json::Value& command) {
  const auto entry = entry_of(command);
  if (!entry) return std::unexpected(entry.error());
  return (*entry)->handler(session, command);
}

json::Value readiness_reply(const runtime::Services& services,
                            const std::optional<std::string>& stopped) {
  // Until a mode has been announced, the number in services.mode is not reported: both "mode" and
  // "mode_name" are null. Once it is known, a mode without a name still gives its number, with
  // only the name null.
  const bool known = services.mode_announced != 0;
  json::Value names = json::Value::array();
  // Keeps the order of kValidCommands, so the reply lists the names as they stand there.
  for (const std::string_view n : kValidCommands) names.push_back(n);
  return {
      {"dispatches", services.mode_changes},
      {"mode", known ? json::Value(services.mode) : json::Value()},
      {"mode_name", known && runtime::mode_name(services.mode)
                        ? json::Value(*runtime::mode_name(services.mode))
                        : json::Value()},
      {"pad_queue_reads_last_frame", services.input_reads_last_frame},
      {"stopped", stopped ? json::Value(*stopped) : json::Value()},
      {"valid_commands", std::move(names)},
      {"waiting_for", waiting_for(services)},
  };
}

// The double braces matter: the inner pair is a key with its value and the outer braces make the
// object around it. The message is moved in, so the caller's argument is consumed.
json::Value error_reply(std::string message) { return {{"error", std::move(message)}}; }

}  // namespace qel_core::control
