/*
 * Sends the game to a test and drives it there step by step. request_debug does its checking
 * first, then resets the game, arms a write of the boot mode and installs the steps in debug. From
 * then on frame() calls run_debug_step before the console frame and counts down after a completed
 * one, with DebugDoor as the steps' way into game memory and port 0. tick_debug runs frames in
 * small batches, and a failed step or frame ends in fail_debug, which drops the steps that remain.
 */
#pragma once

// The session's debug operations (part of session.h): the request with its reset and dispatch
// write, the frame's step and countdown, the failure that ends an operation, its status and
// tick.

#include "qel_core/commands/debug_commands.h"
#include "qel_core/commands/state_commands.h"
#include "qel_core/session/debug_files.h"
#include "qel_core/session/session.h"

namespace qel_core::control {

template <module::GameModule M>
std::optional<std::string> Session<M>::request_debug(const debug::Request& request) {
  if (auto refused = request.validate(); !refused) return refused.error();
  if (debug.running()) return debug_still_running();
  if (!schema_) return std::string("No game schema loaded.");
  // Located before the reset, so that a schema without this global is refused while the old game
  // still stands; the dispatch write below uses the address.
  const auto next_mode = schema_->locate(game_globals::kNextMode, runtime_.memory());
  if (!next_mode) return next_mode.error().message();
  // A mode the disc's program lacks, or a map or movie the disc lacks, would stop the game once
  // reached: refused before the reset, by what the game itself reads after it.
  if (auto lacking = missing_mode(debug::modes_entered(request))) return lacking;
  if (auto lacking = debug_files::missing_from_drive(request, runtime_.services().devices.cd.get(),
                                                     boot_program())) {
    return lacking;
  }
  std::uint16_t last_frame = 0;
  if (const auto* movie = std::get_if<debug::Movie>(&request.test)) {
    const auto found = movie_last_frame(movie->movie, movie->kind);
    if (!found) return found.error();
    last_frame = *found;
  }
  if (!launch_debug) return debug_not_built_in();
  debug::Debug launched = (*launch_debug)(request, last_frame);
  // A trial lookup of the path a step will use: one the schema cannot resolve is refused here and
  // not halfway through the test. Steps without a path are passed over, and a menu command is
  // checked by the global that menu_work_area reads.
  for (const debug::Step& step : launched.steps) {
    std::string_view path;
    if (const auto* wait = std::get_if<debug::WaitValue>(&step)) path = wait->path;
    if (const auto* write = std::get_if<debug::Write>(&step)) path = write->path;
    if (std::holds_alternative<debug::MenuCommand>(step)) path = debug::kMenuStateGlobal;
    if (path.empty()) continue;
    if (const auto at = schema_->locate(path, runtime_.memory()); !at) {
      return at.error().message();
    }
  }
  record_control(debug_control(request));
  reset_game();
  runtime_.dispatch_write = {true, next_mode->address, debug::boot_mode(request)};
  // Assigned last, so that each refusal above leaves the previous operation's status in place.
  debug = std::move(launched);
  return std::nullopt;
}

// The text is a span over the runtime's executable, so the result must not outlive it. With no
// executable the program is empty, and the mode check then finds nothing missing.
template <module::GameModule M>
debug_files::Program Session<M>::boot_program() const {
  const auto& executable = runtime_.boot_executable;
  if (!executable) return {};
  return {executable->load_address, executable->bytes};
}

template <module::GameModule M>
std::optional<std::string> Session<M>::missing_mode(std::span<const std::uint32_t> modes) {
  if (!schema_) return std::nullopt;
  // Mode 5 becomes the mode table's path followed by "[5].entry". The result is the address of
  // that entry, not the routine stored there.
  const auto entry_address =
      [this](std::uint32_t mode) -> std::expected<std::uint32_t, std::string> {
    const std::string path =
        std::string(game_globals::kModeTable) + "[" + std::to_string(mode) + "].entry";
    const auto at = schema_->locate(path, runtime_.memory());
    if (!at) return std::unexpected(at.error().message());
    return at->address;
  };
  return debug_files::missing_mode(modes, boot_program(), entry_address);
}

template <module::GameModule M>
json::Value Session<M>::debug_status() const {
  return debug_status_reply(debug);
}

// Runs at most four frames, fewer when the operation ends or a frame stalls. A step that fails
// inside frame() has already gone through fail_debug; the second call here replaces the message
// with the frame result's display text.
template <module::GameModule M>
std::optional<std::string> Session<M>::tick_debug() {
  for (int k = 0; k < 4 && debug.running(); k++) {
    const FrameResult ran = frame();
    if (!ran.ok()) return fail_debug(ran.display());
    if (!ran.completed) break;
  }
  return std::nullopt;
}

// The pad is released through set_pad, so the player's word for port 0 is cleared too and a
// running recording notes the change. The text comes back so that callers can return it directly.
template <module::GameModule M>
std::string Session<M>::fail_debug(std::string text) {
  debug.steps.clear();
  debug.message = text;
  set_pad(0, 0);
  return text;
}

// The steps' view of the session's game.
template <module::GameModule M>
class Session<M>::DebugDoor final : public debug::StepDoor {
 public:
  explicit DebugDoor(Session& session) : session_(session) {}

  std::expected<json::Value, std::string> read(std::string_view path) override {
    return session_.inspect(path, 0);
  }
  std::optional<std::string> write(std::string_view path, std::int64_t value) override {
    return session_.write_path(path, json::Value(value));
  }
  // Two lookups: the schema gives the address of the global, and the word stored there is the work
  // area's own address.
  std::expected<std::uint32_t, std::string> menu_work_area() override {
    if (!session_.schema_) return std::unexpected(std::string("No game schema loaded."));
    memory::GameMemory& memory = session_.runtime_.memory();
    const auto at = session_.schema_->locate(debug::kMenuStateGlobal, memory);
    if (!at) return std::unexpected(at.error().message());
    const auto pointer = memory.read_u32(at->address);
    if (!pointer) return std::unexpected(pointer.error().message());
    return *pointer;
  }
  std::optional<std::string> store_byte(std::uint32_t address, std::uint8_t value) override {
    const auto written = session_.runtime_.memory().write_u8(address, value);
    if (!written) return written.error().message();
    return std::nullopt;
  }
  std::optional<std::uint32_t> current_mode() override {
    return session_.runtime_.services().game_mode();
  }
  std::uint32_t pad_reads_last_frame() override {
    return session_.runtime_.services().input_reads_last_frame;
  }
  // Writes the port directly and not through set_pad, so a step's presses neither replace the
  // player's word nor enter a recording.
  void set_pad_word(std::uint16_t buttons) override {
    session_.runtime_.services().pads.ports[0].buttons = buttons;
  }

 private:
  Session& session_;
};

template <module::GameModule M>
std::optional<std::string> Session<M>::run_debug_step() {
  DebugDoor door(*this);
  if (auto failed = debug::run_steps(debug, door)) return fail_debug(std::move(*failed));
  return std::nullopt;
}

}  // namespace qel_core::control
