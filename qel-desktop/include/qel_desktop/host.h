#pragma once

// qel-desktop after its command line: start-up (data directory, disc, SDL, settings, window,
// GPU, view, game), the host record the main loop drives, the loop with its automation exits
// and statistics, and the host's answers to the command layer.
//
// Here: `HeadsetTime`, `main`, `run`, `data_directory`, `open_settings`, `open_game`, `load_state`,
// `save_state_at`, `app_reply`, `chosen`, `Stats`, `HostClock`, `Host` with `create`, `run`,
// `frame`, `wait`, `wait_time_out`, `play_disc` and `command`. The command layer's reader is qel-
// host's `qel_host::Control`. The host reads the time and waits through its `HostClock` (the steady
// clock and SDL's event wait unless it is given another), and hands the same clock to the view and
// the game. The view's settings panel is qel-ui's bridge (`qel_ui::bridge::panel_factory` on the
// host's GPU, settings and clock; SDL's clipboard installed for it when SDL starts); the view's
// achievements are qel-achievements' client for the data directory (`client_factory`), its account
// file beside the settings; its subtitles (`GpuSubtitles`) and the test scene shown without a game
// picture (`GpuScene`), the enhanced renderer's game view (`EnhancedGameView`) and the touch deck's
// glass widgets (`GlassDeckDrawing`) are on the host's GPU; the view's other doors keep their
// stand-ins.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_desktop/options.h"
#include "qel_game/boot.h"
#include "qel_host/channel.h"
#include "qel_host/clock.h"
#include "qel_host/control.h"
#include "qel_host/dialogs.h"
#include "qel_host/events.h"
#include "qel_host/game.h"
#include "qel_host/presenter.h"
#include "qel_host/sdl.h"
#include "qel_host/view.h"
#include "qel_settings/service.h"

namespace qel_desktop {

using Settings = std::shared_ptr<qel_settings::SettingsService>;
using qel_host::Instant;

// Where the host reads the time and waits for it to pass: the steady clock, SDL's event wait and
// the GPU's and the surface's own in the program, time passed by hand in the suites. The game and
// the view read the same clock.
struct HostClock {
  qel_host::Clock now = qel_host::steady_now;
  // Blocks until an event is queued, at most the time-out in milliseconds when there is one, and
  // leaves the event queued.
  std::function<void(std::optional<std::int32_t> time_out_ms)> wait =
      [](std::optional<std::int32_t> time_out_ms) { qel_host::sdl::wait_for_event(time_out_ms); };
  // Waits at most the time-out for the GPU to have run the submissions up to the number:
  // whether it has, or why it never will (the device is lost).
  std::function<std::expected<bool, std::string>(qel_gfx::Device&, std::uint64_t, Instant)> drawn =
      [](qel_gfx::Device& device, std::uint64_t submission, Instant most) {
        return device.finished(submission, most);
      };
  // Waits at most the time-out for the surface to give an image to draw the next picture in: the
  // presenter's answer.
  std::function<std::expected<qel_host::Acquired, std::string>(
      qel_host::Presenter&, qel_render::gpu::Gpu&, const qel_host::WindowView&, Instant)>
      acquired = [](qel_host::Presenter& presenter, qel_render::gpu::Gpu& gpu,
                    const qel_host::WindowView& window,
                    Instant most) { return presenter.acquire(gpu, window, most); };
};

// Where headset play reads the time: the steady clock (the programs), or the headset's
// predicted display times (the test builds), so that the test runtime's scripted display
// periods, not the machine's pace, say how far the game runs in each headset frame.
enum class HeadsetTime : std::uint8_t { Steady, DisplayTimes };

// The process entry after the program name: 0 for a normal end, 1 after printing the error.
int main(std::span<const std::string> arguments, HeadsetTime headset_time = HeadsetTime::Steady);
// Start-up, then the main loop (or the headset's start-up with --xr).
std::expected<void, std::string> run(const Options& options,
                                     HeadsetTime headset_time = HeadsetTime::Steady);

// The 1280 x 800 window, on the whole screen when the settings say fullscreen.
std::expected<qel_host::sdl::Window, std::string> open_window(
    const qel_settings::SettingsService& settings);

// The data directory: the folder of the settings file; none without one.
std::optional<std::filesystem::path> data_directory();
// The settings of the data directory, defaults when they cannot be read (in memory only
// without a data directory); prints why on standard error.
Settings open_settings();

// A booted game with the disc reader that must outlive its runtime.
struct OpenedGame {
  std::unique_ptr<qel_game::boot::JapaneseReader> japanese_reader;
  std::unique_ptr<qel_host::game::Game> game;
};
std::expected<OpenedGame, std::string> open_game(const Options& options,
                                                 const std::filesystem::path& disc,
                                                 qel_host::Clock clock);
std::expected<void, std::string> load_state(qel_host::game::Game& game, const Options& options);
using qel_host::save_state_at;
// {"message": m, "ok": true} or {"error": e}.
qel_core::json::Value app_reply(const qel_host::operations::Outcome& outcome);

using DiscChoices = qel_host::Channel<std::optional<std::string>>;
// The disc picker's completion: the first chosen path when it is UTF-8, else none.
void chosen(const DiscChoices::Sender& sender, const qel_host::sdl::DialogPaths& paths);

// Timing of presented iterations and the game's audio queue, printed once a second with
// QEL_FRAME_STATS.
class Stats {
 public:
  static constexpr std::size_t kPhases = 7;
  static constexpr std::array<std::string_view, kPhases> kNames = {
      "app", "game", "take", "acquire", "render", "present", "loop"};

  // The boundaries of one presented iteration, in order; each is taken as at least the one
  // before it.
  struct Marks {
    Instant app, game, take, acquire, render, present, presented;
  };

  // The game's audio queue at an iteration: its underruns since the game began and the bytes
  // it holds.
  struct Audio {
    std::uint64_t underruns = 0;
    std::uint32_t queued = 0;
  };

  explicit Stats(Instant start) : period_start_(start) {}
  // Records one presented iteration ending at `now`, with the audio queue when a game plays
  // sound; the line to print once a second passed.
  std::optional<std::string> record(const Marks& marks, std::uint32_t game_frames, Instant now,
                                    std::optional<Audio> audio = std::nullopt);

 private:
  void reset(Instant now);
  std::string audio_text() const;
  Instant period_start_;
  std::array<double, kPhases> total_{};
  std::array<double, kPhases> worst_{};
  std::uint32_t iterations_ = 0;
  std::uint32_t game_frames_ = 0;
  std::uint32_t over_20ms_ = 0;
  // The underruns seen when the period began and the latest seen, and the queue's samples of
  // this period.
  std::uint64_t underruns_before_ = 0;
  std::uint64_t underruns_seen_ = 0;
  std::uint32_t audio_samples_ = 0;
  double queued_total_ = 0;
  std::uint32_t queued_largest_ = 0;
};

class Host {
 public:
  // Builds the host on the window: GPU, presenter, view, then the game of the options' disc.
  static std::expected<std::unique_ptr<Host>, std::string> create(qel_host::sdl::Window& window,
                                                                  Settings settings,
                                                                  const Options& options,
                                                                  HostClock clock = {});
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  ~Host();

  // The main loop until the window closes, Quit, an automation exit or an error.
  std::expected<void, std::string> run(qel_host::sdl::Window& window, const Options& options);
  // One iteration's frame work: whether a frame was presented.
  std::expected<bool, std::string> frame(qel_host::sdl::Window& window, bool last, bool active);
  // Sleeps in the clock's event wait for at most that long without taking the event.
  void wait(std::chrono::nanoseconds duration);
  // The event wait's time-out for that long: whole milliseconds rounded up, at most 2147483647;
  // none when there is nothing to wait.
  static std::optional<std::int32_t> wait_time_out(std::chrono::nanoseconds duration);
  // Plays the disc, or puts it in the changer of the running game; the panel shows the result.
  std::expected<std::string, std::string> play_disc(const std::filesystem::path& path);
  // The reply to one command of the command layer.
  qel_core::json::Value command(const qel_core::json::Value& command);

  qel_host::view::View& view() { return *view_; }
  qel_host::game::Game* game() { return played_.game.get(); }
  qel_render::gpu::Gpu& gpu() { return gpu_; }
  const qel_host::Presenter& presenter() const { return presenter_; }
  const std::optional<Stats>& stats() const { return stats_; }
  // A pass of the disc import: opens the picker for an Import disc… request, and plays the
  // image a picker chose. The main loop runs it each iteration.
  void poll_disc_import();
  // The seam of the disc picker: where an Import disc… request opens its dialog.
  void set_disc_dialogs(qel_host::sdl::FileDialogs dialogs) { dialogs_ = std::move(dialogs); }
  // The seam of the command reader: where `run` with --control reads its lines (standard input
  // unless it is given another). The run drops it when it ends.
  void set_control(qel_host::Control control) { control_.emplace(std::move(control)); }
  const std::optional<qel_host::Control>& control() const { return control_; }
  // Presented iterations of the last `run`.
  std::uint64_t iterations() const { return iterations_; }
  // Frames shown since the last `run` began: each display period since then, the picture on
  // show presented in it or standing from before, however long the next one takes to draw;
  // of a stall, the last second's, the owed time the game keeps. --exit-after-frames counts
  // them, so that N of them are N display periods of game time.
  std::uint64_t frames_shown() const { return frames_shown_; }

 private:
  Host(qel_render::gpu::Gpu gpu, qel_host::Presenter presenter,
       std::unique_ptr<qel_host::view::View> view, Settings settings, Options options,
       HostClock clock);
  // The loop's turns until an exit, the window closing or an error.
  std::expected<void, std::string> run_turns(qel_host::sdl::Window& window, const Options& options);
  // Every command line that has arrived, answered; `active` is set when one parsed.
  void answer_commands(bool& active);
  // A picture presented at `now`: the next display period's slot, before which no picture
  // begins.
  void next_slot(Instant now, Instant period);
  // The display periods begun by `now` since those counted, each a frame shown while the window
  // shows (`shown`), passed uncounted while it is minimized.
  void pass_periods(Instant now, Instant period, bool shown = true);
  // Whether the display period under way is the run's --exit-after-frames: the picture presented
  // next is the last.
  bool ends_now() const;
  void resize(qel_host::sdl::Window& window);
  void follow_fullscreen(qel_host::sdl::Window& window);
  std::pair<std::uint64_t, std::uint64_t> shown_pair();
  // Runs the game's due frames with this turn's pad and tells how many; a failure stops the
  // game with its text in the panel.
  std::uint32_t run_game(qel_host::sdl::Window& window, qel_host::game::Game& game);
  // The input events that came since the last look, for the view; window events and the quit
  // wait in the queue for the loop's intake.
  void take_input(qel_host::sdl::Window& window);
  // Until `done`, asked at each look with the longest it may wait, says the device is ready:
  // the command lines answered at every look, and, with a game, the game's frames that fall due
  // meanwhile, each after the input that came before it, and their sound, run then instead of
  // after; none in a display period past the run's end.
  void play_until(qel_host::sdl::Window& window, qel_host::game::Game* game, Instant period,
                  const std::function<bool(Instant most)>& done);
  // The surface's image for the next picture, however long the display holds them all (a
  // device that presents slowly), as `play_until` plays; the frame is skipped after
  // kMostImageWait.
  std::expected<qel_host::Acquired, std::string> acquire(qel_host::sdl::Window& window,
                                                         const qel_host::WindowView& seen,
                                                         qel_host::game::Game* game,
                                                         Instant period);
  // Until the GPU has drawn the picture, however long it takes (a device that draws slowly, or
  // its threads held back on a busy machine), as `play_until` plays. A lost device ends the
  // wait. The view learns how long the picture took.
  void run_while_drawing(qel_host::sdl::Window& window, qel_host::game::Game& game, Instant period);
  // A turn that ran no frame, took no input and presents nothing sleeps until the game's next
  // update or the view's own next picture, whichever comes first; with neither, until the next
  // event.
  void idle(const qel_host::game::Game* game, Instant period);

  qel_render::gpu::Gpu gpu_;
  qel_host::Presenter presenter_;
  std::unique_ptr<qel_host::view::View> view_;
  // The menu targets the view points at, kept until the next turn hands it others.
  std::optional<qel_host::view::GameTargets> targets_;
  Settings settings_;
  std::pair<DiscChoices::Sender, DiscChoices::Receiver> disc_choices_ = DiscChoices::make();
  HostClock clock_;
  Instant started_;
  std::optional<Stats> stats_;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> shown_;
  Options options_;
  OpenedGame played_;
  std::shared_ptr<bool> import_requested_ = std::make_shared<bool>(false);
  qel_host::sdl::FileDialogs dialogs_;
  bool fullscreen_ = false;
  std::uint64_t iterations_ = 0;
  std::uint64_t frames_shown_ = 0;
  // Where the display period after those counted in `frames_shown_` begins.
  Instant next_period_{};
  // The run's --exit-after-frames.
  std::optional<std::uint64_t> exit_after_frames_;
  // The run's end came while the loop waited on the device: the frames due since are not run.
  bool ended_meanwhile_ = false;
  std::optional<qel_host::Control> control_;
  // A command was answered after the turn's intake (while the surface held its images, or the
  // picture was drawn): the next turn is active.
  bool answered_meanwhile_ = false;
  // The size the view was last laid out for.
  std::pair<std::uint32_t, std::uint32_t> view_size_{};
  // When the last picture was presented, and the display period's slot before which no picture
  // begins: the slots keep a grid of display periods, so pictures average the display's rate.
  std::optional<Instant> presented_at_;
  // Game frames run since the last presented picture, for the statistics.
  std::uint32_t frames_since_picture_ = 0;
  Instant next_picture_{};
  // Frames were run while the last picture was drawn: the next turn shows the newest.
  bool frame_owed_ = false;
};

}  // namespace qel_desktop
