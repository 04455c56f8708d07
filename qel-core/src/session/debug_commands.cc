/*
 * Parses and builds the JSON and text that debug requests exchange, and classifies the menu work
 * area pointer. Nothing here runs an operation: the functions only translate between values, so
 * they keep no state between calls.
 */
#include "qel_core/session/debug_commands.h"

namespace qel_core::control {

namespace {

constexpr std::uint32_t kConsoleRam = 0x80000000;
// The first pointer past the last one whose work area still fits.
constexpr std::uint32_t kMenuAreaEnd = 0x801FE169;

}  // namespace

std::expected<debug::Request, std::string> debug_request(const json::Value& request) {
  // The parsed request is copied out on success; a parse error becomes text with a fixed prefix.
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

std::string debug_out_of_frames() { return "The debug operation did not finish within 6000 frames."; }

std::string debug_done() { return "Debug test started."; }

MenuArea menu_area(std::uint32_t pointer) {
  // Zero is tested first because it means no area yet, not a bad one. The upper bound is
  // exclusive: 0x801FE168 is Valid, 0x801FE169 is Invalid.
  if (pointer == 0) return MenuArea::Unallocated;
  if (pointer >= kConsoleRam && pointer < kMenuAreaEnd) return MenuArea::Valid;
  return MenuArea::Invalid;
}

std::string menu_area_invalid() { return "The menu work area is invalid."; }

}  // namespace qel_core::control
