// The debug commands: the request read, the operation's status and messages, and their handlers.
#include "qel_core/commands/debug_commands.h"

#include "qel_core/commands/door.h"

namespace qel_core::control {

// Prefixes the reader's message, so the handler can return the error text as it stands.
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

// Only builds the text; nothing in this function looks at an operation's state.
std::string debug_still_running() { return "A debug operation is still running."; }

// --- The handlers ------------------------------------------------------------------------------

Reply debug_command(SessionDoor& session, const json::Value& command) {
  const json::Value* given = json::member(command, "request");
  if (!given) return std::unexpected(std::string("debug needs request"));
  // This check comes before the request is read, so without debug support a malformed request and
  // a well-formed one get the same answer.
  if (!session.debug_built_in()) return std::unexpected(debug_not_built_in());
  const auto request = debug_request(*given);
  if (!request) return std::unexpected(request.error());
  // The optional is a refusal when it holds a value: its text becomes the error, and an empty one
  // means the request was taken and the status can be reported.
  if (auto refused = session.request_debug(*request)) return std::unexpected(std::move(*refused));
  return session.debug_status();
}

Reply debug_status_command(SessionDoor& session, const json::Value&) {
  return session.debug_status();
}

Reply debug_tick_command(SessionDoor& session, const json::Value&) {
  // As with request_debug, a value here is the failure text; the status is read only after the
  // tick, so it shows what the tick changed.
  if (auto failed = session.tick_debug()) return std::unexpected(std::move(*failed));
  return session.debug_status();
}

}  // namespace qel_core::control
