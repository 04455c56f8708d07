#pragma once

// The debug command's request and the operation's status and messages, built without the
// session.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "qel_core/debug/debug.h"
#include "qel_core/json.h"

namespace qel_core::control {

// The menu state byte lies this far into the menu work area.
inline constexpr std::uint32_t kMenuStateOffset = 805;

// The global that holds the menu work area's pointer.
inline constexpr std::string_view kMenuStateGlobal = "menu_state_current";

// The debug command's "request" read as a request.
std::expected<debug::Request, std::string> debug_request(const json::Value& request);
// The refusal of the debug command while nothing builds operations from requests.
std::string debug_not_built_in();

// {"busy": whether steps remain, "message"}.
json::Value debug_status_reply(const debug::Debug& operation);

// The control that reproduces a request: {"cmd": "debug", "request": its JSON form}.
json::Value debug_control(const debug::Request& request);

std::string debug_still_running();
std::string debug_out_of_frames();
std::string debug_done();

// What the menu work-area pointer allows: not allocated yet (0), inside console RAM below the
// work area's last possible start, or invalid.
enum class MenuArea : std::uint8_t { Unallocated, Valid, Invalid };
MenuArea menu_area(std::uint32_t pointer);
std::string menu_area_invalid();

}  // namespace qel_core::control
