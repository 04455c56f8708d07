/*
 * Carries a debug operation from request to its end: a request is checked in full, the game is
 * reset and its first dispatch redirected, and the built steps are stored in the session's debug
 * member. From then on the front of that queue is the whole program state: a pass carries out
 * steps until one has to wait, and the countdown shortens the frame budget and a waiting delay. An
 * operation ends by emptying the queue, with the outcome left in the message, so status can still
 * be asked for afterwards.
 */
#pragma once

// The session's debug operations (part of session.h): the request with its reset and dispatch
// write, the frame's step and countdown, the failure that ends an operation, its status and
// tick, and the debug command.

#include "qel_core/session/debug_commands.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

// Returns the refusal, or none once the operation is launched. Every check comes before the
// control is recorded and the game reset, so a refused request leaves the running game and the
// debug state as they were.
template <module::GameModule M>
std::optional<std::string> Session<M>::request_debug(const debug::Request& request) {
  if (auto refused = request.validate(); !refused) return refused.error();
  if (debug.running()) return debug_still_running();
  if (!schema_) return std::string("No game schema loaded.");
  const auto next_mode = schema_->locate(game_globals::kNextMode, runtime_.memory());
  if (!next_mode) return next_mode.error().message();
  std::uint16_t last_frame = 0;
  if (const auto* movie = std::get_if<debug::Movie>(&request.test)) {
    const auto found = movie_last_frame(movie->movie, movie->kind);
    if (!found) return found.error();
    last_frame = *found;
  }
  if (!launch_debug) return debug_not_built_in();
  debug::Debug launched = (*launch_debug)(request, last_frame);
  // Resolves every global the steps will touch now, so that a path the schema can't locate refuses
  // the request instead of failing midway. Steps that name no global leave the path empty and are
  // skipped.
  for (const debug::Step& step : launched.steps) {
    std::string_view path;
    if (const auto* wait = std::get_if<debug::WaitValue>(&step)) path = wait->path;
    if (const auto* write = std::get_if<debug::Write>(&step)) path = write->path;
    if (std::holds_alternative<debug::MenuCommand>(step)) path = kMenuStateGlobal;
    if (path.empty()) continue;
    if (const auto at = schema_->locate(path, runtime_.memory()); !at) {
      return at.error().message();
    }
  }
  record_control(debug_control(request));
  reset_game();
  runtime_.dispatch_write = {true, next_mode->address, debug::boot_mode(request)};
  debug = std::move(launched);
  return std::nullopt;
}

template <module::GameModule M>
json::Value Session<M>::debug_status() const {
  return debug_status_reply(debug);
}

// Runs at most four frames per call, stopping early when the operation ends or a frame does not
// complete.
template <module::GameModule M>
std::optional<std::string> Session<M>::tick_debug() {
  for (int k = 0; k < 4 && debug.running(); k++) {
    const FrameResult ran = frame();
    if (!ran.ok()) return fail_debug(ran.display());
    if (!ran.completed) break;
  }
  return std::nullopt;
}

// Clearing the steps is what makes the operation count as no longer running; the pad is released
// so no held button outlives it. The text is handed back for callers to return directly.
template <module::GameModule M>
std::string Session<M>::fail_debug(std::string text) {
  debug.steps.clear();
  debug.message = text;
  set_pad(0, 0);
  return text;
}

// Several steps can finish in one pass: with Write, Hold, Delay 3 queued, the first two leave and
// the delay stays in front. The budget is checked first, so at 0 frames left even a step that is
// ready fails.
template <module::GameModule M>
std::optional<std::string> Session<M>::run_debug_step() {
  runtime_.services().pads.ports[0].buttons = debug.buttons;
  if (debug.frames_left == 0) return fail_debug(debug_out_of_frames());
  // Each step done leaves the queue, so the queue bounds the loop.
  while (debug.running()) {
    const auto done = carry_out(debug.steps.front());
    if (!done) return fail_debug(done.error());
    if (!*done) return std::nullopt;
    debug.steps.pop_front();
  }
  debug.message = debug_done();
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::count_down_debug() {
  if (!debug.running()) return;
  if (debug.frames_left > 0) debug.frames_left -= 1;
  // Only the front step counts down, so a delay starts when it is reached, not at launch.
  if (auto* delay = std::get_if<debug::Delay>(&debug.steps.front()); delay && delay->frames > 0) {
    delay->frames -= 1;
  }
}

// True means the step is done, false that it must be tried again on a later pass, and an error
// ends the operation.
template <module::GameModule M>
std::expected<bool, std::string> Session<M>::carry_out(debug::Step& step) {
  runtime::Services& s = runtime_.services();
  if (const auto* wait = std::get_if<debug::WaitValue>(&step)) {
    const auto value = inspect(wait->path, 0);
    if (!value) return std::unexpected(value.error());
    return signed_integer(*value) == wait->value;
  }
  if (const auto* mode = std::get_if<debug::WaitMode>(&step)) return s.game_mode() == mode->mode;
  if (const auto* menu = std::get_if<debug::MenuCommand>(&step)) {
    return store_menu_command(menu->command);
  }
  if (std::holds_alternative<debug::WaitPadRead>(step)) return s.input_reads_last_frame != 0;
  if (const auto* write = std::get_if<debug::Write>(&step)) {
    if (auto refused = write_path(write->path, write->value)) return std::unexpected(*refused);
    return true;
  }
  if (const auto* hold = std::get_if<debug::Hold>(&step)) {
    // Kept in the operation because each pass sets the port from it again; the port is also
    // written here so the hold takes effect at once.
    debug.buttons = hold->buttons;
    s.pads.ports[0].buttons = hold->buttons;
    return true;
  }
  return std::get<debug::Delay>(step).frames == 0;
}

template <module::GameModule M>
std::expected<bool, std::string> Session<M>::store_menu_command(std::uint8_t command) {
  if (!schema_) return std::unexpected(std::string("No game schema loaded."));
  memory::GameMemory& memory = runtime_.memory();
  const auto at = schema_->locate(kMenuStateGlobal, memory);
  if (!at) return std::unexpected(at.error().message());
  const auto pointer = memory.read_u32(at->address);
  if (!pointer) return std::unexpected(pointer.error().message());
  switch (menu_area(*pointer)) {
    case MenuArea::Unallocated:
      return false;
    case MenuArea::Invalid:
      return std::unexpected(menu_area_invalid());
    case MenuArea::Valid:
      break;
  }
  // With the pointer at 0x80100000, the byte goes to 0x80100325.
  if (auto written = memory.write_u8(*pointer + kMenuStateOffset, command); !written) {
    return std::unexpected(written.error().message());
  }
  return true;
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::debug_command(const json::Value& command) {
  const json::Value* given = json::member(command, "request");
  if (!given) return std::unexpected(std::string("debug needs request"));
  if (!launch_debug) return std::unexpected(debug_not_built_in());
  const auto request = debug_request(*given);
  if (!request) return std::unexpected(request.error());
  if (auto refused = request_debug(*request)) return std::unexpected(std::move(*refused));
  return debug_status();
}

}  // namespace qel_core::control
