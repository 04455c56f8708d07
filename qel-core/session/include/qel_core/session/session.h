#pragma once

// The game session around one runtime: its frame with the stopped state, reset, the rewind
// checkpoint hook, fast-forward, the music clock, save states and rewind steps, the game
// options, input logs, debug operations and assist tasks, and the door through which the
// command layer's handlers reach them. Its template code is in the headers under detail/.

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/binaural/config.h"
#include "qel_core/commands/assist_commands.h"
#include "qel_core/commands/assistance.h"
#include "qel_core/commands/door.h"
#include "qel_core/commands/fast_forward.h"
#include "qel_core/commands/input_log.h"
#include "qel_core/commands/log_commands.h"
#include "qel_core/debug/debug.h"
#include "qel_core/json/json.h"
#include "qel_core/readers/assist.h"
#include "qel_core/runtime/runtime.h"
#include "qel_core/schema/schema.h"
#include "qel_core/session/debug_files.h"
#include "qel_core/session/rewind.h"
#include "qel_core/session/state.h"

namespace qel_core::control {

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void frame(memory::GameMemory& memory) = 0;
  virtual void timeline(bool reset) = 0;
};

inline constexpr std::uint32_t kRewindCatchUpFrames = 12;
// Video memory as one packed rectangle: (0, 0, 1024, 512).
inline constexpr std::uint64_t kWholeVideoMemory = 0x200040000000000;
inline constexpr std::uint16_t kMostMovieFramesLeft = 0xFFFF;

// What duties built elsewhere report in the status reply: the binaural configuration. An absent
// reader reports the sound device's presenter's configuration, null without a presenter.
struct StatusReaders {
  std::function<json::Value()> binaural;
};

template <module::GameModule M>
class Session final : public SessionDoor {
 public:
  using TimeSource = std::function<rewind::Time()>;

  Session(runtime::Runtime<M> rt, snapshot::DeviceKinds kinds, TimeSource clock)
      : Session(std::move(rt), std::move(kinds), std::nullopt, std::move(clock)) {}
  Session(runtime::Runtime<M> rt, snapshot::DeviceKinds kinds,
          std::optional<inspect::Schema> schema, TimeSource clock)
      : runtime_(std::move(rt)),
        kinds_(std::move(kinds)),
        schema_(std::move(schema)),
        clock_(std::move(clock)) {
    (void)rewind_.configure(0, 1, 30, clock_());
    checkpoint();
  }

  FrameResult frame() override;
  std::optional<std::uint32_t> frame_factor() const;
  void reset_game() override;
  void checkpoint();
  void set_pad(std::uint32_t port, std::uint16_t buttons) override;
  // The test of run_until; its messages are the condition's and the path read's.
  std::expected<bool, std::string> condition_met(const json::Value& until) override;
  // Runs frames until the global at the path reads 1, testing before each frame.
  std::optional<std::string> run_until_value(std::string_view path,
                                             std::uint64_t max_frames) override;

  json::Value status() override;
  // The scene text the renderer picks its lighting by; it keeps the scene cache.
  std::string scene();
  // Tells the draw trace how many frames the title movie has left.
  void trace_title_movie();
  // The last frame of a movie file, for the debug movie test.
  std::expected<std::uint16_t, std::string> movie_last_frame(std::uint32_t number,
                                                             std::uint32_t group);

  void set_fast_forward(bool enabled) override;
  std::optional<std::string> configure_fast_forward(time::FastForwardRate rate) override;
  std::optional<std::string> pace_fast_forward(std::optional<std::uint32_t> pace) override;

  // The game options. Each refusal changes nothing; a value equal to the current one does
  // nothing more; a change is recorded as the control that reproduces it.
  std::optional<std::string> apply_actor_view(std::uint32_t view) override;
  void apply_attack_page(bool kept) override;
  // Keeps the maps sorted and without repeats.
  std::optional<std::string> apply_random_battles(std::span<const std::uint16_t> maps) override;
  void apply_half_encounters(bool enabled) override;
  std::optional<std::string> apply_text_speed(std::uint32_t glyphs) override;
  void apply_movie_skip(bool enabled) override;
  // The sound mode the game is handed (0 Mono, 1 Stereo, 2 Wide). `taken` when the game chose
  // it itself: then it is only kept, with no change for the game to pick up and no record.
  std::optional<std::string> apply_sound_mode(std::uint32_t mode, bool taken) override;
  // Asks the game to pause; a game already paused by itself counts as having paused.
  void request_focus_pause(bool requested) override;
  void apply_fast_disc(bool enabled) override;
  // The slot is 0 or 1.
  void apply_card_present(std::uint32_t slot, bool present) override;
  void apply_voices(bool japanese) override;
  // Activates the language in the translation package even when it is the current one.
  void apply_language(locale::Language language) override;
  std::optional<std::string> apply_auto_advance(std::uint32_t dwell) override;
  void set_binaural(const binaural::Config& config) override;

  std::optional<std::string> advance_music(std::uint64_t cycles) override;
  std::expected<bool, std::string> begin_live_music();
  std::optional<std::string> advance_live_music(std::uint64_t cycles);

  std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() override;
  std::optional<std::string> restore_bytes(std::span<const std::uint8_t> bytes) override;
  void game_state_restored();

  std::optional<std::string> configure_rewind(std::uint64_t max_bytes,
                                              std::uint32_t interval_seconds,
                                              std::uint32_t history_seconds) override;
  std::expected<bool, std::string> rewind_step() override;
  std::optional<std::string> restore_rewind_state(std::span<const std::uint8_t> content);
  std::optional<std::string> rewind_by(std::uint64_t steps) override;

  // Debug operations: a request resets the game and sends its first dispatch to the test's
  // mode, then the frames carry out the steps. Refusals change nothing.
  std::optional<std::string> request_debug(const debug::Request& request) override;
  std::optional<std::string> missing_mode(std::span<const std::uint32_t> modes) override;
  json::Value debug_status() const override;
  // Runs up to four frames of the operation; a frame's failure ends it.
  std::optional<std::string> tick_debug() override;
  // Ends the operation with the text, which it returns, and releases port 0.
  std::string fail_debug(std::string text);
  bool debug_built_in() const override { return launch_debug.has_value(); }

  // Assist tasks: a start replaces a running task and records its intent; a stop ends a running
  // one with the outcome (recorded when it is a stop by command) and puts the player's buttons
  // back on port 0 either way.
  void start_assist(assist::Intent intent) override;
  void stop_assist(std::uint8_t outcome) override;
  void start_quantity(QuantityPresses presses) override { quantity_presses_ = presses; }
  // The host's first-person inspection; switching it on stops a running assist.
  void set_inspecting(bool on);
  const std::optional<assist::Assist>& assist() const { return assist_; }
  // How the last task ended, 255 for none.
  std::uint8_t assist_outcome() const { return assist_outcome_; }
  const std::optional<QuantityPresses>& quantity_presses() const { return quantity_presses_; }
  context::Context game_context() override;

  // While recording, the command is appended to the log's controls at the current vblank.
  void record_control(json::Value command) override;
  void start_recording() override;
  std::optional<InputLog> stop_recording() override;
  std::optional<std::string> start_replay(ReplayPlan plan) override;
  std::size_t schedule(std::vector<ScheduledCommand> entries) override;
  // Runs the replayed controls that are due and ends a finished replay: a failing control's
  // text, the rest staying queued.
  std::optional<std::string> apply_replay_controls();
  // A replay runs until its end vblank; one without an end runs no replay, only its queues.
  bool replaying() const { return replay_end_.has_value(); }
  const std::deque<InputLog::Change>& replay_changes() const { return replay_changes_; }
  const std::deque<InputLog::Control>& replay_controls() const { return replay_controls_; }
  const std::deque<ScheduledCommand>& scheduled() const { return scheduled_; }

  // One command object in, its reply out; `execute` answers a failure with {"error": message}.
  std::expected<json::Value, std::string> try_execute(const json::Value& command);
  json::Value execute(const json::Value& command);

  std::expected<const inspect::Schema*, std::string> schema() const override;
  std::expected<json::Value, std::string> inspect(std::string_view path,
                                                  std::uint32_t depth) override;
  std::optional<std::string> write_path(std::string_view path, const json::Value& value) override;
  // Refuses input that would move the character while first-person inspection is on.
  std::optional<std::string> inspection_allows(std::uint32_t port, std::uint16_t buttons) override;
  std::expected<std::uint64_t, std::string> memory_hash() override;

  runtime::Runtime<M>& runtime() { return runtime_; }
  memory::GameMemory& memory() override { return runtime_.memory(); }
  runtime::Services& services() override { return runtime_.services(); }
  std::uint64_t frames() override { return runtime_.frames; }
  void restart_mode_loop(bool resume) override;
  void arm_dispatch_write(std::uint32_t address, std::uint32_t value) override {
    runtime_.dispatch_write = {true, address, value};
  }
  void queue_change(const InputLog::Change& change) override { pending_changes.push_back(change); }
  NamedStates& named_states() override { return snapshots; }
  const Assistance& assistance_slots() const override { return assistance; }
  bool inspection_on() const override { return inspecting; }
  bool in_replayed_command() const override { return replaying_command; }
  rewind::Rewind& rewind() { return rewind_; }
  // Re-anchors the rewind history at the session clock's present, after a pause or a release.
  void resume_rewind() { rewind_.rebase(clock_()); }
  const std::optional<std::string>& stopped() const override { return stopped_; }
  bool fast_forward() const override { return fast_forward_; }
  time::FastForwardRate fast_forward_rate() const { return fast_forward_rate_; }
  std::optional<std::uint32_t> fast_forward_pace() const { return fast_forward_pace_; }
  std::uint64_t timeline_generation() const { return timeline_generation_; }
  std::uint16_t player_buttons() const { return player_buttons_; }
  void attach(Observer* observer) { observer_ = observer; }

  // Pad changes that commands queued (the releases of press and act), in the order queued:
  // [vblank, port, buttons]. A replay drops them.
  std::vector<InputLog::Change> pending_changes;
  // The display's start position in video memory, read by a rewind step to tell when the
  // picture has settled; the GPU device supplies it.
  std::function<std::pair<std::uint32_t, std::uint32_t>()> display_start;

  // Hooks of the session's other duties, which live with their own operations.
  std::optional<InputLog> recording;
  // The running debug operation, and what builds one from a request (a test may give its own
  // program, or none).
  debug::Debug debug;
  std::optional<debug::Launch> launch_debug = debug::Launch(&debug::Debug::launch);
  bool auto_advance_pressing = false;
  std::uint32_t auto_advance_waited = 0;
  // First-person inspection is on (the host sets it).
  bool inspecting = false;
  // The host's flag that each new assist task is handed.
  bool assist_flag = false;
  // The game-context readers, the walk mesh and the assist engine; absent ones answer as if
  // there were no field and no context.
  Assistance assistance;
  // A scheduled or replayed command is running.
  bool replaying_command = false;
  // The auto-advance dwell in vertical blanks, 0 when off.
  std::uint32_t auto_advance_dwell = 0;
  NamedStates snapshots;
  StatusReaders status_readers;

 private:
  class DebugDoor;

  std::uint64_t vblanks() { return runtime_.services().clock.vblanks; }
  // The disc's boot program as the runtime loaded it; empty before a boot.
  debug_files::Program boot_program() const;
  // The rewind capture of a checkpoint step: whether one was taken and kept.
  bool capture_due();
  // The running presenter's configuration as its JSON object; null without one.
  json::Value binaural_settings();
  void apply_speed();
  void set_live_music(bool live);
  void run_catch_up(std::uint64_t current, std::uint64_t restored,
                    std::optional<std::string>& failed);
  void apply_pending_changes();
  void apply_change(const InputLog::Change& change, std::uint64_t now);
  // Frame steps of the options, the schedule, the debug operation and the assist: one step of
  // the operation before the console frame (a failure ends it), the automatic presses that
  // share port 0 with the player.
  std::optional<std::string> run_scheduled();
  // Stops the game: `said` is why, as replies and readiness say it; `later` is what every
  // following frame returns.
  void stop_game(std::string said, FrameResult later);
  void press_auto_advance();
  void time_auto_advance();
  void end_auto_advance_press();
  void reset_for_replay();
  std::optional<std::string> run_debug_step();
  void step_quantity();
  void step_assist();
  // Stores an option's new value and records the control that reproduces it; an unchanged
  // value does nothing. The control is only made for a change.
  template <class T, class Control>
  void store_option(T& option, T value, Control control);

  runtime::Runtime<M> runtime_;
  snapshot::DeviceKinds kinds_;
  std::optional<inspect::Schema> schema_;
  TimeSource clock_;
  rewind::Rewind rewind_;
  Observer* observer_ = nullptr;
  std::optional<std::string> stopped_;
  FrameResult stop_;
  bool fast_forward_ = false;
  time::FastForwardRate fast_forward_rate_ = time::FastForwardRate::fixed(10);
  std::optional<std::uint32_t> fast_forward_pace_;
  std::uint16_t player_buttons_ = 0;
  bool rewind_stepping_ = false;
  bool rewind_rebase_ = false;
  std::uint64_t timeline_generation_ = 0;
  // The field map the scene last trusted.
  std::optional<std::int32_t> scene_field_;
  // The replay's end vblank, its pad changes and controls still to come and the scheduled
  // commands, each in the order they come due. A replay's changes lie ahead of every pad change
  // queued after it, so they keep a queue of their own that a frame takes from the front.
  std::optional<std::uint64_t> replay_end_;
  std::deque<InputLog::Change> replay_changes_;
  std::deque<InputLog::Control> replay_controls_;
  std::deque<ScheduledCommand> scheduled_;
  std::optional<assist::Assist> assist_;
  std::uint8_t assist_outcome_ = kNoOutcome;
  std::optional<QuantityPresses> quantity_presses_;
};

}  // namespace qel_core::control

// The session's template code, by duty.
#include "qel_core/session/detail/assist.h"
#include "qel_core/session/detail/debug.h"
#include "qel_core/session/detail/frame.h"
#include "qel_core/session/detail/logs.h"
#include "qel_core/session/detail/options.h"
#include "qel_core/session/detail/pace.h"
#include "qel_core/session/detail/paths.h"
#include "qel_core/session/detail/states.h"
