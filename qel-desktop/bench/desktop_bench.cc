// The main loop's frame work with the test module's game in a 1280 × 800 window on lavapipe:
// the presented frames a second and the console frames a second of the loop as it runs (to be
// read beside the console's 60), and the host's busy time per console frame (to be read beside
// a console frame's 16.7 ms); and the sound's queue over a minute of play beside a busy process.
// Run with VK_ICD_FILENAMES naming lavapipe's manifest.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "qel_desktop/host.h"
#include "qel_disc/identify.h"
#include "qel_host/events.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/known_disc.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/xvfb.h"
#include "qel_toolkit/accessibility.h"
#include "qel_ui/bridge/panel_bridge.h"
#include "qel_ui/panel/sections.h"

namespace {

using namespace qel_desktop;
namespace kit = qel_testkit::disc;

struct Stage {
  qel_testkit::TempDir folder;
  std::optional<qel_testkit::Xvfb> server;
  std::optional<qel_host::sdl::Sdl> sdl;
  std::optional<qel_host::sdl::Window> window;
  std::unique_ptr<Host> host;
  std::string failure;

  Stage() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("QEL_DATA_DIR", (folder.path() / "data").c_str(), 1);
    // The test module's game with its drawing on: a fill and a moving square each frame.
    kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
    disc.word(0x80020000, 1);
    const kit::Bytes image = disc.build();
    qel_disc::identify::KnownTable table;
    table.discs[0] = qel_testkit::known_disc(disc.executable(), image);
    qel_disc::identify::set_known_table(table);
    const auto path = folder.path() / "game.bin";
    kit::write_file(path, image);
    auto started = qel_testkit::Xvfb::start(1280, 800);
    if (!started) {
      failure = started.error();
      return;
    }
    server.emplace(std::move(*started));
    auto opened = qel_host::sdl::Sdl::init();
    if (!opened) {
      failure = opened.error();
      return;
    }
    sdl.emplace(std::move(*opened));
    auto made = qel_host::sdl::Window::open("Tessalune Ostravel", 1280, 800);
    if (!made) {
      failure = made.error();
      return;
    }
    window.emplace(std::move(*made));
    Options options;
    options.disc = path;
    auto settings = std::make_shared<qel_settings::SettingsService>(
        qel_settings::SettingsService::with_defaults(
            std::make_unique<qel_settings::MemoryStore>()));
    auto built = Host::create(*window, settings, options);
    if (!built) {
      failure = built.error();
      return;
    }
    host = std::move(*built);
  }
};

Stage& stage() {
  static Stage s;
  return s;
}

// One loop pass each: the frame work as the main loop runs it, waits included.
void BM_LoopPass(benchmark::State& state) {
  Stage& s = stage();
  if (!s.host) return state.SkipWithError(s.failure.c_str());
  qel_host::game::Game& game = *s.host->game();
  std::uint64_t presented = 0;
  double busy_seconds = 0;
  const std::uint64_t first_frame = game.session().runtime().frames;
  for (auto _ : state) {
    while (qel_host::sdl::poll_event()) {
    }
    const auto start = std::chrono::steady_clock::now();
    const auto shown = s.host->frame(*s.window, false, false);
    if (!shown) return state.SkipWithError(shown.error().c_str());
    if (*shown) {
      presented++;
      busy_seconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  const double console_frames = static_cast<double>(game.session().runtime().frames - first_frame);
  state.counters["presented_per_s"] =
      benchmark::Counter(static_cast<double>(presented), benchmark::Counter::kIsRate);
  state.counters["console_frames_per_s"] =
      benchmark::Counter(console_frames, benchmark::Counter::kIsRate);
  state.counters["host_ms_per_console_frame"] =
      console_frames > 0 ? busy_seconds * 1000.0 / console_frames : 0;
}
BENCHMARK(BM_LoopPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Every pass presents (as the last pass of --exit-after-frames does): the most frames a second
// the window can show.
void BM_PresentEveryPass(benchmark::State& state) {
  Stage& s = stage();
  if (!s.host) return state.SkipWithError(s.failure.c_str());
  std::uint64_t presented = 0;
  for (auto _ : state) {
    while (qel_host::sdl::poll_event()) {
    }
    const auto shown = s.host->frame(*s.window, true, true);
    if (!shown) return state.SkipWithError(shown.error().c_str());
    presented += *shown ? 1 : 0;
  }
  state.counters["presented_per_s"] =
      benchmark::Counter(static_cast<double>(presented), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentEveryPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The loop as it plays for 60 s of game time on SDL's dummy driver, which takes its samples in
// real time, with a second process spinning beside it: the underruns (aim 0), the largest
// queue (aim under 100 ms of sound) and the frames dropped at the queue's bound (aim 0); the
// device's rate as the queue measured it against the game's, the longest time between two
// chunks of sound while the device played (what the queue had to bridge; that of the first
// second's play beside it), and the longest wait between two passes that ran game frames
// (frames that fall due while a picture is drawn run inside its pass).
void BM_SoundBesideABusyProcess(benchmark::State& state) {
  Stage& s = stage();
  if (!s.host) return state.SkipWithError(s.failure.c_str());
  qel_host::game::Game& game = *s.host->game();
  if (!game.audio_open()) return state.SkipWithError("no audio device");
  // A second of play first: the start's catch-up (the first pictures take long) is not the
  // busy process's doing.
  const std::uint64_t warm = game.session().runtime().frames + 60;
  while (game.session().runtime().frames < warm) {
    while (qel_host::sdl::poll_event()) {
    }
    if (const auto shown = s.host->frame(*s.window, false, false); !shown) {
      return state.SkipWithError(shown.error().c_str());
    }
  }
  const pid_t busy = ::fork();
  if (busy == 0) {
    // Another program's priority, not the one the loop's thread was given (where the system
    // granted it) and the fork would pass on.
    (void)::setpriority(PRIO_PROCESS, 0, 0);
    for (std::uint64_t spin = 0;; spin++) benchmark::DoNotOptimize(spin);
  }
  if (busy < 0) return state.SkipWithError("fork failed");
  const qel_host::game::AudioCounts before = game.audio_counts();
  double longest_gap_ms = 0;
  for (auto _ : state) {
    const std::uint64_t end = game.session().runtime().frames + 60 * 60;
    auto last_ran = std::chrono::steady_clock::now();
    while (game.session().runtime().frames < end) {
      while (qel_host::sdl::poll_event()) {
      }
      const std::uint64_t frames = game.session().runtime().frames;
      const auto shown = s.host->frame(*s.window, false, false);
      if (!shown) {
        state.SkipWithError(shown.error().c_str());
        break;
      }
      if (game.session().runtime().frames == frames) continue;
      const auto now = std::chrono::steady_clock::now();
      longest_gap_ms = std::max(longest_gap_ms,
                                std::chrono::duration<double, std::milli>(now - last_ran).count());
      last_ran = now;
    }
  }
  ::kill(busy, SIGKILL);
  ::waitpid(busy, nullptr, 0);
  const qel_host::game::AudioCounts after = game.audio_counts();
  state.counters["underruns"] = static_cast<double>(after.underruns - before.underruns);
  state.counters["largest_queue_ms"] =
      after.largest_queued / 4.0 / qel_host::game::kAudioFrequency * 1000.0;
  state.counters["dropped_frames"] =
      static_cast<double>(after.dropped_frames - before.dropped_frames);
  state.counters["device_rate"] = after.device_rate;
  state.counters["longest_gap_ms"] = longest_gap_ms;
  const auto ms = [](qel_host::Instant d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  state.counters["sound_gap_ms"] = ms(after.longest_gap);
  state.counters["warm_sound_gap_ms"] = ms(before.longest_gap);
}
BENCHMARK(BM_SoundBesideABusyProcess)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// "Save state" pressed in the Saves section and the loop run until the state file is written
// and the error bar cleared: the whole answer, beside three 60 Hz frames (50 ms).
void BM_SaveStateFromThePanel(benchmark::State& state) {
  Stage& s = stage();
  if (!s.host) return state.SkipWithError(s.failure.c_str());
  auto& bridge = static_cast<qel_ui::bridge::PanelBridge&>(s.host->view().panel());
  s.host->view().set_panel_visible(true);
  bridge.panel().set_selected_section(qel_ui::panel::kSavesSection);
  for (int i = 0; i < 3; ++i) (void)s.host->frame(*s.window, true, true);
  qel_toolkit::Element* save = nullptr;
  for (const auto& node : qel_toolkit::accessibility_tree(bridge.window()))
    if (node.role == qel_toolkit::Role::Button && node.label == "Save state") save = node.element;
  if (!save) return state.SkipWithError("no Save state button");
  const std::filesystem::path file = s.folder.path() / "data" / "saves" / "state.qelstate";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(file);
    bridge.properties().error = "An earlier message.";
    state.ResumeTiming();
    qel_toolkit::invoke(*save, qel_toolkit::Action::Default);
    for (int pass = 0; pass < 600; ++pass) {
      while (qel_host::sdl::poll_event()) {
      }
      const auto shown = s.host->frame(*s.window, true, true);
      if (!shown) return state.SkipWithError(shown.error().c_str());
      if (std::filesystem::exists(file) && bridge.properties().error.empty()) break;
    }
  }
  if (!std::filesystem::exists(file)) state.SkipWithError("no state written");
  s.host->view().set_panel_visible(false);
}
BENCHMARK(BM_SaveStateFromThePanel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
