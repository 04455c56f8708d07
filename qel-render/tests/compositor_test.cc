/*
 * Checks the compositor in two parts: its layout and colour arithmetic by plain calls, then its
 * drawing on an opened GPU device. The GPU tests share a fixture that opens the device, draws
 * quads into small off-screen targets and reads the pixels back as RGBA bytes. Expected bytes
 * depend on the target format, because an sRGB target encodes on write while a plain one stores
 * what it is given. Counters on the compositor show when uniforms are written, bind groups are
 * made and the buffer grows.
 */
#include "qel_render/compositor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qel_render/gpu.h"

namespace qel_render::compositor {
namespace {

using qel_gfx::TextureFormat;
namespace usage = qel_gfx::usage;

TEST(PresentRect, FitsIntegerScalesAndStretches) {
  struct Case {
    std::uint32_t pw, ph, ww, wh;
    ScaleMode mode;
    std::optional<float> aspect;
    Rect rect;
  };
  // Fit takes the smaller ratio: min(1280 / 320, 800 / 240) = 3.333 gives 1066.67 by 800, and the
  // left edge 106.67 is rounded to 107. Integer drops that ratio to 3, for 960 by 720. An aspect
  // of 4:3 gives 320 by 224 the same rectangle as 320 by 240. In a window smaller than the picture
  // the factor stays at 1, so the origin goes negative: (200 - 320) / 2 = -60.
  const Case cases[] = {
      {320, 240, 1280, 800, ScaleMode::Fit, {}, {107, 0, 1066.6667f, 800}},
      {320, 240, 1280, 800, ScaleMode::Integer, {}, {160, 40, 960, 720}},
      {320, 240, 1280, 800, ScaleMode::Stretch, {}, {0, 0, 1280, 800}},
      {320, 224, 1280, 800, ScaleMode::Fit, 1.3333334f, {107, 0, 1066.6667f, 800}},
      {320, 240, 200, 150, ScaleMode::Integer, {}, {-60, -45, 320, 240}},
  };
  for (const Case& c : cases) {
    const Rect rect = present_rect(c.pw, c.ph, c.ww, c.wh, c.mode, c.aspect);
    SCOPED_TRACE(std::to_string(c.pw) + "x" + std::to_string(c.ph) + " mode " +
                 std::to_string(static_cast<int>(c.mode)));
    // The origin is a whole pixel and compared exactly; the size may be a fraction and gets a
    // tolerance.
    EXPECT_EQ(rect.x, c.rect.x);
    EXPECT_EQ(rect.y, c.rect.y);
    EXPECT_NEAR(rect.width, c.rect.width, 1e-3);
    EXPECT_NEAR(rect.height, c.rect.height, 1e-3);
  }
}

TEST(PictureToScreen, MapsInsidePointsAndRefusesEdgesAndThinPictures) {
  const Picture plain{107, 0, 1066.6667f, 800, 320, 240, 0};
  const auto centre = plain.to_screen(107 + 1066.6667f / 2, 400);
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->first, 160, 1e-3);
  EXPECT_NEAR(centre->second, 120, 1e-3);
  // The right and bottom edges are outside, while the left and top edges are inside: 107 maps to 0
  // but 106.9 is refused.
  EXPECT_EQ(plain.to_screen(107 + 1066.6667f, 10), std::nullopt);
  EXPECT_EQ(plain.to_screen(500, 800), std::nullopt);
  EXPECT_EQ(plain.to_screen(106.9f, 10), std::nullopt);
  const auto corner = plain.to_screen(107, 0);
  ASSERT_TRUE(corner);
  EXPECT_EQ(*corner, (std::pair{0.0f, 0.0f}));

  // The widened view's left edge is -margin.
  const Picture wide{0, 0, 400, 240, 320, 240, 40};
  EXPECT_EQ(wide.to_screen(0, 0), (std::pair{-40.0f, 0.0f}));
  // The 400 columns are the screen's 320 plus a margin of 40 on each side, so 200 maps to 200 - 40
  // = 160.
  EXPECT_EQ(wide.to_screen(200, 120), (std::pair{160.0f, 120.0f}));

  // Column 0 would lie inside this picture, but one narrower than a pixel is refused altogether.
  const Picture thin{0, 0, 0.5f, 240, 320, 240, 0};
  EXPECT_EQ(thin.to_screen(0, 10), std::nullopt);
}

TEST(QuadWorld, PlacesTheTopLeftCornerUpAndLeftOfThePose) {
  Matrix identity{};
  // These are the diagonal of a 4 by 4 matrix; elements 12 and 13 hold the x and y translation.
  identity[0] = identity[5] = identity[10] = identity[15] = 1;
  Matrix pose = identity;
  pose[12] = 3;  // moved 3 to the right
  // Only the transform matters here: u = v = 0 lands at (-w/2, +h/2) from the pose.
  qel_gfx::TextureView none(nullptr);
  const Quad quad = Quad::world(none, identity, pose, 2, 1);
  EXPECT_EQ(quad.transform[12], 3 - 1.0f);
  EXPECT_EQ(quad.transform[13], 0.5f);
  // u = v = 1: x + w, y - h.
  EXPECT_EQ(quad.transform[12] + quad.transform[0], 4.0f);
  // v grows downwards while world y grows upwards, so element 5 is minus the height: 0.5 - 1 =
  // -0.5.
  EXPECT_EQ(quad.transform[13] + quad.transform[5], -0.5f);
  EXPECT_EQ(quad.filter, Filter::Linear);
  EXPECT_FALSE(quad.decode || quad.opaque);
}

TEST(EncodeSrgb, FollowsTheCurveBelowAndAboveItsKnee) {
  EXPECT_NEAR(encode_srgb(0.5), 0.7354, 1e-4);
  EXPECT_DOUBLE_EQ(encode_srgb(0.001), 0.01292);
}

// Each test gets its own device. A failed assertion in SetUp keeps the test body from running, so
// the bodies can use gpu_ without checking it.
class CompositorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto instance = qel_gfx::Instance::create({});
    ASSERT_TRUE(instance) << instance.error();
    auto gpu = gpu::Gpu::open(*instance, {qel_gfx::PowerPreference::HighPerformance, false});
    ASSERT_TRUE(gpu) << gpu.error().text();
    gpu_.emplace(std::move(*gpu));
  }

  // The copy usage is what lets draw read the pixels back after rendering.
  qel_gfx::Texture target(TextureFormat format, std::uint32_t w = 8, std::uint32_t h = 8) {
    return gpu_->device.create_texture(
        {"target", {w, h, 1}, format, usage::kRenderAttachment | usage::kCopySrc});
  }

  // A texture of one colour.
  qel_gfx::TextureView solid(std::array<std::uint8_t, 4> rgba, TextureFormat format,
                             std::uint32_t w = 2, std::uint32_t h = 2) {
    qel_gfx::Texture texture = gpu_->device.create_texture(
        {"solid", {w, h, 1}, format, usage::kTextureBinding | usage::kCopyDst});
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < w * h; i++) bytes.insert(bytes.end(), rgba.begin(), rgba.end());
    gpu_->queue.write_texture(texture, 0, bytes, w * 4, {w, h, 1});
    return texture.create_view();
  }

  std::vector<std::uint8_t> draw(Compositor& compositor, const qel_gfx::Texture& into,
                                 std::optional<qel_gfx::Color> clear,
                                 const std::vector<Quad>& quads) {
    // The scope spans recording and submission, so a validation error from either is returned by
    // the pop below and fails the test.
    gpu_->device.push_error_scope(qel_gfx::ErrorFilter::Validation);
    qel_gfx::CommandEncoder encoder = gpu_->device.create_command_encoder();
    compositor.draw(encoder, into.create_view(), clear, quads);
    gpu_->queue.submit(encoder.finish());
    EXPECT_EQ(gpu_->device.pop_error_scope(), std::nullopt);
    auto pixels = gpu::read_rgba8(gpu_->device, gpu_->queue, into);
    EXPECT_TRUE(pixels) << pixels.error();
    // A failed read has already been recorded as a test failure; the caller then gets an empty
    // vector.
    return pixels.value_or(std::vector<std::uint8_t>{});
  }

  // Covers the whole 8 by 8 target at full opacity, with decode and opaque off.
  static Quad whole(const qel_gfx::TextureView& view, Filter filter = Filter::Nearest) {
    return {window_transform(0, 0, 8, 8, 8, 8), view, 1, filter, false, false};
  }

  std::optional<gpu::Gpu> gpu_;
};

TEST_F(CompositorTest, ClearsLinearTargetsEncodedAndSrgbTargetsAsGiven) {
  for (const TextureFormat format : {TextureFormat::Rgba8Unorm, TextureFormat::Rgba8UnormSrgb}) {
    SCOPED_TRACE(std::string(qel_gfx::format_name(format)));
    // The compositor is told the target's format, because only the plain format needs the clear
    // colour encoded beforehand.
    Compositor compositor(gpu_->device, gpu_->queue, format);
    const auto pixels = draw(compositor, target(format), qel_gfx::Color{0.5, 0.5, 0.5, 1}, {});
    ASSERT_EQ(pixels.size(), 8u * 8 * 4);
    // 0.7354 of 255 is 187.5; either way the stored byte is the encoded one.
    EXPECT_NEAR(pixels[0], 188, 1);
    // Alpha is not put through the colour curve.
    EXPECT_EQ(pixels[3], 255);
    // Clearing alone needs no quad uniforms.
    EXPECT_EQ(compositor.uniform_writes(), 0u);
  }
}

TEST_F(CompositorTest, EncodedTexturesPassThroughAnEncodedTargetUnchanged) {
  Compositor compositor(gpu_->device, gpu_->queue, TextureFormat::Rgba8Unorm);
  Quad quad = whole(solid({200, 100, 50, 255}, TextureFormat::Rgba8Unorm));
  // The bytes are already encoded, so they are decoded on sampling and encoded again on output.
  // Without the flag they would be encoded twice and come out brighter.
  quad.decode = true;
  const auto pixels = draw(compositor, target(TextureFormat::Rgba8Unorm), qel_gfx::Color{}, {quad});
  EXPECT_NEAR(pixels[0], 200, 1);
  EXPECT_NEAR(pixels[1], 100, 1);
  EXPECT_NEAR(pixels[2], 50, 1);
  EXPECT_EQ(compositor.uniform_writes(), 1u);
}

TEST_F(CompositorTest, AnOpaqueQuadCoversWhateverItsAlphaAndOthersBlendPremultiplied) {
  Compositor compositor(gpu_->device, gpu_->queue, TextureFormat::Rgba8UnormSrgb);
  const qel_gfx::TextureView clear_red = solid({255, 0, 0, 0}, TextureFormat::Rgba8UnormSrgb);
  Quad opaque = whole(clear_red);
  // The sampled alpha of 0 is ignored, so red replaces the blue and the stored alpha is 255.
  opaque.opaque = true;
  auto pixels =
      draw(compositor, target(TextureFormat::Rgba8UnormSrgb), qel_gfx::Color{0, 0, 1, 1}, {opaque});
  EXPECT_EQ((std::array{pixels[0], pixels[1], pixels[2], pixels[3]}),
            (std::array<std::uint8_t, 4>{255, 0, 0, 255}));

  // The same texture not opaque has no coverage: the blue background stays.
  pixels = draw(compositor, target(TextureFormat::Rgba8UnormSrgb), qel_gfx::Color{0, 0, 1, 1},
                {whole(clear_red)});
  // Premultiplied blending computes source + background * (1 - alpha), here (1, 0, 0) + (0, 0, 1)
  // * 1 = (1, 0, 1).
  EXPECT_EQ((std::array{pixels[0], pixels[1], pixels[2]}),
            (std::array<std::uint8_t, 3>{255, 0, 255}))
      << "a premultiplied sample with alpha 0 adds its colour";

  // Half opacity of opaque white over black.
  Quad half = whole(solid({255, 255, 255, 255}, TextureFormat::Rgba8Unorm));
  half.opacity = 0.5f;
  Compositor linear(gpu_->device, gpu_->queue, TextureFormat::Rgba8Unorm);
  pixels = draw(linear, target(TextureFormat::Rgba8Unorm), qel_gfx::Color{0, 0, 0, 1}, {half});
  // 128 is half of 255 in stored bytes, so the blend on this target works on encoded values; a
  // linear half would be stored as 188.
  EXPECT_NEAR(pixels[0], 128, 1);
}

TEST_F(CompositorTest, BindGroupsAreCachedByPositionTextureAndFilter) {
  Compositor compositor(gpu_->device, gpu_->queue, TextureFormat::Rgba8Unorm);
  const qel_gfx::TextureView red = solid({255, 0, 0, 255}, TextureFormat::Rgba8Unorm);
  const qel_gfx::Texture into = target(TextureFormat::Rgba8Unorm);
  // No clear colour is needed here, since this test looks at the counters and not at the pixels.
  draw(compositor, into, std::nullopt, {whole(red)});
  EXPECT_EQ(compositor.bind_groups_made(), 1u);
  draw(compositor, into, std::nullopt, {whole(red)});
  EXPECT_EQ(compositor.bind_groups_made(), 1u) << "same texture, same place, same filter";
  draw(compositor, into, std::nullopt, {whole(red, Filter::Linear)});
  EXPECT_EQ(compositor.bind_groups_made(), 2u) << "another filter";
  // The first quad finds the linear bind group of position 0 in the cache, so only the second one
  // adds to the count.
  draw(compositor, into, std::nullopt, {whole(red, Filter::Linear), whole(red, Filter::Linear)});
  EXPECT_EQ(compositor.bind_groups_made(), 3u) << "the same texture at another position";
  // No draw so far had more than two quads, so the room for four has not had to grow.
  EXPECT_EQ(compositor.capacity(), 4u);
}

TEST_F(CompositorTest, MoreQuadsThanEverGrowTheUniformsToExactlyThatMany) {
  Compositor compositor(gpu_->device, gpu_->queue, TextureFormat::Rgba8Unorm);
  // Offsets into a uniform buffer must be multiples of the device's alignment, and the stride must
  // also hold one quad's whole block so that neighbours do not overlap.
  EXPECT_EQ(compositor.stride() % gpu_->device.uniform_offset_alignment(), 0u);
  EXPECT_GE(compositor.stride(), kQuadUniformBytes);
  const qel_gfx::TextureView red = solid({255, 0, 0, 255}, TextureFormat::Rgba8Unorm);
  const qel_gfx::TextureView green = solid({0, 255, 0, 255}, TextureFormat::Rgba8Unorm);
  std::vector<Quad> quads(5, whole(red));
  // The last quad covers the right half in green: later quads lie over earlier ones.
  quads.push_back({window_transform(4, 0, 4, 8, 8, 8), green, 1, Filter::Nearest, false, false});
  const auto pixels = draw(compositor, target(TextureFormat::Rgba8Unorm), qel_gfx::Color{}, quads);
  // Five red quads and a green one exceed the room for four; it grows to six and not to a doubled
  // eight.
  EXPECT_EQ(compositor.capacity(), 6u);
  EXPECT_EQ(pixels[0], 255);
  // Pixel 7 of the top row starts at byte 28: its green byte is full and its red byte is 0, while
  // pixel 0 keeps the red.
  EXPECT_EQ(pixels[7 * 4 + 1], 255);
  EXPECT_EQ(pixels[7 * 4 + 0], 0);
}

TEST_F(CompositorTest, AnEmptyListRecordsNothingAndATargetWithoutQuadsIsStillCleared) {
  Compositor compositor(gpu_->device, gpu_->queue, TextureFormat::Rgba8Unorm);
  qel_gfx::CommandEncoder encoder = gpu_->device.create_command_encoder();
  // The same encoder is used again below, so the empty call must leave it fit for further
  // recording.
  compositor.draw_targets(encoder, {});
  EXPECT_EQ(compositor.uniform_writes(), 0u);
  const qel_gfx::Texture a = target(TextureFormat::Rgba8Unorm),
                         b = target(TextureFormat::Rgba8Unorm);
  // Different clear colours show whether each target received its own.
  const QuadTarget targets[] = {{qel_gfx::Color{0, 1, 0, 1}, a.create_view(), {}},
                                {qel_gfx::Color{1, 0, 0, 1}, b.create_view(), {}}};
  compositor.draw_targets(encoder, targets);
  gpu_->queue.submit(encoder.finish());
  const auto first = gpu::read_rgba8(gpu_->device, gpu_->queue, a);
  const auto second = gpu::read_rgba8(gpu_->device, gpu_->queue, b);
  // Both reads must have succeeded before they are dereferenced.
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)[1], 255);
  EXPECT_EQ((*second)[0], 255);
  EXPECT_EQ((*second)[1], 0);
}

}  // namespace
}  // namespace qel_render::compositor
