#pragma once

// The game session around one runtime: its frame with the stopped state, reset, the rewind
// checkpoint hook, fast-forward, the music clock, save states and rewind steps, the game
// options, input logs, debug operations and assist tasks, and the door through which the
// command layer's handlers reach them.

#include <algorithm>
#include <array>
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
#include "qel_core/commands/commands.h"
#include "qel_core/commands/door.h"
#include "qel_core/commands/fast_forward.h"
#include "qel_core/commands/input_commands.h"
#include "qel_core/commands/input_log.h"
#include "qel_core/commands/log_commands.h"
#include "qel_core/commands/memory_paths.h"
#include "qel_core/commands/option_commands.h"
#include "qel_core/commands/state_commands.h"
#include "qel_core/debug/debug.h"
#include "qel_core/inspect/schema.h"
#include "qel_core/json/json.h"
#include "qel_core/readers/assist.h"
#include "qel_core/readers/movie.h"
#include "qel_core/runtime/runtime.h"
#include "qel_core/session/movie_file.h"
#include "qel_core/session/options.h"
#include "qel_core/session/rewind.h"
#include "qel_core/session/state.h"
#include "qel_core/session/status.h"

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
  std::optional<std::string> inspection_allows(std::uint32_t port,
                                               std::uint16_t buttons) override;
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

template <module::GameModule M>
FrameResult Session<M>::frame() {
  if (stopped_) return FrameResult::host_stop(*stopped_);
  if (auto failed = apply_replay_controls()) return FrameResult::host_stop(std::move(*failed));
  if (auto failed = run_scheduled()) return FrameResult::host_stop(std::move(*failed));
  apply_pending_changes();
  step_quantity();
  step_assist();
  runtime::Services& s = runtime_.services();
  if (debug.running()) {
    if (auto failed = run_debug_step()) return FrameResult::host_stop(std::move(*failed));
  }
  press_auto_advance();
  swap_voice_files(runtime_.memory(), s.devices.cd.get(), s.voices_japanese != 0);
  if (s.readers.activate_locale) s.readers.activate_locale(runtime_.memory(), s.language);
  auto ran = runtime_.run_frame();
  if (!ran) {
    FrameResult failed{ran.error().kind == module::Trap::Kind::Module ? FrameResult::Kind::Trap
                                                                      : FrameResult::Kind::HostStop,
                       false, ran.error().text};
    if (debug.running()) fail_debug(failed.display());
    stopped_ = failed.display();
    return failed;
  }
  if (ran->stalled) return FrameResult::done(false);
  debug::count_down(debug);
  time_auto_advance();
  if (auto failed = apply_replay_controls()) return FrameResult::host_stop(std::move(*failed));
  checkpoint();
  trace_title_movie();
  runtime_.update_binaural();
  if (observer_) observer_->frame(runtime_.memory());
  return FrameResult::done(true);
}

template <module::GameModule M>
void Session<M>::apply_pending_changes() {
  const std::uint64_t now = vblanks();
  while (!replay_changes_.empty() && replay_changes_.front().vblank <= now) {
    apply_change(replay_changes_.front(), now);
    replay_changes_.pop_front();
  }
  if (pending_changes.empty()) return;
  std::size_t kept = 0;
  for (const InputLog::Change c : pending_changes) {
    if (c.vblank > now) {
      pending_changes[kept++] = c;
      continue;
    }
    apply_change(c, now);
  }
  pending_changes.resize(kept);
}

template <module::GameModule M>
void Session<M>::apply_change(const InputLog::Change& change, std::uint64_t now) {
  auto& pads = runtime_.services().pads.ports;
  if (change.port == 1) pads[1].buttons = change.buttons;
  if (change.port == 0) {
    player_buttons_ = change.buttons;
    pads[0].buttons = change.buttons;
  }
  if (recording) recording->changes.push_back({now, change.port, change.buttons});
}

template <module::GameModule M>
std::optional<std::uint32_t> Session<M>::frame_factor() const {
  if (!fast_forward_) return 1;
  if (fast_forward_rate_.uncapped) return std::nullopt;
  const std::uint32_t n = fast_forward_rate_.n;
  if (!fast_forward_pace_) return n;
  return std::clamp(*fast_forward_pace_, 1u, n);
}

template <module::GameModule M>
bool Session<M>::capture_due() {
  if (debug.running() || rewind_.max_bytes() == 0 || rewind_stepping_) return false;
  if (runtime_.game_paused()) {
    rewind_.rebase(clock_());
    rewind_rebase_ = true;
    return false;
  }
  if (std::exchange(rewind_rebase_, false)) rewind_.rebase(clock_());
  const rewind::Time now = clock_();
  if (!rewind_.due(now)) return false;
  if (auto captured = rewind_.capture(runtime_, runtime_.frames, now); !captured) {
    rewind_.set_failure(captured.error().message());
  }
  return !rewind_.failure();
}

template <module::GameModule M>
void Session<M>::checkpoint() {
  const bool captured = capture_due();
  runtime::GpuPort* gpu = runtime_.services().devices.gpu.get();
  if (!gpu || !gpu->trace_on()) return;
  // The renderer keeps the picture of a checkpoint whole, so what was drawn goes in first.
  if (captured) gpu->flush_sampled(kWholeVideoMemory);
  const auto& kept = rewind_.checkpoints();
  const std::optional<std::uint64_t> oldest =
      kept.empty() ? std::nullopt : std::optional(kept.front().frame);
  gpu->trace_history(oldest, runtime_.frames, captured);
}

template <module::GameModule M>
void Session<M>::set_pad(std::uint32_t port, std::uint16_t buttons) {
  apply_change({0, port, buttons}, vblanks());
}

template <module::GameModule M>
void Session<M>::reset_game() {
  runtime_.reset();
  quantity_presses_.reset();
  player_buttons_ = 0;
  auto& pads = runtime_.services().pads.ports;
  pads[0].buttons = 0;
  pads[1].buttons = 0;
  if (recording) {
    recording->changes.push_back({vblanks(), 0, 0});
    recording->changes.push_back({vblanks(), 1, 0});
  }
  rewind_.clear();
  rewind_.set_failure(std::nullopt);
  rewind_rebase_ = false;
  game_state_restored();
  if (observer_) observer_->timeline(true);
}

template <module::GameModule M>
void Session<M>::set_live_music(bool live) {
  if (runtime_.services().clock.music_detached != live)
    runtime_.services().set_music_detached(live);
}

template <module::GameModule M>
void Session<M>::apply_speed() {
  std::uint32_t speed = 1;
  if (fast_forward_ && !fast_forward_rate_.uncapped) {
    speed = fast_forward_pace_ ? std::clamp(*fast_forward_pace_, 1u, fast_forward_rate_.n)
                               : fast_forward_rate_.n;
  }
  (void)runtime_.services().set_playback_speed(speed);
}

template <module::GameModule M>
void Session<M>::set_fast_forward(bool enabled) {
  if (enabled == fast_forward_) return;
  record_control({{"cmd", "fast_forward"}, {"enabled", enabled}});
  fast_forward_ = enabled;
  fast_forward_pace_.reset();
  apply_speed();
  set_live_music(enabled && fast_forward_rate_.uncapped);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::configure_fast_forward(time::FastForwardRate rate) {
  if (auto refused = rate.validate()) return refused;
  if (rate == fast_forward_rate_) return std::nullopt;
  record_control({{"cmd", "fast_forward_configure"}, {"rate", rate.to_json()}});
  fast_forward_rate_ = rate;
  fast_forward_pace_.reset();
  if (fast_forward_) {
    apply_speed();
    set_live_music(rate.uncapped);
  }
  return std::nullopt;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::pace_fast_forward(std::optional<std::uint32_t> pace) {
  if (pace && (*pace < 1 || *pace > clock::kMaxSpeed)) return "fast-forward pace must be 1-20";
  if (pace == fast_forward_pace_) return std::nullopt;
  record_control(
      {{"cmd", "fast_forward_pace"}, {"pace", pace ? json::Value(*pace) : json::Value(nullptr)}});
  fast_forward_pace_ = pace;
  if (fast_forward_ && !fast_forward_rate_.uncapped) apply_speed();
  return std::nullopt;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::advance_music(std::uint64_t cycles) {
  if (cycles > kMusicAdvanceLimit) return "music advance is bounded to 100 ms";
  set_live_music(true);
  if (auto advanced = runtime_.advance_music(cycles); !advanced) {
    stopped_ = advanced.error();
    return stopped_;
  }
  record_control({{"cmd", "music_advance"}, {"cycles", cycles}});
  return std::nullopt;
}

template <module::GameModule M>
std::expected<bool, std::string> Session<M>::begin_live_music() {
  if (!fast_forward_ || replaying() || stopped_) return false;
  if (!runtime_.services().clock.music_detached) {
    if (auto failed = advance_music(0)) return std::unexpected(*failed);
  }
  return true;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::advance_live_music(std::uint64_t cycles) {
  if (!fast_forward_ || replaying() || stopped_ || !runtime_.services().clock.music_detached) {
    return std::nullopt;
  }
  return advance_music(cycles);
}

template <module::GameModule M>
std::expected<std::vector<std::uint8_t>, std::string> Session<M>::snapshot_bytes() {
  if (debug.running()) {
    return std::unexpected(
        std::string("Wait for the debug operation to finish before saving a state."));
  }
  auto made = snapshot::snapshot(runtime_);
  if (!made) return std::unexpected(made.error().message());
  return std::move(*made);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::restore_bytes(std::span<const std::uint8_t> bytes) {
  if (auto sized = snapshot::size_check(bytes.size()); !sized) return sized.error().message();
  const std::uint64_t from = vblanks();
  auto content = snapshot::checked(bytes);
  if (!content) return content.error().message();
  if (auto restored = snapshot::restore_content(runtime_, kinds_, *content); !restored) {
    return restored.error().message();
  }
  if (recording) recording->restores.push_back({from, vblanks(), RestoreKind::StateLoad});
  game_state_restored();
  if (observer_) observer_->timeline(false);
  rewind_.clear();
  checkpoint();
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::game_state_restored() {
  debug = {};
  stopped_.reset();
  if (assist_) {
    assist_.reset();
    assist_outcome_ = kOutcomeInterrupted;
  }
  end_auto_advance_press();
  scene_field_.reset();
  timeline_generation_ += 1;
  rewind_.rebase(clock_());
  runtime::Services& s = runtime_.services();
  s.sound_mode_change_pending = s.chosen_sound_mode.has_value();
  runtime_.update_binaural();
}

template <module::GameModule M>
std::optional<std::string> Session<M>::configure_rewind(std::uint64_t max_bytes,
                                                        std::uint32_t interval_seconds,
                                                        std::uint32_t history_seconds) {
  if (auto refused = rewind_.configure(max_bytes, interval_seconds, history_seconds, clock_())) {
    return refused;
  }
  checkpoint();
  return std::nullopt;
}

template <module::GameModule M>
std::optional<std::string> Session<M>::restore_rewind_state(std::span<const std::uint8_t> content) {
  const std::uint64_t from = vblanks();
  if (auto restored = snapshot::restore_content(runtime_, kinds_, content); !restored) {
    return restored.error().message();
  }
  if (recording) recording->restores.push_back({from, vblanks(), RestoreKind::RewindStep});
  game_state_restored();
  if (observer_) observer_->timeline(false);
  return std::nullopt;
}

template <module::GameModule M>
std::expected<bool, std::string> Session<M>::rewind_step() {
  if (rewind_.failure()) return std::unexpected(*rewind_.failure());
  if (rewind_.max_bytes() == 0) {
    return std::unexpected(std::string("Enable rewind history in Settings first."));
  }
  const std::uint64_t current = runtime_.frames;
  // Looked up first and dropped only once restored, so that a failed step loses nothing.
  auto found = rewind_.peek_before(current);
  if (!found) return false;
  if (auto failed = restore_rewind_state(found->content)) return std::unexpected(*failed);
  rewind_.drop_before(current);
  rewind_stepping_ = true;
  std::optional<std::string> failed;
  run_catch_up(current, found->frame, failed);
  rewind_stepping_ = false;
  if (failed) return std::unexpected(*failed);
  return true;
}

// Runs the frames between the restored checkpoint and the frame the step began at, so that the
// picture is whole again.
template <module::GameModule M>
void Session<M>::run_catch_up(std::uint64_t current, std::uint64_t restored,
                              std::optional<std::string>& failed) {
  if (restored + 1 >= current) return;
  const std::uint64_t frames =
      std::min<std::uint64_t>(current - restored - 1, kRewindCatchUpFrames);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> shown;
  if (display_start) shown = display_start();
  int changes = 0;
  for (std::uint64_t k = 0; k < frames; k++) {
    const FrameResult ran = frame();
    if (!ran.ok()) {
      failed = ran.display();
      return;
    }
    if (!ran.completed) return;
    if (fast_forward_ && !replaying() && !stopped_ && runtime_.services().clock.music_detached) {
      if (auto music = advance_music(clock::kFrameCycles)) {
        failed = *music;
        return;
      }
    }
    if (!display_start) continue;
    const auto now_shown = display_start();
    if (now_shown != shown) changes += 1;
    shown = now_shown;
    if (changes == 3) return;
  }
}

template <module::GameModule M>
std::expected<bool, std::string> Session<M>::condition_met(const json::Value& until) {
  const auto condition = condition_of(until);
  if (!condition) return std::unexpected(condition.error());
  switch (condition->kind) {
    case Condition::Kind::Vblanks:
      return vblanks() >= condition->count;
    case Condition::Kind::Frames:
      return runtime_.frames >= condition->count;
    case Condition::Kind::Path:
      break;
  }
  const auto value = inspect(condition->path, kConditionDepth);
  if (!value) return std::unexpected(value.error());
  return value_meets(until, *value);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::run_until_value(std::string_view path,
                                                       std::uint64_t max_frames) {
  for (std::uint64_t k = 0; k < max_frames; k++) {
    const auto value = inspect(path, kConditionDepth);
    if (!value) return value.error();
    if (json::equal(*value, 1)) return std::nullopt;
    const FrameResult ran = frame();
    if (!ran.ok()) return ran.display();
    if (!ran.completed) return "a disc read is still being fetched; retry";
  }
  return std::string(path) + " did not become 1 within " + std::to_string(max_frames) + " frames";
}

template <module::GameModule M>
json::Value Session<M>::status() {
  std::vector<std::string> names;
  names.reserve(snapshots.size());
  for (const auto& kept : snapshots) names.push_back(kept.first);
  // The map keeps no order; the reply lists the names sorted so that it reads the same each time.
  std::sort(names.begin(), names.end());
  SessionFacts facts{
      .frames = runtime_.frames,
      .japanese = runtime_.japanese(),
      .fast_forward = fast_forward_,
      .fast_forward_rate = fast_forward_rate_,
      .fast_forward_pace = fast_forward_pace_,
      .inspecting = inspecting,
      .recording = recording.has_value(),
      .auto_advance = auto_advance_dwell,
      .auto_advance_waited = auto_advance_waited,
      .stopped = stopped_,
      .snapshots = std::move(names),
      .rewind = rewind_.status(),
      .assist = assist_ ? assist_status(*assist_) : json::Value(),
      .assist_outcome = outcome_status(assist_outcome_),
      .binaural = status_readers.binaural ? status_readers.binaural() : binaural_settings(),
  };
  return status_reply(runtime_.services(), runtime_.memory(), std::move(facts));
}

template <module::GameModule M>
json::Value Session<M>::binaural_settings() {
  const runtime::SoundPort* spu = runtime_.services().devices.spu.get();
  const auto config = spu ? spu->binaural_config() : std::nullopt;
  return config ? json::generic(binaural::config_json(*config)) : json::Value();
}

template <module::GameModule M>
std::string Session<M>::scene() {
  return scene_text(runtime_.memory(), runtime_.services().game_mode(), scene_field_);
}

template <module::GameModule M>
void Session<M>::trace_title_movie() {
  runtime::Services& s = runtime_.services();
  runtime::GpuPort* gpu = s.devices.gpu.get();
  if (s.game_mode() != movie::kMovieMode || !gpu || !gpu->trace_on() || !gpu->display_depth24()) {
    return;
  }
  static constexpr std::array<std::string_view, 4> kGlobals{
      "cd_movie_request_kind", "movie_player_state", "movie_shown_frame", "movie_end_frame"};
  std::array<std::int64_t, 4> values{};
  for (std::size_t k = 0; k < kGlobals.size(); k++) {
    const auto read = inspect(kGlobals[k], 0);
    const auto value = read ? signed_integer(*read) : std::nullopt;
    if (!value) return;
    values[k] = *value;
  }
  const auto [request_kind, player_state, shown, end] = values;
  if (request_kind != 1 || (player_state != 1 && player_state != -1) || shown < 0 || end < 0 ||
      shown > end || end - shown > kMostMovieFramesLeft) {
    return;
  }
  gpu->trace_movie_frames_left(static_cast<std::uint16_t>(end - shown));
}

template <module::GameModule M>
std::expected<std::uint16_t, std::string> Session<M>::movie_last_frame(std::uint32_t number,
                                                                       std::uint32_t group) {
  return movie::last_frame(runtime_.services().devices.cd.get(), number, group);
}

template <module::GameModule M>
json::Value Session<M>::execute(const json::Value& command) {
  auto reply = try_execute(command);
  if (!reply) return error_reply(std::move(reply.error()));
  return std::move(*reply);
}

template <module::GameModule M>
std::expected<const inspect::Schema*, std::string> Session<M>::schema() const {
  if (!schema_) return std::unexpected(std::string("no schema (build/game/schema.json) loaded"));
  return &*schema_;
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::inspect(std::string_view path,
                                                            std::uint32_t depth) {
  if (!schema_) return std::unexpected(std::string("no schema loaded"));
  return inspect_path(*schema_, runtime_.memory(), path, depth);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::write_path(std::string_view path, const json::Value& value) {
  if (!schema_) return "no schema loaded";
  return write_at_path(*schema_, runtime_.memory(), path, value);
}

template <module::GameModule M>
std::optional<std::string> Session<M>::inspection_allows(std::uint32_t port,
                                                         std::uint16_t buttons) {
  if (port != 0 || !inspecting || replaying_command) return std::nullopt;
  runtime::Services& s = runtime_.services();
  if (!s.readers.walking || !s.readers.walking(runtime_.memory(), s.mode_announced, s.mode)) {
    return std::nullopt;
  }
  return first_person_refusal(runtime_.memory(), buttons);
}

template <module::GameModule M>
std::expected<std::uint64_t, std::string> Session<M>::memory_hash() {
  return memory_digest(runtime_.memory());
}

template <module::GameModule M>
std::optional<std::string> Session<M>::rewind_by(std::uint64_t steps) {
  const auto state = rewind_.previous(runtime_.frames, steps);
  if (!state) return outside_rewind_history();
  if (auto failed = restore_rewind_state(state->content)) return failed;
  rewind_.truncate(state->frame);
  return std::nullopt;
}

template <module::GameModule M>
void Session<M>::restart_mode_loop(bool resume) {
  runtime_.restart_mode_loop();
  if (resume) stopped_.reset();
}

template <module::GameModule M>
std::expected<json::Value, std::string> Session<M>::try_execute(const json::Value& command) {
  return answer(*this, command);
}

}  // namespace qel_core::control

// The definitions of the session's option, log, debug and assist duties, kept beside it.
#include "qel_core/session/session_assist.h"
#include "qel_core/session/session_debug.h"
#include "qel_core/session/session_logs.h"
#include "qel_core/session/session_options.h"
