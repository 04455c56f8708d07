// The README's route as the desktop's enhanced view shows it, beside the console's picture of
// the same frame: the boot logo through its hold as the window shows it, drawn again or not,
// when the game draws nothing and the view shows what video memory holds; the whole route at
// the console's limits played by the program's own loop on a device whose pictures take several
// periods, every picture presented the console's picture, and the moves on a still screen
// apart; the rows below a battle's picture after a switch within it; map 1's waiting line
// presented as often as its picture changes; the whole route on the default settings played by
// the loop, held to the console's picture where the view keeps it, its scenes within their named
// bounds, and drawn at the scale elsewhere; the field fading in after a battle, drawn at the
// scale at every frame; and a copy of the screen on show, shown as the view draws it. The host
// in the suite's process plays the synthetic disc with the route (qel-headless/slice_route.json)
// held on its pad.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host_fixture.h"
#include "qel_core/json/json.h"
#include "qel_disc/known_discs.h"
#include "view_pictures.h"

namespace qel_desktop::testing {
namespace {

namespace graphics = qel_settings::graphics;
namespace json = qel_core::json;

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";
constexpr std::uint64_t kRouteFrames = 9200;
// The opening movie and its hand-over, where the view shows the movie's picture or the
// console's own.
constexpr std::uint64_t kMovieFirst = 181, kMovieLast = 801;

struct Stretch {
  std::uint64_t first, last;
};

void PrintTo(const Stretch& s, std::ostream* out) {
  *out << "frames " << s.first << " to " << s.last;
}

// Display periods a picture takes to draw, picture after picture in turn: frames wait behind
// pictures of several lengths and are taken in together; or one a picture, each frame the game
// draws presented.
const std::vector<std::int64_t> kSlowPictures = {1, 3, 6};
const std::vector<std::int64_t> kEveryPeriod = {1};

// The stretch's frames but the opening movie's.
std::uint64_t game_frames(const Stretch& s) {
  const std::uint64_t movie =
      s.first <= kMovieLast && s.last >= kMovieFirst
          ? std::min(s.last, kMovieLast) - std::max(s.first, kMovieFirst) + 1
          : 0;
  return s.last - s.first + 1 - movie;
}

class RoutePictures : public HostTest {
 protected:
  ::testing::AssertionResult use(graphics::Renderer renderer, graphics::GraphicsProfile profile) {
    graphics::Graphics g;
    g.renderer = renderer;
    g.profile = profile;
    const auto applied =
        settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}});
    if (!applied) return ::testing::AssertionFailure() << applied.error().message();
    return ::testing::AssertionSuccess();
  }

  // The default settings but for the renderer and the scale.
  ::testing::AssertionResult use_default(graphics::Renderer renderer, std::uint32_t scale) {
    graphics::Graphics g;
    g.renderer = renderer;
    g.internal_scale = static_cast<std::uint8_t>(scale);
    const auto applied =
        settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Graphics{g}});
    if (!applied) return ::testing::AssertionFailure() << applied.error().message();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult start(bool on_the_route = false, Options options = {}) {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
    options.disc = kDisc;
    if (auto made = make_host(options); !made) return made;
    if (!on_the_route) return ::testing::AssertionSuccess();
    const std::optional<json::Value> presses = route_schedule(QEL_SLICE_ROUTE);
    if (!presses) return ::testing::AssertionFailure() << "the route does not read";
    if (auto scheduled = host_->game()->schedule(*presses); !scheduled)
      return ::testing::AssertionFailure() << scheduled.error();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult run_to(std::uint64_t frame) {
    while (frames() < frame) {
      if (auto ran = frame_after_a_period(); !ran) return ran;
    }
    return ::testing::AssertionSuccess();
  }

  // The program's own loop plays on under the suite's clock to the game frame, the game held
  // there (as --exit-at-frame holds it), and ends.
  ::testing::AssertionResult loop_to(std::uint64_t frame) {
    Options options;
    options.exit_at_frame = frame;
    host_->game()->frame_limit = frame;
    if (auto ran = host_->run(*window_, options); !ran)
      return ::testing::AssertionFailure() << ran.error();
    if (frames() != frame)
      return ::testing::AssertionFailure() << "the loop ended at game frame " << frames();
    return ::testing::AssertionSuccess();
  }

  // The route played on the default settings under the Original renderer to the frame, then
  // switched to the enhanced one at the scale.
  ::testing::AssertionResult switched_on_the_route(std::uint64_t frame, std::uint32_t scale) {
    if (auto used = use_default(graphics::Renderer::Original, scale); !used) return used;
    if (auto started = start(true); !started) return started;
    if (auto ran = run_to(frame); !ran) return ran;
    return use_default(graphics::Renderer::Ostravel, scale);
  }

  // A frame the window shows: its number, the console's display then and its picture of it.
  struct Shown {
    std::uint64_t frame = 0;
    std::optional<qel_gpu::DisplayInfo> display;
    Picture console;
    bool presented = true;  // else a rest on it
    // Its console picture is not the one the picture on show was last set beside.
    bool changed = true;
  };

  // From the next host on, the program's loop plays under a clock in which each picture takes
  // the next of `periods_` display periods to draw, in turn: the loop runs the game's frames that
  // fall due meanwhile and chooses what waits, as on a device that draws slowly. `seen` is handed
  // each frame the window shows beside the picture the view presented last, which shows it:
  // - each picture presented, once rendered, with the frame the loop took for it (no game frame
  //   runs between the turn's take and its first ask for the surface's image, where it is read);
  // - each frame the loop rests on, presenting nothing (it waits, the view wanting no present, the
  //   frames run so far taken): the picture on show stands for it. `changed` tells whether its
  //   console picture is another than the one the picture on show was last set beside.
  void play_as_the_loop(std::function<void(const Shown&, const Picture& on_show)> seen) {
    seen_ = std::move(seen);
    acquired_ = [this](qel_host::Presenter& presenter, qel_render::gpu::Gpu& gpu,
                       const qel_host::WindowView& window,
                       Instant most) -> std::expected<qel_host::Acquired, std::string> {
      if (!taken_ && host_ && host_->game()) taken_ = shown_now();
      auto image = presenter.acquire(gpu, window, most);
      // A surface that holds its images passes the wait's time, as the clock's own waits do.
      if (image && image->later) time_ += most;
      // No picture this turn: the next turn takes its own frame.
      if (!image || (!image->later && !image->texture)) taken_.reset();
      return image;
    };
    drawn_ = [this](qel_gfx::Device& device, std::uint64_t submission,
                    Instant most) -> std::expected<bool, std::string> {
      if (submission != drawing_) {
        drawing_ = submission;
        drawing_left_ = qel_host::game::kFramePeriod * periods_[pictures_++ % periods_.size()];
        if (std::optional<Shown> shown = std::exchange(taken_, std::nullopt)) {
          on_show_ = presented_picture(*host_);
          seen_(*shown, on_show_);
          presented_console_ = std::move(shown->console);
        }
      }
      const Instant step = std::min(most, drawing_left_);
      time_ += step;
      drawing_left_ -= step;
      return drawing_left_.count() == 0 &&
             device.finished(submission, std::chrono::seconds(10)).value_or(true);
    };
    waiting_ = [this] {
      if (!host_ || !host_->game() || on_show_.width == 0 || host_->view().wants_present()) return;
      Shown rest = shown_now();
      rest.presented = false;
      rest.changed = rest.console.rgba != presented_console_.rgba;
      seen_(rest, on_show_);
      if (rest.changed) presented_console_ = std::move(rest.console);
    };
  }

  static std::string trace_of(const Shown& shown) {
    return "frame " + std::to_string(shown.frame) + (shown.presented ? ", presented" : ", a rest");
  }

  Shown shown_now() { return {frames(), host_->game()->display_info(), console_picture(*host_)}; }

  // Whether the view shows the game's own picture of the frame, as it does but in the opening
  // movie, where it shows the movie's, and on the frames the console blanks its display (for a
  // frame or two as a battle opens, counted in `blanked`), where nothing shows.
  bool shows_the_game(const Shown& shown, std::size_t& blanked) {
    const bool game_picture = shown.display &&
                              qel_render::enhanced::view::GameView::shows(*shown.display) &&
                              !enhanced_view(*host_).shows_movie();
    if (shown.frame >= kMovieFirst && shown.frame <= kMovieLast) {
      EXPECT_FALSE(game_picture) << "the view shows the movie";
      return false;
    }
    if (!game_picture) {
      EXPECT_TRUE(shown.display && !shown.display->enabled)
          << "the view shows the game's own picture";
      blanked++;
    }
    return game_picture;
  }

  // The console's picture beside the whole window's, where the view places the game's picture,
  // all but the pixels under the settings panel while it shows.
  Beside window_beside(const Picture& console, std::uint32_t width, std::uint32_t height,
                       std::span<const std::uint8_t> rgba) {
    // The panel lies at the window's middle, as the view draws it.
    std::optional<std::array<std::uint32_t, 4>> panel;
    if (const auto t = host_->view().panel().texture(); t && host_->view().panel_visible()) {
      panel = {width > t->width ? (width - t->width) / 2 : 0,
               height > t->height ? (height - t->height) / 2 : 0, t->width, t->height};
    }
    return testing::window_beside(console, host_->view().picture(), panel, width, height, rgba);
  }

  // The loop's play: the frame taken for the picture the loop is about to draw, the submission
  // being drawn and the clock its drawing still takes, the pictures drawn; the picture the view
  // presented last and the console's picture it was last set beside.
  std::vector<std::int64_t> periods_ = kSlowPictures;
  std::function<void(const Shown&, const Picture&)> seen_;
  std::optional<Shown> taken_;
  std::uint64_t drawing_ = 0;
  Instant drawing_left_{0};
  std::uint64_t pictures_ = 0;
  Picture on_show_, presented_console_;
};

// The boot clears video memory, draws the logo once a fade level over what it drew before and
// then holds it for 110 frames, drawing nothing, before it fades out. Under the default settings
// (the enhanced renderer, the Modern profile, scale as the device keeps up) what the window shows
// at each frame of 30 to 170, read off the X server's screen whether the loop drew it again or
// not, is the console's picture of the frame it was last drawn at: each console pixel beside the
// window's pixel at its middle, within a 5-bit step; and that picture is the console's now or,
// while the loop owes a picture, a frame before. So it is whether the window's first picture
// comes after the game's first frame or before it, while the console's display is off (the
// clear then reaches the view, and the logo is drawn on over it frame by frame). The held
// picture is drawn again around the settings panel, opened at frame 70 and closed at 110, and
// for screenshots taken through --screenshot, which show the same.
TEST_F(RoutePictures, TheWindowShowsTheLogoThroughItsHoldAsItIsDrawnAgain) {
  for (const bool before_the_first_frame : {false, true}) {
    SCOPED_TRACE(before_the_first_frame ? "the first picture before the first frame"
                                        : "the first picture after the first frame");
    Options options;
    options.exit_after_frames = 1;
    options.screenshot = root_.path() / "held.png";
    time_ = Instant{0};
    ASSERT_TRUE(start(false, options));
    if (before_the_first_frame) {
      const auto presented = host_->frame(*window_, false, true);
      ASSERT_TRUE(presented) << presented.error();
      ASSERT_EQ(frames(), 0u);
    }
    ASSERT_TRUE(run_to(29));
    const std::vector<std::uint64_t> screenshots = {60, 80, 135, 150, 160};
    Picture drawn_from, before = console_picture(*host_);
    for (std::uint64_t frame = 30; frame <= 170; frame++) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      if (frame == 70 || frame == 110) host_->view().set_panel_visible(frame == 70);
      while (frames() < frame) {
        ASSERT_TRUE(frame_after_a_period());
        if (presented_) drawn_from = console_picture(*host_);
      }
      const Picture now = console_picture(*host_);
      EXPECT_TRUE(drawn_from.rgba == now.rgba || drawn_from.rgba == before.rgba)
          << "the window shows a picture older than the frame before";
      const auto screen = server_->capture_root();
      ASSERT_TRUE(screen) << screen.error();
      const Beside shown = window_beside(drawn_from, screen->width, screen->height, screen->rgba);
      EXPECT_EQ(shown.off, 0u) << "of " << shown.compared << " pixels; first at " << shown.first;
      if (frame <= 165) {
        EXPECT_GT(shown.lit, 2'000u) << "the console shows the logo, beside the panel too";
      }
      before = now;
      if (std::ranges::find(screenshots, frame) == screenshots.end()) continue;
      std::filesystem::remove(*options.screenshot);
      const auto ran = host_->run(*window_, options);
      ASSERT_TRUE(ran) << ran.error();
      drawn_from = console_picture(*host_);
      const auto png = read_png(*options.screenshot);
      ASSERT_TRUE(png) << "the screenshot is written";
      const Beside shot = window_beside(drawn_from, png->width, png->height, png->rgba);
      EXPECT_EQ(shot.off, 0u) << "of the screenshot's " << shot.compared << " pixels; first at "
                              << shot.first;
      EXPECT_EQ(shot.lit, shown.lit) << "the screenshot's pixels of the logo";
    }
    host_.reset();
  }
}

// Under the default settings the interface keeps the console's colours, its blends included: at
// frames 3900 and 4400 of the route a menu is open, its windows' grey (13 halved over black) the
// console's 49, never the 54 of a blend on the 8-bit target. Each console pixel of that grey is
// set beside the view's pixel at its middle: the console's 49 but where the field behind the
// window, the view's own at its scale, puts an edge a pixel or two from the console's (at 4400
// the pillar's cap and the figures, under a tenth of the grey). The route runs under the
// Original renderer, which keeps no trace, up to 50 frames before.
TEST_F(RoutePictures, TheDefaultSettingsBlendTheMenusWindowsOnTheConsolesLevels) {
  ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(start(true));
  ASSERT_TRUE(run_to(3850));
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Modern));
  for (const std::uint64_t frame : {3900u, 4400u}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_TRUE(run_to(frame));
    const Picture shown = console_picture(*host_), drawn = presented_picture(*host_);
    const auto& r = enhanced_view(*host_).frame().renderer;
    ASSERT_GT(shown.width, 0u);
    ASSERT_EQ(drawn.width, (shown.width + 2 * r.margin) * r.scale);
    constexpr std::uint8_t kGrey = 49;
    std::size_t grey = 0, kept = 0;
    std::string first;
    for (std::uint32_t y = 0; y < shown.height; y++)
      for (std::uint32_t x = 0; x < shown.width; x++) {
        const std::uint8_t* c = shown.at(x, y);
        if (c[0] != kGrey || c[1] != kGrey || c[2] != kGrey) continue;
        const std::uint8_t* v =
            drawn.at((x + r.margin) * r.scale + r.scale / 2, y * r.scale + r.scale / 2);
        grey++;
        if (v[0] == kGrey && v[1] == kGrey && v[2] == kGrey) {
          kept++;
        } else if (first.empty()) {
          first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                  std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
        }
      }
    EXPECT_GT(grey, 5'000u) << "the console shows the menu's windows";
    EXPECT_GE(kept * 10, grey * 9) << first;
  }
}

// The stretches at scale 1, a part of the route each that plays in about a minute.
constexpr Stretch kStretches[] = {{100, 1800},  {1801, 3700}, {3701, 5000},        {5001, 6300},
                                  {6301, 7700}, {7701, 8400}, {8401, kRouteFrames}};

// The route under the profile that keeps every console limit (the Ps1 profile: scale 1, no
// margins), played by the program's own loop on a device whose pictures take one, three and six
// display periods to draw in turn, the frames that fall due meanwhile run and taken in together:
// every picture presented but those of the opening movie and its hand-over (181 to 801), where
// the view shows the movie's picture or the console's own, and the few frames the console
// blanks, beside the console's picture of the frame it shows, is the console's picture by the
// rule of the console's limits, which allows no scene surface a step
// (`the_consoles_at_the_limits`). Seven stretches of the route run side by side, each from the
// boot: up to 50 frames before its first compared frame under the Original renderer, which keeps
// no trace, then at the console's limits from a whole copy of video memory, as a player who
// switches renderers meets it. The time goes to playing: reading and comparing a 320 x 240
// picture costs a small part of drawing it.
class RouteAtTheConsolesLimits : public RoutePictures,
                                 public ::testing::WithParamInterface<Stretch> {};

TEST_P(RouteAtTheConsolesLimits, EveryPresentedPictureIsTheConsolesPicture) {
  const Stretch stretch = GetParam();
  const std::uint64_t switched = stretch.first > 100 ? stretch.first - 50 : 0;
  std::size_t compared = 0, blanked = 0, broken = 0;
  play_as_the_loop([&](const Shown& shown, const Picture& on_show) {
    if (shown.frame < stretch.first || !shown.changed || broken >= 10) return;
    SCOPED_TRACE(trace_of(shown));
    if (!shows_the_game(shown, blanked)) return;
    compared++;
    const ::testing::AssertionResult kept = the_consoles_at_the_limits(shown.console, on_show);
    EXPECT_TRUE(kept);
    if (!kept && ++broken == 10) {
      ADD_FAILURE() << "ten pictures break the rule: the rest not compared";
      quit();
    }
  });
  ASSERT_TRUE(use(switched > 0 ? graphics::Renderer::Original : graphics::Renderer::Ostravel,
                  graphics::GraphicsProfile::Ps1));
  ASSERT_TRUE(start(true));
  if (switched > 0) {
    ASSERT_TRUE(loop_to(switched));
  }
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Ps1));
  ASSERT_TRUE(loop_to(stretch.last));
  // A picture every three and a third periods, fewer where a still screen presents nothing.
  EXPECT_GT(compared * 8, game_frames(stretch)) << "pictures compared";
  EXPECT_LE(blanked, 10u);
}

INSTANTIATE_TEST_SUITE_P(Route, RouteAtTheConsolesLimits, ::testing::ValuesIn(kStretches),
                         [](const ::testing::TestParamInfo<Stretch>& info) {
                           return "Frames" + std::to_string(info.param.first) + "To" +
                                  std::to_string(info.param.last);
                         });

// Where a still screen moves, every frame at the console's limits: the status menu's cursor
// moving down and up (1740 to 1790) and the name entry's letters (4720 to 4860), each drawn
// into the buffer not on show while both buffers had held both places before; each frame the
// console's picture by the rule of the console's limits. Each stretch from the boot under the
// Original renderer, switched 40 frames before.
TEST_F(RoutePictures, TheMovesOnAStillScreenAreShownAtEveryFrame) {
  for (const Stretch stretch : {Stretch{1740, 1790}, Stretch{4720, 4860}}) {
    SCOPED_TRACE(::testing::PrintToString(stretch));
    ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Ps1));
    ASSERT_TRUE(start(true));
    ASSERT_TRUE(run_to(stretch.first - 40));
    ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Ps1));
    std::size_t differing = 0;
    while (frames() < stretch.last) {
      ASSERT_TRUE(frame_after_a_period());
      if (frames() < stretch.first) continue;
      const auto same =
          the_consoles_at_the_limits(console_picture(*host_), presented_picture(*host_));
      differing += !same;
      EXPECT_TRUE(same) << "frame " << frames();
    }
    EXPECT_EQ(differing, 0u);
    host_.reset();
  }
}

// Switched to the enhanced renderer within the first battle (at frame 3050) on the default
// settings at scale 1: the battle draws its interface alone over 224 of the 240 rows shown, and
// the rows below show what video memory holds, taken from the VRAM picture. Once the history
// the view retains since the switch grows too long, its oldest frame is painted into tiles as
// the frame is drawn, and the picture read after it holds them as painted: every frame to 3130
// holds no block of large difference from the console's.
TEST_F(RoutePictures, ASwitchWithinABattleShowsWhatVideoMemoryHoldsBelowItsPicture) {
  ASSERT_TRUE(switched_on_the_route(3050, 1));
  std::size_t compared = 0;
  while (frames() < 3130) {
    ASSERT_TRUE(frame_after_a_period());
    const std::optional<qel_gpu::DisplayInfo> display = host_->game()->display_info();
    if (!display || !qel_render::enhanced::view::GameView::shows(*display)) continue;
    const Picture console = console_picture(*host_), view = presented_picture(*host_);
    ASSERT_EQ(view.width, console.width);
    ASSERT_EQ(view.height, console.height);
    const LargeDifferences d = large_differences(console, view);
    EXPECT_EQ(d.pixels, 0u) << "frame " << frames() << ": first at " << d.first;
    compared++;
  }
  EXPECT_GT(compared, 70u);
}

// Map 1's talker waits on its second page (1086 to 1131) while only the page marker bobs: on
// the default settings the window presents a picture about as often as the console's picture
// changes, not at each frame the game draws.
TEST_F(RoutePictures, AWaitingLineIsPresentedAsOftenAsItsPictureChanges) {
  ASSERT_TRUE(use(graphics::Renderer::Original, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(start(true));
  ASSERT_TRUE(run_to(1060));
  ASSERT_TRUE(use(graphics::Renderer::Ostravel, graphics::GraphicsProfile::Modern));
  ASSERT_TRUE(run_to(1086));
  std::size_t presents = 0, changes = 0;
  Picture last = console_picture(*host_);
  while (frames() < 1131) {
    const auto presented = frame_after_a_period();
    ASSERT_TRUE(presented);
    presents += std::string_view(presented.message()) == "presented";
    const Picture console = console_picture(*host_);
    changes += console.rgba != last.rgba;
    last = console;
  }
  EXPECT_GE(changes, 4u) << "the marker bobs";
  EXPECT_LE(presents, changes + 2);
}

// The route on the default settings (the enhanced renderer, its default profile), at scale 1
// and at the scale a 1280 x 800 window asks for (4; Auto would not take it on the suite's
// software device), played by the program's own loop, the frames the window shows but the
// opening movie's beside the console's picture of them:
// - where the view keeps the console's picture (a frame that draws no scene, only the
//   interface over a screen the game put back or a picture of its own), the view's picture on
//   the console's grid holds no block of large difference and no pixel that differs from the
//   console's on a colour no 15-bit level gives: menus, dimming and fades, a captured screen's
//   included, are blended on the console's levels;
// - a frame that draws a scene is the view's own picture of it (its vertices between pixels,
//   its textures mapped with perspective, no dithering): its edges may lie two pixels from the
//   console's, and beyond that it holds no more pixels of large difference than its scene's
//   named case below allows (none for a scene not named); above scale 1 so is a screen put back
//   (copied from one the game captured, or the console's drawing written back strip by strip),
//   the view's own picture of its scene at the scale, never another (a figure the console does
//   not show);
// - above scale 1, a frame that shows the field is drawn at the scale, never the native picture
//   blown up: its blocks of a native pixel hold two colours at least a quarter as often as in
//   the field frames before it (the name entry's window covers two thirds of it), behind menus
//   and dimmed fields as on the open field.
// The stretches run side by side, each switched from the Original renderer 50 frames before its
// first compared frame (with pictures of several periods at scale 1 but over the first battle, and
// at scale 4 the stretch after it, played from the boot instead), the loop's pictures taking a
// display period each (every frame the game draws presented) or one, three and six in turn (frames
// waiting and taken in together): at scale 1 every frame shown of the whole route both ways; at
// scale 4, whose drawing takes four times as long, every frame of the stretch after the first
// battle and every 100th of the rest.
struct DefaultStretch {
  Stretch frames;
  std::uint32_t scale;
  bool slow_pictures;
  // The frames compared: every frame shown, or the first shown at or after each 100th.
  bool every_frame = true;
  // Played from the boot on these settings, the frames before the stretch's presented with
  // pictures of six periods, as a player meets the stretch; else switched to 50 frames before.
  bool from_the_boot = false;
};

void PrintTo(const DefaultStretch& s, std::ostream* out) {
  PrintTo(s.frames, out);
  *out << " at scale " << s.scale << (s.slow_pictures ? ", pictures of 1, 3 and 6 periods" : "")
       << (s.every_frame ? "" : ", every 100th frame")
       << (s.from_the_boot ? ", from the boot" : "");
}

// Whether the frame the view shows draws the interface alone (over a copied screen or a picture
// of the game's own) and no scene. A frame that draws nothing shows what VRAM holds, drawn at
// the scale.
bool draws_only_the_interface(const std::vector<qel_gpu::trace::TraceOp>& ops) {
  bool drawn = false;
  for (const qel_gpu::trace::TraceOp& op : ops)
    if (const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op)) {
      if (p->class_of != qel_gpu::trace::Class::kFlat) return false;
      drawn = true;
    }
  return drawn;
}

bool draws_anything(const std::vector<qel_gpu::trace::TraceOp>& ops) {
  return std::any_of(ops.begin(), ops.end(), [](const qel_gpu::trace::TraceOp& op) {
    return std::holds_alternative<qel_gpu::trace::Primitive>(op);
  });
}

// Whether the frame puts a screen back: it copies out of a screen the game captured, current or
// previous, or writes back what the console drew (the pieces a screen breaks into, laid out
// strip by strip), which the view holds drawn at its scale.
bool puts_back_a_screen(const qel_render::enhanced::TraceRenderer& trace,
                        const std::vector<qel_gpu::trace::TraceOp>& ops) {
  const bool drawn_back =
      std::any_of(ops.begin(), ops.end(), [](const qel_gpu::trace::TraceOp& op) {
        const auto* w = std::get_if<qel_gpu::trace::Write>(&op);
        return w && !w->upload;
      });
  if (drawn_back) return true;
  std::vector<qel_render::enhanced::CaptureArea> areas = trace.capture.areas();
  for (const qel_render::enhanced::Capture& c : trace.captures) {
    const auto more = c.areas();
    areas.insert(areas.end(), more.begin(), more.end());
  }
  return std::any_of(ops.begin(), ops.end(), [&](const qel_gpu::trace::TraceOp& op) {
    const auto* c = std::get_if<qel_gpu::trace::Copy>(&op);
    return c && std::any_of(areas.begin(), areas.end(), [&](const auto& a) {
             return a.first.x == c->source_x && a.first.y == c->source_y;
           });
  });
}

bool on_a_15_bit_level(std::uint8_t v) {
  const int c = (v * 31 + 127) / 255;
  return (c * 255 + 15) / 31 == v;
}

// The view's pixels at scale s whose colour differs from the console's pixel under them and
// lies off the 15-bit levels.
std::size_t off_the_levels(const Picture& console, const Picture& view, std::uint32_t s) {
  std::size_t off = 0;
  for (std::uint32_t y = 0; y < view.height; y++)
    for (std::uint32_t x = 0; x < view.width; x++) {
      const std::uint8_t *c = console.at(x / s, y / s), *v = view.at(x, y);
      if (std::equal(c, c + 3, v)) continue;
      off += !(on_a_15_bit_level(v[0]) && on_a_15_bit_level(v[1]) && on_a_15_bit_level(v[2]));
    }
  return off;
}

// A console picture of the field holds its floor's many shades; a screen of the game's own
// (results, a fade of them) holds few.
bool shows_the_field(const std::string& scene, const Picture& console) {
  if (!scene.starts_with("field")) return false;
  std::vector<bool> seen(1 << 15);
  std::size_t colours = 0;
  for (std::size_t i = 0; i + 3 < console.rgba.size(); i += 4) {
    const std::size_t key =
        (console.rgba[i] >> 3) | (console.rgba[i + 1] >> 3) << 5 | (console.rgba[i + 2] >> 3) << 10;
    colours += !seen[key];
    seen[key] = true;
  }
  return colours >= 64;
}

// Where the default settings' own picture of a scene lies further than two pixels from the
// console's, by the scene's name: what differs, and the most pixels of large difference a frame
// may hold, per 10,000 of the picture. Each vanishes with the console's vertex snapping and flat
// texture mapping kept.
struct FurtherOff {
  std::string_view scene;
  const char* what;
  std::size_t at_scale_1, above;  // per 10,000
};
// Beside each bound, the most a frame of the route holds at scale 1 (every frame shown) and at
// scale 4 (every frame after the first battle, every 100th elsewhere).
constexpr FurtherOff kFurtherOff[] = {
    // 8 pixels of 69,120 at scale 1 (1.2 in 10,000, frame 1401); at 4, 635 (92, frames 4525 to
    // 4528: the floor's checks a texel row over across the field put back as map 2 fades in).
    {"field", "thin lines of texels a row over, where a vertex lies between pixels", 5, 100},
    // 70 pixels at scale 1 (10.1 in 10,000, frame 2454); at 4, 37 (5.4).
    {"worldmap", "the terrain's fine texels, mapped with perspective between pixels", 20, 20},
    // 3,931 pixels of 69,760 at scale 1 (563 in 10,000, frame 6953, the near floor filling the
    // lower right as the fighters close); at 4, 3,918 (562).
    {"arena", "the floor's large tiles, mapped with perspective where the console maps each flat",
     600, 600},
};

FurtherOff further_off(const std::string& scene) {
  for (const FurtherOff& f : kFurtherOff)
    if (scene.starts_with(f.scene)) return f;
  return {scene, "a scene no case names", 0, 0};
}

// At scale 1 the route in parts of about fifteen hundred frames with a period a picture, and in
// three with pictures of several periods; at scale 4 the stretch after the first battle at every
// frame from the boot, and the rest in parts of about a thousand frames, each switched where no
// screen the game saved before it is shown (the view would have only its words).
std::vector<DefaultStretch> default_stretches() {
  std::vector<DefaultStretch> all;
  // The first battle's stretch is switched to as the battle loads (2951): the rows below its
  // pictures then show what video memory holds as the console drew it.
  for (const Stretch s :
       {Stretch{100, 1800}, Stretch{1801, 3000}, Stretch{3001, 5000}, Stretch{5001, 6300},
        Stretch{6301, 7700}, Stretch{7701, 8400}, Stretch{8401, kRouteFrames}})
    all.push_back({s, 1, false});
  // From the boot the rows below the first battle's pictures show the view's own picture of the
  // field drawn there before (3021 to 3486), which the scene's bound holds but the battle's frames,
  // drawing only its interface, do not name: that stretch is switched to as the battle loads.
  all.push_back({{100, 3000}, 1, true, true, true});
  all.push_back({{3001, 6100}, 1, true});
  all.push_back({{6101, kRouteFrames}, 1, true, true, true});
  all.push_back({{3700, 4700}, 4, false, true, true});
  for (const Stretch s :
       {Stretch{100, 1500}, Stretch{1600, 2300}, Stretch{2400, 3000}, Stretch{4600, 5600},
        Stretch{5700, 6900}, Stretch{7000, 7700}, Stretch{7800, 8500}, Stretch{8600, kRouteFrames}})
    all.push_back({s, 4, false, false});
  return all;
}

class RouteOnTheDefaultSettings : public RoutePictures,
                                  public ::testing::WithParamInterface<DefaultStretch> {
 protected:
  // The frame the window shows beside the console's, by the rules above. `field_share` is the
  // most a field frame of the stretch held of blocks of two colours.
  void expect_held(const Shown& shown, const Picture& drawn, std::uint32_t scale,
                   double& field_share) {
    auto& view = enhanced_view(*host_);
    const Picture& console = shown.console;
    const auto& r = view.frame().renderer;
    EXPECT_EQ(r.scale, scale);
    if (r.scale != scale || drawn.width != console.width * scale ||
        drawn.height != console.height * scale) {
      ADD_FAILURE() << "the view's " << drawn.width << " x " << drawn.height
                    << " beside the console's " << console.width << " x " << console.height;
      return;
    }
    // The world map's terrain, which the game projects itself, is a scene all the same. Above
    // scale 1 a screen the game put back is the view's own picture of its scene at the scale,
    // held to that scene's bound.
    const bool put_back = puts_back_a_screen(view.renderer(), r.ops);
    const bool keeps_the_consoles = draws_only_the_interface(r.ops) &&
                                    !view.scene().starts_with("worldmap") &&
                                    !(scale > 1 && put_back);
    const Picture on_the_grid = on_the_consoles_grid(drawn, scale);
    if (keeps_the_consoles) {
      const LargeDifferences d = large_differences(console, on_the_grid);
      EXPECT_EQ(d.pixels, 0u) << "pixels in blocks of large difference, first at " << d.first;
      EXPECT_EQ(off_the_levels(console, drawn, scale), 0u) << "pixels off the 15-bit levels";
    } else {
      const FurtherOff further = further_off(view.scene());
      const std::size_t allowed = scale == 1 ? further.at_scale_1 : further.above;
      const LargeDifferences d = large_differences(console, on_the_grid, 2);
      EXPECT_LE(d.pixels * 10'000, allowed * console.width * console.height)
          << view.scene() << ": " << d.pixels << " pixels in blocks of large difference, first at "
          << d.first << "; allowed " << allowed << " in 10,000 for " << further.what;
    }
    // A frame that draws nothing shows what video memory holds as the game copied or wrote it
    // (the opening movie's last picture breaking into pieces over map 1), which the view holds at
    // the console's scale alone.
    if (scale > 1 && shows_the_field(view.scene(), console) && draws_anything(r.ops)) {
      const double share = mixed_blocks(drawn, scale).share();
      field_share = std::max(field_share, share);
      EXPECT_GE(share * 4, field_share) << "blocks of two colours, against the field before";
      EXPECT_GE(share * 25, 1.0) << "blocks of two colours: the native picture blown up";
    }
  }
};

TEST_P(RouteOnTheDefaultSettings, EveryShownFrameHoldsToTheConsolesPicture) {
  const auto [stretch, scale, slow_pictures, every_frame, from_the_boot] = GetParam();
  const std::uint64_t switched = !from_the_boot && stretch.first > 100 ? stretch.first - 50 : 0;
  double field_share = 0;
  std::size_t compared = 0, blanked = 0;
  std::uint64_t next = stretch.first;
  play_as_the_loop([&](const Shown& shown, const Picture& on_show) {
    if (shown.frame < next || (every_frame && !shown.changed)) return;
    if (!every_frame) next = (shown.frame / 100 + 1) * 100;
    SCOPED_TRACE(trace_of(shown));
    if (!shows_the_game(shown, blanked)) return;
    compared++;
    expect_held(shown, on_show, scale, field_share);
  });
  ASSERT_TRUE(use_default(
      switched > 0 ? graphics::Renderer::Original : graphics::Renderer::Ostravel, scale));
  ASSERT_TRUE(start(true));
  if (from_the_boot) {
    periods_ = {6};
    ASSERT_TRUE(loop_to(stretch.first - 1));
  } else if (switched > 0) {
    ASSERT_TRUE(loop_to(switched));
    ASSERT_TRUE(use_default(graphics::Renderer::Ostravel, scale));
  }
  periods_ = slow_pictures ? kSlowPictures : kEveryPeriod;
  ASSERT_TRUE(loop_to(stretch.last));
  if (every_frame) {
    EXPECT_GT(compared * (slow_pictures ? 8 : 3), game_frames(stretch)) << "frames compared";
  } else {
    EXPECT_GE(compared + 2, game_frames(stretch) / 100) << "frames compared";
  }
  EXPECT_LE(blanked, 10u);
}

INSTANTIATE_TEST_SUITE_P(Route, RouteOnTheDefaultSettings, ::testing::ValuesIn(default_stretches()),
                         [](const ::testing::TestParamInfo<DefaultStretch>& info) {
                           const DefaultStretch& s = info.param;
                           return "Frames" + std::to_string(s.frames.first) + "To" +
                                  std::to_string(s.frames.last) + "AtScale" +
                                  std::to_string(s.scale) +
                                  (s.slow_pictures ? "SlowPictures" : "") +
                                  (s.every_frame ? "" : "Every100th") +
                                  (s.from_the_boot ? "FromTheBoot" : "");
                         });

// After the first battle's results the field fades in from the screen the game saved of it
// (3777 to 4230): switched to the enhanced renderer on the results (at 3650), at scale 4, each
// of those frames is the view's own picture of the field at the scale, never the saved screen's
// native words blown up, though the frame that saved it waited unpresented behind a still
// screen of two buffers.
TEST_F(RoutePictures, TheFieldFadingInAfterABattleIsDrawnAtTheScale) {
  ASSERT_TRUE(switched_on_the_route(3650, 4));
  std::size_t compared = 0;
  while (frames() < 4230) {
    ASSERT_TRUE(frame_after_a_period());
    const std::optional<qel_gpu::DisplayInfo> display = host_->game()->display_info();
    if (frames() < 3778 || !enhanced_view(*host_).scene().starts_with("field") || !display ||
        !qel_render::enhanced::view::GameView::shows(*display))
      continue;
    const Picture drawn = presented_picture(*host_);
    ASSERT_EQ(drawn.width, display->width * 4);
    EXPECT_GE(mixed_blocks(drawn, 4).share() * 25, 1.0) << "frame " << frames();
    compared++;
  }
  EXPECT_GT(compared, 400u);
}

// At the world map's hand-over to map 2 the game copies the buffer on show into the other
// (2454) and shows that copy from 2456: on the default settings at scale 1 the view draws the
// copy from what video memory holds, the console's picture, from the frame it is shown, though
// the console's picture is the one the view drew its own way the frame before.
TEST_F(RoutePictures, ACopyOfTheScreenOnShowIsShownAsTheViewDrawsIt) {
  ASSERT_TRUE(switched_on_the_route(2400, 1));
  ASSERT_TRUE(run_to(2455));
  while (frames() < 2462) {
    ASSERT_TRUE(frame_after_a_period());
    EXPECT_TRUE(the_consoles_at_the_limits(console_picture(*host_), presented_picture(*host_)))
        << "frame " << frames();
  }
}

}  // namespace
}  // namespace qel_desktop::testing
