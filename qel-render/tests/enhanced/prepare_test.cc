// The frame preparation on lavapipe: the sizes of the frame targets, the replay with its
// margins and overlay against a golden picture, the interface modes with nothing traced, a
// frame without drawing and the display beyond a short picture showing VRAM, the pane's
// coverage, the draw bind groups and the replay
// repeated.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prepared.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render_testkit/trace_builder.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_render_testkit::Picture;
using qel_render_testkit::Shape;

// The default log rectangle and display area: 64 by 48 native pixels, so sizes below follow as (64
// + 2 x margin) x scale by 48 x scale.
constexpr VramRect kArea{0, 0, 64, 48};
constexpr qel_render_testkit::Projection kProjection{32, 24, 64};

// Under the projection above, a corner lands at 32 + 64x/z, 24 + 64y/z: about (6.4, 4.8), (70.4,
// 11.2) and (32, 49.6). The triangle therefore runs past the right and bottom edges of the area,
// which gives a margin something to reveal, while native (1, 1) stays outside it.
Primitive world_triangle() {
  const qel_render_testkit::ViewCorner c[] = {
      {{-40, -30, 100}, 0x2040F0}, {{60, -20, 100}, 0x20F040}, {{0, 40, 100}, 0xF04020}};
  qel_render_testkit::Look look;
  look.gouraud = true;
  return qel_render_testkit::scene_primitive(Shape::Triangle, c, kProjection, Class::kScene, look);
}

// The far corner is exclusive: the window covers columns 40 to 59 and rows 30 to 43. Tests that
// look for its pixels depend on these bounds.
Primitive window() {
  const qel_render_testkit::ScreenCorner c[] = {{40, 30, 0xF0F0F0}, {60, 44}};
  return qel_render_testkit::interface_primitive(Shape::Rectangle, c);
}

// Ties a test to one lazily made trace renderer and shortens the base's calls to use it. The log
// and prepare declared here hide the base's versions of the same names, so a test that makes its
// own renderers must call PreparedFrames::log and PreparedFrames::prepare in full.
class FramePreparation : public PreparedFrames {
 protected:
  // The scale counts on the first call alone; later calls return the same renderer whatever they
  // pass. A test that wants scale 2 must call renderer(2) before log or prepare, as both of those
  // would otherwise make it at scale 1.
  TraceRenderer& renderer(std::uint32_t scale = 1) {
    if (!renderer_) renderer_ = &make(scale);
    return *renderer_;
  }
  void log(std::vector<TraceOp> ops, VramRect rect = kArea) {
    PreparedFrames::log(renderer(), std::move(ops), rect);
  }
  void prepare(FrameRenderer& f, const Framing& framing, VramRect area = kArea) {
    PreparedFrames::prepare(f, renderer(), framing, area);
  }
  // Set by the first renderer() call and kept for the rest of the test; it points at what make()
  // returned and is not freed here.
  TraceRenderer* renderer_ = nullptr;
};

// The margin widens the frame only when the scene is replayed: (320 + 2 x 39) x 2 = 796 with a
// trace, but 320 x 2 = 640 without one, though the same margin is asked for. An empty area is
// still given one native pixel, hence 2 by 2 at scale 2.
TEST_F(FramePreparation, SizesTheFrameByAreaMarginAndScale) {
  struct Case {
    const char* name;
    bool traced;
    VramRect area;
    std::uint32_t margin;
    std::uint32_t width, height;
    bool replayed;
  };
  const Case cases[] = {
      {"margin 39 at scale 2", true, {0, 0, 320, 240}, 39, 796, 480, true},
      {"nothing traced", false, {0, 0, 320, 240}, 39, 640, 480, false},
      {"an empty area", false, {0, 0, 0, 0}, 0, 2, 2, false},
  };
  renderer(2);
  for (const Case& c : cases) {
    // The log keeps its 320 by 240 rectangle in the three cases; the area handed to prepare is
    // what varies, so the empty area is met by prepare and not by the log.
    log(c.traced ? std::vector<TraceOp>{world_triangle()} : std::vector<TraceOp>{},
        {0, 0, 320, 240});
    FrameRenderer f(device());
    Framing framing;
    framing.margin = c.margin;
    prepare(f, framing, c.area);
    EXPECT_EQ(f.color.size().width, c.width) << c.name;
    EXPECT_EQ(f.color.size().height, c.height) << c.name;
    EXPECT_EQ(f.aux.size().width, c.width) << c.name;
    EXPECT_EQ(f.replayed, c.replayed) << c.name;
    // The frame reports the margin it really has, not the one requested, so a reader placing VRAM
    // columns in the picture must use f.margin.
    EXPECT_EQ(f.margin, c.replayed ? c.margin : 0u) << c.name;
  }
}

TEST_F(FramePreparation, ReplaysTheSceneWideAndLaysTheInterfaceOver) {
  renderer(2);
  log({TraceOp{qel_gpu::trace::Fill{{0, 0, 64, 48}, 0x402010}}, world_triangle(), window()});
  FrameRenderer f(device());
  Framing framing;
  framing.margin = 8;
  prepare(f, framing);
  ASSERT_TRUE(f.replayed);
  // The window is held back from the scene: prepare records one pass and leaves the window waiting
  // in the overlay, and draw_overlay below adds the second pass. Reading the picture before that
  // call would show the scene without the window.
  EXPECT_EQ(f.overlay.size(), 1u);
  EXPECT_EQ(f.passes, 1u);
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  f.draw_overlay(device(), queue(), encoder, renderer(), std::nullopt);
  queue().submit(encoder.finish());
  EXPECT_EQ(f.passes, 2u);
  const Picture picture = qel_render_testkit::read_picture(gpu(), f.color);
  EXPECT_EQ(picture.width, 160u);
  // The fill reaches the margins; the window is block-uniform at the right.
  EXPECT_EQ(picture.at(0, 0), picture.at(159, 0));
  // The window's first and last pixels. Native (40, 30) is at (2 x (8 + 40), 60) = (96, 60), and
  // the far corner of native (59, 43) is at (135, 87); both must move right by the margin and have
  // one flat colour.
  EXPECT_EQ(picture.at(2 * (8 + 40), 2 * 30), picture.at(2 * (8 + 59) + 1, 2 * 43 + 1));
  EXPECT_TRUE(qel_render_testkit::matches_golden(qel_render_testkit::opaque(picture),
                                                 QEL_RENDER_GOLDEN_DIR "/prepared_wide_frame.png"));
}

TEST_F(FramePreparation, ClearsAnUntracedFrameWithoutItsInterface) {
  log({});
  for (const Interface mode : {Interface::Hidden, Interface::Only}) {
    FrameRenderer f(device());
    // The first prepare gives the targets their size, and the paint then fills both with ones.
    // Without this, zeros read back later could be a new texture's initial contents and not the
    // result of a clear.
    prepare(f, Framing{});
    paint(f, {1, 1, 1, 1}, {1, 1, 1, 1});
    Framing framing;
    framing.interface = mode;
    prepare(f, framing);
    EXPECT_FALSE(f.replayed);
    for (const qel_gfx::Texture* t : {&f.color, &f.aux}) {
      const Picture p = qel_render_testkit::read_picture(gpu(), *t);
      for (std::uint32_t i = 0; i < p.width * p.height; i++)
        ASSERT_EQ(p.at(i % p.width, i / p.width), (qel_render_testkit::Pixel{0, 0, 0, 0}))
            << t->label();
    }
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    f.pane(device(), encoder);
    queue().submit(encoder.finish());
    const Picture pane = qel_render_testkit::read_picture(gpu(), *f.pane_texture());
    // The cleared auxiliary target must also reach the pane as zero alpha, so that a pane with no
    // interface covers nothing.
    EXPECT_EQ(pane.at(10, 10), (qel_render_testkit::Pixel{0, 0, 0, 0}));
  }
}

// The pane's alpha is worked out from the blue and alpha of the auxiliary target. In these cases
// an auxiliary alpha of 1 gives 128 whatever the blue; otherwise a blue above zero gives 255 and a
// blue of zero gives 0.
TEST_F(FramePreparation, ThePaneCarriesCoverageInAlpha) {
  struct Case {
    const char* name;
    qel_gfx::Color aux;
    std::uint8_t alpha;
  };
  const Case cases[] = {
      {"semi-transparent interface", {0, 0, 1, 1}, 128},
      {"marks win over a class", {0, 0, 0.5, 1}, 128},
      {"opaque interface", {0, 0, 0.2, 0.5}, 255},
      {"an unmarked flash", {0, 0, 0, 0.5}, 0},
      {"nothing drawn", {0, 0, 0, 0}, 0},
  };
  FrameRenderer f(device());
  // There is no view to bind until pane() has run once, so a caller has to test for it.
  EXPECT_FALSE(f.pane_view());
  for (const Case& c : cases) {
    paint(f, {0.2, 0.4, 0.6, 1}, c.aux);
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    f.pane(device(), encoder);
    queue().submit(encoder.finish());
    const qel_render_testkit::Pixel p =
        qel_render_testkit::read_picture(gpu(), *f.pane_texture()).at(0, 0);
    EXPECT_EQ(p[3], c.alpha) << c.name;
    // The colour goes through unchanged even where alpha is 0: 0.2 x 255 = 51 and 0.6 x 255 = 153.
    // It is not multiplied by the coverage.
    EXPECT_EQ(p[0], 51) << c.name;
    EXPECT_EQ(p[2], 153) << c.name;
  }
  EXPECT_TRUE(f.pane_view());
  // With a frame of size zero the pane still gets a 1 by 1 texture.
  f.size = {0, 0};
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  f.pane(device(), encoder);
  queue().submit(encoder.finish());
  EXPECT_EQ(f.pane_texture()->size().width, 1u);
  EXPECT_EQ(f.pane_texture()->size().height, 1u);
}

// The version counts bind group rebuilds and goes up by two for each new capture here: 2 after the
// first prepare, unchanged when the same capture is prepared again, 4 after the next one.
TEST_F(FramePreparation, RebuildsTheDrawBindGroupsForANewCapture) {
  log({world_triangle()});
  FrameRenderer f(device());
  Framing framing;
  framing.effects = true;
  prepare(f, framing);
  const std::uint64_t built = f.group_version;
  EXPECT_EQ(built, 2u);
  prepare(f, framing);
  EXPECT_EQ(f.group_version, built);
  // The copy differs from the current capture in its serial alone, so the serial by itself must be
  // enough to bring about the rebuild. Code that replaces a capture without advancing it would not
  // be covered by this test.
  Capture next = renderer().capture;
  next.serial++;
  renderer().set_capture(next);
  prepare(f, framing);
  EXPECT_EQ(f.group_version, built + 2);
}

TEST_F(FramePreparation, ReplaysTheSameOpsAgain) {
  log({TraceOp{qel_gpu::trace::Fill{{0, 0, 64, 48}, 0x102030}}, world_triangle(), window()});
  FrameRenderer f(device());
  Framing framing;
  // Both prepares get the same time, so a difference between the two pictures could come only from
  // state left in the frame renderer.
  framing.now = 0.0;
  prepare(f, framing);
  const Picture first = qel_render_testkit::read_picture(gpu(), f.color);
  const std::size_t ops = f.ops.size();
  prepare(f, framing);
  // The operation list and the overlay are built afresh on each prepare. If they were appended to,
  // this count would grow and the overlay below would hold two windows.
  EXPECT_EQ(f.ops.size(), ops);
  EXPECT_EQ(qel_render_testkit::read_picture(gpu(), f.color), first);
  EXPECT_EQ(f.overlay.size(), 1u);
}

// A frame that draws its own displayed picture back as a sprite, below the area in a log twice
// as tall as it.
std::vector<TraceOp> reading_its_display() {
  // The sprite copies texels (0, 0) to (31, 19), which are displayed pixels, to rows 60 to 79,
  // below the 48 displayed rows. It comes last in the list so that it reads what the fill and the
  // triangle have drawn.
  const qel_render_testkit::ScreenCorner c[] = {{0, 60, 0x808080, 0, 0},
                                                {32, 80, 0x808080, 32, 20}};
  qel_render_testkit::Look look;
  look.textured = true;
  look.raw = true;
  look.draw_mode = 2u << 7;  // 15-bit texels, page (0, 0)
  return {TraceOp{qel_gpu::trace::Fill{{0, 0, 64, 96}, 0x204060}}, world_triangle(),
          qel_render_testkit::interface_primitive(Shape::Rectangle, c, look)};
}

TEST_F(FramePreparation, ReplaysTheRowsOfATallerLogForAFramebufferEffect) {
  renderer(2);
  log(reading_its_display(), {0, 0, 64, 96});
  FrameRenderer f(device());
  prepare(f, Framing{});
  ASSERT_TRUE(f.replayed);
  // The scene is drawn into targets as tall as the log, 96 x 2 = 192 rows, because the sprite lies
  // outside the display. The shown frame keeps 48 x 2 = 96 rows, and the loop below checks that
  // they are the top of the tall picture.
  ASSERT_TRUE(f.hidden_rows);
  for (const qel_gfx::Texture& t : *f.hidden_rows) {
    EXPECT_EQ(t.size().width, 128u) << t.label();
    EXPECT_EQ(t.size().height, 192u) << t.label();
  }
  EXPECT_EQ(f.feedback.size().height, 192u);
  EXPECT_EQ(f.color.size().height, 96u);
  const Picture tall = qel_render_testkit::read_picture(gpu(), (*f.hidden_rows)[0]);
  const Picture shown = qel_render_testkit::read_picture(gpu(), f.color);
  for (std::uint32_t y = 0; y < 96; y++)
    for (std::uint32_t x = 0; x < 128; x++)
      ASSERT_EQ(shown.at(x, y), tall.at(x, y)) << x << ", " << y;
  // At scale 2 these are native (32, 20), inside the triangle, and (1, 1), where only the fill
  // lies. Two blank pictures would pass the comparison above but not this.
  EXPECT_NE(shown.at(64, 40), shown.at(2, 2)) << "the triangle shows";
}

TEST_F(FramePreparation, NeverSeesAFramebufferEffectUnderEveryConsoleLimit) {
  // With all six limits set and no presentation time given, the same log is not replayed. No tall
  // targets are made then, and the feedback texture stays at 1 by 1.
  renderer(2).options.fidelity = {true, true, true, true, true, true};
  log(reading_its_display(), {0, 0, 64, 96});
  FrameRenderer f(device());
  prepare(f, Framing{});
  EXPECT_FALSE(f.replayed);
  EXPECT_FALSE(f.hidden_rows);
  EXPECT_EQ(f.feedback.size().width, 1u);
}

TEST_F(FramePreparation, LaysTheOverlayOverTheEffectsOutputInItsOwnColours) {
  log({TraceOp{qel_gpu::trace::Fill{{0, 0, 64, 48}, 0x102030}}, world_triangle(), window()});
  FrameRenderer f(device());
  Framing framing;
  framing.effects = true;
  prepare(f, framing);
  const Picture scene = qel_render_testkit::read_picture(gpu(), f.color);
  const qel_gfx::Texture output =
      texture(device(), "effects output", 64, 48, qel_gfx::TextureFormat::Rgba8Unorm,
              qel_gfx::usage::kCopySrc | qel_gfx::usage::kTextureBinding |
                  qel_gfx::usage::kRenderAttachment);
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  // The blue clear stands in for an effect's result. The overlay has to load the target and not
  // clear it, or the blue checked at (20, 20) would be lost.
  encoder.begin_render_pass("test", output.create_view(), qel_gfx::Color{0, 0, 1, 1}).end();
  f.draw_overlay(device(), queue(), encoder, renderer(), output);
  queue().submit(encoder.finish());
  const Picture over = qel_render_testkit::read_picture(gpu(), output);
  // The window's colour exactly, with what lay there before around it; the frame untouched.
  EXPECT_EQ(over.at(45, 35), qel_render_testkit::shown(0x7BDE & 0x7FFF)) << "0xF0F0F0 in 15 bits";
  EXPECT_EQ(over.at(20, 20), (qel_render_testkit::Pixel{0, 0, 255, 255}));
  EXPECT_EQ(qel_render_testkit::read_picture(gpu(), f.color), scene);
}

TEST_F(FramePreparation, KeepsThePaneBindGroupUntilTheFrameTargetsChange) {
  renderer(1);
  log({world_triangle()});
  FrameRenderer f(device());
  Framing framing;
  framing.effects = true;
  prepare(f, framing);
  qel_gfx::CommandEncoder encoder = device().create_command_encoder();
  f.pane(device(), encoder);
  const qel_gfx::Texture first = *f.pane_texture();
  ASSERT_TRUE(f.pane_state->bind_group);
  // Identity is compared, not contents: preparing again at the same size must keep the very same
  // group.
  const auto group = f.pane_state->bind_group->state();
  queue().submit(encoder.finish());
  prepare(f, framing);
  EXPECT_EQ(f.pane_state->bind_group->state(), group);
  // A margin of 4 makes the frame 64 + 8 = 72 wide and so replaces its targets. The old group
  // still names the former textures, so prepare drops it and the next pane() call builds another
  // along with a new pane texture.
  framing.margin = 4;
  prepare(f, framing);
  EXPECT_FALSE(f.pane_state->bind_group);
  encoder = device().create_command_encoder();
  f.pane(device(), encoder);
  queue().submit(encoder.finish());
  EXPECT_NE(f.pane_texture()->state(), first.state());
  EXPECT_EQ(f.pane_texture()->size().width, 72u);
}

// The game draws a window over a red screen without clearing it (no frame log begins), then
// holds the picture, drawing nothing: the frame shows what VRAM holds, the window over the red,
// with or without a scene effect, painted from the retained frame or, when a copy into the area
// forbids painting, from the VRAM picture.
TEST_F(FramePreparation, AFrameWithoutDrawingShowsWhatVramHolds) {
  struct Case {
    const char* name;
    std::uint32_t scale;
    bool effects;
    bool copy_into_the_area;
  };
  const Case cases[] = {
      {"painted", 1, false, false},
      {"painted with a scene effect", 1, true, false},
      {"painted at scale 2", 2, false, false},
      {"from the VRAM picture", 1, false, true},
      {"from the VRAM picture at scale 2", 2, true, true},
  };
  constexpr std::uint16_t kRed = 0x001F;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = make(c.scale);
    r.set_display(kArea);
    const auto ingest = [&](qel_gpu::trace::Trace trace) {
      qel_gfx::CommandEncoder encoder = device().create_command_encoder();
      r.ingest(encoder, std::move(trace.ops), true);
      queue().submit(encoder.finish());
    };
    qel_render_testkit::TraceBuilder game;
    game.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(kVramWords, kRed));
    // Red is copied over red, so no pixel changes and one expected picture serves for all the
    // cases; the copy affects only which path the frame takes.
    if (c.copy_into_the_area)
      game.copy({600, 0, 0, 0, 16, 16}, std::vector<std::uint16_t>(16 * 16, kRed));
    game.primitive(window());
    ingest(game.end());
    // A second ingest with a vertical blank and no drawing is the held frame under test. The
    // window has to come from what the first ingest left behind.
    ingest(game.vblank().end());
    ASSERT_TRUE(r.logs.empty()) << "the window alone begins no log";

    FrameRenderer f(device());
    Framing framing;
    framing.effects = c.effects;
    PreparedFrames::prepare(f, r, framing, kArea);
    EXPECT_FALSE(f.replayed);
    const Picture got = qel_render_testkit::read_picture(gpu(), f.color);
    ASSERT_EQ(got.width, kArea.w * c.scale);
    std::size_t astray = 0;
    for (std::uint32_t y = 0; y < got.height; y++)
      for (std::uint32_t x = 0; x < got.width; x++) {
        // Dividing by the scale maps a block of output pixels to its one VRAM pixel, so at scale 2
        // the window's edges must fall exactly on block edges.
        const std::uint32_t vx = x / c.scale, vy = y / c.scale;
        const bool in_window = vx >= 40 && vx < 60 && vy >= 30 && vy < 44;
        // Five-bit channels are widened to eight: 0xF0 becomes 30 and shows as 247, and 31 shows
        // as 255. The fourth component is left at zero because the comparison stops after three.
        const qel_render_testkit::Pixel want = in_window ? qel_render_testkit::Pixel{247, 247, 247}
                                                         : qel_render_testkit::Pixel{255, 0, 0};
        const auto at = got.at(x, y);
        astray += !std::equal(want.begin(), want.begin() + 3, at.begin());
      }
    EXPECT_EQ(astray, 0u);
  }
}

// A picture shorter (or narrower) than the display, its log over the display's top-left part:
// the rows and columns the log does not draw show what VRAM holds there, as the console shows
// them, at every scale and beside margins.
TEST_F(FramePreparation, TheDisplayBeyondAShortPictureShowsWhatVramHolds) {
  struct Case {
    const char* name;
    VramRect log;
    std::uint32_t scale, margin;
  };
  const Case cases[] = {
      {"rows below", {0, 0, 64, 40}, 1, 0},
      {"rows below at scale 2 beside margins", {0, 0, 64, 40}, 2, 8},
      {"columns right", {0, 0, 56, 48}, 1, 0},
  };
  constexpr std::uint16_t kGreen = 31 << 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceRenderer& r = make(c.scale);
    r.set_display(kArea);
    qel_render_testkit::TraceBuilder game;
    game.upload({0, 0, 1024, 512}, std::vector<std::uint16_t>(kVramWords, kGreen));
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    // The green goes into VRAM through an ingest of its own, before the log is set. The log then
    // holds just the red fill, so green in the picture can only have come from VRAM.
    r.ingest(encoder, game.end().ops, true);
    queue().submit(encoder.finish());
    PreparedFrames::log(r, {TraceOp{qel_gpu::trace::Fill{c.log, 0x0000F8}}}, c.log);

    FrameRenderer f(device());
    Framing framing;
    framing.margin = c.margin;
    // Replayed wide, the fill is the interface laid over.
    PreparedFrames::prepare(f, r, framing, kArea, true);
    const Picture got = qel_render_testkit::read_picture(gpu(), f.color);
    ASSERT_EQ(got.width, (kArea.w + 2 * c.margin) * c.scale);
    std::size_t astray = 0;
    for (std::uint32_t y = 0; y < got.height; y++)
      for (std::uint32_t x = c.margin * c.scale; x < (kArea.w + c.margin) * c.scale; x++) {
        const std::uint32_t vx = x / c.scale - c.margin, vy = y / c.scale;
        const bool logged = vx < c.log.w && vy < c.log.h;
        const auto at = got.at(x, y);
        // A pixel must be clearly red inside the log's rectangle and clearly green outside it; a
        // blend of the two at the border fails either way.
        astray += logged ? !(at[0] > 200 && at[1] < 50) : !(at[1] > 200 && at[0] < 50);
      }
    EXPECT_EQ(astray, 0u);
  }
}

TEST_F(FramePreparation, KeepsTheBuildStatisticsOfARetainedReplay) {
  // Retention is switched on before the log is set, so that the replay below is a retained one.
  renderer().retain = true;
  log({world_triangle(), window()});
  FrameRenderer f(device());
  Framing framing;
  framing.effects = true;
  prepare(f, framing);
  // This refers to the renderer's own array, so it is read after prepare has filled it. The last
  // entry must agree with the pass count kept by the frame renderer.
  const std::array<std::uint32_t, 6>& s = renderer().build_statistics;
  EXPECT_EQ(s[0], 1u) << "the scene primitive; the window waits in the overlay";
  EXPECT_EQ(s[1], 1u);
  EXPECT_EQ(s[5], f.passes);
}

}  // namespace
}  // namespace qel_render::enhanced::frame
