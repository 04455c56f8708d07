#pragma once

// The debug command's request and the operation's status and messages, built without the
// session.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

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

}  // namespace qel_core::control
