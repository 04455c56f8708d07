// The view with a booted synthetic game: the pad word of the default bindings reaching the
// session, shortcut keys kept from the game, operation results on the panel, and a synthetic
// subtitle set shown over the movie the game announces.

#include <cmath>
#include <filesystem>
#include <fstream>

#include "game/session_fixture.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/text/subtitles/picture.h"
#include "text/tests/subtitles/synthetic.h"
#include "view/view_fixture.h"

namespace qel_host::view {
namespace {

using namespace std::chrono_literals;
using qel_core::action::GameAction;
using qel_settings::SettingChange;

class ViewGameTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    if (HasFatalFailure()) return;
    game_ =
        std::make_unique<game::Game>(game::make_session([] { return qel_core::rewind::Time{}; }),
                                     [this] { return now_ += 20ms; });
  }
  void TearDown() override {
    game_.reset();
    ViewTest::TearDown();
  }

  // One turn of the main loop: the pad word it hands the game.
  std::uint16_t turn() {
    view_->update_app(&*window_, game_.get());
    view_->assist(*game_);
    const std::uint16_t word =
        view_->pad_buttons(player_pad_context(game_->pad_context()), nullptr);
    const auto ran = game_->update(word, settings(), [] { return true; });
    EXPECT_TRUE(ran) << ran.error();
    view_->frames_ran(ran.value_or(0));
    return word;
  }
  std::uint16_t session_pad() {
    return game_->session().runtime().services().pads.ports[0].buttons;
  }

  game::Instant now_{0};
  std::unique_ptr<game::Game> game_;
};

TEST_F(ViewGameTest, HeldKeyWAndThePadsSouthReachTheSessionAsTheDefaultBindingsWord) {
  SDL_Joystick* pad = attach_pad();
  press(pad, SDL_CONTROLLER_BUTTON_A, true);
  key(SDLK_w, SDL_SCANCODE_W, true);
  const std::uint16_t expected =
      qel_core::action::button(GameAction::Up) | qel_core::action::button(GameAction::Confirm);
  EXPECT_EQ(turn(), expected);
  EXPECT_EQ(session_pad(), expected);
}

TEST_F(ViewGameTest, TheTouchDecksHeldActionsAreThePadWordEachTurn) {
  // The whole window is the picture; a finger on its left half drives the stick.
  view_->deck().arrange(kWidth, kHeight, {0, 0, kWidth, kHeight}, 1, {});
  touch(SDL_FINGERDOWN, 1, 0.2f, 0.5f);
  EXPECT_EQ(turn(), 0);
  touch(SDL_FINGERMOTION, 1, 0.3f, 0.4f);  // up and right, about 45° above the horizontal
  const std::uint16_t up_right =
      qel_core::action::button(GameAction::Up) | qel_core::action::button(GameAction::Right);
  EXPECT_EQ(deck_actions(view_->deck()),
            (qel_settings::bindings::ActionSet{GameAction::Up, GameAction::Right}));
  EXPECT_EQ(turn(), up_right);
  EXPECT_EQ(session_pad(), up_right);
  EXPECT_EQ(turn(), up_right) << "still held the next turn";
  touch(SDL_FINGERUP, 1, 0.3f, 0.4f);
  EXPECT_EQ(turn(), 0);
}

TEST_F(ViewGameTest, AKeyHeldInAShortcutChordDoesNotReachTheGame) {
  // Bind the game's Jump to F5 as well, the quick save's key: the shortcut takes it.
  change({SettingChange::BindGameInput{qel_settings::bindings::InputContext::Play, GameAction::Jump,
                                       "F5"}});
  ASSERT_TRUE(settings().game_bindings.binds_key("F5"));
  key(SDLK_F5, SDL_SCANCODE_F5, true);
  EXPECT_EQ(turn(), 0);
  EXPECT_EQ(session_pad(), 0);
  // Space, Jump's own key, still jumps.
  key(SDLK_SPACE, SDL_SCANCODE_SPACE, true);
  EXPECT_EQ(turn(), qel_core::action::button(GameAction::Jump));
}

TEST_F(ViewGameTest, AnOperationsErrorLandsOnThePanelAndASuccessClearsIt) {
  const AppRequest load{AppRequest::Action{qel_settings::controls::AppAction::LoadState}};
  const Outcome failed = view_->app_command(game_.get(), load);
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.message.empty());
  EXPECT_EQ(panel().props.error, failed.message);
  std::vector<std::string> log;
  view_->set_operation_log(
      [&log](std::span<const std::uint8_t> line) { log.emplace_back(line.begin(), line.end()); });
  const AppRequest fps{AppRequest::Action{qel_settings::controls::AppAction::ToggleFps}};
  EXPECT_EQ(view_->app_command(game_.get(), fps),
            Outcome::success("FPS display preference saved."));
  EXPECT_EQ(panel().props.error, "");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("app Action(ToggleFps)")) << log[0];
}

TEST_F(ViewGameTest, TheStatusLinesFollowTheGame) {
  view_->set_panel_visible(true);
  view_->update_app(&*window_, nullptr);
  EXPECT_EQ(panel().props.debug_status, "Boot a game to use Debug.");
  EXPECT_EQ(panel().props.time_status, "Boot a game to use save states and time controls.");
  EXPECT_FALSE(panel().props.debug_available);
  view_->update_app(&*window_, game_.get());
  EXPECT_TRUE(panel().props.debug_available);
  EXPECT_EQ(panel().props.time_status, game_->time_status().first);
}

// Where an unreadable settings file is kept is on the storage status, with a game or without.
TEST_F(ViewGameTest, TheStorageStatusSaysWhereAnUnreadableSettingsFileIsKept) {
  const std::filesystem::path file = storage_.path() / "settings.json";
  std::ofstream(file) << "{\"master_volume\": ";
  auto store = std::make_unique<qel_settings::FileStore>(file);
  store->keep_before_saving();
  settings_ = std::make_shared<qel_settings::SettingsService>(
      qel_settings::SettingsService::with_defaults(std::move(store)));
  make_view(false);
  view_->set_panel_visible(true);
  view_->update_app(&*window_, nullptr);
  const std::string kept =
      file.string() + " could not be read and is kept as " + file.string() + ".unreadable";
  EXPECT_EQ(panel().props.storage_status, kept + " before settings are next saved.");
  change({SettingChange::MasterVolume{40}});
  view_->update_app(&*window_, game_.get());
  EXPECT_EQ(panel().props.storage_status, game_->storage_status() + kept + ".");
}

// The runtime's subtitle readers over a line that shows while the suite says so.
bool line_showing = false;
int pictures_drawn = 0;

qel_core::runtime::GameReaders subtitle_readers() {
  qel_core::runtime::GameReaders readers;
  readers.subtitle_line = [](qel_core::memory::GameMemory&, std::uint32_t, std::uint32_t,
                             std::uint8_t) -> std::optional<qel_core::subtitles::Line> {
    if (!line_showing) return std::nullopt;
    return qel_core::subtitles::Line{1, 4, 2, 65, 86};
  };
  readers.subtitle_picture = [](qel_core::memory::GameMemory&, const qel_core::subtitles::Line&,
                                std::uint8_t) -> std::optional<qel_core::subtitles::Picture> {
    pictures_drawn++;
    qel_core::subtitles::Picture picture{std::vector<std::uint8_t>(200 * 24 * 4, 255), 200, 24};
    return picture;
  };
  return readers;
}

// A game view that answers what the suite sets and counts what the view asks of it.
struct ScriptedGameView final : GameView {
  bool enhanced() const override { return true; }
  bool first_person() const override { return on; }
  void set_first_person(bool value) override { on = value; }
  qel_settings::look::Angles angles() const override { return {}; }
  void set_angles(qel_settings::look::Angles) override {}
  bool dialogue_hidden() const override { return hidden; }
  void set_dialogue_hidden(bool value) override { hidden = value; }
  void forget_drawn() override { forgotten++; }
  const std::optional<enhanced::ViewConfig>& config() const override { return configured; }
  void configure(const enhanced::ViewConfig& value) override {
    configured = value;
    configures++;
  }
  bool take_restart() override { return std::exchange(restart, false); }
  std::uint32_t actor_view() const override { return 71 * 65536 + 150; }
  std::optional<ListenerView> listener_axes() override { return std::nullopt; }
  std::optional<qel_gpu::trace::Reveals> reveals() const override { return given; }
  void push(qel_gpu::trace::Trace trace) override { pushed.push_back(std::move(trace)); }
  std::optional<enhanced::Presented> present(qel_gfx::CommandEncoder&, const qel_gpu::DisplayInfo&,
                                             std::string_view scene, double) override {
    presented_scenes.emplace_back(scene);
    return std::nullopt;
  }
  bool movie_shows(const qel_gpu::DisplayInfo&) const override { return false; }
  std::optional<enhanced::Viewpoint> viewpoint() const override { return std::nullopt; }
  std::optional<enhanced::DrawnCamera> drawn_camera() const override { return std::nullopt; }

  std::optional<enhanced::ViewConfig> configured;
  std::optional<qel_gpu::trace::Reveals> given;
  std::vector<qel_gpu::trace::Trace> pushed;
  std::vector<std::string> presented_scenes;
  std::uint32_t configures = 0, forgotten = 0;
  bool restart = true, on = false, hidden = false;
};

TEST_F(ViewTest, TheEnhancedRendererTakesTheTraceWithItsRestartRevealsAndActorView) {
  Doors doors = Doors::stand_ins();
  auto scripted = std::make_unique<ScriptedGameView>();
  ScriptedGameView& door = *scripted;
  doors.game_view = std::move(scripted);
  make_view(false, std::move(doors));
  game::Instant now{0};
  game::Game game(game::make_session([] { return qel_core::rewind::Time{}; }, true),
                  [&now] { return now += 20ms; });
  auto* gpu_device = dynamic_cast<qel_core::devices::gpu::Gpu*>(
      game.session().runtime().services().devices.gpu.get());
  ASSERT_NE(gpu_device, nullptr);
  door.hidden = true;
  qel_gpu::trace::Reveals reveals;
  reveals.reach = 87 | 16 << 16;
  reveals.margin = 286;
  door.given = reveals;

  view_->set_game_frame(gpu(), game);
  ASSERT_TRUE(door.configured);
  // Resolved for the window, with the door's dialogue switch.
  EXPECT_TRUE(door.configured->options.dialogue_hidden);
  // 800 rows: ceil(800 / 224) = 4 on the window, which Auto takes on a device that draws
  // in hardware; a software one starts at 1.
  EXPECT_EQ(door.configured->scale,
            gpu().adapter.info().cpu
                ? 1u
                : std::min(4u, qel_render::enhanced::TraceRenderer::max_scale(gpu().device)));
  EXPECT_TRUE(door.configured->movie);
  EXPECT_FALSE(door.restart);
  ASSERT_EQ(door.pushed.size(), 1u);
  EXPECT_TRUE(gpu_device->trace_on());
  EXPECT_EQ(gpu_device->core().reveal_reach(), 87u | 16u << 16);
  EXPECT_EQ(game.actor_view, 71u * 65536 + 150);

  // The same configuration is not applied again; without actors in view the game keeps its own.
  qel_settings::graphics::Graphics graphics = settings().graphics;
  graphics.actors_in_view = false;
  change({SettingChange::Graphics{graphics}});
  view_->set_game_frame(gpu(), game);
  EXPECT_EQ(door.configures, 1u);
  EXPECT_EQ(door.pushed.size(), 2u);
  EXPECT_EQ(game.actor_view, 0u);

  // The console's renderer stops the trace and pushes nothing.
  graphics.renderer = qel_settings::graphics::Renderer::Original;
  graphics.actors_in_view = true;
  change({SettingChange::Graphics{graphics}});
  door.on = true;
  view_->set_game_frame(gpu(), game);
  EXPECT_EQ(door.pushed.size(), 2u);
  EXPECT_FALSE(gpu_device->trace_on());
  EXPECT_EQ(game.actor_view, 0u);
  EXPECT_FALSE(door.on);
  render_window();
  EXPECT_TRUE(door.presented_scenes.empty());
  EXPECT_EQ(door.forgotten, 1u);
}

TEST_F(ViewTest, AGamesSubtitleLineShowsOverItsPictureUntilTheLineEnds) {
  Doors doors = Doors::stand_ins();
  doors.clock = [this] { return time_; };
  doors.subtitles = std::make_unique<GpuSubtitles>(gpu());
  make_view(false, std::move(doors));
  game::Instant now{0};
  game::Game game(
      game::make_session([] { return qel_core::rewind::Time{}; }, false, subtitle_readers()),
      [&now] { return now += 20ms; });
  change({SettingChange::MovieSubtitles{true}});
  line_showing = true;
  pictures_drawn = 0;
  std::vector<std::uint8_t> blue;
  for (int i = 0; i < 320 * 224; i++) blue.insert(blue.end(), {0, 0, 255, 255});
  const auto frame = [&] {
    view_->set_game_frame(gpu(), game);
    view_->set_game_image(gpu(), 320, 224, blue);
    return render_window();
  };
  auto pixels = frame();
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &pixels[(std::size_t{y} * kWidth + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // 200 × 24 at (283.29, 642.86), 714.29 × 85.71 window pixels.
  EXPECT_EQ(at(283, 643), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(at(997, 728), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(at(282, 700), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(at(640, 729), (std::array<int, 3>{0, 0, 255}));
  frame();
  EXPECT_EQ(pictures_drawn, 1) << "the same line is not drawn again";

  line_showing = false;
  pixels = frame();
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(at(640, 700), (std::array<int, 3>{0, 0, 255}));
  EXPECT_FALSE(view_->subtitle_shown());
}

// Over a picture that stays the same, a line that comes or goes is drawn: the window is
// presented again for it, and for nothing else.
TEST_F(ViewTest, ALineThatComesOrGoesOverAStillPictureIsDrawn) {
  Doors doors = Doors::stand_ins();
  doors.clock = [this] { return time_; };
  doors.subtitles = std::make_unique<GpuSubtitles>(gpu());
  make_view(false, std::move(doors));
  game::Instant now{0};
  game::Game game(
      game::make_session([] { return qel_core::rewind::Time{}; }, false, subtitle_readers()),
      [&now] { return now += 20ms; });
  change({SettingChange::MovieSubtitles{true}});
  const std::vector<std::uint8_t> grey(std::size_t{320} * 224 * 4, 128);
  const auto take = [&] {
    view_->set_game_frame(gpu(), game);
    view_->set_game_image(gpu(), 320, 224, grey);
  };
  line_showing = false;
  take();
  render_window();
  ASSERT_TRUE(view_->picture());
  for (const bool line : {false, true, true, false}) {
    SCOPED_TRACE(line ? "a line" : "no line");
    const bool changed = line != line_showing;
    line_showing = line;
    take();
    EXPECT_EQ(view_->wants_present(), changed);
    render_window();
    EXPECT_EQ(view_->subtitle_shown(), line);
  }
}

// The runtime's own subtitle readers over a synthetic set: line 1.4.2 shows from frame 65 to 86
// of the movie mode's file 4.
const qel_core::subtitles::Subtitles& synthetic_subtitles() {
  // The set views its files' texts: they live as long as it does.
  static const auto files =
      qel_core::subtitles::testing::SyntheticSet::with_timings("1.4.1 3 54\n1.4.2 65 86\n");
  static const auto set = qel_core::subtitles::build(files.files());
  if (!set) ADD_FAILURE() << set.error();
  static const qel_core::subtitles::Subtitles none{};
  return set ? *set : none;
}

qel_core::runtime::GameReaders synthetic_readers() {
  qel_core::runtime::GameReaders readers;
  readers.subtitle_line = [](qel_core::memory::GameMemory& memory, std::uint32_t announced,
                             std::uint32_t mode,
                             std::uint8_t disc) -> std::optional<qel_core::subtitles::Line> {
    const auto* line =
        synthetic_subtitles().line(memory, announced ? std::optional(mode) : std::nullopt, disc);
    return line ? std::optional(*line) : std::nullopt;
  };
  readers.subtitle_picture = [](qel_core::memory::GameMemory& memory,
                                const qel_core::subtitles::Line& line, std::uint8_t language) {
    return qel_core::subtitles::draw(synthetic_subtitles(), memory, line,
                                     static_cast<qel_core::locale::Language>(language));
  };
  return readers;
}

// Disc 1 in the drive; the session's game reads nothing from it.
class BlankDisc final : public qel_disc::source::SectorSource {
 public:
  std::uint32_t sector_count() const override { return 16; }
  qel_disc::source::Result read_sector(
      std::uint32_t, std::span<std::uint8_t, qel_disc::source::kSectorSize> buffer) override {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    return {};
  }
};

// The session's game announces the movie mode (its mode cell) while a movie shows a frame of
// the line: the set's picture lies at its place over the game picture until the line ends.
TEST_F(ViewTest, TheMovieModesSubtitleFromASyntheticSetShowsUntilItsLineEnds) {
  namespace synthetic = qel_core::subtitles::testing;
  Doors doors = Doors::stand_ins();
  doors.clock = [this] { return time_; };
  doors.subtitles = std::make_unique<GpuSubtitles>(gpu());
  make_view(false, std::move(doors));
  auto cd = std::make_unique<qel_core::devices::cd::Cd>();
  cd->insert_disc(1, std::make_unique<BlankDisc>());
  game::Instant now{0};
  game::Game game(game::make_session([] { return qel_core::rewind::Time{}; }, false,
                                     synthetic_readers(), std::move(cd)),
                  [&now] { return now += 20ms; });
  change({SettingChange::MovieSubtitles{true}});
  qel_core::memory::GameMemory& memory = game.session().runtime().memory();
  synthetic::put_game_font(memory);
  synthetic::put_mode_movie(memory, 4, 70);
  // The session's game: the frames it ran, and the mode it announces.
  constexpr std::uint32_t kFramesRun = 0x80000004, kModeWanted = 0x8000001C;
  ASSERT_TRUE(memory.write_u32(kModeWanted, 6));
  // Updates until the game has run a frame since the memory was written (a loaded machine may
  // run none in one update).
  const auto run = [&] {
    const std::uint32_t frames = *memory.read_u32(kFramesRun);
    for (int tries = 0; tries < 100 && *memory.read_u32(kFramesRun) == frames; tries++) {
      const auto ran = game.update(0, settings(), [] { return true; });
      ASSERT_TRUE(ran) << ran.error();
    }
    ASSERT_NE(*memory.read_u32(kFramesRun), frames) << "the game ran no frame";
  };
  run();
  const auto shown = game.subtitle();
  ASSERT_TRUE(shown.line);
  EXPECT_EQ(shown.line->name(), "1.4.2");
  const auto picture = game.subtitle_picture(shown);
  ASSERT_TRUE(picture);

  std::vector<std::uint8_t> blue;
  for (int i = 0; i < 320 * 224; i++) blue.insert(blue.end(), {0, 0, 255, 255});
  const auto frame = [&] {
    view_->set_game_frame(gpu(), game);
    view_->set_game_image(gpu(), 320, 224, blue);
    return render_window();
  };
  auto pixels = frame();
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  const auto at = [&](double x, double y) {
    const std::size_t i = (std::size_t(y) * kWidth + std::size_t(x)) * 4;
    return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
  };
  // A 320 x 224 picture fills the window's height: the subtitle grows by 800 / 224, centred,
  // its bottom at 51/56 of the height.
  const double grow = 800.0 / 224, width = picture->width * grow, height = picture->height * grow;
  const double left = (kWidth - width) / 2, top = 800.0 * 51 / 56 - height;
  int inked = 0;
  for (std::uint32_t y = 0; y < picture->height; y++) {
    for (std::uint32_t x = 0; x < picture->width; x++) {
      const std::uint8_t* p = &picture->rgba[(std::size_t{y} * picture->width + x) * 4];
      if (p[3] != 255) continue;
      inked++;
      EXPECT_EQ(at(left + (x + 0.5) * grow, top + (y + 0.5) * grow),
                (std::array<int, 3>{p[0], p[1], p[2]}))
          << x << "," << y;
    }
  }
  EXPECT_GT(inked, 0) << "the set's line draws something";
  const std::array<int, 3> game_blue{0, 0, 255};
  EXPECT_EQ(at(std::floor(left) - 1, top + height / 2), game_blue);
  EXPECT_EQ(at(std::ceil(left + width) + 1, top + height / 2), game_blue);
  EXPECT_EQ(at(kWidth / 2, std::floor(top) - 1), game_blue);
  EXPECT_EQ(at(kWidth / 2, std::ceil(top + height) + 1), game_blue);

  // Frame 87 is past the line.
  synthetic::put_mode_movie(memory, 4, 87);
  run();
  EXPECT_FALSE(game.subtitle().line);
  pixels = frame();
  for (std::uint32_t y = 0; y < picture->height; y += 3) {
    for (std::uint32_t x = 0; x < picture->width; x += 3) {
      ASSERT_EQ(at(left + (x + 0.5) * grow, top + (y + 0.5) * grow), game_blue) << x << "," << y;
    }
  }
  EXPECT_FALSE(view_->subtitle_shown());
}

}  // namespace
}  // namespace qel_host::view
