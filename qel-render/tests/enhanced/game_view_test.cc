// The game view as the desktop drives it: configured, asked for restarts, pushed traces and
// presented, with its pending list taken in as if each frame had been presented, zoom caps,
// focus, side, eased zoom, the still frame it does not draw twice and the picture the game draws on
// without a clear, drawn again as it grows.

#include "qel_render/enhanced/view/game_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "../movie/movie_blocks.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::view {
namespace {

using qel_gpu::trace::Trace;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::TraceBuilder;

constexpr qel_gpu::DisplayInfo kDisplay{320, 240, 320, 0, 0, true, false, false, false};

// A triangle of the game's world at a depth, so that the frame has a central depth.
qel_gpu::trace::Primitive world_triangle(float z, std::uint32_t colour = 0x3070B0) {
  const std::array<qel_render_testkit::ViewCorner, 3> corners{
      {{{-40, -30, z}, colour}, {{40, -30, z}, colour}, {{0, 40, z}, colour}}};
  return qel_render_testkit::scene_primitive(qel_render_testkit::Shape::Triangle, corners,
                                             {160, 120, 256}, qel_gpu::trace::Class::kScene);
}

ViewConfig plain_config() {
  return ViewConfig::resolve(qel_settings::graphics::Graphics{}, kWindow, 320, 240, 1);
}

class GameViews : public qel_render_testkit::LavapipeTest {
 protected:
  GameView& view() {
    if (!view_) view_.emplace(device(), queue());
    return *view_;
  }
  // A frame that clears the displayed area and draws a triangle; the first carries the whole
  // VRAM copy a new view asks for.
  Trace frame(std::uint32_t colour, std::optional<std::uint16_t> focus = std::nullopt,
              std::optional<std::uint16_t> cap = std::nullopt, float depth = 300) {
    if (!primed_) {
      builder_.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(1024 * 512));
      primed_ = true;
    }
    builder_.fill({0, 0, 320, 240}, colour).primitive(world_triangle(depth)).vblank();
    return builder_.end(focus, cap);
  }
  std::optional<Presented> present(double now, const qel_gpu::DisplayInfo& display = kDisplay,
                                   const char* scene = "field:1") {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    std::optional<Presented> p = view().present(encoder, display, scene, now);
    queue().submit(encoder.finish());
    return p;
  }
  // Pushes and presents one new frame.
  std::optional<Presented> step(std::uint32_t colour, double now,
                                std::optional<std::uint16_t> focus = std::nullopt,
                                std::optional<std::uint16_t> cap = std::nullopt) {
    view().push(frame(colour, focus, cap));
    return present(now);
  }

  std::optional<GameView> view_;
  TraceBuilder builder_;
  bool primed_ = false;
};

TEST_F(GameViews, ShowNothingBeforeAConfigurationAndAskForOneRestart) {
  EXPECT_TRUE(view().take_restart());
  EXPECT_FALSE(view().take_restart());
  view().push(frame(0x202020));
  EXPECT_FALSE(present(0));
  // Nothing happened: the ops still wait.
  EXPECT_FALSE(view().pending().empty());

  // The renderer is not primed yet: the configuration asks for the copy again.
  view().configure(plain_config());
  EXPECT_TRUE(view().take_restart());
  const std::optional<Presented> p = present(0);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size, (std::array<std::uint32_t, 2>{320, 240}));
  EXPECT_TRUE(p->moved);
  EXPECT_FALSE(p->movie);
  EXPECT_TRUE(view().pending().empty());
  // The same configuration again changes nothing; another scale drops the pictures and the
  // priming, so the next trace must begin with a whole copy.
  view().configure(plain_config());
  EXPECT_FALSE(view().take_restart());
  ViewConfig larger = plain_config();
  larger.scale = 2;
  view().configure(larger);
  EXPECT_TRUE(view().take_restart());
  EXPECT_FALSE(view().area(kDisplay));
}

TEST_F(GameViews, DropPendingOpsOnlyForAWholeCopyOrAnOverflow) {
  const auto words = [](std::size_t n) { return std::vector<std::uint16_t>(n); };
  struct Case {
    const char* name;
    VramRect rect;
    bool upload;
    bool drops;
  };
  for (const Case& c : {Case{"whole copy", {0, 0, 1024, 512}, true, true},
                        Case{"whole write of the GPU's own", {0, 0, 1024, 512}, false, false},
                        Case{"1024-wide strip", {0, 0, 1024, 16}, true, false}}) {
    GameView v(device(), queue());
    v.push(Trace{{qel_gpu::trace::VBlank{}, qel_gpu::trace::VBlank{}}});
    Trace t;
    t.ops.push_back(qel_gpu::trace::Write{
        std::make_shared<const std::vector<std::uint16_t>>(words(std::size_t{c.rect.w} * c.rect.h)),
        c.rect, c.upload});
    v.push(std::move(t));
    EXPECT_EQ(v.pending().size(), c.drops ? 1u : 3u) << c.name;
  }

  GameView v(device(), queue());
  ASSERT_TRUE(v.take_restart());
  const auto blanks = [](std::size_t n) {
    return Trace{std::vector<TraceOp>(n, qel_gpu::trace::VBlank{})};
  };
  v.push(blanks(60'000));
  v.push(blanks(40'000));
  EXPECT_EQ(v.pending().size(), 100'000u);
  EXPECT_FALSE(v.take_restart());
  v.push(blanks(1));
  EXPECT_TRUE(v.pending().empty());
  EXPECT_TRUE(v.take_restart());
}

TEST_F(GameViews, KeepTheSmallestZoomCapForTwoMovedFrames) {
  view().configure(plain_config());
  view().push(frame(0x101010, std::nullopt, 150));
  view().push(frame(0x111111, std::nullopt, 120));
  ASSERT_TRUE(present(0));
  EXPECT_EQ(view().shown_cap(), 120);
  // The cap limits the zoom drawn.
  EXPECT_FLOAT_EQ(view().shown_zoom(1.5f, 0, false), 1.2f);
  ASSERT_TRUE(step(0x121212, 1 / 60.0));
  EXPECT_EQ(view().shown_cap(), 120);
  ASSERT_TRUE(step(0x131313, 2 / 60.0));
  EXPECT_FALSE(view().shown_cap());
}

TEST_F(GameViews, SmoothTheFocusTowardNearTargetsAndJumpToFarOnes) {
  view().configure(plain_config());
  // The first frame enters the scene, which forgets the game's focus: the triangle's depth.
  ASSERT_TRUE(step(0x0F0F0F, 0, 1000));
  EXPECT_EQ(view().focus(), 300.0f);
  ASSERT_TRUE(step(0x101010, 1 / 60.0, 1000));
  EXPECT_EQ(view().focus(), 1000.0f);
  ASSERT_TRUE(step(0x111111, 2 / 60.0, 1400));
  EXPECT_FLOAT_EQ(*view().focus(), 1040.0f);
  ASSERT_TRUE(step(0x121212, 3 / 60.0, 1600));
  EXPECT_FLOAT_EQ(*view().focus(), 1600.0f);
  // A focus of 0 gives way to the frame's central depth: the triangle at 1500.
  view().push(frame(0x131313, 0, std::nullopt, 1500));
  ASSERT_TRUE(present(4 / 60.0));
  EXPECT_FLOAT_EQ(*view().focus(), 1600.0f + (1500.0f - 1600.0f) * 0.1f);
}

TEST_F(GameViews, WidenTheAreaToTheWindowsAspect) {
  ViewConfig wide = plain_config();
  wide.widescreen = kSixteenByNine;
  view().configure(wide);
  view().push(frame(0x101010));
  qel_gpu::DisplayInfo narrow = kDisplay;
  narrow.width = 256;
  narrow.height = 224;
  std::optional<Presented> p = present(0, narrow);
  ASSERT_TRUE(p);
  EXPECT_EQ(view().side(), 71u);
  EXPECT_EQ(p->size, (std::array<std::uint32_t, 2>{256 + 2 * 71, 224}));
  qel_gpu::DisplayInfo high = kDisplay;
  high.width = 640;
  view().push(frame(0x121212));
  ASSERT_TRUE(present(2 / 60.0, high));
  EXPECT_EQ(view().side(), 0u);
}

TEST_F(GameViews, ShowNoTwentyFourBitDisplayWithoutAMovie) {
  view().configure(plain_config());
  view().push(frame(0x101010));
  qel_gpu::DisplayInfo deep = kDisplay;
  deep.depth24 = true;
  EXPECT_FALSE(present(0, deep));
  EXPECT_FALSE(view().shows_movie());
  qel_gpu::DisplayInfo off = kDisplay;
  off.enabled = false;
  EXPECT_FALSE(present(0, off));
  // The ops were taken in all the same: the ordinary display shows the frame.
  EXPECT_TRUE(present(0));
}

TEST_F(GameViews, EaseTheZoomOutAndZoomInAtOnce) {
  view().configure(plain_config());
  EXPECT_FLOAT_EQ(view().shown_zoom(1.5f, 1.0, true), 1.5f);
  EXPECT_FLOAT_EQ(view().shown_zoom(1.2f, 1.0, true), 1.2f);
  const float risen = view().shown_zoom(1.5f, 1.035, true);
  EXPECT_NEAR(risen, 1.2f + 0.3f * (1 - std::exp(-1.0f)), 1e-5);
  EXPECT_NEAR(risen, 1.39f, 0.005);
  // A still frame holds the zoom where it was.
  EXPECT_FLOAT_EQ(view().shown_zoom(1.5f, 5.0, false), risen);
  // Close enough is there.
  EXPECT_FLOAT_EQ(view().shown_zoom(1.5f, 6.0, true), 1.5f);
}

TEST_F(GameViews, PrepareAStillFrameOnceAndAgainForEffects) {
  view().configure(plain_config());
  ASSERT_TRUE(step(0x101010, 0));
  EXPECT_EQ(view().frame().preparations, 1u);
  for (double t : {0.5, 1.0}) {
    const std::optional<Presented> p = present(t);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->moved);
  }
  EXPECT_EQ(view().frame().preparations, 1u);
  ViewConfig lit = plain_config();
  lit.effects.lighting = 0.5f;
  view().configure(lit);
  ASSERT_TRUE(present(1.5));
  EXPECT_EQ(view().frame().preparations, 2u);
  EXPECT_EQ(view().frame().effects_on, true);
  ASSERT_TRUE(present(2.0));
  EXPECT_EQ(view().frame().preparations, 2u);
  // Away forgets the drawing: the same frame is made again.
  view().away();
  EXPECT_FALSE(view().frame().view());
  ASSERT_TRUE(present(2.5));
  EXPECT_EQ(view().frame().preparations, 3u);
}

// Frames pushed while the picture on show stands (a still screen, a window not presented) are
// taken in when the next picture is drawn as though each had been presented: a frame that
// copies the screen the frame before drew into the other buffer finds that drawing in the
// renderer's history, and one that copies the screen on show, drawn over since the last
// present, takes the new drawing, not the picture presented. Either way the copy is the new
// drawing at the scale, never its native words blown up.
TEST_F(GameViews, TakeInTheFramesThatWaitedAsEachWasPresented) {
  constexpr qel_gpu::DisplayInfo kOther{320, 240, 320, 0, 256, true, false, false, false};
  constexpr VramRect kShown{0, 0, 320, 240}, kBack{0, 256, 320, 240}, kSaved{704, 256, 320, 240};
  TraceBuilder b;
  // A buffer filled with a colour under a white triangle whose edges lie between pixels, and the
  // device's refresh of what it drew there, in one word.
  const auto drawn_into = [&b](const VramRect& r, std::uint32_t colour, std::uint16_t word) {
    qel_render_testkit::Look look;
    look.offset_y = static_cast<std::int16_t>(r.y);
    const std::array<qel_render_testkit::ViewCorner, 3> corners{
        {{{-40, -30, 300}, 0xF8F8F8}, {{40.5f, -30, 300}, 0xF8F8F8}, {{0, 40.5f, 300}, 0xF8F8F8}}};
    b.fill(r, colour)
        .primitive(qel_render_testkit::scene_primitive(qel_render_testkit::Shape::Triangle, corners,
                                                       {160, 120, 256},
                                                       qel_gpu::trace::Class::kScene, look))
        .vblank();
    Trace t = b.end();
    t.ops.insert(t.ops.end() - 1,
                 qel_gpu::trace::Write{std::make_shared<const std::vector<std::uint16_t>>(
                                           std::size_t{r.w} * r.h, word),
                                       r, false});
    return t;
  };
  struct Case {
    const char* name;
    VramRect drawn;             // by the frame that waits, kShown on show
    qel_gpu::DisplayInfo last;  // shown by the frame that copies what it drew
  };
  for (const Case& c : {Case{"the other buffer, drawn the frame before", kBack, kOther},
                        Case{"the buffer on show, drawn over since", kShown, kDisplay}}) {
    SCOPED_TRACE(c.name);
    b.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(std::size_t{1024} * 512));
    const Trace first = drawn_into(kShown, 0x101010, 0x0842);
    const Trace waits = drawn_into(c.drawn, 0x0000F8, 0x001F);
    const VramRect& from = c.drawn;
    b.copy({from.x, from.y, kSaved.x, kSaved.y, from.w, from.h},
           std::vector<std::uint16_t>(std::size_t{kSaved.w} * kSaved.h, 0x001F))
        .vblank();
    const Trace copies = b.end();
    for (const bool presented_between : {true, false}) {
      SCOPED_TRACE(presented_between ? "each frame presented" : "the middle frame waits");
      GameView v(device(), queue());
      ViewConfig twice = plain_config();
      twice.scale = 2;
      v.configure(twice);
      const auto present_on = [&](const qel_gpu::DisplayInfo& display) {
        qel_gfx::CommandEncoder encoder = device().create_command_encoder();
        const bool shown = v.present(encoder, display, "field:1", 0).has_value();
        queue().submit(encoder.finish());
        return shown;
      };
      v.push(first);
      ASSERT_TRUE(present_on(kDisplay));
      v.push(waits);
      if (presented_between) {
        ASSERT_TRUE(present_on(kDisplay));
      }
      v.push(copies);
      ASSERT_TRUE(present_on(c.last));

      const Capture& taken = v.renderer().capture;
      ASSERT_EQ(taken.rect, std::optional(kSaved));
      const qel_render_testkit::Picture p =
          qel_render_testkit::read_picture(gpu(), taken.picture->texture);
      ASSERT_EQ(p.width, 640u);
      ASSERT_EQ(p.height, 480u);
      EXPECT_EQ(p.at(320, 220)[1], 248) << "the triangle's white";
      EXPECT_EQ(p.at(4, 4)[0], 255) << "the new fill's red";
      EXPECT_EQ(p.at(4, 4)[1], 0);
      EXPECT_GT(qel_render_testkit::mixed_blocks(p), 50u) << "the triangle's edges at the scale";
    }
  }
}

// The boot logo's way of drawing: video memory cleared once, then each frame the same sprite
// drawn over the same place a level brighter, never cleared again, so that the displayed area's
// frame log grows without a restart. Each picture presented is the one a new view draws of the
// frames so far, whether every frame is presented or two of three wait for the next picture,
// and it brightens with them.
TEST_F(GameViews, DrawAgainAPictureTheGameDrawsOnWithoutAClear) {
  std::vector<Trace> frames;
  TraceBuilder b;
  b.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(std::size_t{1024} * 512)).vblank();
  frames.push_back(b.end());
  b.fill({0, 0, 384, 480}, 0).vblank();
  frames.push_back(b.end());
  std::vector<std::uint16_t> clut(16, 0x7FFF);
  clut[0] = 0;  // transparent
  b.upload({0, 240, 16, 1}, clut)
      .upload({640, 0, 64, 48}, std::vector<std::uint16_t>(64 * 48, 0x1111));
  for (std::uint32_t level = 0; level <= 120; level += 8) {
    qel_render_testkit::Look look;
    look.textured = true;
    look.draw_mode = 640 / 64;  // the page at (640, 0), 4-bit
    look.clut = 240 << 6;
    look.area = {0, 0, 319, 239};
    const qel_render_testkit::ScreenCorner corners[] = {{32, 88, level * 0x010101, 0, 0},
                                                        {288, 136, 0, 255, 47}};
    b.primitive(qel_render_testkit::interface_primitive(qel_render_testkit::Shape::Rectangle,
                                                        corners, look))
        .vblank();
    frames.push_back(b.end());
  }
  const auto shown_after = [&](GameView& v, std::span<const Trace> traces) {
    for (const Trace& t : traces) v.push(t);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    const bool presented = v.present(encoder, kDisplay, "boot", 0).has_value();
    queue().submit(encoder.finish());
    EXPECT_TRUE(presented);
    const std::optional<qel_gfx::Texture> t = v.presented_texture();
    return t ? qel_render_testkit::read_picture(gpu(), *t) : qel_render_testkit::Picture{};
  };
  for (const std::size_t every : {1u, 3u}) {
    SCOPED_TRACE("a picture every " + std::to_string(every) + " frames");
    GameView v(device(), queue());
    v.configure(plain_config());
    int brightest = -1;
    for (std::size_t next = 0; next < frames.size();) {
      const std::size_t end = std::min(next + every, frames.size());
      SCOPED_TRACE("frames to " + std::to_string(end));
      const qel_render_testkit::Picture shown =
          shown_after(v, std::span(frames).subspan(next, end - next));
      GameView fresh(device(), queue());
      fresh.configure(plain_config());
      EXPECT_TRUE(shown == shown_after(fresh, std::span(frames).first(end)))
          << "not the picture a new view draws of the same frames";
      if (end > 3) {
        const int red = shown.at(160, 112)[0];
        EXPECT_GT(red, brightest) << "the sprite drawn brighter";
        brightest = red;
      }
      next = end;
    }
    EXPECT_GT(brightest, 100);
  }
}

// A 32 x 16 movie picture of two blocks, or its first block alone.
Trace movie_frame(bool complete) {
  Trace t;
  const auto block = movie::flat_block(30);
  for (std::uint16_t c = 0; c < (complete ? 2 : 1); ++c)
    t.ops.emplace_back(qel_gpu::trace::MovieBlockAt{block, static_cast<std::uint16_t>(24 * c), 0});
  return t;
}

TEST_F(GameViews, ShowAMovieWhileItIsCompleteAndEnhanced) {
  const qel_gpu::DisplayInfo movie_display = movie::display(32, 16);
  ViewConfig console_movies = plain_config();
  console_movies.movie.reset();
  struct Case {
    const char* name;
    bool enhanced, complete;
  };
  for (const Case& c : {Case{"complete and enhanced", true, true}, Case{"incomplete", true, false},
                        Case{"the console's movies", false, true}}) {
    GameView v(device(), queue());
    v.configure(c.enhanced ? plain_config() : console_movies);
    v.push(movie_frame(c.complete));
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    const std::optional<Presented> p = v.present(encoder, movie_display, "movie", 0);
    queue().submit(encoder.finish());
    const bool shows = c.enhanced && c.complete;
    ASSERT_EQ(p.has_value(), shows) << c.name;
    EXPECT_EQ(v.shows_movie(), shows) << c.name;
    if (!p) continue;
    EXPECT_TRUE(p->movie);
    EXPECT_TRUE(p->moved);
    // Drawn at the configuration's movie size, filled since the picture is not held at 4:3.
    EXPECT_EQ(p->size, (std::array<std::uint32_t, 2>{320, 240}));
    EXPECT_EQ(p->view.texture().label(), "movie");
  }

  // After a movie the frame is drawn again, though it did not change.
  view().configure(plain_config());
  ASSERT_TRUE(step(0x101010, 0));
  ASSERT_TRUE(present(0.5));
  EXPECT_EQ(view().frame().preparations, 1u);
  view().push(movie_frame(true));
  ASSERT_TRUE(present(1.0, movie_display)->movie);
  EXPECT_FALSE(view().frame().shown);
  const std::optional<Presented> after = present(1.5);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->movie);
  EXPECT_FALSE(view().shows_movie());
  EXPECT_EQ(view().frame().preparations, 2u);
}

}  // namespace
}  // namespace qel_render::enhanced::view
