// The main loop on a device that draws slowly, its clock and the device's drawing (and the
// surface's images, for one that presents slowly) scripted: keys read at every game frame while
// a picture is drawn, all that came at once together, command lines answered within a frame in
// every wait on the device and those of its last look before the run ends, game time kept
// through pictures of any length, a lost device ending the wait, a picture skipped while frames
// are owed, the frames run while a picture draws shown by the next, an unchanging screen not
// drawn again and its frames still counted for --exit-after-frames, as is every period a slow
// picture stands and every period of a wait, and of a stall the second the game keeps; a game
// that runs nothing waking the loop once a period, two pictures in turn each drawn, and the Auto
// scale fitted to what the device draws in time.

#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <map>

#include "host_fixture.h"

namespace qel_desktop::testing {
namespace {

using namespace std::chrono_literals;
using qel_host::game::kFramePeriod;
namespace graphics = qel_settings::graphics;

class SlowDevice : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    write_disc(data_ / "discs" / "game.bin");
    options_.disc = data_ / "discs" / "game.bin";
  }

  // Each picture takes `drawing()` of the clock to draw, passed in the waits the host makes
  // for it; `watch` runs at each look at the device. A picture still drawing when a later one
  // is handed to the device was presented before it was drawn.
  void script_device(
      std::function<Instant()> drawing, std::function<void()> watch = [] {}) {
    drawn_ = [this, drawing = std::move(drawing), watch = std::move(watch)](
                 qel_gfx::Device& device, std::uint64_t submission,
                 Instant most) -> std::expected<bool, std::string> {
      if (!left_.contains(submission)) {
        for (const auto& [earlier, left] : left_) unfinished_ += left.count() > 0;
        left_.clear();
        left_[submission] = drawing();
        pictures_++;
      }
      Instant& left = left_[submission];
      const Instant step = std::min(most, left);
      time_ += step;
      left -= step;
      watch();
      return left.count() == 0 && device.finished(submission, 10s).value_or(true);
    };
  }

  // Each image the surface gives comes `holding()` of the clock after it is first asked for
  // (the display still shows the pictures before: a device that presents slowly), passed in the
  // waits the host makes for it; `watch` runs at each look.
  void script_surface(
      std::function<Instant()> holding, std::function<void()> watch = [] {}) {
    acquired_ = [this, holding = std::move(holding), watch = std::move(watch)](
                    qel_host::Presenter& presenter, qel_render::gpu::Gpu& gpu,
                    const qel_host::WindowView& window,
                    Instant most) -> std::expected<qel_host::Acquired, std::string> {
      if (!held_) {
        held_ = holding();
        images_++;
      }
      const Instant step = std::min(most, *held_);
      time_ += step;
      *held_ -= step;
      watch();
      if (held_->count() > 0) return qel_host::Acquired{std::nullopt, true};
      held_.reset();
      return presenter.acquire(gpu, window);
    };
  }

  std::uint16_t pad_word() {
    return host_->game()->session().runtime().services().pads.ports[0].buttons;
  }
  std::uint64_t periods() const { return static_cast<std::uint64_t>(time_ / kFramePeriod); }
  // One turn of the frame work after `elapsed`, not active: whether it presented.
  bool turn(Instant elapsed) {
    time_ += elapsed;
    const auto presented = host_->frame(*window_, false, false);
    EXPECT_TRUE(presented) << presented.error();
    return presented.value_or(false);
  }
  ::testing::AssertionResult use(graphics::Renderer renderer, std::uint8_t scale = 0) {
    graphics::Graphics g = settings_->settings().graphics;
    g.renderer = renderer;
    g.internal_scale = scale;
    const auto applied =
        settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}});
    if (!applied) return ::testing::AssertionFailure() << applied.error().message();
    return ::testing::AssertionSuccess();
  }

  Options options_;
  std::map<std::uint64_t, Instant> left_;
  std::uint64_t pictures_ = 0;
  std::uint64_t unfinished_ = 0;
  // The time the image asked for is still held, and the images asked for.
  std::optional<Instant> held_;
  std::uint64_t images_ = 0;
};

// Presses pushed a quarter of the way into a picture that takes 200 ms reach the game's pad
// within two frames, not a picture later; keys pressed together reach it together: each frame
// reads every event that came before it.
TEST_F(SlowDevice, KeysAreReadAtEveryFrameWhileAPictureIsDrawn) {
  struct Key {
    SDL_Scancode scancode;
    SDL_Keycode sym;
  };
  const std::vector<std::vector<Key>> cases = {
      {{SDL_SCANCODE_E, SDLK_e}},
      {{SDL_SCANCODE_E, SDLK_e}, {SDL_SCANCODE_F, SDLK_f}},
  };
  for (const std::vector<Key>& keys : cases) {
    SCOPED_TRACE(std::to_string(keys.size()) + " keys");
    time_ = Instant(0);
    left_.clear();
    pictures_ = 0;
    std::optional<std::uint64_t> pressed_at, seen_at;
    std::uint16_t seen = 0;
    Instant picture_began{0};
    script_device(
        [&] {
          picture_began = time_;
          return Instant(200ms);
        },
        [&] {
          if (!pressed_at && pictures_ == 3 && time_ - picture_began >= 50ms) {
            for (const Key& k : keys) {
              SDL_Event key{};
              key.type = SDL_KEYDOWN;
              key.key.windowID = SDL_GetWindowID(window_->sdl_window());
              key.key.keysym.scancode = k.scancode;
              key.key.keysym.sym = k.sym;
              SDL_PushEvent(&key);
            }
            pressed_at = frames();
          }
          if (pressed_at && !seen_at && pad_word() != 0) {
            seen_at = frames();
            seen = pad_word();
          }
        });
    Options options = options_;
    options.exit_at_frame = 60;
    ASSERT_TRUE(make_host(options));
    const auto ran = host_->run(*window_, options);
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_TRUE(pressed_at);
    ASSERT_TRUE(seen_at) << "the press never reached the game";
    EXPECT_LE(*seen_at - *pressed_at, 2u) << "pressed at frame " << *pressed_at;
    EXPECT_EQ(std::popcount(seen), static_cast<int>(keys.size())) << "the pad word " << seen;
    host_.reset();
    while (qel_host::sdl::poll_event()) {
    }
  }
}

// A command line that arrives a quarter of the way into a wait on the device of 200 ms, for a
// picture to be drawn or for the surface to give an image (a device that presents slowly), is
// answered within a game frame, as a key is read, not once the wait is over, while the game
// keeps its pace. The next turn then runs at once, as after any command: it does not sleep
// before it looks at the device again.
TEST_F(SlowDevice, CommandsAreAnsweredWithinAFrameInEveryWaitOnTheDevice) {
  enum class Slow { Drawing, Image };
  for (const Slow slow : {Slow::Drawing, Slow::Image}) {
    SCOPED_TRACE(slow == Slow::Drawing ? "a picture drawn in 200 ms" : "an image given in 200 ms");
    time_ = Instant(0);
    left_.clear();
    held_.reset();
    pictures_ = images_ = 0;
    waits_.clear();
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    std::FILE* replies = std::tmpfile();
    ASSERT_NE(replies, nullptr);
    const auto replied = [replies] {
      struct stat written {};
      return ::fstat(::fileno(replies), &written) == 0 && written.st_size > 0;
    };
    // The slow waits, counted as they begin: the line comes in the third.
    const auto slow_ones = [&] { return slow == Slow::Drawing ? pictures_ : images_; };
    std::optional<Instant> sent_at, answered_at, waited_until, next_began;
    std::optional<std::size_t> waits_then, waits_before_next;
    std::int64_t most_behind = 0;
    Instant began{0};
    const auto waited = [&] {
      began = time_;
      if (slow_ones() == 3) {
        next_began = time_;
        waits_before_next = waits_.size();
      }
      return Instant(200ms);
    };
    const auto watch = [&] {
      // The game is held at its exit frame for the last wait.
      if (frames() < 60) {
        most_behind = std::max(most_behind, static_cast<std::int64_t>(periods()) -
                                                static_cast<std::int64_t>(frames()));
      }
      if (!sent_at && slow_ones() == 3 && time_ - began >= 50ms) {
        const std::string line = R"({"cmd":"status"})"
                                 "\n";
        ASSERT_EQ(::write(lines[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        // The reader's thread hands the line over; the loop finds it at its next look.
        ASSERT_TRUE(host_->control()->wait_for(1, std::chrono::seconds(20)));
        sent_at = time_;
      }
      if (sent_at && !answered_at && replied()) answered_at = time_;
      if (slow_ones() == 3 && time_ - began == 200ms) {
        waited_until = time_;
        waits_then = waits_.size();
      }
    };
    drawn_ = nullptr;
    acquired_ = nullptr;
    if (slow == Slow::Drawing) {
      script_device(waited, watch);
    } else {
      script_surface(waited, watch);
    }
    Options options = options_;
    options.exit_at_frame = 60;
    ASSERT_TRUE(make_host(options));
    host_->set_control(qel_host::Control::spawn_reading(lines[0], replies));
    const auto ran = host_->run(*window_, options);
    ASSERT_TRUE(ran) << ran.error();
    ::close(lines[1]);
    ASSERT_TRUE(sent_at);
    ASSERT_TRUE(answered_at) << "the command was not answered while the device was waited on";
    EXPECT_LE(*answered_at - *sent_at, kFramePeriod);
    EXPECT_LE(most_behind, 1) << "the game fell behind the clock";
    ASSERT_TRUE(waited_until && next_began);
    EXPECT_EQ(*next_began, *waited_until) << "the turn after the command slept first";
    EXPECT_EQ(waits_before_next, waits_then);
    std::rewind(replies);
    char text[4096] = {};
    ASSERT_NE(std::fgets(text, sizeof text, replies), nullptr);
    const auto reply =
        qel_core::json::parse_value(std::string_view(text).substr(0, std::strlen(text) - 1));
    ASSERT_TRUE(reply) << text;
    EXPECT_NE(qel_core::json::member(*reply, "renderer"), nullptr) << "the status reply: " << text;
    std::fclose(replies);
    host_.reset();
    while (qel_host::sdl::poll_event()) {
    }
  }
}

// A command line that comes during the last look at the device, the one that finds it ready, is
// answered before the step it was ready for: on the run's last turn too, which the run ends
// after, whether that look is for the surface's image (--exit-after-frames 1) or for the
// picture's drawing on the turn the game reaches --exit-at-frame.
TEST_F(SlowDevice, ALineThatComesDuringTheLastLookIsAnsweredBeforeTheRunEnds) {
  enum class Slow { Drawing, Image };
  for (const Slow slow : {Slow::Drawing, Slow::Image}) {
    SCOPED_TRACE(slow == Slow::Drawing ? "the last picture's drawing" : "the last image");
    time_ = Instant(0);
    left_.clear();
    held_.reset();
    pictures_ = images_ = 0;
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    std::FILE* replies = std::tmpfile();
    ASSERT_NE(replies, nullptr);
    bool sent = false;
    const auto send = [&] {
      sent = true;
      const std::string line = R"({"cmd":"status"})"
                               "\n";
      ASSERT_EQ(::write(lines[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
      ASSERT_TRUE(host_->control()->wait_for(1, std::chrono::seconds(20)));
    };
    drawn_ = nullptr;
    acquired_ = nullptr;
    Options options = options_;
    if (slow == Slow::Image) {
      options.exit_after_frames = 1;
      script_surface([] { return Instant(200ms); },
                     [&] {
                       if (!sent && held_->count() == 0) send();
                     });
    } else {
      options.exit_at_frame = 60;
      script_device([] { return Instant(200ms); },
                    [&] {
                      if (!sent && frames() >= 60 && left_.begin()->second.count() == 0) send();
                    });
    }
    ASSERT_TRUE(make_host(options));
    host_->set_control(qel_host::Control::spawn_reading(lines[0], replies));
    const auto ran = host_->run(*window_, options);
    ASSERT_TRUE(ran) << ran.error();
    ::close(lines[1]);
    ASSERT_TRUE(sent);
    struct stat written {};
    ASSERT_EQ(::fstat(::fileno(replies), &written), 0);
    EXPECT_GT(written.st_size, 0) << "the line was not answered before the run ended";
    std::fclose(replies);
    host_.reset();
    while (qel_host::sdl::poll_event()) {
    }
  }
}

// The frames that ran while a picture was drawn are shown by the next picture, even when the
// game runs no more (held at its limit, reached during the drawing): the window then shows the
// console's newest picture, once, and nothing after it.
TEST_F(SlowDevice, FramesRunWhileAPictureIsDrawnAreShownNext) {
  constexpr std::uint64_t kLimit = 20;
  for (const auto renderer : {graphics::Renderer::Original, graphics::Renderer::Ostravel}) {
    SCOPED_TRACE(renderer == graphics::Renderer::Original ? "Original" : "Ostravel");
    time_ = Instant(0);
    left_.clear();
    pictures_ = 0;
    ASSERT_TRUE(use(renderer));
    std::uint64_t frames_at_drawing = 0;
    bool reached_while_drawing = false;
    script_device(
        [&] {
          frames_at_drawing = frames();
          return Instant(100ms);
        },
        [&] { reached_while_drawing |= frames_at_drawing < kLimit && frames() >= kLimit; });
    ASSERT_TRUE(make_host(options_));
    host_->game()->frame_limit = kLimit;
    std::uint64_t turns = 0;
    while (!reached_while_drawing && turns++ < 1000) turn(0ns);
    ASSERT_TRUE(reached_while_drawing) << "the limit came between pictures";
    ASSERT_EQ(frames(), kLimit);
    std::uint64_t pictures = 0;
    const Instant reached = time_;
    while (time_ < reached + 1s && turns++ < 20'000) pictures += turn(0ns);
    EXPECT_EQ(pictures, 1u) << "the newest frame, once";
    const auto console = host_->game()->display();
    ASSERT_TRUE(console);
    auto screen = server_->capture_root();
    ASSERT_TRUE(screen) << screen.error();
    const auto shown = most_common(screen->rgba), drawn = most_common(console->pixels);
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR(shown >> shift & 0xFF, drawn >> shift & 0xFF, 8)
          << std::hex << "window " << shown << ", console " << drawn;
    }
    host_.reset();
  }
}

// However long a picture takes, the game's frames run at the console's pace while it is drawn
// and the picture is presented once drawn, the next begun at once with the frames that ran
// meanwhile, so that the device draws all the time; where drawing costs nothing the loop keeps
// the console's own pace, a frame and a picture a period.
TEST_F(SlowDevice, GameTimeHoldsThroughPicturesOfAnyLength) {
  for (const Instant drawing :
       {Instant(0), kFramePeriod, Instant(40ms), Instant(1s), Instant(3s)}) {
    SCOPED_TRACE(std::to_string(drawing.count()) + " ns a picture");
    time_ = Instant(0);
    pictures_ = unfinished_ = 0;
    left_.clear();
    std::int64_t most_behind = 0;
    const auto behind = [this] {
      return static_cast<std::int64_t>(periods()) - static_cast<std::int64_t>(frames());
    };
    script_device([drawing] { return drawing; },
                  [&] { most_behind = std::max(most_behind, behind()); });
    ASSERT_TRUE(make_host(options_));
    // A loop that stops passing time ends as a failure, not a hang.
    for (int k = 0; time_ < 10s; k++) {
      ASSERT_LT(k, 20'000) << "turns that pass no time";
      turn(0ns);
      most_behind = std::max(most_behind, behind());
    }
    EXPECT_EQ(unfinished_, 0u) << "pictures presented before they were drawn";
    EXPECT_LE(most_behind, 1) << "the game fell behind the clock";
    EXPECT_LE(frames(), periods());
    if (drawing.count() == 0) {
      EXPECT_NEAR(static_cast<double>(pictures_), static_cast<double>(frames()), 1.0);
    }
    if (drawing.count() > 0) {
      EXPECT_GE(pictures_ + 2, static_cast<std::uint64_t>(10s / drawing)) << "pictures drawn";
    }
    if (drawing >= 1s) {
      EXPECT_LE(pictures_, static_cast<std::uint64_t>(10s / drawing) + 1);
    }
    host_.reset();
  }
}

// A device that is lost never draws the picture: its answer ends the wait, and the game's
// frames ran until then.
TEST_F(SlowDevice, ALostDeviceEndsTheWait) {
  std::uint64_t looks_after_loss = 0;
  const Instant lost_at = 2s;
  drawn_ = [&](qel_gfx::Device&, std::uint64_t, Instant most) -> std::expected<bool, std::string> {
    if (time_ >= lost_at) {
      // A loop that does not take the answer looks again and again; end it as a failure.
      if (++looks_after_loss > 1000) {
        ADD_FAILURE() << "the host kept waiting on a lost device";
        return true;
      }
      return std::unexpected(std::string("vkWaitForFences failed with Vulkan result -4"));
    }
    time_ = std::min(lost_at, time_ + most);
    return false;
  };
  ASSERT_TRUE(make_host(options_));
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(looks_after_loss, 1u);
  EXPECT_GE(frames() + 1, periods());
  EXPECT_LE(frames(), periods());
  EXPECT_GE(frames(), 110u);
}

// Frames owed after a stall run before the next picture: a turn that leaves the game behind
// presents nothing unless its last picture is a tenth of a second old; the next turn runs what
// is owed and presents.
TEST_F(SlowDevice, APictureWaitsWhileFramesAreOwed) {
  struct Case {
    std::uint64_t stalled;  // periods
    bool presented;
  };
  // Four owed periods run a turn: five leave one owed 83 ms after the last picture, seven leave
  // three owed 117 ms after it.
  for (const Case c : {Case{5, false}, Case{7, true}, Case{3, true}}) {
    SCOPED_TRACE(c.stalled);
    time_ = Instant(0);
    left_.clear();
    script_device([] { return Instant(0); });
    ASSERT_TRUE(make_host(options_));
    ASSERT_TRUE(frame_after_a_period());
    ASSERT_TRUE(turn(kFramePeriod)) << "each frame a new picture";
    const std::uint64_t before = frames();
    EXPECT_EQ(turn(kFramePeriod * static_cast<std::int64_t>(c.stalled)), c.presented);
    EXPECT_EQ(frames() - before, std::min<std::uint64_t>(c.stalled, 4));
    if (!c.presented) {
      EXPECT_TRUE(turn(0ns));
      EXPECT_EQ(frames(), periods());
    }
    host_.reset();
  }
}

// What stays the same is not drawn again: a game held at its last frame, or one whose frames
// draw the same picture, under either renderer, and with the panel open over it once the panel
// has settled; the scene without a game shows twenty pictures a second. An exposed window is
// drawn once more.
TEST_F(SlowDevice, AnUnchangingScreenIsNotDrawnAgain) {
  enum class Play { None, Held, Still };
  struct Case {
    const char* name;
    Play play;
    graphics::Renderer renderer;
    bool panel;
    std::uint64_t most_pictures;  // in the second after it settled
  };
  const Case cases[] = {
      {"held, Original", Play::Held, graphics::Renderer::Original, false, 0},
      {"held, Ostravel", Play::Held, graphics::Renderer::Ostravel, false, 0},
      {"held under the panel", Play::Held, graphics::Renderer::Original, true, 0},
      {"still, Original", Play::Still, graphics::Renderer::Original, false, 0},
      {"still, Ostravel", Play::Still, graphics::Renderer::Ostravel, false, 0},
      {"no disc", Play::None, graphics::Renderer::Ostravel, false, 21},
      {"no disc under the panel", Play::None, graphics::Renderer::Ostravel, true, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time_ = Instant(0);
    ASSERT_TRUE(use(c.renderer));
    Options options;
    if (c.play != Play::None) {
      options.disc = write_disc(data_ / "discs" / "game.bin",
                                Game{c.play == Play::Still ? kDraw | kStill : kDraw});
    }
    options.show_settings = c.panel;
    ASSERT_TRUE(make_host(options));
    if (c.play == Play::Held) host_->game()->frame_limit = 10;
    // Two seconds to settle: the game runs to its limit, the panel's fades end. The loop's own
    // waits pass the time; a loop that stops passing it ends as a failure, not a hang.
    std::uint64_t pictures = 0, turns = 0;
    while (time_ < 2s && turns++ < 20'000) turn(0ns);
    const Instant settled = time_;
    const std::uint64_t frames_settled = c.play == Play::None ? 0 : frames();
    while (time_ < settled + 1s && turns++ < 20'000) pictures += turn(0ns);
    ASSERT_LT(turns, 20'000u) << "turns that pass no time";
    EXPECT_LE(pictures, c.most_pictures);
    if (c.play == Play::None) {
      EXPECT_GE(pictures, c.most_pictures - 2) << "the scene turns";
    }
    if (c.play == Play::Still) {
      EXPECT_GE(frames() - frames_settled, 59u) << "the game plays on";
    }
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.windowID = SDL_GetWindowID(window_->sdl_window());
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
    EXPECT_TRUE(turn(kFramePeriod)) << "the exposed window is drawn again";
    host_.reset();
  }
}

// Two pictures in turn (a flicker) repeat their drawing every other frame, yet every frame shows
// another picture: each is drawn, under either renderer.
TEST_F(SlowDevice, TwoPicturesInTurnAreEachDrawn) {
  options_.disc = write_disc(data_ / "discs" / "game.bin", Game{kDraw | kTwoInTurn});
  for (const auto renderer : {graphics::Renderer::Original, graphics::Renderer::Ostravel}) {
    SCOPED_TRACE(renderer == graphics::Renderer::Original ? "Original" : "Ostravel");
    time_ = Instant(0);
    ASSERT_TRUE(use(renderer));
    ASSERT_TRUE(make_host(options_));
    std::uint64_t pictures = 0, turns = 0;
    while (time_ < 1s && turns++ < 20'000) turn(0ns);
    const std::uint64_t frames_before = frames();
    while (time_ < 2s && turns++ < 20'000) pictures += turn(0ns);
    ASSERT_LT(turns, 20'000u) << "turns that pass no time";
    EXPECT_GE(pictures + 1, frames() - frames_before);
    EXPECT_GE(pictures, 55u);
    host_.reset();
  }
}

// A still screen still counts its frames: the window shows one each display period, drawn
// again or not, so that --exit-after-frames ends on a held game under either renderer, in about
// as many periods as it names, with the picture on show as its screenshot.
TEST_F(SlowDevice, ExitAfterFramesEndsOnAStillScreen) {
  for (const auto renderer : {graphics::Renderer::Original, graphics::Renderer::Ostravel}) {
    SCOPED_TRACE(renderer == graphics::Renderer::Original ? "Original" : "Ostravel");
    time_ = Instant(0);
    ASSERT_TRUE(use(renderer));
    Options options = options_;
    options.exit_after_frames = 30;
    options.screenshot = root_.path() / "held.png";
    std::filesystem::remove(*options.screenshot);
    ASSERT_TRUE(make_host(options));
    host_->game()->frame_limit = 10;
    const auto ran = host_->run(*window_, options);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(frames(), 10u);
    EXPECT_EQ(host_->frames_shown(), 30u);
    EXPECT_LE(host_->iterations(), frames() + 1) << "a held game is not drawn again";
    const double periods =
        std::chrono::duration<double>(time_).count() * window_->refresh_rate().value_or(60);
    EXPECT_LE(periods, 32.0);
    const auto png = read_png(*options.screenshot);
    ASSERT_TRUE(png) << "the screenshot is written";
    std::size_t white = 0;
    for (std::size_t i = 0; i < png->rgba.size(); i += 4) {
      white += png->rgba[i] == 255 && png->rgba[i + 1] == 255 && png->rgba[i + 2] == 255;
    }
    EXPECT_GT(white, 2000u) << "the game's square";
    host_.reset();
  }
}

// A picture that takes several display periods to draw stands on show for each of them, and
// each counts for --exit-after-frames: the run ends after as many periods of game time as it
// names however slowly the device draws, under either renderer, no frame running past its end
// while the last picture draws. The periods a minimized window shows nothing do not count.
TEST_F(SlowDevice, ExitAfterFramesCountsEveryPeriodAPictureStands) {
  struct Case {
    const char* name;
    graphics::Renderer renderer;
    Instant drawing;
    std::uint64_t periods;
    bool minimized;
  };
  const Case cases[] = {
      {"Original, drawn at once", graphics::Renderer::Original, Instant(0), 60, false},
      {"Original, 36 ms", graphics::Renderer::Original, Instant(36ms), 60, false},
      {"Ostravel, 36 ms", graphics::Renderer::Ostravel, Instant(36ms), 60, false},
      {"Ostravel, 94 ms", graphics::Renderer::Ostravel, Instant(94ms), 60, false},
      // The end comes half way through the second picture.
      {"Ostravel, 1 s", graphics::Renderer::Ostravel, Instant(1s), 90, false},
      {"Ostravel, 94 ms, minimized a second", graphics::Renderer::Ostravel, Instant(94ms), 60,
       true},
  };
  SDL_Event minimized{}, restored{};
  minimized.type = restored.type = SDL_WINDOWEVENT;
  minimized.window.windowID = restored.window.windowID = SDL_GetWindowID(window_->sdl_window());
  minimized.window.event = SDL_WINDOWEVENT_MINIMIZED;
  restored.window.event = SDL_WINDOWEVENT_RESTORED;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time_ = Instant(0);
    left_.clear();
    pictures_ = unfinished_ = 0;
    ASSERT_TRUE(use(c.renderer));
    Instant hidden{0};
    script_device([&] {
      if (c.minimized && pictures_ == 4) SDL_PushEvent(&minimized);
      return c.drawing;
    });
    idle_ = [&] {
      time_ += 1s;
      hidden += 1s;
      SDL_PushEvent(&restored);
    };
    Options options = options_;
    options.exit_after_frames = c.periods;
    ASSERT_TRUE(make_host(options));
    const auto ran = host_->run(*window_, options);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(hidden, c.minimized ? 1s : 0s);
    EXPECT_NEAR(static_cast<double>(frames()), static_cast<double>(c.periods), 2.0)
        << "game frames";
    const double periods = std::chrono::duration<double>(time_ - hidden).count() *
                           window_->refresh_rate().value_or(60);
    EXPECT_GE(host_->frames_shown(), c.periods);
    EXPECT_LE(static_cast<double>(host_->frames_shown()), periods + 1.0);
    host_.reset();
  }
}

// A stall (the process stopped, the machine asleep) leaves the game a second of owed time and
// drops the rest, and the count of frames shown keeps as much: --exit-after-frames 600 with the
// clock stopped for 4 s at 2 s ends at game frame 600, as without the stop, under either
// renderer and however long a picture takes; a stop shorter than that second keeps all of it.
TEST_F(SlowDevice, ExitAfterFramesKeepsTheOwedTimeTheGameKeepsAfterAStall) {
  struct Case {
    const char* name;
    graphics::Renderer renderer;
    Instant drawing;
    Instant stopped;
  };
  const Case cases[] = {
      {"Original, 4 s", graphics::Renderer::Original, Instant(0), Instant(4s)},
      {"Ostravel, 36 ms a picture, 4 s", graphics::Renderer::Ostravel, Instant(36ms), Instant(4s)},
      {"Ostravel, 36 ms a picture, half a second", graphics::Renderer::Ostravel, Instant(36ms),
       Instant(500ms)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time_ = Instant(0);
    left_.clear();
    pictures_ = 0;
    ASSERT_TRUE(use(c.renderer));
    bool stopped = false;
    // The stop comes while a picture is drawn, as the process may be stopped anywhere.
    script_device([&] { return c.drawing; },
                  [&] {
                    if (stopped || time_ < 2s) return;
                    time_ += c.stopped;
                    stopped = true;
                  });
    Options options = options_;
    options.exit_after_frames = 600;
    ASSERT_TRUE(make_host(options));
    const auto ran = host_->run(*window_, options);
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(stopped);
    EXPECT_NEAR(static_cast<double>(frames()), 600.0, 2.0) << "game frames";
    host_.reset();
  }
}

// Each wait counts the display periods it spans: without a disc the loop sleeps three periods
// between the test scene's pictures, and --exit-after-frames 60 ends after 60 periods of the
// clock, not 60 waits.
TEST_F(SlowDevice, ExitAfterFramesCountsThePeriodsOfEachWait) {
  ASSERT_TRUE(make_host(Options{}));
  Options options;
  options.exit_after_frames = 60;
  const auto ran = host_->run(*window_, options);
  ASSERT_TRUE(ran) << ran.error();
  const double periods =
      std::chrono::duration<double>(time_).count() * window_->refresh_rate().value_or(60);
  EXPECT_LE(host_->iterations() * 2, 60u) << "the loop waited between the scene's pictures";
  EXPECT_NEAR(periods, 60.0, 3.0);
}

// A game that runs nothing when it is due (stopped by an error, or held at its last frame)
// wakes the loop once a display period, not at every millisecond; the panel the error opens
// asks for no more.
TEST_F(SlowDevice, AGameThatRunsNothingWakesTheLoopOnceAPeriod) {
  struct Case {
    const char* name;
    Game game;
    std::optional<std::uint64_t> limit;
  };
  const Case cases[] = {
      {"stopped by an error at frame 10", Game{kDraw, 10}, std::nullopt},
      {"held at frame 10", Game{}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time_ = Instant(0);
    waits_.clear();
    Options options;
    options.disc = write_disc(data_ / "discs" / "game.bin", c.game);
    ASSERT_TRUE(make_host(options));
    if (c.limit) host_->game()->frame_limit = c.limit;
    std::uint64_t turns = 0;
    while (time_ < 2s && turns++ < 20'000) turn(0ns);
    ASSERT_LT(frames(), 12u) << "the game runs nothing";
    const std::size_t waits_settled = waits_.size();
    while (time_ < 3s && turns++ < 20'000) turn(0ns);
    ASSERT_LT(turns, 20'000u) << "turns that pass no time";
    EXPECT_LE(waits_.size() - waits_settled, 62u) << "waits in a second";
    host_.reset();
  }
}

// Auto on the suite's software device starts at scale 1; a device that draws fast steps it up to
// what the window asks (4 for 800 rows), one that then draws slowly steps it down to the scale
// whose pictures fit the period, and the panel names the scale. A chosen scale is kept however
// slowly the device draws.
TEST_F(SlowDevice, AutoFitsTheScaleToWhatTheDeviceDrawsInTime) {
  Instant at_one = 100us;
  script_device([&] {
    const auto& config = host_->view().game_view().config();
    const std::uint32_t scale = config ? config->scale : 1;
    return at_one * scale * scale;
  });
  ASSERT_TRUE(make_host(options_));
  ASSERT_TRUE(host_->gpu().adapter.info().cpu) << "the suite's device draws in software";
  const auto scale = [this] { return host_->view().game_view().config()->scale; };
  ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(scale(), 1u);
  EXPECT_EQ(panel().properties().auto_scale, 1);
  for (int i = 0; i < 600 && scale() < 4; i++) ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(scale(), 4u);
  EXPECT_EQ(panel().properties().auto_scale, 4);
  // 32 ms at 4 and 18 ms at 3 overrun the period; 8 ms at 2 fit it.
  at_one = 2ms;
  for (int i = 0; i < 100; i++) ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(scale(), 2u);
  EXPECT_EQ(panel().properties().auto_scale, 2);
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, 4));
  for (int i = 0; i < 100; i++) ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(scale(), 4u) << "the player's own scale";
  EXPECT_EQ(panel().properties().auto_scale, 0) << "Auto is not chosen";
}

}  // namespace
}  // namespace qel_desktop::testing
