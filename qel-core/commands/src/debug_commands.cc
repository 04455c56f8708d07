#include "qel_core/commands/debug_commands.h"

namespace qel_core::control {

std::expected<debug::Request, std::string> debug_request(const json::Value& request) {
  auto read = debug::read_request(json::Document::of(request).root());
  if (!read) return std::unexpected("Invalid debug request: " + read.error().message());
  return *read;
}

std::string debug_not_built_in() {
  return "Invalid debug request: debug requests are not built in";
}

json::Value debug_status_reply(const debug::Debug& operation) {
  return {{"busy", operation.running()}, {"message", operation.message}};
}

json::Value debug_control(const debug::Request& request) {
  return {{"cmd", "debug"}, {"request", json::generic(debug::to_json(request))}};
}

std::string debug_still_running() { return "A debug operation is still running."; }

}  // namespace qel_core::control
