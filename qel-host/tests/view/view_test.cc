// The window's picture: where the console picture lies for each scale setting, forced 4:3, the
// safe area, the pixels read back from the window, the mapping of window points back to the
// game screen, and what asks for a present.

#include <cmath>

#include "view/view_fixture.h"

namespace qel_host::view {
namespace {

using qel_settings::Filter;
using qel_settings::Scale;
using qel_settings::SettingChange;
using qel_settings::graphics::Renderer;
using namespace std::chrono_literals;

// Rows are tightly packed at kWidth × 4 bytes, so (160, 40) starts at byte (40 × 1280 + 160) × 4 =
// 205440. Nothing here checks bounds, and render_window returns an empty vector on failure, so a
// test has to assert the size before it probes.
std::array<std::uint8_t, 4> pixel_at(const std::vector<std::uint8_t>& pixels, std::uint32_t x,
                                     std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * kWidth + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Alpha is 255 here although the stripes carry alpha 0: the window's pixels are expected to come
// out opaque whatever alpha the console picture holds.
constexpr std::array<std::uint8_t, 4> kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255},
    kBlack{0, 0, 0, 255};

void expect_picture(const std::optional<Picture>& picture, Picture expected) {
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->x, expected.x);
  EXPECT_EQ(picture->y, expected.y);
  EXPECT_NEAR(picture->width, expected.width, 0.01);
  EXPECT_NEAR(picture->height, expected.height, 0.01);
  EXPECT_EQ(picture->screen_width, expected.screen_width);
  EXPECT_EQ(picture->screen_height, expected.screen_height);
  EXPECT_EQ(picture->margin, 0);
}

TEST_F(ViewTest, EachScaleSettingPlacesTheConsolePicture) {
  struct Case {
    Scale scale;
    Picture picture;
  };
  // Fit takes the smaller of 1280 / 320 = 4 and 800 / 240 = 3.33, giving a width of 1066.67 and a
  // left edge of 106.67, rounded to 107. Integer drops the factor to 3, so 960 × 720 is centred at
  // (160, 40). Stretch scales each axis by its own factor.
  const Case cases[] = {
      {Scale::Fit, {107, 0, 1066.67f, 800, 320, 240, 0}},
      {Scale::Integer, {160, 40, 960, 720, 320, 240, 0}},
      {Scale::Stretch, {0, 0, 1280, 800, 320, 240, 0}},
  };
  view_->set_game_image(gpu(), 320, 240, stripes(320, 240));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scale));
    // The picture is set once, before the loop, so a new scale has to take effect on the next
    // render without a new picture.
    change({SettingChange::Scale{c.scale}});
    render_window();
    expect_picture(view_->picture(), c.picture);
  }
}

TEST_F(ViewTest, ForcedFourByThreeWidensANarrowPicture) {
  // A Graphics change carries the whole struct, so the current one is copied and one field
  // altered; a fresh struct would reset the other graphics settings.
  auto graphics = settings().graphics;
  graphics.force_4x3 = true;
  change({SettingChange::Graphics{graphics}});
  change({SettingChange::Scale{Scale::Integer}});
  view_->set_game_image(gpu(), 368, 480, stripes(368, 480));
  render_window();
  // 640 × 480 logical, once at Integer scale in 1280 × 800.
  expect_picture(view_->picture(), {320, 160, 640, 480, 368, 480, 0});
}

TEST_F(ViewTest, ASafeAreaOutsideTheWindowIsIgnoredAndOneInsideHoldsThePicture) {
  view_->set_game_image(gpu(), 320, 240, stripes(320, 240));
  // The area would end at x = 100 + 1280 = 1380, beyond the 1280 window, so the picture is placed
  // as if no area were set.
  view_->set_safe_area(Area{100, 0, 1280, 800});
  render_window();
  expect_picture(view_->picture(), {107, 0, 1066.67f, 800, 320, 240, 0});
  // This area fits inside the window. Its 640 × 480 is exactly twice 320 × 240, so the picture
  // fills it and its corner moves to (40, 20).
  view_->set_safe_area(Area{40, 20, 640, 480});
  render_window();
  expect_picture(view_->picture(), {40, 20, 640, 480, 320, 240, 0});
}

TEST_F(ViewTest, TheReadBackPictureLiesWherePictureSaysNearestOrLinear) {
  change({SettingChange::Scale{Scale::Integer}});
  auto graphics = settings().graphics;
  graphics.renderer = Renderer::Original;
  change({SettingChange::Graphics{graphics}});
  view_->set_game_image(gpu(), 320, 240, stripes(320, 240));

  // Nearest: every console pixel is a sharp 3 × 3 block at (160, 40); outside lies black.
  change({SettingChange::Filter{Filter::Nearest}});
  auto pixels = render_window();
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  // The picture spans x 160 to 1119 and y 40 to 759. Window row 45 is console row (45 - 40) / 3 =
  // 1, still in the first red stripe. The black probes each lie one pixel beyond an edge: 159,
  // 1120, 39 and 760.
  EXPECT_EQ(pixel_at(pixels, 160, 40), kRed);
  EXPECT_EQ(pixel_at(pixels, 1119, 45), kRed);
  EXPECT_EQ(pixel_at(pixels, 500, 45), kRed);   // console row 1
  EXPECT_EQ(pixel_at(pixels, 500, 46), kBlue);  // console row 2 starts at 40 + 6
  EXPECT_EQ(pixel_at(pixels, 159, 100), kBlack);
  EXPECT_EQ(pixel_at(pixels, 1120, 100), kBlack);
  EXPECT_EQ(pixel_at(pixels, 500, 39), kBlack);
  EXPECT_EQ(pixel_at(pixels, 500, 760), kBlack);

  // Linear: the rows where red meets blue blend, the middle of a stripe does not.
  change({SettingChange::Filter{Filter::Linear}});
  pixels = render_window();
  // The centre of window row 46 is (46.5 - 40) / 3 = 2.17 console rows down, between the row
  // centres 1.5 (red) and 2.5 (blue), so about a third red and two thirds blue mix. Row 42 lands
  // at 0.83, between two red rows, and stays pure.
  const auto edge = pixel_at(pixels, 500, 46);
  EXPECT_GT(edge[0], 20);
  EXPECT_GT(edge[2], 20);
  EXPECT_EQ(pixel_at(pixels, 500, 42), kRed);
  EXPECT_EQ(pixel_at(pixels, 159, 100), kBlack);

  // The Ostravel setting showing the plain console picture samples it nearest.
  graphics.renderer = Renderer::Ostravel;
  // The filter setting is still Linear here, so a pure blue at row 46, where the blend was just
  // seen, shows that this renderer does not follow it for the plain picture.
  change({SettingChange::Graphics{graphics}});
  pixels = render_window();
  EXPECT_EQ(pixel_at(pixels, 500, 46), kBlue);
}

TEST_F(ViewTest, WindowPointsMapBackToTheGameScreen) {
  view_->set_game_image(gpu(), 320, 240, stripes(320, 240));
  render_window();
  ASSERT_TRUE(view_->picture());
  const Picture& picture = *view_->picture();
  // Half the picture's width maps to 320 / 2 = 160, and window y 400 divided by 800 / 240 gives
  // 120.
  const auto centre = picture.to_screen(picture.x + picture.width / 2, 400);
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->first, 160, 0.01);
  EXPECT_NEAR(centre->second, 120, 0.01);
  // x = 100 lies left of the picture's edge at 107. The next probe sits exactly on the right edge,
  // which no longer belongs to the picture.
  EXPECT_EQ(picture.to_screen(100, 400), std::nullopt);
  EXPECT_EQ(picture.to_screen(107 + picture.width, 400), std::nullopt);
}

// The scene turns slowly: twenty pictures a second show it, not the display's every period.
TEST_F(ViewTest, WithoutAPictureTheTestSceneShowsAndNothingMapsToTheGame) {
  const auto pixels = render_window();
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(view_->picture(), std::nullopt);
  EXPECT_EQ(pixel_at(pixels, 640, 400), kBlack);
  constexpr Instant kPeriod{16'666'666};
  EXPECT_FALSE(view_->wants_present());
  // The wait is 1 s / 20 = 50 ms and not the 16.7 ms display period passed in. The clock moves by
  // hand, so the step from 49 to 50 ms hits the deadline exactly.
  EXPECT_EQ(view_->time_until_own_present(kPeriod), 50ms);
  pass(49ms);
  EXPECT_FALSE(view_->wants_present());
  EXPECT_EQ(view_->time_until_own_present(kPeriod), 1ms);
  pass(1ms);
  EXPECT_TRUE(view_->wants_present());
  EXPECT_EQ(view_->time_until_own_present(kPeriod), 0ms);
}

std::vector<std::uint8_t> filled(std::uint32_t width, std::uint32_t height,
                                 std::array<std::uint8_t, 4> colour) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t i = 0; i < width * height; i++)
    pixels.insert(pixels.end(), colour.begin(), colour.end());
  return pixels;
}

TEST_F(ViewTest, TheSubtitleLiesCentredWithItsBottomAtLine204AndGoesWithItsLine) {
  Doors doors = Doors::stand_ins();
  auto layer = std::make_unique<GpuSubtitles>(gpu());
  // The reference is taken before the layer moves into the doors and from there into the new view.
  // The object itself stays where it is, so the reference holds as long as that view lives.
  GpuSubtitles& subtitles = *layer;
  doors.subtitles = std::move(layer);
  make_view(false, std::move(doors));
  const DrawSubtitle draw = [](const qel_core::runtime::Subtitle&) {
    return std::optional(
        qel_core::subtitles::Picture{filled(200, 24, {255, 255, 255, 255}), 200, 24});
  };
  // A line-less subtitle is none.
  subtitles.update(qel_core::runtime::Subtitle{}, draw);
  EXPECT_FALSE(subtitles.picture());
  subtitles.update(qel_core::runtime::Subtitle{qel_core::subtitles::Line{1, 4, 2, 65, 86}, 0},
                   draw);
  ASSERT_TRUE(subtitles.picture());
  view_->set_game_image(gpu(), 320, 224, filled(320, 224, kBlue));
  auto pixels = render_window();
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  // Fit scales by 800 / 224 = 3.571. The subtitle is 200 wide, so it starts at console x (320 -
  // 200) / 2 = 60, which is 69 + 60 × 3.571 = 283.29 in the window; its top is (204 - 24) × 3.571
  // = 642.86.
  expect_picture(view_->picture(), {69, 0, 1142.857f, 800, 320, 224, 0});
  // Left 283.29, top 642.86, 714.29 × 85.71: the pixels whose centres lie inside.
  constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};
  struct Probe {
    std::uint32_t x, y;
    std::array<std::uint8_t, 4> colour;
  };
  // Pixel 283 has its centre at 283.5, just inside the left edge at 283.29, and 282.5 is outside.
  // The right edge lies at 997.57 and the bottom at 728.57, so 997 and 728 are the last white
  // column and row.
  const Probe probes[] = {{283, 643, kWhite}, {997, 728, kWhite}, {640, 700, kWhite},
                          {282, 700, kBlue},  {998, 700, kBlue},  {640, 642, kBlue},
                          {640, 729, kBlue}};
  for (const Probe& p : probes)
    EXPECT_EQ(pixel_at(pixels, p.x, p.y), p.colour) << p.x << ", " << p.y;

  subtitles.update(std::nullopt, draw);
  pixels = render_window();
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixel_at(pixels, 640, 700), kBlue);
}

// A line that cannot be drawn shows nothing and says so once on standard error; the next
// undrawable line is said again, a drawn one is not.
TEST_F(ViewTest, ASubtitleLineThatCannotBeDrawnIsSaidOnce) {
  // This layer stands apart from the view, so no frame is rendered and the updates alone decide
  // what is written to standard error.
  GpuSubtitles subtitles(gpu());
  const DrawSubtitle undrawable = [](const qel_core::runtime::Subtitle&) {
    return std::optional<qel_core::subtitles::Picture>();
  };
  const DrawSubtitle drawable = [](const qel_core::runtime::Subtitle&) {
    return std::optional(qel_core::subtitles::Picture{filled(4, 2, {255, 255, 255, 255}), 4, 2});
  };
  const qel_core::runtime::Subtitle french{qel_core::subtitles::Line{1, 4, 2, 65, 86}, 3};
  const qel_core::runtime::Subtitle next{qel_core::subtitles::Line{1, 4, 3, 86, 120}, 3};
  const qel_core::runtime::Subtitle drawn{qel_core::subtitles::Line{1, 4, 4, 120, 150}, 0};
  testing::internal::CaptureStderr();
  // Three updates with the same line must give one message, as the loop calls update again each
  // frame while a line lasts.
  for (int frame = 0; frame < 3; frame++) subtitles.update(french, undrawable);
  EXPECT_FALSE(subtitles.picture());
  subtitles.update(next, undrawable);
  subtitles.update(drawn, drawable);
  EXPECT_TRUE(subtitles.picture());
  // No subtitle is no failure: nothing is written even though the callback could not draw.
  subtitles.update(std::nullopt, undrawable);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "subtitle 1.4.2 in French cannot be drawn and is not shown\n"
            "subtitle 1.4.3 in French cannot be drawn and is not shown\n");
  // A language without a name in the message is given by its number, so the text stays complete
  // for an unknown value.
  EXPECT_EQ(undrawn_subtitle({qel_core::subtitles::Line{2, 10, 1, 0, 5}, 9}),
            "subtitle 2.10.1 in language 9 cannot be drawn and is not shown");
}

TEST_F(ViewTest, WithoutAPictureTheBuiltInSceneFillsTheGamePicture) {
  Doors doors = Doors::stand_ins();
  doors.scene = std::make_unique<GpuScene>(gpu());
  make_view(false, std::move(doors));
  const auto pixels = render_window();
  ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4);
  // The same scene at the same time, rendered apart.
  qel_gfx::Device device = gpu().device;
  qel_gfx::Texture alone =
      device.create_texture({"alone",
                             {320, 240, 1},
                             qel_gfx::TextureFormat::Rgba8UnormSrgb,
                             qel_gfx::usage::kRenderAttachment | qel_gfx::usage::kCopySrc});
  // The demo camera at 4:3 over the whole picture.
  qel_render::scene::SceneRenderer scene(gpu().device, gpu().queue,
                                         qel_gfx::TextureFormat::Rgba8UnormSrgb);
  // Time 0 matches the view, whose clock starts at 0 and is not moved in this test; another time
  // could turn the scene and break the comparison.
  const qel_render::scene::Camera camera = qel_render::scene::demo_camera(4.0f / 3, 0);
  const qel_render::scene::SceneView view{
      camera.view, camera.projection, {0, 0, 320, 240}, alone.create_view()};
  qel_gfx::CommandEncoder encoder = device.create_command_encoder();
  scene.render_views(encoder, std::span(&view, 1), 0);
  qel_gfx::Queue(gpu().queue).submit(encoder.finish());
  const auto expected = qel_render::gpu::read_rgba8(gpu().device, gpu().queue, alone);
  ASSERT_TRUE(expected) << expected.error();
  // 320 × 240 fitted at (107, 0), 10/3 window pixels a console pixel: compare texel centres.
  std::uint32_t differing = 0, sky = 0;
  // Steps of 7 and 9 give 35 × 36 = 1260 samples. Console pixel (0, 0) is read at window pixel
  // (107 + 1, 1), as 0.5 × 10 / 3 = 1.67 is cut to 1.
  for (std::uint32_t y = 0; y < 240; y += 7)
    for (std::uint32_t x = 0; x < 320; x += 9) {
      const auto shown = pixel_at(pixels, 107 + static_cast<std::uint32_t>((x + 0.5) * 10 / 3),
                                  static_cast<std::uint32_t>((y + 0.5) * 10 / 3));
      const std::uint8_t* want = &(*expected)[(y * 320 + x) * 4];
      // Alpha is left out, and a difference of up to 2 per channel is allowed for rounding. The
      // count is of channels, not pixels.
      for (int i = 0; i < 3; i++)
        if (std::abs(shown[i] - want[i]) > 2) differing++;
      // Six sampled rows lie above 40, which makes 216 samples. Needing more than 100 blue ones
      // keeps two equally blank pictures from passing.
      if (y < 40 && want[2] > want[0] + 40) sky++;
    }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(sky, 100u) << "the top shows a blue sky";
  EXPECT_EQ(view_->picture(), std::nullopt);
}

TEST_F(ViewTest, AZeroSizedPictureKeepsThePreviousOne) {
  view_->set_game_image(gpu(), 320, 240, stripes(320, 240));
  // A zero width is dropped before it can replace the stored picture, so the placement still
  // follows the 320 × 240 one.
  view_->set_game_image(gpu(), 0, 240, {});
  render_window();
  expect_picture(view_->picture(), {107, 0, 1066.67f, 800, 320, 240, 0});
}

// Under either renderer only something new asks for a present: a new picture (the same one
// again does not), the panel coming or going or drawing, a new size, an exposed window; the
// overlay's chips while they show. The panel looks at its timers each display period.
TEST_F(ViewTest, OnlyWhatIsNewAsksForAPresent) {
  constexpr Instant kPeriod{16'666'666};
  for (const Renderer renderer : {Renderer::Ostravel, Renderer::Original}) {
    SCOPED_TRACE(static_cast<int>(renderer));
    qel_settings::graphics::Graphics graphics = settings().graphics;
    graphics.renderer = renderer;
    change({SettingChange::Graphics{graphics}});
    // On the second pass the stored picture is the plain fill from the first, so the stripes count
    // as new again. Rendering settles the request, and the checks below start from a quiet view.
    view_->set_game_image(gpu(), 320, 240, stripes(320, 240));
    render_window();
    EXPECT_FALSE(view_->wants_present());
    EXPECT_EQ(view_->time_until_own_present(kPeriod), std::nullopt);
    // The vector is built afresh, so sameness is judged by the content and not by the buffer's
    // address.
    view_->set_game_image(gpu(), 320, 240, stripes(320, 240));
    EXPECT_FALSE(view_->wants_present()) << "the same picture again";
    view_->set_game_image(gpu(), 320, 240, filled(320, 240, {1, 2, 3, 255}));
    EXPECT_TRUE(view_->wants_present()) << "a new picture";
    render_window();
    view_->set_panel_visible(true);
    EXPECT_TRUE(view_->wants_present()) << "the panel comes";
    render_window();
    ASSERT_TRUE(view_->update_panel());
    EXPECT_FALSE(view_->wants_present()) << "the panel drew nothing new";
    EXPECT_EQ(view_->time_until_own_present(kPeriod), kPeriod);
    view_->set_panel_visible(false);
    EXPECT_TRUE(view_->wants_present()) << "the panel goes";
    render_window();
    // The size equals the current one, and the call still asks for a present.
    view_->resize(kWidth, kHeight, 1.0f);
    EXPECT_TRUE(view_->wants_present()) << "a new size";
    render_window();
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    push(exposed);
    EXPECT_TRUE(view_->wants_present()) << "exposed";
    render_window();
    EXPECT_FALSE(view_->wants_present());
  }
}

}  // namespace
}  // namespace qel_host::view
