#pragma once

// The debug commands: the request read from the command, the operation's status and messages,
// and the handlers that hand the request to the session.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "qel_core/commands/commands.h"
#include "qel_core/debug/debug.h"
#include "qel_core/json/json.h"

namespace qel_core::control {

// The debug command's "request" read as a request.
std::expected<debug::Request, std::string> debug_request(const json::Value& request);
// The refusal of the debug command while nothing builds operations from requests.
std::string debug_not_built_in();

// {"busy": whether steps remain, "message"}.
json::Value debug_status_reply(const debug::Debug& operation);

// The control that reproduces a request: {"cmd": "debug", "request": its JSON form}.
json::Value debug_control(const debug::Request& request);

std::string debug_still_running();

// The handlers of debug, debug_status and debug_tick.
Reply debug_command(SessionDoor& session, const json::Value& command);
Reply debug_status_command(SessionDoor& session, const json::Value& command);
Reply debug_tick_command(SessionDoor& session, const json::Value& command);

}  // namespace qel_core::control
