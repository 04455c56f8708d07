#pragma once

// The input and frame commands: pad, press, hold, act, connect_pad, reset, frames and run_until
// with its condition, readiness and status. Each reader checks its arguments in the order the
// command reads them; the first missing or malformed one decides the message.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/commands/commands.h"
#include "qel_core/json/json.h"
#include "qel_core/readers/action.h"

namespace qel_core::control {

// A path condition reads its value two levels deep, as inspect does by default.
inline constexpr std::uint32_t kConditionDepth = 2;

struct PadArguments {
  std::uint32_t port = 0;
  std::uint16_t buttons = 0;
};
// "port" (default 0) and "buttons": `needs` without buttons, the button reader's message, then
// "port is 0 or 1".
std::expected<PadArguments, std::string> pad_arguments(const json::Value& command,
                                                       std::string_view needs);
// "actions": `needs` without them, else the action reader's message.
std::expected<std::vector<action::GameAction>, std::string> action_arguments(
    const json::Value& command, std::string_view needs);
// "frames" of press and act, default 1.
std::uint64_t press_frames(const json::Value& command);
// The vertical blank at which a press that began at `now` ends; it never wraps round.
std::uint64_t release_at(std::uint64_t now, std::uint64_t frames);

struct Connection {
  std::uint32_t port = 0;
  bool connected = true;
};
// "port" (required) and "connected" (true unless the literal false).
std::expected<Connection, std::string> connect_arguments(const json::Value& command);

// "count" of frames, default 1.
std::uint64_t frame_count(const json::Value& command);

struct RunUntil {
  std::uint64_t max_frames = 0;
  const json::Value* until = nullptr;  // inside the command
};
std::expected<RunUntil, std::string> run_until_arguments(const json::Value& command);

// A run_until condition: a vertical blank or frame count reached, or a value at a path.
struct Condition {
  enum class Kind : std::uint8_t { Vblanks, Frames, Path };
  Kind kind = Kind::Vblanks;
  std::uint64_t count = 0;
  std::string_view path;  // inside the condition
};
std::expected<Condition, std::string> condition_of(const json::Value& until);
// Whether the value read at a path condition's path meets its "equals" or "not_equals", under
// which 1 never equals 1.0.
std::expected<bool, std::string> value_meets(const json::Value& until, const json::Value& value);

// {"blocked": true, "frames", "status"}: frames stopped by a disc read still being fetched.
json::Value blocked_reply(std::uint64_t frames, json::Value status);
// {"frames", "met", "status"}, with "blocked": true when a disc read stopped the frames.
json::Value run_until_reply(std::uint64_t frames, bool met, json::Value status, bool blocked);

// The handlers of pad, press, hold, act, connect_pad, reset, frames, run_until, readiness and
// status.
Reply pad_command(SessionDoor& session, const json::Value& command);
Reply press_command(SessionDoor& session, const json::Value& command);
Reply hold_command(SessionDoor& session, const json::Value& command);
Reply act_command(SessionDoor& session, const json::Value& command);
Reply connect_command(SessionDoor& session, const json::Value& command);
Reply reset_command(SessionDoor& session, const json::Value& command);
Reply frames_command(SessionDoor& session, const json::Value& command);
Reply run_until_command(SessionDoor& session, const json::Value& command);
Reply readiness_command(SessionDoor& session, const json::Value& command);
Reply status_command(SessionDoor& session, const json::Value& command);

}  // namespace qel_core::control
