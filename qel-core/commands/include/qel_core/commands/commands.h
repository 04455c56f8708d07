#pragma once

// The command layer's table: which command a command object names and the handler of its
// family that answers it through the session's door, and the replies built from the runtime's
// state alone. A command joins by a `Command` value, a row of the table in commands.cc and its
// handler in its family's file.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "qel_core/json/json.h"
#include "qel_core/runtime/services.h"

namespace qel_core::control {

class SessionDoor;

// A command's reply, or the message it fails with.
using Reply = std::expected<json::Value, std::string>;
// A command family's handler: the session's door and the command object in, the reply out.
using Handler = Reply (*)(SessionDoor& session, const json::Value& command);

enum class Command : std::uint8_t {
  Act,
  ConnectPad,
  Frames,
  Hold,
  Pad,
  Press,
  Readiness,
  Reset,
  RunUntil,
  Status,
  // Recording, replay and schedule.
  Record,
  Replay,
  Schedule,
  StopRecording,
  // Game options and pace.
  ActorView,
  AttackPage,
  AutoAdvance,
  CardPresent,
  FastDisc,
  FastForward,
  FastForwardConfigure,
  FastForwardPace,
  FocusPause,
  HalfEncounters,
  Language,
  MovieSkip,
  MusicAdvance,
  RandomBattles,
  SoundMode,
  TextSpeed,
  Voices,
  // Memory, state and scenario.
  BootMode,
  EnterField,
  Globals,
  Inspect,
  MemoryHash,
  ReadMemory,
  Restore,
  Rewind,
  RewindConfigure,
  RewindStep,
  Scenario,
  Snapshot,
  Write,
  WriteMemory,
  // Audio, card and presentation.
  AudioCapture,
  Binaural,
  CardList,
  Presentation,
  // Debug operations.
  Debug,
  DebugStatus,
  DebugTick,
  // Field and assist.
  Assist,
  AssistStop,
  Context,
  Field,
  Interact,
  Navigate,
  Pick,
  ShopQuantity,
  Targets,
};

// The command that "cmd" names, compared byte for byte: "missing cmd" when the value is not an
// object or its "cmd" is absent or not a string, "unknown command " and the name for a name
// that is no command.
std::expected<Command, std::string> command_of(const json::Value& command);

// The reply of the handler of the command that "cmd" names; command_of's message when it names
// none.
Reply answer(SessionDoor& session, const json::Value& command);

// The commands that readiness lists, in its order; the list does not change with the game.
extern const std::array<std::string_view, 52> kValidCommands;

// What the command layer can do now: the game's mode, its dispatches, what it waits for, its
// pad reads in the last frame and why the session stopped.
json::Value readiness_reply(const runtime::Services& services,
                            const std::optional<std::string>& stopped);

// {"error": message}, the reply of a failed command.
json::Value error_reply(std::string message);

}  // namespace qel_core::control
