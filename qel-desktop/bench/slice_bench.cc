// The desktop on lavapipe under Xvfb as a player without a graphics card meets it, playing the
// synthetic disc's slice with the game program:
// - the game's main menu and map 1 under the default settings, the host in this process on the
//   real clock: game frames a second, and how many game frames a tapped key (the default
//   controls' Down, held 100 ms, sent through XTEST by xdotool) takes to reach the game's pad,
//   per tap and the share within two frames;
// - the processor the program uses as a process, in cores (processor seconds over wall seconds):
//   playing the slice's route with the Original renderer and with the default one, idle without
//   a disc, with the panel open and no disc, and with the panel open over map 1;
// - the main menu and map 1's talker waiting on a page left alone, the default settings beside
//   the Original renderer: the processor each costs and the pictures it presents a second (a
//   still screen is not drawn again);
// - the Original renderer's pictures and game frames a second with the whole program on one
//   core, over the test module's game, whose picture changes nearly every frame.
// With QEL_BENCH_BASE naming another build's qel-desktop-test, each process figure is measured
// for it too, the two runs taking turns, and given as a ratio to it ("_base", "_ratio"); it plays
// the synthetic disc its own build made, which it alone knows.
// QEL_BENCH_SLICE_FRAMES shortens the route (9,200 frames otherwise). Run by hand with
// VK_ICD_FILENAMES naming lavapipe's manifest.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "qel_desktop/host.h"
#include "qel_disc/known_discs.h"
#include "qel_host/events.h"
#include "qel_host/keys.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/known_disc.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/xvfb.h"

namespace {

using namespace qel_desktop;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace json = qel_core::json;

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";
// Map 1 settled, map 1's talker waiting on its second page for the route's next press, and the
// main menu open on map 2 before the route's first press in it.
constexpr std::uint64_t kMapOne = 925, kWaitingLine = 1095, kMenu = 1700;
constexpr std::uint64_t kSliceFrames = 9200;
constexpr const char* kOriginal = R"({"graphics":{"renderer":"Original"}})";

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

// The slice's route as the schedule of pad commands a session log holds, the presses that
// begin before `last`.
json::Value route(std::uint64_t last) {
  std::ifstream in(QEL_SLICE_ROUTE);
  std::stringstream text;
  text << in.rdbuf();
  const auto presses = json::parse_value(text.str());
  json::Value commands = json::Value::array();
  if (!presses || !presses->is_array()) return {{"commands", commands}};
  const auto pad = [](std::uint64_t frame, json::Value buttons) {
    return json::Value::array({frame, {{"cmd", "pad"}, {"buttons", std::move(buttons)}}});
  };
  for (const json::Value& press : *presses) {
    const auto start = json::integer_argument(press, "start");
    const auto end = json::integer_argument(press, "end");
    const json::Value* buttons = json::member(press, "buttons");
    if (!start || !end || !buttons || *start >= last) continue;
    commands.push_back(pad(*start, *buttons));
    commands.push_back(pad(std::min(*end, last), json::Value::array()));
  }
  return {{"commands", commands}};
}

// --- The program as a process.

struct Usage {
  double cpu = 0, wall = 0;
  std::string err;
  double cores() const { return wall > 0 ? cpu / wall : 0; }
};

struct Run {
  std::vector<std::string> arguments;
  std::optional<std::string> settings;  // settings.json's text
  std::vector<std::string> environment;
  std::optional<int> core;                             // pinned to it
  std::optional<std::chrono::milliseconds> end_after;  // then SIGTERM, which SDL takes as a quit
};

// The synthetic disc as another build made it, beside that program's folder: a program knows
// only its own build's disc.
std::string disc_of(const std::string& program) {
  if (program == QEL_DESKTOP_TEST_PROGRAM) return kDisc.string();
  return (fs::path(program).parent_path().parent_path() / "synthetic-disc" / kDisc.filename())
      .string();
}

// One run of the program in a data directory of its own: its processor seconds (user and
// system, every thread) and wall seconds, and its standard error.
Usage run(const std::string& program, const Run& r) {
  qel_testkit::TempDir data;
  if (r.settings) std::ofstream(data.path() / "settings.json") << *r.settings;
  const fs::path err = data.path() / "err.txt";
  std::vector<std::string> argv_text = {program};
  for (const std::string& a : r.arguments) argv_text.push_back(a == kDisc ? disc_of(program) : a);
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("QEL_DATA_DIR", data.path().c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const std::string& entry : r.environment) ::putenv(const_cast<char*>(entry.c_str()));
    if (r.core) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(*r.core, &set);
      ::sched_setaffinity(0, sizeof set, &set);
    }
    const int out = ::open("/dev/null", O_WRONLY);
    const int log = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(log, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Usage usage;
  if (child < 0) return usage;
  if (r.end_after) {
    std::this_thread::sleep_for(*r.end_after);
    ::kill(child, SIGTERM);
  }
  int status = 0;
  struct rusage used {};
  ::wait4(child, &status, 0, &used);
  usage.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  usage.cpu = seconds(used.ru_utime) + seconds(used.ru_stime);
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  usage.err = text.str();
  return usage;
}

struct Stage {
  std::optional<qel_testkit::Xvfb> server;
  qel_testkit::TempDir folder;
  fs::path script;
  // The test module's disc that draws each frame, and the variable that makes it known.
  fs::path module_disc;
  std::string module_known;
  std::string failure;

  Stage() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto started = qel_testkit::Xvfb::start(1280, 800);
    if (!started) {
      failure = started.error();
      return;
    }
    server.emplace(std::move(*started));
    std::uint64_t frames = kSliceFrames;
    if (const auto shorter = variable("QEL_BENCH_SLICE_FRAMES")) frames = std::stoull(*shorter);
    script = folder.path() / "route.json";
    std::ofstream(script) << json::write_compact(route(frames));
    qel_testkit::disc::TessaluneDisc disc = qel_testkit::disc::TessaluneDisc::standard();
    disc.word(0x80020000, 1);
    const qel_testkit::disc::Bytes image = disc.build();
    const auto known = qel_testkit::known_disc(disc.executable(), image);
    module_disc = folder.path() / "module.bin";
    qel_testkit::disc::write_file(module_disc, image);
    module_known = "QEL_DESKTOP_TEST_DISCS=" + known.executable_sha256 + "," + known.track_sha1 +
                   "," + std::to_string(known.track_sectors) + ";";
  }
};

Stage& stage() {
  static Stage s;
  return s;
}

// The run for this build and, with QEL_BENCH_BASE, for the base, taking turns `rounds` times;
// the figure of each (their means) and their ratio as counters named after `name`.
void compare(benchmark::State& state, const std::string& name, const Run& r,
             const std::function<double(const Usage&)>& figure, int rounds = 1) {
  const std::optional<std::string> base = variable("QEL_BENCH_BASE");
  double ours = 0, theirs = 0;
  for (int k = 0; k < rounds; k++) {
    if (base) theirs += figure(run(*base, r)) / rounds;
    ours += figure(run(QEL_DESKTOP_TEST_PROGRAM, r)) / rounds;
  }
  state.counters[name] = ours;
  if (!base) return;
  state.counters[name + "_base"] = theirs;
  state.counters[name + "_ratio"] = theirs > 0 ? ours / theirs : 0;
}

std::vector<std::string> slice_arguments(std::uint64_t frames) {
  return {"--disc",          kDisc.string(),        "--script", stage().script.string(),
          "--exit-at-frame", std::to_string(frames)};
}

std::uint64_t slice_frames() {
  const auto shorter = variable("QEL_BENCH_SLICE_FRAMES");
  return shorter ? std::stoull(*shorter) : kSliceFrames;
}

void BM_ProcessorPlayingTheSlice(benchmark::State& state, bool original) {
  if (!stage().server) return state.SkipWithError(stage().failure.c_str());
  Run r;
  r.arguments = slice_arguments(slice_frames());
  if (original) r.settings = kOriginal;
  for (auto _ : state) {
    compare(state, "cores", r, [](const Usage& u) { return u.cores(); });
    compare(state, "wall_s", r, [](const Usage& u) { return u.wall; });
  }
}
BENCHMARK_CAPTURE(BM_ProcessorPlayingTheSlice, Original, true)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ProcessorPlayingTheSlice, Default, false)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// Ten seconds without a disc, the panel shut or open.
void BM_ProcessorIdle(benchmark::State& state, bool panel) {
  if (!stage().server) return state.SkipWithError(stage().failure.c_str());
  Run r;
  if (panel) r.arguments = {"--show-settings"};
  r.end_after = 10s;
  for (auto _ : state)
    compare(
        state, "cores", r, [](const Usage& u) { return u.cores(); }, 2);
}
BENCHMARK_CAPTURE(BM_ProcessorIdle, NoDisc, false)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ProcessorIdle, NoDiscPanelOpen, true)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The panel open over map 1 as the game plays on under it, ten seconds of game time: the
// processor seconds of a run to map 1 and ten seconds on, less those of the run to map 1.
void BM_ProcessorPanelOverMapOne(benchmark::State& state) {
  if (!stage().server) return state.SkipWithError(stage().failure.c_str());
  const auto to = [](std::uint64_t frame) {
    Run r;
    r.arguments = {
        "--disc",          kDisc.string(),        "--script",       stage().script.string(),
        "--exit-at-frame", std::to_string(frame), "--show-settings"};
    return r;
  };
  const std::optional<std::string> base = variable("QEL_BENCH_BASE");
  const auto cores = [&](const std::string& program) {
    const Usage before = run(program, to(kMapOne)), after = run(program, to(kMapOne + 600));
    const double wall = after.wall - before.wall;
    return wall > 0 ? (after.cpu - before.cpu) / wall : 0;
  };
  for (auto _ : state) {
    const double theirs = base ? cores(*base) : 0;
    const double ours = cores(QEL_DESKTOP_TEST_PROGRAM);
    state.counters["cores"] = ours;
    if (!base) continue;
    state.counters["cores_base"] = theirs;
    state.counters["cores_ratio"] = theirs > 0 ? ours / theirs : 0;
  }
}
BENCHMARK(BM_ProcessorPanelOverMapOne)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The mean of the statistics lines' counts after the first two: pictures (iterations) or game
// frames a second.
double per_second(const std::string& err, const char* what) {
  std::istringstream lines(err);
  std::string line;
  std::vector<double> counts;
  while (std::getline(lines, line)) {
    const auto at = line.find("qel-desktop stats: ");
    if (at == std::string::npos) continue;
    std::istringstream fields(line.substr(at + 19));
    double iterations = 0, frames = 0;
    std::string word;
    fields >> iterations >> word >> frames;
    counts.push_back(std::string_view(what) == "pictures" ? iterations : frames);
  }
  if (counts.size() <= 3) return 0;
  double sum = 0;
  for (std::size_t i = 2; i + 1 < counts.size(); i++) sum += counts[i];
  return sum / static_cast<double>(counts.size() - 3);
}

// Pictures a second of game time from the statistics lines after the first two: a line comes
// with the first picture a second or more after the last, so on a still screen the lines span
// unequal times, which the game frames they count (sixty a second) tell.
double pictures_per_game_second(const std::string& err) {
  std::istringstream lines(err);
  std::string line;
  double pictures = 0, frames = 0;
  for (int seen = 0; std::getline(lines, line);) {
    const auto at = line.find("qel-desktop stats: ");
    if (at == std::string::npos || seen++ < 2) continue;
    std::istringstream fields(line.substr(at + 19));
    double iterations = 0, game_frames = 0;
    std::string word;
    fields >> iterations >> word >> game_frames;
    pictures += iterations;
    frames += game_frames;
  }
  return frames > 0 ? 60 * pictures / frames : 0;
}

// The whole program on one core (the last this process may use) with the Original renderer,
// over 600 frames of the test module's game, whose picture changes in seven frames of eight (a
// fill in a colour of the frame and a white square): pictures and game frames a second.
void BM_OriginalOnOneCore(benchmark::State& state) {
  Stage& s = stage();
  if (!s.server) return state.SkipWithError(s.failure.c_str());
  cpu_set_t allowed;
  ::sched_getaffinity(0, sizeof allowed, &allowed);
  int core = 0;
  for (int c = 0; c < CPU_SETSIZE; c++)
    if (CPU_ISSET(c, &allowed)) core = c;
  Run r;
  r.arguments = {"--disc", s.module_disc.string(), "--exit-at-frame", "600"};
  r.settings = kOriginal;
  r.environment = {"QEL_FRAME_STATS=1", s.module_known};
  r.core = core;
  const std::string base = variable("QEL_BENCH_BASE").value_or("");
  const auto module_program = [](const std::string& program) {
    return (fs::path(program).parent_path() / "qel-desktop-module-test").string();
  };
  for (auto _ : state) {
    double ours = 0, theirs = 0, ours_frames = 0, theirs_frames = 0;
    for (int k = 0; k < 2; k++) {
      if (!base.empty()) {
        const Usage u = run(module_program(base), r);
        theirs += per_second(u.err, "pictures") / 2;
        theirs_frames += per_second(u.err, "frames") / 2;
      }
      const Usage u = run(module_program(QEL_DESKTOP_TEST_PROGRAM), r);
      ours += per_second(u.err, "pictures") / 2;
      ours_frames += per_second(u.err, "frames") / 2;
    }
    state.counters["pictures_per_s"] = ours;
    state.counters["game_frames_per_s"] = ours_frames;
    if (base.empty()) continue;
    state.counters["pictures_per_s_base"] = theirs;
    state.counters["game_frames_per_s_base"] = theirs_frames;
    state.counters["pictures_per_s_ratio"] = theirs > 0 ? ours / theirs : 0;
  }
}
BENCHMARK(BM_OriginalOnOneCore)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// --- The host in this process.

// The key the default controls bind to the game's Down, as xdotool names it: the arrow keys
// turn the camera or the first-person look, so an arrow tap never reaches the pad.
std::string down_key() {
  const auto defaults =
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>());
  const auto& play = defaults.settings().game_bindings.play;
  const auto down = play.find(qel_core::action::GameAction::Down);
  if (down == play.end() || down->second.keyboard.empty()) return "";
  std::string name = qel_host::sdl_key_name(down->second.keyboard.front());
  // A capital letter's keysym would come with Shift, which runs.
  if (name.size() == 1) name[0] = static_cast<char>(std::tolower(name[0]));
  return name;
}

// Taps the Down key through xdotool while the loop runs and counts, per tap, the game frames
// from the press to the first frame that ran with Down in the game's pad. The press is dated
// when xdotool is launched: the key can take effect before xdotool has exited, so that is the
// last frame sure to precede it, and the figure never flatters (xdotool's own frames, launch to
// exit, are kept beside it). A tap counts only once the pad has been seen without Down after
// its launch, so a key left held cannot answer for it.
class Taps {
 public:
  void start() {
    thread_ = std::thread([this] {
      const std::string key = down_key();
      if (key.empty()) return;
      // Without a window manager the keys go where the focus is put.
      (void)std::system(
          "timeout 20 xdotool search --sync --onlyvisible --name 'Tessalune Ostravel' "
          "windowfocus --sync >/dev/null 2>&1");
      // Ten taps 0.8 s apart fit in the 600 frames with room for the last to land.
      for (int tap = 1; tap <= 10 && !stop_; tap++) {
        std::this_thread::sleep_for(700ms);
        const std::uint64_t launched = frames_;
        launched_at_ = launched;
        launched_ = tap;
        if (std::system(("timeout 20 xdotool keydown " + key + " >/dev/null 2>&1").c_str()) != 0)
          failed_++;
        sending_.push_back(frames_ - launched);
        std::this_thread::sleep_for(100ms);
        (void)std::system(("timeout 20 xdotool keyup " + key + " >/dev/null 2>&1").c_str());
      }
    });
  }
  ~Taps() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // On the loop's thread, at each read of its clock: the pad the frames so far ran with. Each
  // turn reads the clock before its frames take the pad, so a launch is noticed before its key
  // can act.
  void look(qel_host::game::Game* game) {
    if (!game) return;
    const std::uint64_t frames = game->session().runtime().frames;
    frames_ = frames;
    const std::uint16_t word = game->session().runtime().services().pads.ports[0].buttons;
    const bool down = (word & qel_core::action::button(qel_core::action::GameAction::Down)) != 0;
    if (const int tap = launched_; tap != noticed_) {
      if (waiting_) missed_++;
      noticed_ = tap;
      pressed_ = launched_at_;
      waiting_ = true;
      armed_ = !down;
      return;
    }
    if (!waiting_) return;
    if (!down) {
      armed_ = true;
    } else if (armed_) {
      delays_.push_back(frames - pressed_);
      waiting_ = false;
    }
  }
  const std::vector<std::uint64_t>& delays() const { return delays_; }
  std::uint32_t missed() const { return missed_ + (waiting_ ? 1 : 0); }
  // After stop(): the frames each keydown's xdotool ran, and the keydowns that failed.
  const std::vector<std::uint64_t>& sending() const { return sending_; }
  int failed() const { return failed_; }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> launched_{0};
  std::atomic<std::uint64_t> frames_{0}, launched_at_{0};
  std::vector<std::uint64_t> sending_;
  int failed_ = 0;
  int noticed_ = 0;
  bool waiting_ = false, armed_ = false;
  std::uint64_t pressed_ = 0;
  std::vector<std::uint64_t> delays_;
  std::uint32_t missed_ = 0;
};

struct Window {
  std::optional<qel_host::sdl::Sdl> sdl;
  std::optional<qel_host::sdl::Window> window;
};

// SDL and the 1280 x 800 window the benchmarks play in, the built-in known-disc table set.
std::expected<void, std::string> open_window(Window& w) {
  auto sdl = qel_host::sdl::Sdl::init();
  if (!sdl) return std::unexpected(sdl.error());
  w.sdl.emplace(std::move(*sdl));
  auto window = qel_host::sdl::Window::open("Tessalune Ostravel", 1280, 800);
  if (!window) return std::unexpected(window.error());
  w.window.emplace(std::move(*window));
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  return {};
}

Settings memory_settings(bool original) {
  auto service = std::make_shared<qel_settings::SettingsService>(
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>()));
  if (original) {
    qel_settings::graphics::Graphics g = service->settings().graphics;
    g.renderer = qel_settings::graphics::Renderer::Original;
    (void)service->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}});
  }
  return service;
}

// The slice played on a hand-moved clock with the Original renderer to `frame`, its state
// written there.
std::expected<fs::path, std::string> state_at(Window& w, std::uint64_t frame) {
  const fs::path path = stage().folder.path() / ("state" + std::to_string(frame));
  if (fs::exists(path)) return path;
  Instant time{0};
  HostClock clock;
  clock.now = [&time] { return time; };
  clock.wait = [&time](std::optional<std::int32_t> ms) {
    if (ms) time += std::chrono::milliseconds(*ms);
  };
  Options options;
  options.disc = kDisc;
  auto host = Host::create(*w.window, memory_settings(true), options, clock);
  if (!host) return std::unexpected(host.error());
  if (auto scheduled = (*host)->game()->schedule(route(frame)); !scheduled)
    return std::unexpected(scheduled.error());
  while ((*host)->game()->session().runtime().frames < frame) {
    time += qel_host::game::kFramePeriod;
    if (auto presented = (*host)->frame(*w.window, false, true); !presented)
      return std::unexpected(presented.error());
  }
  auto saved = qel_host::save_state_at(*(*host)->game(), path);
  if (!saved) return std::unexpected(saved.error());
  return path;
}

// 600 game frames from the state under the default settings on the real clock, Down tapped
// meanwhile: game frames a second, the most and the mean frames a tap took, the taps missed.
void play_from(benchmark::State& state, std::uint64_t frame, const std::string& name) {
  Window w;
  if (auto opened = open_window(w); !opened) return state.SkipWithError(opened.error().c_str());
  const auto saved = state_at(w, frame);
  if (!saved) return state.SkipWithError(saved.error().c_str());
  Options options;
  options.disc = kDisc;
  options.load_state = *saved;
  options.exit_at_frame = frame + 600;
  Taps taps;
  std::unique_ptr<Host> host;
  HostClock clock;
  clock.now = [&taps, &host] {
    if (host) taps.look(host->game());
    return qel_host::steady_now();
  };
  auto made = Host::create(*w.window, memory_settings(false), options, clock);
  if (!made) return state.SkipWithError(made.error().c_str());
  host = std::move(*made);
  for (auto _ : state) {
    taps.start();
    const auto start = std::chrono::steady_clock::now();
    if (auto ran = host->run(*w.window, options); !ran)
      return state.SkipWithError(ran.error().c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    taps.stop();
    state.counters[name + "_game_frames_per_s"] = 600 / seconds;
  }
  std::uint64_t most = 0, sum = 0, within_two = 0;
  std::string each;
  for (const std::uint64_t d : taps.delays()) {
    most = std::max(most, d);
    sum += d;
    within_two += d <= 2 ? 1 : 0;
    each += " " + std::to_string(d);
  }
  const double seen = static_cast<double>(taps.delays().size());
  std::string sending;
  for (const std::uint64_t d : taps.sending()) sending += " " + std::to_string(d);
  std::fprintf(stderr,
               "%s: game frames from each tap's press to the pad:%s (%u missed, %d keydowns "
               "failed); xdotool's own frames, launch to exit:%s\n",
               name.c_str(), each.c_str(), taps.missed(), taps.failed(), sending.c_str());
  state.counters[name + "_taps"] = seen;
  state.counters[name + "_taps_missed"] = taps.missed();
  state.counters[name + "_tap_frames_most"] = static_cast<double>(most);
  state.counters[name + "_tap_frames_mean"] = seen > 0 ? static_cast<double>(sum) / seen : 0;
  // Of every tap sent, a missed one counting against it.
  const double sent = seen + taps.missed();
  state.counters[name + "_taps_within_two_share"] = sent > 0 ? within_two / sent : 0;
  host.reset();
}

// A still screen left alone (no key pressed) for ten seconds of game time, the program as a
// process from a state saved there: the main menu, and map 1's talker waiting on its second page
// (only the page marker bobs). The default settings and the Original renderer take turns in the
// one run; for each, the processor the real loop uses over those ten seconds (a run that stops
// one second in taken from one that stops eleven seconds in, so that start-up and the load count
// for neither; every wait and hand-over of the loop within them) and the pictures it presents a
// second, and the default settings' figures as ratios to the Original renderer's. The default
// settings are to stay under a tenth of a core on the menu and a fifth on the waiting line.
// With QEL_BENCH_BASE the base build's default figures too.
void BM_StillScreen(benchmark::State& state, std::uint64_t frame, double most_cores) {
  if (!stage().server) return state.SkipWithError(stage().failure.c_str());
  std::expected<fs::path, std::string> saved = std::unexpected(std::string("no window"));
  {
    Window w;
    if (auto opened = open_window(w); !opened) return state.SkipWithError(opened.error().c_str());
    saved = state_at(w, frame);
  }
  if (!saved) return state.SkipWithError(saved.error().c_str());
  const auto to = [&](std::uint64_t seconds, bool original) {
    Run r;
    r.arguments = {"--disc",        kDisc.string(),    "--load-state",
                   saved->string(), "--exit-at-frame", std::to_string(frame + 60 * seconds)};
    if (original) r.settings = kOriginal;
    r.environment = {"QEL_FRAME_STATS=1"};
    return r;
  };
  // Processor cores over the ten seconds, and pictures a second.
  const auto measure = [&](const std::string& program, bool original) {
    const Usage before = run(program, to(1, original)), after = run(program, to(11, original));
    const double wall = after.wall - before.wall;
    return std::pair{wall > 0 ? (after.cpu - before.cpu) / wall : 0,
                     pictures_per_game_second(after.err)};
  };
  const std::optional<std::string> base = variable("QEL_BENCH_BASE");
  for (auto _ : state) {
    const auto original = measure(QEL_DESKTOP_TEST_PROGRAM, true);
    const auto ours = measure(QEL_DESKTOP_TEST_PROGRAM, false);
    state.counters["cores"] = ours.first;
    state.counters["cores_most"] = most_cores;
    state.counters["cores_within"] = ours.first <= most_cores ? 1 : 0;
    state.counters["pictures_per_s"] = ours.second;
    state.counters["cores_original"] = original.first;
    state.counters["pictures_per_s_original"] = original.second;
    state.counters["cores_to_original"] = original.first > 0 ? ours.first / original.first : 0;
    state.counters["pictures_per_s_to_original"] =
        original.second > 0 ? ours.second / original.second : 0;
    if (!base) continue;
    const auto theirs = measure(*base, false);
    state.counters["cores_base"] = theirs.first;
    state.counters["pictures_per_s_base"] = theirs.second;
    state.counters["cores_ratio"] = theirs.first > 0 ? ours.first / theirs.first : 0;
    state.counters["pictures_per_s_ratio"] = theirs.second > 0 ? ours.second / theirs.second : 0;
  }
}
BENCHMARK_CAPTURE(BM_StillScreen, Menu, kMenu, 0.1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_StillScreen, MapOneWaitingLine, kWaitingLine, 0.2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_MenuAtDefaults(benchmark::State& state) {
  if (!stage().server) return state.SkipWithError(stage().failure.c_str());
  play_from(state, kMenu, "menu");
}
BENCHMARK(BM_MenuAtDefaults)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_MapOneAtDefaults(benchmark::State& state) {
  if (!stage().server) return state.SkipWithError(stage().failure.c_str());
  play_from(state, kMapOne, "map1");
}
BENCHMARK(BM_MapOneAtDefaults)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
