// Start-up: the entry, the data directory and the disc, SDL, the settings, the window and the
// host record with its achievements client; the game's boot, state and session log; playing a
// disc later; the picker's completion.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "qel_achievements/achievements.h"
#include "qel_core/binaural/presenter.h"
#include "qel_core/devices/spu.h"
#include "qel_core/text/locale/encode.h"
#include "qel_desktop/host.h"
#include "qel_disc/identify.h"
#include "qel_disc/source.h"
#include "qel_game/boot.h"
#include "qel_game/install.h"
#include "qel_game/storage.h"
#include "qel_headset/play.h"
#include "qel_host/events.h"
#include "qel_storage/storage.h"
#include "qel_ui/bridge/frame_rate_bridge.h"
#include "qel_ui/bridge/panel_bridge.h"

namespace qel_desktop {

namespace fs = std::filesystem;
namespace json = qel_core::json;
using qel_host::game::Game;
using qel_host::sdl::Sdl;
using qel_host::sdl::Window;

namespace {

// Far above any session log the scenario tool writes; a larger one is refused unread.
constexpr std::uint64_t kMostScriptBytes = 64u << 20;
// Indexed by the remainder of the disc's value by two when open_game reports the disc: an even
// value takes the first code, an odd one the second.
constexpr std::string_view kProductCodes[] = {"SLUS-27301", "SLUS-27302"};

// Returns the bare unexpected, which converts to any expected with a string error, so functions
// with different results share it.
std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// Goes to stderr, apart from the help and version text, which options() writes to stdout.
void note(const std::string& text) { std::fprintf(stderr, "qel-desktop: %s\n", text.c_str()); }

// The binaural presenter's listener view and head through the session's sound device. The
// presenter comes and goes with the settings, so every call looks for it anew.
qel_host::game::BinauralDoor binaural_door(qel_host::game::GameSession& session) {
  using qel_host::game::HeadPose;
  using qel_host::game::Listener;
  // Null when the session's sound device is not an Spu. The door then goes back with none of its
  // functions set.
  auto* spu =
      dynamic_cast<qel_core::devices::spu::Spu*>(session.runtime().services().devices.spu.get());
  if (!spu) return {};
  qel_host::game::BinauralDoor door;
  // This and the functions below hold the plain device pointer, so the door must not be called
  // once the session's device is gone. A missing presenter is an ordinary case: reads give none
  // and writes do nothing.
  door.listener = [spu]() -> std::optional<Listener> {
    const auto* presenter = spu->presenter();
    if (!presenter || !presenter->view) return std::nullopt;
    Listener out{};
    std::copy(presenter->view->outer.begin(), presenter->view->outer.end(), out.begin());
    // The listener is one flat array: the outer values fill places 0 to 8 and the inner ones start
    // at 9. set_listener splits it at the same place, so the two must change together.
    std::copy(presenter->view->inner.begin(), presenter->view->inner.end(), out.begin() + 9);
    return out;
  };
  door.set_listener = [spu](const std::optional<Listener>& listener) {
    auto* presenter = spu->presenter();
    if (!presenter) return;
    // No listener clears the presenter's view, which the reader above then reports as none.
    if (!listener) return presenter->set_view(std::nullopt);
    qel_core::binaural::View view;
    std::copy(listener->begin(), listener->begin() + 9, view.outer.begin());
    std::copy(listener->begin() + 9, listener->end(), view.inner.begin());
    presenter->set_view(view);
  };
  door.head = [spu]() -> std::optional<HeadPose> {
    const auto* presenter = spu->presenter();
    return presenter ? presenter->head : std::nullopt;
  };
  door.set_head = [spu](const std::optional<HeadPose>& head) {
    if (auto* presenter = spu->presenter()) presenter->set_head(head);
  };
  door.update_sources = [spu] {
    if (auto* presenter = spu->presenter()) presenter->update_sources();
  };
  return door;
}

// The session log, read and scheduled on the game.
std::expected<void, std::string> schedule_script(Game& game, const fs::path& script) {
  // The limit is handed to the read itself, so an oversized log is turned away there and not after
  // it has filled memory.
  auto bytes = qel_storage::read(script, kMostScriptBytes);
  if (!bytes) return fail(script.string() + ": " + bytes.error().text);
  const std::string text(bytes->begin(), bytes->end());
  auto value = json::parse_file_value(text);
  // File and parse faults both get the log's path in front, since the command line may name
  // several files.
  if (!value) return fail(script.string() + ": " + value.error().message());
  return game.schedule(*value);
}

// What start-up does with a game once it is booted: the state, the log and the frame limit.
std::expected<void, std::string> prepare_game(Game& game, const Options& options) {
  // The state is loaded before the log is scheduled, and a failure in either ends start-up with
  // that step's own error.
  if (auto loaded = load_state(game, options); !loaded) return loaded;
  if (options.script) {
    if (auto scheduled = schedule_script(game, *options.script); !scheduled) return scheduled;
  }
  // The save frame takes precedence as the limit: saving at 600 with an exit at 900 gives 600.
  // scan() has already refused a save later than the exit, so the choice cannot lengthen the run
  // past the exit frame.
  game.frame_limit =
      options.save_state_at ? std::optional(options.save_state_at->first) : options.exit_at_frame;
  return {};
}

// The headset options of the command line.
qel_headset::XrPlay headset_options(const Options& options) {
  // Copies the options into the headset's own record, so a new headset option has to be added here
  // too or it has no effect there.
  qel_headset::XrPlay play;
  play.pause = options.xr_pause;
  play.exit_after_frames = options.exit_after_frames;
  play.exit_at_frame = options.exit_at_frame;
  play.lose_tracking = options.xr_lose_tracking;
  play.capture_at = options.xr_capture_at;
  for (const HandsEntry& entry : options.xr_hands)
    play.hands.push_back({entry.frame, entry.gesture});
  play.recenter_at = options.xr_recenter_at;
  for (const PadEntry& entry : options.xr_pad) {
    // Same two numbers in another type: the options hold a pair, the headset's record an array. No
    // panel point stays none.
    std::optional<std::array<float, 2>> panel;
    if (entry.panel) panel = std::array{entry.panel->first, entry.panel->second};
    play.pads.push_back({entry.frame, entry.buttons, panel});
  }
  for (const StickEntry& entry : options.xr_stick)
    play.sticks.push_back({entry.frame, entry.x, entry.y});
  play.capture_dir = options.xr_capture;
  play.save_state_at = options.save_state_at;
  play.show_settings = options.show_settings;
  play.control = options.control;
  return play;
}

// With --xr the game is booted without a window and played in the headset.
std::expected<void, std::string> headset(const Options& options, HeadsetTime time) {
  auto sdl = Sdl::init_without_video();
  if (!sdl) return fail(sdl.error());
  // settle_disc may have found a disc without --disc being given, so this refuses only when
  // neither gave one.
  if (!options.disc) return fail("--xr needs --disc");
  qel_headset::XrPlay play = headset_options(options);
  // Has to come before open_game, which is given this clock when it exists and the steady clock
  // otherwise. Emplacing it later would leave the game on steady time.
  if (time == HeadsetTime::DisplayTimes) play.display_clock.emplace();
  auto opened = open_game(
      options, *options.disc,
      play.display_clock ? play.display_clock->clock() : qel_host::Clock(qel_host::steady_now));
  if (!opened) return fail(opened.error());
  // The same preparation as for a windowed game, so the state, the log and the frame limit are
  // applied on both paths.
  if (auto ready = prepare_game(*opened->game, options); !ready) return ready;
  const Settings settings = open_settings();
  // Without a data directory the client keeps no account: an empty path says so.
  play.achievements = qel_host::achievements::HostAchievements::create(
                          data_directory().value_or(fs::path()), qel_achievements::client_factory())
                          .client();
  // Hands the game over to the run; `opened` no longer holds it afterwards.
  auto ended = qel_headset::run(play, settings, std::move(opened->game));
  if (!ended) return fail(ended.error());
  return {};
}

// Why the data directory could not be prepared. A folder that cannot be written, and that the
// player did not name, was the last resort (beside the program, with neither HOME nor
// XDG_DATA_HOME to name the user's own): the text says how to name another.
std::string unprepared(const fs::path& data, const qel_storage::Error& error) {
  std::string text = data.string() + ": " + error.text;
  // Unset and empty count alike as not named by the player, hence the two tests below.
  const char* named = std::getenv("QEL_DATA_DIR");
  // Only these three errors earn the advice; for others, such as a full disk, the text stays as
  // the storage layer wrote it.
  const bool unwritable = error.code == std::errc::read_only_file_system ||
                          error.code == std::errc::permission_denied ||
                          error.code == std::errc::operation_not_permitted;
  if (unwritable && (named == nullptr || *named == '\0'))
    text += "; set QEL_DATA_DIR to a folder that can be written";
  return text;
}

// Steps 1 to 7 of start-up: the options with the disc to play settled.
std::expected<Options, std::string> settle_disc(const Options& given) {
  if (auto moved = qel_storage::move_into_launcher_data()) note(*moved);
  const auto data = data_directory();
  if (!data) return fail("cannot locate the portable installation directory");
  // A working copy, since `given` is const and the disc may be replaced below.
  Options options = given;
  if (options.disc) {
    std::error_code error;
    // Fixes a relative path against the current directory now, and gives the search below a parent
    // folder to work from: "game.iso" started in /home/u becomes /home/u/game.iso.
    const fs::path absolute = fs::absolute(*options.disc, error);
    if (error) return fail(error.message());
    options.disc = absolute;
  }
  auto prepared = qel_game::install::prepare(*data);
  if (!prepared) return fail(unprepared(*data, prepared.error()));
  note("saves, cards and settings in " + data->string());
  // What a write cut short by a crash left behind.
  for (const fs::path& folder : {*data, *data / "cards", *data / "saves"})
    qel_storage::remove_stale_temporaries(folder);
  if (options.disc) {
    std::error_code error;
    const fs::path& disc = *options.disc;
    // A missing /home/u/game.iso is looked for as /home/u/discs/game.iso. symlink_status does not
    // follow links, so a dangling link counts as present and is kept, and a link in "discs" is not
    // taken. When nothing fits, the path stays as given and opening it reports the fault.
    if (fs::symlink_status(disc, error).type() == fs::file_type::not_found && disc.has_filename()) {
      const fs::path beside = disc.parent_path() / "discs" / disc.filename();
      if (fs::symlink_status(beside, error).type() == fs::file_type::regular) options.disc = beside;
    }
  } else {
    // May still be none. That is no error for a window, which can open without a game and be given
    // a disc later through play_disc.
    options.disc = prepared->disc;
  }
  // Loading or saving a state needs a game from the start, so these two options turn a missing
  // disc into an error.
  if (!options.disc && (options.load_state || options.save_state_at)) {
    return fail("no disc found; put your disc images beside the executable or use --disc");
  }
  return options;
}

}  // namespace

int main(std::span<const std::string> arguments, HeadsetTime headset_time) {
  auto parsed = options(arguments);
  // A command line that could not be read becomes a failed run, so both kinds of failure share the
  // report and exit status 1 below.
  auto ran =
      parsed ? run(*parsed, headset_time) : std::expected<void, std::string>(fail(parsed.error()));
  // Pushes out buffered standard output before the error is written, which keeps the two in order
  // when both go to the same terminal.
  std::fflush(stdout);
  if (!ran) {
    note(ran.error());
    // A build without disc values refuses every disc: say why, and where to read on.
    const auto notice = qel_disc::identify::missing_values_notice();
    // The comparison needs the exact text, so the unknown-disc error must reach this point without
    // a path or other prefix.
    if (ran.error() == qel_disc::identify::kUnknownDisc && notice) note(*notice);
    return 1;
  }
  return 0;
}

// Settles the disc first and then takes one of two paths: the headset, which opens no window, or
// SDL, settings, window and host in that order.
std::expected<void, std::string> run(const Options& given, HeadsetTime headset_time) {
  auto settled = settle_disc(given);
  if (!settled) return fail(settled.error());
  // Refers into `settled`, which lives until the function returns.
  const Options& options = *settled;
  if (options.xr) return headset(options, headset_time);
  // Declared in this order so that the host goes first, then the window, then SDL.
  auto sdl = Sdl::init();
  if (!sdl) return fail(sdl.error());
  qel_ui::bridge::set_clipboard(qel_ui::bridge::sdl_clipboard());
  const Settings settings = open_settings();
  auto window = open_window(*settings);
  if (!window) return fail(window.error());
  // The host's presenter keeps a reference to this window for making surfaces again, so the window
  // must outlive the host.
  auto host = Host::create(*window, settings, options);
  if (!host) return fail(host.error());
  return (*host)->run(*window, options);
}

std::expected<Window, std::string> open_window(const qel_settings::SettingsService& settings) {
  auto window = Window::open("Tessalune Ostravel", 1280, 800);
  // The window is tested first, as a failed open has nothing to switch; its error is passed on
  // unchanged.
  if (window && settings.settings().presentation.fullscreen) window->set_fullscreen(true);
  return window;
}

// The data directory is the folder holding the settings file: /a/b/settings gives /a/b. None when
// there is no settings path or it has no parent; callers then go without stored data or refuse.
std::optional<fs::path> data_directory() {
  const auto settings = qel_settings::FileStore::default_path();
  if (!settings || !settings->has_parent_path()) return std::nullopt;
  return settings->parent_path();
}

Settings open_settings() {
  using qel_settings::SettingsService;
  const auto path = qel_settings::FileStore::default_path();
  if (!path) {
    note("no configuration directory; settings are not saved");
    // The session still gets working settings, held in memory and gone when the program ends.
    return std::make_shared<SettingsService>(
        SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>()));
  }
  auto opened = SettingsService::open(std::make_unique<qel_settings::FileStore>(*path));
  if (opened) return std::make_shared<SettingsService>(std::move(*opened));
  note(path->string() + ": " + opened.error().message() + "; using defaults");
  // A second store on the same path, because the first was moved into the failed open.
  // keep_before_saving has to be called before the service takes the store, as it is out of reach
  // after that.
  auto store = std::make_unique<qel_settings::FileStore>(*path);
  store->keep_before_saving();
  note(store->notice());
  return std::make_shared<SettingsService>(SettingsService::with_defaults(std::move(store)));
}

// Used by all three ways to a game: the headset, the host's start and a disc chosen later. The
// caller's clock becomes the game's own.
std::expected<OpenedGame, std::string> open_game(const Options& options, const fs::path& disc,
                                                 qel_host::Clock clock) {
  const auto data = data_directory();
  // A folder given by --cards wins, then "cards" in the data directory; with neither, the game is
  // booted without a card folder.
  std::optional<fs::path> cards = options.cards;
  if (!cards && data) cards = *data / "cards";
  if (cards) {
    std::error_code error;
    // A folder that already exists is not an error here, so this can run on each start.
    fs::create_directories(*cards, error);
    if (error) return fail(cards->string() + ": " + error.message());
  }
  const qel_game::boot::BootOptions boot{
      .card_folder = cards,
      .bios_image = options.bios,
      .imported_bios = data ? qel_game::storage::stored_bios(*data) : std::nullopt,
      .stub_list = std::nullopt,
      .sound_output = true,
      .data_directory = data,
  };
  auto booted = qel_game::boot::boot(disc, boot);
  if (!booted) return fail(booted.error());
  // A reference into `booted`, used before the parts of `booted` are moved out below.
  const auto& id = booted->identification;
  note("disc " + std::to_string(id.disc->number()) + " (" +
       std::string(kProductCodes[id.disc->value % 2]) + "), " + id.boot_path);
  Game::Doors doors;
  doors.readers = qel_host::game::standard_readers();
  // Must be made while `booted` still holds the session; the Game built next takes the session
  // over, together with this door.
  doors.binaural = binaural_door(*booted->game.session);
  OpenedGame opened{
      std::move(booted->game.japanese_reader),
      std::make_unique<Game>(std::move(booted->game.session), std::move(clock), std::move(doors))};
  // A missing audio device is only noted: the game is returned and can be played.
  if (!opened.game->audio_open()) note("no audio device; the game runs silent");
  return opened;
}

// Succeeds at once when no state was asked for, so prepare_game can call it without a test.
std::expected<void, std::string> load_state(Game& game, const Options& options) {
  if (!options.load_state) return {};
  const std::string path = options.load_state->string();
  // The path travels as a JSON string in the command below, and JSON text is UTF-8. Other bytes
  // are refused here with a message that names the option.
  if (qel_core::locale::utf8_error(path)) {
    return fail("--load-state " + path + ": the path is not valid UTF-8");
  }
  auto reply = game.command(json::Value{{"cmd", "state_load"}, {"path", path}});
  if (!reply) return fail("--load-state " + path + ": " + reply.error());
  return {};
}

std::expected<std::unique_ptr<Host>, std::string> Host::create(Window& window, Settings settings,
                                                               const Options& options,
                                                               HostClock clock) {
  // Best effort: beside a busy process the loop's frames, and so the sound's queue, keep their
  // pace; refused, the game runs as it is.
  (void)qel_host::sdl::raise_thread_priority();
  // Each step from here on that can fail returns at once with its error, and what was already made
  // is released by its owner on the way out.
  auto opened = qel_host::open_gpu(window, qel_gfx::InstanceDescriptor::from_env(), std::nullopt);
  if (!opened) return fail(opened.error());
  const qel_gfx::AdapterInfo& adapter = opened->gpu.adapter.info();
  note(adapter.name + " (" + adapter.backend + ", " + adapter.driver + ")");
  qel_render::gpu::Gpu gpu = opened->gpu;
  // The surface can be read back only when --screenshot asks for it. The last argument lets the
  // presenter make a new surface; it copies the instance but refers to the window.
  auto presenter = qel_host::Presenter::create(
      gpu, opened->surface, qel_host::WindowView::of(window),
      options.screenshot ? qel_gfx::usage::kCopySrc : 0,
      [instance = gpu.instance, &window] { return qel_host::create_surface(instance, window); });
  if (!presenter) return fail(presenter.error());
  const auto& configuration = presenter->configuration();
  float scale = window.display_scale();
  // Written as a negation so that NaN is caught along with zero and negative scales; `scale <= 0`
  // would let NaN through.
  if (!(scale > 0)) scale = 1.0f;
  qel_host::view::Doors doors = qel_host::view::Doors::stand_ins();
  // The view, the panel and the host are given the same time source, so a caller that passes its
  // own clock governs all three.
  doors.clock = clock.now;
  doors.panel = qel_ui::bridge::panel_factory(gpu, settings, clock.now);
  doors.overlay = qel_ui::bridge::overlay_factory(gpu);
  doors.subtitles = std::make_unique<qel_host::view::GpuSubtitles>(gpu);
  doors.scene = std::make_unique<qel_host::view::GpuScene>(gpu);
  doors.game_view = std::make_unique<qel_host::view::EnhancedGameView>(gpu);
  doors.deck_drawing = std::make_unique<qel_host::view::GlassDeckDrawing>(gpu);
  auto view = qel_host::view::View::create(gpu, configuration.format, configuration.width,
                                           configuration.height, scale, settings,
                                           options.show_settings, std::move(doors));
  if (!view) return fail(view.error());
  // The gpu, presenter, view, settings and clock are moved away here; below this line they must be
  // reached through `host`. `options` is copied and stays usable.
  std::unique_ptr<Host> host(new Host(std::move(gpu), std::move(*presenter), std::move(*view),
                                      std::move(settings), options, std::move(clock)));
  qel_host::view::PanelProperties& panel = host->view_->panel().properties();
  panel.fullscreen_offered = true;
  // Without a data directory the client keeps no account: an empty path says so.
  host->view_->enable_achievements(qel_host::achievements::HostAchievements::create(
      data_directory().value_or(fs::path()), qel_achievements::client_factory()));
  panel.disc_import_offered = true;
  // The callback captures its own copy of the flag's handle, not the host, and merely raises the
  // flag; no dialog is opened from inside the panel.
  host->view_->panel().on_import_disc([flag = host->import_requested_] { *flag = true; });
  window.set_text_input(options.show_settings);
  // Without a disc the host is complete but has no game; play_disc opens one when a disc is
  // chosen.
  if (options.disc) {
    auto game = open_game(options, *options.disc, host->clock_.now);
    if (!game) return fail(game.error());
    host->played_ = std::move(*game);
    if (auto ready = prepare_game(*host->played_.game, options); !ready) return fail(ready.error());
  }
  // Taken after the game has been opened and prepared, so the time spent booting does not count as
  // running time.
  host->started_ = host->clock_.now();
  // The variable's presence is enough: an empty value also turns the statistics on.
  if (std::getenv("QEL_FRAME_STATS") != nullptr) host->stats_.emplace(host->started_);
  host->fullscreen_ = host->settings_->settings().presentation.fullscreen;
  host->view_size_ = {configuration.width, configuration.height};
  return host;
}

// Only takes over parts that are already made. The steps that can fail stay in create(), which can
// return an error where a constructor cannot.
Host::Host(qel_render::gpu::Gpu gpu, qel_host::Presenter presenter,
           std::unique_ptr<qel_host::view::View> view, Settings settings, Options options,
           HostClock clock)
    : gpu_(std::move(gpu)),
      presenter_(std::move(presenter)),
      view_(std::move(view)),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      options_(std::move(options)) {}

Host::~Host() = default;

// Every refusal names the image: the boot's and the disc layer's faults do so themselves.
std::expected<std::string, std::string> Host::play_disc(const fs::path& path) {
  const std::string unknown = path.string() + ": " + std::string(qel_disc::identify::kUnknownDisc);
  // Called on the spot, so each early return inside still reaches the panel update below.
  auto played = [&]() -> std::expected<std::string, std::string> {
    if (!played_.game) {
      auto opened = open_game(options_, path, clock_.now);
      if (!opened) {
        // The bare unknown-disc text names no image, so it is swapped for the one with the path;
        // other errors pass through as they are.
        return fail(opened.error() == qel_disc::identify::kUnknownDisc ? unknown : opened.error());
      }
      played_ = std::move(*opened);
      view_->set_panel_visible(false);
      return "Playing " + path.string();
    }
    // With a game already running the image is not booted but checked and put in the changer. The
    // game is touched only after every check has passed, so a refused image leaves it as it was.
    auto source = qel_disc::source::open_path(path);
    if (!source) return fail(source.error().message());
    const auto fault = [&](const qel_disc::source::Error& error) {
      return fail(qel_disc::source::image_fault(path, error, (*source)->sector_count()));
    };
    auto identification = qel_disc::identify::identify(**source);
    if (!identification) return fault(identification.error());
    // Identification can succeed as a read and still match no known disc, which is a different
    // refusal from a read fault.
    if (!identification->disc) return fail(unknown);
    qel_disc::identify::Verification verification(*identification->disc);
    const auto verified = verification.advance(**source);
    if (!verified) return fault(verified.error());
    // advance() has three outcomes: an error, false for not finished, and true. It is called once,
    // so false is reported as not ready instead of being tried again.
    if (!*verified) return fail(qel_disc::source::Error::not_ready().message());
    const std::uint32_t number = identification->disc->number();
    // Gives the source away, which is why the disc's number is read beforehand and `fault`, which
    // looks into the source, is not used after this.
    played_.game->add_disc(static_cast<std::uint8_t>(number), std::move(*source));
    return "Disc " + std::to_string(number) + " is in the changer for the game's disc changes.";
  }();
  qel_host::view::PanelProperties& panel = view_->panel().properties();
  // A success also clears an older error. A failure sets the error and leaves the last disc status
  // standing.
  if (played) {
    panel.disc_status = *played;
    panel.error.clear();
  } else {
    panel.error = played.error();
  }
  return played;
}

// Sends exactly one answer per dialog. A failed dialog, an empty choice and a first path that is
// not valid UTF-8 all send none; otherwise the first path is sent and further ones are ignored.
void chosen(const DiscChoices::Sender& sender, const qel_host::sdl::DialogPaths& paths) {
  if (paths && !paths->empty() && !qel_core::locale::utf8_error(paths->front())) {
    sender.send(paths->front());
  } else {
    sender.send(std::nullopt);
  }
}

}  // namespace qel_desktop
