#pragma once

// The recording, replay and schedule commands: the log a recording starts with, the checks a
// replayed log and a schedule pass before anything changes, what they leave to the session, and
// their handlers. A replayed log holds only what a replay reproduces exactly.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/commands/commands.h"
#include "qel_core/commands/fast_forward.h"
#include "qel_core/commands/input_log.h"
#include "qel_core/json/json.h"

namespace qel_core::control {

// A log started at `now`: both ports' buttons and the three fast-forward controls.
InputLog started_log(std::uint64_t now, std::array<std::uint16_t, 2> buttons,
                     time::FastForwardRate rate, bool fast_forward,
                     std::optional<std::uint32_t> pace);

// None when the command may stand in a replayed log and its members pass the command's check,
// else the refusal.
std::optional<std::string> control_refusal(const json::Value& command);

// A log that passed every check, mapped onto the session's clock from `now`: changes and
// controls in replay order at their replay vblanks, and the end, when the log gives one.
struct ReplayPlan {
  std::vector<InputLog::Change> changes;
  std::vector<InputLog::Control> controls;
  std::optional<std::uint64_t> end;
};
std::expected<ReplayPlan, std::string> replay_plan(const json::Value& command, std::uint64_t now);

struct ScheduledCommand {
  std::uint64_t frame = 0;
  json::Value command;
};
// The entries of a schedule command, none of them for a frame below `frames`.
std::expected<std::vector<ScheduledCommand>, std::string> schedule_entries(
    const json::Value& command, std::uint64_t frames);
// Whether a command may be scheduled.
bool schedulable(std::string_view name);

// The stop text of a scheduled command whose reply held an error: the error as compact JSON.
std::string scheduled_failure(std::uint64_t frame, const json::Value& error);

// The handlers of record, stop_recording, replay and schedule.
Reply record_command(SessionDoor& session, const json::Value& command);
Reply stop_recording_command(SessionDoor& session, const json::Value& command);
Reply replay_command(SessionDoor& session, const json::Value& command);
Reply schedule_command(SessionDoor& session, const json::Value& command);

}  // namespace qel_core::control
