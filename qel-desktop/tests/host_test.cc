// The host in the suite's own process, on a real window of a private X server: the screenshot
// against the window's picture, minimising and restoring, a game that stops, playing discs,
// the panel driven by a pad, the picker's completion, the statistics line and the wait.

#include <SDL2/SDL.h>

#include "desktop_fixture.h"
#include "host_fixture.h"
#include "qel_toolkit_testkit/golden.h"
#include "qel_ui/bridge/frame_rate_bridge.h"

namespace qel_desktop::testing {
namespace {

using namespace std::chrono_literals;
using qel_host::game::kFramePeriod;

// The fixture's guard against a spinning host, on scripted readings: a run as long as the
// README's route, the clock moved between frames and read many times in each, never trips it;
// readings at one instant trip it at the limit, after a long run as at the start; waits reset it.
TEST(SpinGuard, CatchesOnlyReadingsAtOneInstant) {
  struct Case {
    const char* name;
    std::uint64_t frames;  // moved by a frame's period each, read `per_frame` times
    std::uint64_t per_frame;
    std::uint64_t stuck;                    // readings at the last instant after them
    std::uint64_t wait_every;               // a wait after so many of those readings, 0 for none
    std::optional<std::uint64_t> trips_at;  // the stuck reading that trips it
  };
  constexpr std::uint64_t kMost = SpinGuard::kMostReadings;
  const Case cases[] = {
      {"the whole route moved by the suite", 9200, 50, 0, 0, std::nullopt},
      {"a spin from the start", 0, 0, kMost + 10, 0, kMost},
      {"a spin after the whole route", 9200, 50, kMost + 10, 0, kMost - 50},
      {"a loop that waits", 0, 0, 3 * kMost, kMost - 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpinGuard guard;
    Instant now{0};
    std::uint64_t early_trips = 0;
    for (std::uint64_t f = 0; f < c.frames; f++) {
      now += kFramePeriod;
      for (std::uint64_t r = 0; r < c.per_frame; r++) early_trips += guard.tripped_by(now);
    }
    EXPECT_EQ(early_trips, 0u);
    std::optional<std::uint64_t> tripped;
    for (std::uint64_t r = 1; r <= c.stuck && !tripped; r++) {
      if (guard.tripped_by(now)) tripped = r;
      if (c.wait_every != 0 && r % c.wait_every == 0) guard.waited();
    }
    EXPECT_EQ(tripped, c.trips_at);
  }
}

TEST_F(HostTest, TheScreenshotIsTheWindowsPicture) {
  write_disc(data_ / "discs" / "game.bin");
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  options.exit_after_frames = 1;
  options.screenshot = root_.path() / "shot.png";
  ASSERT_TRUE(make_host(options));
  // The game draws for a while first, so that the picture holds its fill and square.
  for (int i = 0; i < 20; i++) ASSERT_TRUE(frame_after_a_period());
  ASSERT_EQ(frames(), 20u);
  const auto ran = host_->run(*window_, options);
  ASSERT_TRUE(ran) << ran.error();
  const auto png = read_png(*options.screenshot);
  ASSERT_TRUE(png);
  std::size_t white = 0;
  for (std::size_t i = 0; i < png->rgba.size(); i += 4) {
    white += png->rgba[i] == 255 && png->rgba[i + 1] == 255 && png->rgba[i + 2] == 255;
  }
  EXPECT_GT(white, 2000u);
  const auto screen = server_->capture_root();
  ASSERT_TRUE(screen) << screen.error();
  ASSERT_EQ(screen->width, png->width);
  ASSERT_EQ(screen->height, png->height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < png->rgba.size(); i += 4) {
    if (!std::equal(&png->rgba[i], &png->rgba[i] + 3, &screen->rgba[i])) differing++;
  }
  EXPECT_EQ(differing, 0u);
}

// At scale 1 with the console's limits the enhanced renderer shows the picture the console's
// own does, after the same frames of the game: every channel within a 5-bit step.
TEST_F(HostTest, TheEnhancedPictureIsTheConsolesAtScaleOne) {
  write_disc(data_ / "discs" / "game.bin");
  std::array<std::optional<Png>, 2> shots;
  for (const auto renderer :
       {qel_settings::graphics::Renderer::Original, qel_settings::graphics::Renderer::Ostravel}) {
    ASSERT_TRUE(use_console_limits(renderer));
    Options options;
    options.disc = data_ / "discs" / "game.bin";
    options.exit_after_frames = 1;
    const bool enhanced = renderer == qel_settings::graphics::Renderer::Ostravel;
    options.screenshot = root_.path() / (enhanced ? "enhanced.png" : "console.png");
    time_ = Instant{0};
    ASSERT_TRUE(make_host(options));
    for (int i = 0; i < 20; i++) ASSERT_TRUE(frame_after_a_period());
    ASSERT_EQ(frames(), 20u);
    const auto ran = host_->run(*window_, options);
    ASSERT_TRUE(ran) << ran.error();
    shots[enhanced] = read_png(*options.screenshot);
    ASSERT_TRUE(shots[enhanced]);
    host_.reset();
  }
  ASSERT_EQ(shots[0]->rgba.size(), shots[1]->rgba.size());
  std::size_t off = 0, white = 0;
  for (std::size_t i = 0; i < shots[0]->rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c)
      off += std::abs(int{shots[0]->rgba[i + c]} - int{shots[1]->rgba[i + c]}) > 8;
    white +=
        shots[1]->rgba[i] == 255 && shots[1]->rgba[i + 1] == 255 && shots[1]->rgba[i + 2] == 255;
  }
  EXPECT_EQ(off, 0u);
  EXPECT_GT(white, 2000u);
}

TEST_F(HostTest, WithoutADiscTheWindowHasNoGameAndOffersImportDisc) {
  ASSERT_TRUE(make_host(Options{}));
  EXPECT_EQ(host_->game(), nullptr);
  EXPECT_TRUE(panel().properties().disc_import_offered);
  EXPECT_TRUE(panel().properties().fullscreen_offered);
  // The panel offers the import, whose request goes to the loop's picker flag.
  EXPECT_TRUE(panel().panel().get_can_import_disc());
  EXPECT_TRUE(static_cast<bool>(panel().panel().import_disc_requested()));
  EXPECT_EQ(host_->command({{"cmd", "status"}}),
            (qel_core::json::Value{{"error", "no game: play a disc (--disc)"}}));
}

TEST_F(HostTest, ShowSettingsOpensThePanelAtStart) {
  Options options;
  options.show_settings = true;
  ASSERT_TRUE(make_host(options));
  EXPECT_TRUE(host_->view().panel_visible());
  EXPECT_TRUE(SDL_IsTextInputActive());
  host_.reset();
  ASSERT_TRUE(make_host(Options{}));
  EXPECT_FALSE(host_->view().panel_visible());
  EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(HostTest, MinimisingStopsTheGameAndItsSoundAndRestoringResumesWithoutCatchUpFrames) {
  write_disc(data_ / "discs" / "game.bin");
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  ASSERT_TRUE(make_host(options));
  qel_host::game::Game& game = *host_->game();
  // Frames run while the window shows, one a period, and their sound plays (or, where the
  // device outran the hand-moved clock, waits in the queue for its refill).
  for (int i = 0; i < 20; i++) ASSERT_TRUE(frame_after_a_period());
  ASSERT_EQ(frames(), 20u);
  ASSERT_TRUE(game.audio_resumed() || game.audio_queued() > 0);
  SDL_Event minimized{}, restored{};
  minimized.type = restored.type = SDL_WINDOWEVENT;
  minimized.window.windowID = restored.window.windowID = SDL_GetWindowID(window_->sdl_window());
  minimized.window.event = SDL_WINDOWEVENT_MINIMIZED;
  restored.window.event = SDL_WINDOWEVENT_RESTORED;
  // Minimised for 400 ms (24 periods) while the host blocks, then restored; the loop ends at the
  // next frame.
  options.exit_at_frame = 21;
  std::optional<std::uint64_t> frames_while_minimised;
  bool sound_while_minimised = true;
  idle_ = [&] {
    frames_while_minimised = frames();
    sound_while_minimised = game.audio_resumed() || game.audio_queued() > 0;
    time_ += 400ms;
    SDL_PushEvent(&restored);
  };
  const Instant minimised_at = time_;
  ASSERT_EQ(SDL_PushEvent(&minimized), 1);
  const auto ran = host_->run(*window_, options);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(frames_while_minimised, 20u);
  EXPECT_FALSE(sound_while_minimised);
  // No burst: the restore shows the picture at once and runs nothing, the host waits one
  // period (17 ms rounded up) and runs the one frame due, not the backlog's four.
  EXPECT_EQ(waits_, (std::vector<std::optional<std::int32_t>>{std::nullopt, 17}));
  EXPECT_EQ(frames(), 21u);
  EXPECT_EQ(time_, minimised_at + 400ms + 17ms);
}

TEST_F(HostTest, TheExitFrameHoldsTheGameEvenWhenABacklogIsDue) {
  write_disc(data_ / "discs" / "game.bin");
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  options.exit_at_frame = 12;
  ASSERT_TRUE(make_host(options));
  for (int i = 0; i < 11; i++) ASSERT_TRUE(frame_after_a_period());
  ASSERT_EQ(frames(), 11u);
  // Five periods fall due at once, four of them backlog; the limit lets one run, then none.
  for (int i = 0; i < 2; i++) {
    time_ += 5 * kFramePeriod;
    ASSERT_TRUE(host_->frame(*window_, false, true));
    EXPECT_EQ(frames(), 12u);
  }
}

TEST_F(HostTest, APacedLoopSleepsUntilEachFrameIsDueAndPresentsOnlyNewPictures) {
  write_disc(data_ / "discs" / "game.bin");
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  options.exit_at_frame = 3;
  ASSERT_TRUE(make_host(options));
  const auto ran = host_->run(*window_, options);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(frames(), 3u);
  // The first picture at once; then each time a sleep until the next frame is due, in whole
  // milliseconds rounded up (17, 17, then 16 to reach the third period's end at 49.999998 ms),
  // and one picture for the frame.
  EXPECT_EQ(waits_, (std::vector<std::optional<std::int32_t>>{17, 17, 16}));
  EXPECT_EQ(time_, 50ms);
  EXPECT_EQ(host_->iterations(), 4u);
}

// A picture the GPU takes long to draw (its threads held back on a busy machine) holds back
// neither the game nor its sound: the frames that fall due while it draws run then, each
// update queueing its sound, so that at every look at the GPU and after each turn the game is
// at most one period behind the clock, as where drawing costs no time.
TEST_F(HostTest, FramesThatFallDueWhileAPictureIsDrawnRunBeforeItsPresent) {
  write_disc(data_ / "discs" / "game.bin");
  for (const auto drawing : {0ms, 40ms, 100ms, 200ms}) {
    SCOPED_TRACE(drawing.count());
    Options options;
    options.disc = data_ / "discs" / "game.bin";
    time_ = Instant(0);
    std::uint64_t slow_pictures = 0;
    std::int64_t most_behind = 0;
    const auto behind = [&] {
      return static_cast<std::int64_t>(time_ / kFramePeriod) - static_cast<std::int64_t>(frames());
    };
    Instant left{0};
    drawn_ = [&](qel_gfx::Device& device, std::uint64_t submission, Instant most) {
      most_behind = std::max(most_behind, behind());
      const Instant step = std::min(most, left);
      time_ += step;
      left -= step;
      return left.count() == 0 && device.finished(submission, 10s).value_or(true);
    };
    ASSERT_TRUE(make_host(options));
    for (int i = 0; i < 40; i++) {
      left = drawing;
      ASSERT_TRUE(frame_after_a_period());
      slow_pictures += left < drawing;
      most_behind = std::max(most_behind, behind());
    }
    EXPECT_EQ(slow_pictures > 0, drawing > 0ms);
    EXPECT_LE(most_behind, 1);
    EXPECT_GE(frames() + 1, static_cast<std::uint64_t>(time_ / kFramePeriod));
    EXPECT_TRUE(host_->game()->audio_resumed() || host_->game()->audio_queued() > 0);
    host_.reset();
  }
}

// The Original renderer wants every turn of the loop presented; on a surface that does not
// wait for the display (Xvfb's) the loop still presents at most once a display period, and an
// idle second costs about sixty pictures, not thousands.
TEST_F(HostTest, PresentationsKeepToTheDisplaysRate) {
  write_disc(data_ / "discs" / "game.bin");
  ASSERT_TRUE(use_console_limits(qel_settings::graphics::Renderer::Original));
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  options.exit_at_frame = 60;
  ASSERT_TRUE(make_host(options));
  const auto ran = host_->run(*window_, options);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(frames(), 60u);
  const double seconds = std::chrono::duration<double>(time_).count();
  const double rate = window_->refresh_rate().value_or(60);
  EXPECT_GT(seconds, 0.99);
  EXPECT_LE(static_cast<double>(host_->iterations()), seconds * rate + 1);
  // One frame in eight of the test game repeats the picture on show, which is not drawn again.
  EXPECT_GE(host_->iterations(), 50u);
}

// Fullscreen switched on from a window made smaller fills the whole screen with the game's
// picture, not the window's old corner of it, with or without a window manager to make the
// window the screen's size, and leaving it gives the window its own size back; and fullscreen
// in the settings at start-up opens the window on the whole screen.
TEST_F(HostTest, FullscreenAfterAResizeFillsTheScreen) {
  write_disc(data_ / "discs" / "game.bin");
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  options.exit_after_frames = 5;
  for (const bool window_manager : {false, true}) {
    SCOPED_TRACE(window_manager ? "a window manager" : "none");
    ASSERT_TRUE(make_host(options));
    ASSERT_TRUE(host_->run(*window_, options));
    SDL_SetWindowSize(window_->sdl_window(), 640, 400);
    SDL_PumpEvents();
    ASSERT_TRUE(host_->run(*window_, options));
    ASSERT_EQ(host_->presenter().configuration().width, 640u);
    ASSERT_TRUE(settings_->apply(
        qel_settings::SettingChange{qel_settings::SettingChange::Fullscreen{true}}));
    ASSERT_TRUE(host_->run(*window_, options));
    EXPECT_NE(SDL_GetWindowFlags(window_->sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    if (window_manager) {
      // The suite's server has none: the suite does what one would, later and without a word
      // to SDL.
      const auto handle = window_->window_handle();
      ASSERT_TRUE(handle) << handle.error();
      const std::string command = "timeout 20 " + shell_quoted(QEL_XDOTOOL) + " windowsize " +
                                  std::to_string(handle->window) + " 1280 800 >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    for (int k = 0; k < 3; k++) ASSERT_TRUE(host_->run(*window_, options));
    EXPECT_EQ(host_->presenter().configuration().width, 1280u);
    EXPECT_EQ(host_->presenter().configuration().height, 800u);
    const auto screen = server_->capture_root();
    ASSERT_TRUE(screen) << screen.error();
    // The 256 x 240 picture fitted to 800 rows, its white square among the fill, and black bars.
    std::size_t white = 0;
    for (std::size_t i = 0; i < screen->rgba.size(); i += 4) {
      white += screen->rgba[i] == 255 && screen->rgba[i + 1] == 255 && screen->rgba[i + 2] == 255;
    }
    EXPECT_GT(white, 2500u);
    EXPECT_LT(white, 3200u);
    const std::uint8_t* below = &screen->rgba[(std::size_t{700} * screen->width + 900) * 4];
    EXPECT_GT(below[0] + below[1] + below[2], 0) << "the lower right of the picture is drawn";
    ASSERT_TRUE(settings_->apply(
        qel_settings::SettingChange{qel_settings::SettingChange::Fullscreen{false}}));
    for (int k = 0; k < 3; k++) ASSERT_TRUE(host_->run(*window_, options));
    EXPECT_EQ(host_->presenter().configuration().width, 640u) << "the window's own size";
    host_.reset();
    SDL_SetWindowSize(window_->sdl_window(), 1280, 800);
    SDL_PumpEvents();
  }
}

TEST_F(HostTest, TheWindowOpensOnTheWholeScreenWhenTheSettingsSaySo) {
  for (const bool fullscreen : {false, true}) {
    ASSERT_TRUE(settings_->apply(
        qel_settings::SettingChange{qel_settings::SettingChange::Fullscreen{fullscreen}}));
    auto window = open_window(*settings_);
    ASSERT_TRUE(window) << window.error();
    EXPECT_EQ((SDL_GetWindowFlags(window->sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0,
              fullscreen);
  }
}

TEST_F(HostTest, AGameThatStopsShowsItsTextInTheOpenedPanelAndTheLoopGoesOn) {
  write_disc(data_ / "discs" / "game.bin", {.features = kDraw, .stop_at = 5});
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  ASSERT_TRUE(make_host(options));
  EXPECT_FALSE(host_->view().panel_visible());
  for (int i = 0; i < 4; i++) ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(panel().properties().error, "");
  EXPECT_FALSE(host_->view().panel_visible());
  // The fifth frame calls the routine that is not built.
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_TRUE(panel().properties().error.starts_with("Game stopped: "))
      << panel().properties().error;
  EXPECT_TRUE(panel().properties().error.ends_with(". Load a state to recover."))
      << panel().properties().error;
  EXPECT_NE(panel().properties().error.find("stub #81"), std::string::npos)
      << panel().properties().error;
  EXPECT_TRUE(host_->view().panel_visible());
  const std::string shown = panel().properties().error;
  const std::uint64_t stopped_at = frames();
  for (int i = 0; i < 5; i++) {
    time_ += kFramePeriod;
    const auto presented = host_->frame(*window_, false, true);
    ASSERT_TRUE(presented) << presented.error();
  }
  EXPECT_EQ(panel().properties().error, shown);
  EXPECT_EQ(frames(), stopped_at);
}

TEST_F(HostTest, PlayingADiscStartsTheGameThenTheOtherDiscGoesIntoTheChanger) {
  const fs::path first = write_disc(root_.path() / "one.bin");
  const fs::path second = write_disc(root_.path() / "two.bin", {.features = kDraw, .number = 2});
  ASSERT_TRUE(make_host(Options{}));
  host_->view().set_panel_visible(true);
  const auto played = host_->play_disc(first);
  ASSERT_TRUE(played) << played.error();
  EXPECT_EQ(*played, "Playing " + first.string());
  EXPECT_EQ(panel().properties().disc_status, *played);
  EXPECT_FALSE(host_->view().panel_visible());
  qel_host::game::Game* game = host_->game();
  ASSERT_NE(game, nullptr);

  const auto changed = host_->play_disc(second);
  ASSERT_TRUE(changed) << changed.error();
  EXPECT_EQ(*changed, "Disc 2 is in the changer for the game's disc changes.");
  EXPECT_EQ(panel().properties().disc_status, *changed);
  EXPECT_EQ(host_->game(), game);

  const fs::path junk = root_.path() / "junk.bin";
  kit::write_file(junk, kit::Bytes(2352 * 20, 0));
  const auto refused = host_->play_disc(junk);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), junk.string() + ": no ISO9660 primary volume descriptor at sector 16");
  EXPECT_EQ(panel().properties().error, refused.error());
  EXPECT_EQ(panel().properties().disc_status, *changed);
}

TEST_F(HostTest, APadOpensThePanelPicksASectionAndClosesItWithoutReachingTheGame) {
  write_disc(data_ / "discs" / "game.bin");
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  ASSERT_TRUE(make_host(options));
  VirtualPad pad;
  SDL_PumpEvents();
  while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
  ASSERT_EQ(host_->view().gamepads().size(), 1u);
  const auto pad_word = [this] {
    return host_->game()->session().runtime().services().pads.ports[0].buttons;
  };
  pad.press(SDL_CONTROLLER_BUTTON_BACK);
  pad.press(SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_TRUE(host_->view().panel_visible());
  pad.release(SDL_CONTROLLER_BUTTON_BACK);
  pad.release(SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(frame_after_a_period());
  // South first only puts the focus into the panel; it stays held from here on.
  pad.press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  pad.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(panel().panel().get_selected_section(), qel_ui::panel::kGraphicsSection);
  pad.release(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_TRUE(host_->view().panel_visible());

  pad.press(SDL_CONTROLLER_BUTTON_B);
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_FALSE(host_->view().panel_visible()) << "East closes the panel";
  pad.release(SDL_CONTROLLER_BUTTON_B);
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(frame_after_a_period());
    EXPECT_EQ(pad_word(), 0u) << "frame " << i << " with South held since the panel was open";
  }
  pad.release(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  pad.press(SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_NE(pad_word(), 0u) << "pressed anew, South reaches the game";
}

TEST(Chosen, SendsTheFirstUtf8PathOrNone) {
  struct Case {
    qel_host::sdl::DialogPaths paths;
    std::optional<std::string> sent;
  };
  const std::vector<Case> cases = {
      {std::vector<std::string>{"/a.cue", "/b.cue"}, "/a.cue"},
      {std::vector<std::string>{}, std::nullopt},
      {std::unexpected(std::string("no zenity")), std::nullopt},
      {std::vector<std::string>{"/\xFF.cue"}, std::nullopt},
  };
  for (const Case& c : cases) {
    auto [sender, receiver] = DiscChoices::make();
    chosen(sender, c.paths);
    const auto got = receiver.try_receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.sent);
    EXPECT_FALSE(receiver.try_receive());
  }
}

TEST(StatsLine, NamesEveryPhaseOncePerSecondAndNeverGoesBackInTime) {
  const Instant t0 = 100s;
  Stats stats(t0);
  // The game mark before the app mark counts as the app mark: no phase is negative.
  const Stats::Marks marks{t0, t0 - 5ms, t0 + 2ms, t0 + 3ms, t0 + 4ms, t0 + 10ms, t0 + 30ms};
  EXPECT_FALSE(stats.record(marks, 2, t0 + 30ms));
  const auto later = t0 + 1s;
  const Stats::Marks second{later,       later + 1ms, later + 1ms, later + 2ms,
                            later + 2ms, later + 3ms, later + 4ms};
  const auto line = stats.record(second, 1, later + 5ms);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            "qel-desktop stats: 2 iterations, 3 game frames, 1 over 20 ms; ms mean/worst: "
            "app 0.50/1.0, game 1.00/2.0, take 1.00/1.0, acquire 0.50/1.0, render 3.50/6.0, "
            "present 10.50/20.0, loop 17.50/30.0\n");
  // A new period starts from zero.
  EXPECT_FALSE(stats.record(second, 1, later + 6ms));

  // With a game's sound: the underruns of the period, and the queue's mean and largest fill
  // (8,820 bytes are 50 ms); the period begun at `later` + 5 ms ends past a second.
  const auto at = [](Instant t) { return Stats::Marks{t, t, t, t, t, t, t}; };
  EXPECT_FALSE(stats.record(at(later + 500ms), 1, later + 500ms, Stats::Audio{2, 8'820}));
  const auto audio_line =
      stats.record(at(later + 1010ms), 1, later + 1010ms, Stats::Audio{5, 17'640});
  ASSERT_TRUE(audio_line);
  EXPECT_TRUE(audio_line->ends_with("; audio 5 underruns, queue ms mean/largest 75.0/100.0\n"))
      << *audio_line;
  const auto next_line = stats.record(at(later + 2020ms), 0, later + 2020ms, Stats::Audio{6, 0});
  ASSERT_TRUE(next_line);
  EXPECT_TRUE(next_line->ends_with("; audio 1 underruns, queue ms mean/largest 0.0/0.0\n"))
      << *next_line;
}

TEST(HostWait, TheTimeOutIsTheDurationInWholeMillisecondsRoundedUpAndCapped) {
  struct Case {
    std::chrono::nanoseconds duration;
    std::optional<std::int32_t> time_out;
  };
  const Case cases[] = {
      {0ns, std::nullopt},
      {-5ms, std::nullopt},
      {std::chrono::nanoseconds::min(), std::nullopt},
      {1ns, 1},
      {1ms, 1},
      {1ms + 1ns, 2},
      {kFramePeriod, 17},
      {2147483647ms, 2147483647},
      {2147483647ms + 1ns, 2147483647},
      {std::chrono::nanoseconds::max(), 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Host::wait_time_out(c.duration), c.time_out) << c.duration.count() << " ns";
  }
}

TEST_F(HostTest, TheWaitPassesItsTimeOutToTheClockAndNothingForNoTime) {
  ASSERT_TRUE(make_host(Options{}));
  host_->wait(0ns);
  host_->wait(-5ms);
  EXPECT_TRUE(waits_.empty());
  host_->wait(40ms);
  EXPECT_EQ(waits_, (std::vector<std::optional<std::int32_t>>{40}));
  EXPECT_EQ(time_, 40ms);
}

TEST_F(HostTest, SdlsEventWaitEndsAtAQueuedEventAndLeavesItQueued) {
  while (qel_host::sdl::poll_event()) {
  }
  SDL_Event user{};
  user.type = SDL_USEREVENT;
  ASSERT_EQ(SDL_PushEvent(&user), 1);
  // With the event queued neither wait blocks; a wait that took it would leave none to peek.
  const HostClock program;
  for (const std::optional<std::int32_t> time_out :
       {std::optional<std::int32_t>(5000), std::optional<std::int32_t>()}) {
    program.wait(time_out);
    SDL_Event queued;
    EXPECT_EQ(SDL_PeepEvents(&queued, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
  }
}

// The frame counter's chip at the view's corner, 8 pixels in at scale 1, blended over what lies
// under it (the letterbox beside the game picture), against the window's golden.
TEST_F(HostTest, TheFrameCounterShowsAtTheCornerOverThePicture) {
  write_disc(data_ / "discs" / "game.bin");
  ASSERT_TRUE(
      settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::ShowFps{true}}));
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  ASSERT_TRUE(make_host(options));
  for (int i = 0; i < 20; i++) ASSERT_TRUE(frame_after_a_period());
  ASSERT_TRUE(host_->view().overlay().showing());
  ASSERT_EQ(panel().properties().scale_factor, 1.0f) << "the suite's screen is at scale 1";
  const auto screen = server_->capture_root();
  ASSERT_TRUE(screen) << screen.error();
  int left = 0, top = 0;
  SDL_GetWindowPosition(window_->sdl_window(), &left, &top);
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &screen->rgba[(std::size_t{top + y} * screen->width + left + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Under the chip, beside it: the same letterbox.
  const auto under = pixel(4, 60);
  EXPECT_EQ(pixel(8 + 88 + 4, 20), under);
  const auto blended = [&](std::uint32_t argb) {
    const double a = (argb >> 24) / 255.0;
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) {
      const double c = (argb >> (16 - 8 * i)) & 0xFF;
      out[i] = static_cast<int>(std::lround(c * a + under[i] * (1 - a)));
    }
    return out;
  };
  const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 2) return false;
    return true;
  };
  EXPECT_TRUE(near(pixel(8 + 4, 8 + 16), blended(0xF014171C))) << "the chip's fill";
  EXPECT_TRUE(near(pixel(8, 8 + 16), blended(0x24FFFFFF))) << "the chip's border";
  qel_toolkit::Frame cut{112, 48, std::vector<std::uint8_t>(112 * 48 * 4)};
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 112; ++x) {
      const auto p = pixel(x, y);
      std::uint8_t* to = &cut.rgba[(std::size_t{y} * 112 + x) * 4];
      to[0] = static_cast<std::uint8_t>(p[0]), to[1] = static_cast<std::uint8_t>(p[1]);
      to[2] = static_cast<std::uint8_t>(p[2]), to[3] = 255;
    }
  }
  auto matched = qel_toolkit_testkit::match_golden(
      cut, std::filesystem::path(QEL_DESKTOP_OVERLAY_GOLDEN) / "counter_corner.png",
      std::filesystem::path(QEL_DESKTOP_TEST_OUTPUT) / "overlay", {2, 0.0005});
  EXPECT_TRUE(matched) << matched.error().message;
}

// The SaveState shortcut's result on the overlay: the "State saved" card on the screen for 4 s
// of the suite's clock, then gone.
TEST_F(HostTest, TheSaveStateShortcutShowsStateSavedForFourSeconds) {
  write_disc(data_ / "discs" / "game.bin");
  Options options;
  options.disc = data_ / "discs" / "game.bin";
  ASSERT_TRUE(make_host(options));
  for (int i = 0; i < 5; i++) ASSERT_TRUE(frame_after_a_period());
  const auto card_pixel = [&] {
    const auto screen = server_->capture_root();
    EXPECT_TRUE(screen) << screen.error();
    int left = 0, top = 0;
    SDL_GetWindowPosition(window_->sdl_window(), &left, &top);
    const std::uint8_t* p =
        &screen->rgba[(std::size_t{top + 8u + 16} * screen->width + left + 8 + 4) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto before = card_pixel();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = SDL_GetWindowID(window_->sdl_window());
  key.key.keysym.scancode = SDL_SCANCODE_F5;
  key.key.keysym.sym = SDLK_F5;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  key.type = SDL_KEYUP;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
  auto& overlay = static_cast<qel_ui::bridge::FrameRateBridge&>(host_->view().overlay());
  ASSERT_TRUE(frame_after_a_period());
  ASSERT_EQ(overlay.ui().notice(), "State saved");
  const Instant shown = time_;
  const auto during = card_pixel();
  EXPECT_NE(during, before) << "the card covers the corner";
  // The chip's fill over what lay there.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(during[i],
                std::lround(((0x14171C >> (16 - 8 * i)) & 0xFF) * (0xF0 / 255.0) +
                            before[i] * (1 - 0xF0 / 255.0)),
                2);
  time_ = shown + 3900ms - qel_host::game::kFramePeriod;
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(overlay.ui().notice(), "State saved");
  EXPECT_EQ(card_pixel(), during);
  time_ = shown + 4100ms - qel_host::game::kFramePeriod;
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_FALSE(overlay.ui().notice());
  EXPECT_EQ(card_pixel(), before);
}

}  // namespace
}  // namespace qel_desktop::testing
