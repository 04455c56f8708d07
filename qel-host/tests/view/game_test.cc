// The view with a booted synthetic game: the pad word of the default bindings reaching the
// session, shortcut keys kept from the game, and operation results on the panel.

#include <filesystem>
#include <fstream>

#include "game/session_fixture.h"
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
    game_ = std::make_unique<game::Game>(game::make_session([] { return qel_core::rewind::Time{}; }),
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
  std::uint16_t session_pad() { return game_->session().runtime().services().pads.ports[0].buttons; }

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

TEST_F(ViewGameTest, AKeyHeldInAShortcutChordDoesNotReachTheGame) {
  // Bind the game's Jump to F5 as well, the quick save's key: the shortcut takes it.
  change({SettingChange::BindGameInput{qel_settings::bindings::InputContext::Play,
                                       GameAction::Jump, "F5"}});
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
  view_->set_operation_log([&log](std::span<const std::uint8_t> line) {
    log.emplace_back(line.begin(), line.end());
  });
  const AppRequest fps{AppRequest::Action{qel_settings::controls::AppAction::ToggleFps}};
  EXPECT_EQ(view_->app_command(game_.get(), fps), Outcome::success("FPS display preference saved."));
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

TEST_F(ViewTest, AGamesSubtitleLineShowsOverItsPictureUntilTheLineEnds) {
  Doors doors = Doors::stand_ins();
  doors.clock = [this] { return time_; };
  doors.subtitles = std::make_unique<GpuSubtitles>(gpu());
  make_view(false, std::move(doors));
  game::Instant now{0};
  game::Game game(game::make_session([] { return qel_core::rewind::Time{}; }, false,
                                     subtitle_readers()),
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

}  // namespace
}  // namespace qel_host::view
