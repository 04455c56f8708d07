#pragma once

// The session as the command families see it: the frame, the game's memory and services, path
// access, save states and rewind, the option, log, debug and assist operations. The session
// implements it; each handler is a function of this door and the command object.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qel_core/binaural/config.h"
#include "qel_core/commands/assist_commands.h"
#include "qel_core/commands/assistance.h"
#include "qel_core/commands/fast_forward.h"
#include "qel_core/commands/input_log.h"
#include "qel_core/commands/log_commands.h"
#include "qel_core/debug/request.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"
#include "qel_core/readers/assist.h"
#include "qel_core/readers/context.h"
#include "qel_core/runtime/services.h"
#include "qel_core/schema/schema.h"
#include "qel_core/text/locale/language.h"

namespace qel_core::control {

struct FrameResult {
  enum class Kind { Completed, Trap, HostStop };
  Kind kind = Kind::Completed;
  bool completed = true;  // of a completed result: false when a disc read is still fetched
  std::string text;

  static FrameResult done(bool whole) { return {Kind::Completed, whole, {}}; }
  static FrameResult host_stop(std::string text) {
    return {Kind::HostStop, false, std::move(text)};
  }
  bool ok() const { return kind == Kind::Completed; }
  std::string display() const {
    if (kind == Kind::Trap) return "game module trap: " + text;
    if (kind == Kind::HostStop) return "host stopped the game: " + text;
    return {};
  }
};

// Named save states kept in memory.
using NamedStates = std::unordered_map<std::string, std::vector<std::uint8_t>>;

class SessionDoor {
 public:
  virtual ~SessionDoor() = default;

  // The game and its frame.
  virtual memory::GameMemory& memory() = 0;
  virtual runtime::Services& services() = 0;
  virtual std::uint64_t frames() = 0;
  virtual const std::optional<std::string>& stopped() const = 0;
  virtual json::Value status() = 0;
  virtual FrameResult frame() = 0;
  virtual void reset_game() = 0;
  // Restarts the game's main line at its mode loop; `resume` also clears the stop.
  virtual void restart_mode_loop(bool resume) = 0;
  // The value the next dispatch of the mode loop writes at the address.
  virtual void arm_dispatch_write(std::uint32_t address, std::uint32_t value) = 0;

  // Input.
  virtual void set_pad(std::uint32_t port, std::uint16_t buttons) = 0;
  // A pad change that a later frame applies (the release of press and act).
  virtual void queue_change(const InputLog::Change& change) = 0;
  virtual std::optional<std::string> inspection_allows(std::uint32_t port,
                                                       std::uint16_t buttons) = 0;
  virtual std::expected<bool, std::string> condition_met(const json::Value& until) = 0;
  virtual std::optional<std::string> run_until_value(std::string_view path,
                                                     std::uint64_t max_frames) = 0;

  // Paths into game memory through the schema.
  virtual std::expected<const inspect::Schema*, std::string> schema() const = 0;
  virtual std::expected<json::Value, std::string> inspect(std::string_view path,
                                                          std::uint32_t depth) = 0;
  virtual std::optional<std::string> write_path(std::string_view path,
                                                const json::Value& value) = 0;
  virtual std::expected<std::uint64_t, std::string> memory_hash() = 0;

  // Save states and rewind.
  virtual NamedStates& named_states() = 0;
  virtual std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() = 0;
  virtual std::optional<std::string> restore_bytes(std::span<const std::uint8_t> bytes) = 0;
  // Goes back the steps through the rewind history and drops what lay after.
  virtual std::optional<std::string> rewind_by(std::uint64_t steps) = 0;
  virtual std::expected<bool, std::string> rewind_step() = 0;
  virtual std::optional<std::string> configure_rewind(std::uint64_t max_bytes,
                                                      std::uint32_t interval_seconds,
                                                      std::uint32_t history_seconds) = 0;

  // The game options and pace.
  virtual bool fast_forward() const = 0;
  virtual void set_fast_forward(bool enabled) = 0;
  virtual std::optional<std::string> configure_fast_forward(time::FastForwardRate rate) = 0;
  virtual std::optional<std::string> pace_fast_forward(std::optional<std::uint32_t> pace) = 0;
  virtual std::optional<std::string> advance_music(std::uint64_t cycles) = 0;
  virtual std::optional<std::string> apply_actor_view(std::uint32_t view) = 0;
  virtual void apply_attack_page(bool kept) = 0;
  virtual std::optional<std::string> apply_random_battles(std::span<const std::uint16_t> maps) = 0;
  virtual void apply_half_encounters(bool enabled) = 0;
  virtual std::optional<std::string> apply_text_speed(std::uint32_t glyphs) = 0;
  virtual void apply_movie_skip(bool enabled) = 0;
  virtual std::optional<std::string> apply_sound_mode(std::uint32_t mode, bool taken) = 0;
  virtual void request_focus_pause(bool requested) = 0;
  virtual void apply_fast_disc(bool enabled) = 0;
  virtual void apply_card_present(std::uint32_t slot, bool present) = 0;
  virtual void apply_voices(bool japanese) = 0;
  virtual void apply_language(locale::Language language) = 0;
  virtual std::optional<std::string> apply_auto_advance(std::uint32_t dwell) = 0;
  virtual void set_binaural(const binaural::Config& config) = 0;

  // Recording, replay and schedule.
  virtual void record_control(json::Value command) = 0;
  virtual void start_recording() = 0;
  // The log recorded so far, ended now; none while not recording.
  virtual std::optional<InputLog> stop_recording() = 0;
  // Replaces the pending changes with the plan's and runs the controls already due: a failing
  // control's text.
  virtual std::optional<std::string> start_replay(ReplayPlan plan) = 0;
  // Adds the entries in frame order after those of the same frame: how many are scheduled.
  virtual std::size_t schedule(std::vector<ScheduledCommand> entries) = 0;

  // Debug operations.
  virtual bool debug_built_in() const = 0;
  virtual std::optional<std::string> request_debug(const debug::Request& request) = 0;
  // The first of the modes that the disc's program gives no main routine, named; none when
  // each is there or the program does not tell.
  virtual std::optional<std::string> missing_mode(std::span<const std::uint32_t> modes) = 0;
  virtual json::Value debug_status() const = 0;
  virtual std::optional<std::string> tick_debug() = 0;

  // The field and assist.
  virtual context::Context game_context() = 0;
  virtual const Assistance& assistance_slots() const = 0;
  virtual bool inspection_on() const = 0;
  virtual bool in_replayed_command() const = 0;
  virtual void start_assist(assist::Intent intent) = 0;
  virtual void stop_assist(std::uint8_t outcome) = 0;
  virtual void start_quantity(QuantityPresses presses) = 0;
};

}  // namespace qel_core::control
