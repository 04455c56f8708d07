// The effects renderer over a frame renderer whose targets the test fills: what it records at
// each quality, its targets, the sprite-shadow pass and the pictures at the two ends of the
// strengths.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "qel_render/enhanced/effects/renderer.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/renderer.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render::enhanced::effects {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_render_testkit::Picture;

// Side of the square test frame in pixels, which also fixes the row pitch and the texel indexing
// below. The ramps in gradient fit a byte at this size: red ends at 10 + 15 * 15 = 235. A side of
// 18 would reach 265 and wrap.
constexpr std::uint32_t kSide = 16;

// Decodes one sRGB channel in 0..1 to linear light, with the straight segment near black where the
// power curve doesn't apply. It and to_srgb undo each other up to float rounding.
float to_linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float to_srgb(float c) {
  return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// A sprite part of the owner drawn over the box at the depth, untextured.
TraceOp sprite_part(std::uint32_t owner, float x0, float y0, float x1, float y1, float depth) {
  Primitive p;
  p.shape = 1;
  p.class_of = qel_gpu::trace::Class::kSpritePiece;
  p.owner = owner;
  p.area = {0, 0, 1023, 511};
  // Corners go top left, top right, bottom left, bottom right, so a box from 5, 4 to 11, 12 gives
  // (5, 4), (11, 4), (5, 12), (11, 12).
  const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  for (int k = 0; k < 4; k++) {
    // The integer coordinates drop fractions while position keeps them; the two agree here because
    // the tests pass whole numbers.
    p.vertices[k].x = static_cast<std::int32_t>(xs[k]);
    p.vertices[k].y = static_cast<std::int32_t>(ys[k]);
    p.vertices[k].position = {xs[k], ys[k]};
    p.vertices[k].depth = depth;
    p.vertices[k].colour = 0x808080;
  }
  p.projection = {{0, 256}};
  return p;
}

// Holds the renderers in optionals because they need the device, which is ready only once the base
// SetUp has run. Each test gets fresh ones, so the first render of a test starts without an
// earlier frame.
class EffectsRendering : public qel_render_testkit::LavapipeTest {
 protected:
  void SetUp() override {
    LavapipeTest::SetUp();
    core_.emplace(device(), queue(), 1);
    frame_.emplace(device());
    frame_->resize(device(), kSide, kSide);
    effects_.emplace(device(), nullptr);
  }
  // Releases in the reverse order of creation, and before the base class tears down the device the
  // objects were made from.
  void TearDown() override {
    effects_.reset();
    frame_.reset();
    core_.reset();
    LavapipeTest::TearDown();
  }

  // A drawn frame: every pixel's colour and auxiliary bytes.
  void draw_frame(const std::vector<std::array<std::uint8_t, 4>>& colour,
                  const std::vector<std::array<std::uint8_t, 4>>& aux) {
    // Flattens the texels into tightly packed rows of kSide * 4 = 64 bytes. The vector must hold
    // kSide * kSide texels in row order, or the upload won't match the extent.
    const auto write = [&](const qel_gfx::Texture& t,
                           const std::vector<std::array<std::uint8_t, 4>>& texels) {
      std::vector<std::uint8_t> bytes;
      for (const auto& texel : texels) bytes.insert(bytes.end(), texel.begin(), texel.end());
      queue().write_texture(t, qel_gfx::Origin{}, bytes, kSide * 4, {kSide, kSide, 1});
    };
    write(frame_->color, colour);
    write(frame_->aux, aux);
    // No scene is rendered into the frame, so the area and scale that go with the written texels
    // are set by hand.
    frame_->area = qel_gpu::trace::VramRect{0, 0, kSide, kSide};
    frame_->scale = 1;
  }

  // Records the effects, submits them and reads the output back, in that order, since the picture
  // exists only after the submit. The same effects_ serves each call in a test, so targets, easing
  // and cached groups carry over from one call to the next.
  Picture render(const Effects& effects, std::uint32_t quality, std::span<const TraceOp> ops = {},
                 const Lighting& lighting = {}) {
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    const qel_gfx::TextureView out = effects_->render(device(), queue(), encoder, *core_, *frame_,
                                                      ops, effects, quality, lighting);
    queue().submit(encoder.finish());
    return qel_render_testkit::read_picture(gpu(), out.texture());
  }

  // Counts exact matches among the passes of the latest render; the list is expected to start
  // afresh with each one.
  std::size_t count(std::string_view entry) const {
    const auto& r = effects_->recorded();
    return static_cast<std::size_t>(std::count(r.begin(), r.end(), entry));
  }

  std::optional<TraceRenderer> core_;
  std::optional<frame::FrameRenderer> frame_;
  std::optional<EffectsRenderer> effects_;
};

// A gradient over a floor, with an interface band in rows 0 and 1.
void gradient(std::vector<std::array<std::uint8_t, 4>>& colour,
              std::vector<std::array<std::uint8_t, 4>>& aux) {
  colour.clear();
  aux.clear();
  for (std::uint32_t y = 0; y < kSide; y++) {
    for (std::uint32_t x = 0; x < kSide; x++) {
      colour.push_back({static_cast<std::uint8_t>(10 + 15 * x),
                        static_cast<std::uint8_t>(200 - 9 * y),
                        static_cast<std::uint8_t>(40 + 5 * (x + y)), 255});
      // Depth is split high byte first: row 2 has 860, stored as 3 and 92, and row 15 has 1250,
      // stored as 4 and 226. The interface rows have depth 0 and a third byte of 1 where the floor
      // has 2.
      const std::uint32_t depth = y < 2 ? 0 : 800 + 30 * y;
      aux.push_back({static_cast<std::uint8_t>(depth >> 8), static_cast<std::uint8_t>(depth & 255),
                     static_cast<std::uint8_t>(y < 2 ? 1 : 2), 0});
    }
  }
}

TEST_F(EffectsRendering, ZeroStrengthsGiveTheFrameBackAndTheInterfaceKeepsItsColour) {
  std::vector<std::array<std::uint8_t, 4>> colour, aux;
  gradient(colour, aux);
  draw_frame(colour, aux);
  const Picture none = render({}, 2);
  for (std::uint32_t y = 0; y < kSide; y++) {
    for (std::uint32_t x = 0; x < kSide; x++) {
      const auto& c = colour[y * kSide + x];
      for (int k = 0; k < 3; k++) {
        // Through linear light in half floats and back.
        const float round_trip = to_srgb(to_linear(c[k] / 255.0f));
        EXPECT_NEAR(none.at(x, y)[k], round_trip * 255, 1.0) << x << ", " << y;
      }
    }
  }
  const Effects all{1, 1, 1, 1, 1, 1, 1, 1, 0.5f};
  const Picture full = render(all, 3);
  bool changed = false;
  for (std::uint32_t y = 0; y < kSide; y++) {
    for (std::uint32_t x = 0; x < kSide; x++) {
      if (y < 2) {
        // The band is compared with the zero-strength picture, not the source colours, so the
        // round trip through linear light cancels out.
        for (int k = 0; k < 3; k++) EXPECT_NEAR(full.at(x, y)[k], none.at(x, y)[k], 1);
      } else {
        changed = changed || full.at(x, y) != none.at(x, y);
      }
    }
  }
  EXPECT_TRUE(changed);
}

TEST_F(EffectsRendering, QualityPicksThePassesAndTheBloomLevels) {
  std::vector<std::array<std::uint8_t, 4>> colour, aux;
  gradient(colour, aux);
  draw_frame(colour, aux);
  const Effects all{1, 1, 1, 1, 1, 1, 1, 1, 0};
  render(all, 0);
  EXPECT_EQ(count("fs_ao"), 0u);
  // The bright pass comes before the downsampling, so three levels take two steps down and two
  // back up.
  EXPECT_EQ(effects_->current_targets()->bloom.size(), 3u);
  EXPECT_EQ(count("fs_down"), 2u);
  EXPECT_EQ(count("fs_up"), 2u);
  EXPECT_EQ(effects_->last_params().quality, (std::array<std::uint32_t, 4>{0, 8, 16, 0}));
  EXPECT_EQ(effects_->last_params().step[2], 1.0f);  // first frame: no easing
  render(all, 0);
  EXPECT_FLOAT_EQ(effects_->last_params().step[2], 0.12f);
  // A copy of the handle, not a reference, so it can still be compared after the next render
  // replaces the targets.
  const qel_gfx::Texture before = effects_->current_targets()->lit;
  render(all, 1);  // Low to Medium: rebuilt with 4 levels, the average taken at once
  EXPECT_EQ(effects_->current_targets()->bloom.size(), 4u);
  EXPECT_NE(effects_->current_targets()->lit.state(), before.state());
  EXPECT_EQ(effects_->last_params().step[2], 1.0f);
  EXPECT_EQ(count("fs_ao"), 1u);
  EXPECT_EQ(count("fs_down"), 3u);
  // The whole sequence matters, not just the counts: shadows, average and occlusion precede the
  // lighting, and the composite comes last.
  const std::vector<std::string_view> order{
      "sprite shadows", "fs_average", "fs_ao", "fs_light", "fs_bright", "fs_down", "fs_down",
      "fs_down",        "fs_up",      "fs_up", "fs_up",    "fs_shafts", "fs_dof",  "fs_composite"};
  EXPECT_EQ(effects_->recorded(), order);
}

TEST_F(EffectsRendering, OneByOneOutputMakesEveryTargetOneByOne) {
  // Replaces the 16 by 16 targets from SetUp. draw_frame always writes kSide rows, so the single
  // texel is uploaded directly; its depth is 3 * 256 + 232 = 1000.
  frame_->resize(device(), 1, 1);
  const std::uint8_t texel[4] = {200, 100, 50, 255}, aux[4] = {3, 232, 2, 0};
  queue().write_texture(frame_->color, qel_gfx::Origin{}, texel, 4, {1, 1, 1});
  queue().write_texture(frame_->aux, qel_gfx::Origin{}, aux, 4, {1, 1, 1});
  frame_->area = qel_gpu::trace::VramRect{0, 0, 1, 1};
  const Picture out = render({1, 1, 1, 1, 1, 1, 1, 1, 0}, 1);
  EXPECT_EQ(out.width, 1u);
  const Targets& t = *effects_->current_targets();
  // A size taken as a fraction of the output has to stop at 1, because 1 / 2 is 0 in integer
  // division.
  for (const qel_gfx::Texture* x : {&t.output, &t.occlusion, &t.lit, &t.shadow_mask, &t.shafts,
                                    &t.depth_of_field, &t.average}) {
    EXPECT_EQ(x->size().width, 1u) << x->label();
    EXPECT_EQ(x->size().height, 1u) << x->label();
  }
  for (const qel_gfx::Texture& level : t.bloom) EXPECT_EQ(level.size().width, 1u);
  EXPECT_EQ(t.output.format(), qel_gfx::TextureFormat::Rgba8Unorm);
  EXPECT_EQ(t.lit.format(), qel_gfx::TextureFormat::Rgba16Float);
}

TEST_F(EffectsRendering, ShadowsWithoutGroupsClearTheMaskAndDrawNothing) {
  std::vector<std::array<std::uint8_t, 4>> colour, aux;
  gradient(colour, aux);
  draw_frame(colour, aux);
  // A frame with a sprite first, so that the mask holds a shadow.
  const std::vector<TraceOp> sprite{sprite_part(5, 5, 4, 11, 12, 1000)};
  render({.shadows = 1}, 2, sprite);
  // Without a shadow drawn first, the empty mask checked below would prove nothing about clearing.
  ASSERT_GT(effects_->shadow_vertex_count(), 0u);
  render({.shadows = 1}, 2);
  // The pass is still recorded with no sprites, as it has to wipe the previous frame's shadow from
  // the mask.
  EXPECT_EQ(count("sprite shadows"), 1u);
  EXPECT_EQ(effects_->shadow_vertex_count(), 0u);
  EXPECT_EQ(effects_->last_params().grade2[3], 0.0f);
  const Picture mask =
      qel_render_testkit::read_picture(gpu(), effects_->current_targets()->shadow_mask);
  for (std::uint32_t i = 0; i < kSide * kSide; i++) {
    EXPECT_EQ(mask.at(i % kSide, i / kSide), (qel_render_testkit::Pixel{0, 0, 0, 0}));
  }
}

TEST_F(EffectsRendering, ASpriteCastsItsShadowsIntoTheMask) {
  std::vector<std::array<std::uint8_t, 4>> colour, aux;
  gradient(colour, aux);
  draw_frame(colour, aux);
  // A sprite 6 wide and 8 high standing at y 12, depth 1000, in two parts.
  const std::vector<TraceOp> ops{sprite_part(5, 5, 4, 11, 8, 1000),
                                 sprite_part(5, 5, 8, 11, 12, 1000)};
  Lighting lighting;
  render({.shadows = 1}, 2, ops, lighting);
  // Two quads of two triangles each and the contact ellipse.
  EXPECT_EQ(effects_->shadow_vertex_count(), 2 * 6 + 6u);
  EXPECT_EQ(effects_->last_params().grade2[3], 1.0f);
  const Picture mask =
      qel_render_testkit::read_picture(gpu(), effects_->current_targets()->shadow_mask);
  // The contact shadow's centre: intensity 0.9, the ground depth in green and blue.
  const auto centre = mask.at(8, 11);
  EXPECT_NEAR(centre[0], 0.9 * 255, 40);
  EXPECT_GT(centre[0], 0.4 * 255 + 10);
  // Away from the sprite and its shadows nothing is drawn.
  EXPECT_EQ(mask.at(0, 0)[0], 0);
  EXPECT_EQ(mask.at(15, 2)[0], 0);
  const std::size_t groups = effects_->cached_groups();
  // The same parts again, so the group count must not grow.
  render({.shadows = 1}, 2, ops, lighting);
  EXPECT_EQ(effects_->cached_groups(), groups);  // the texture groups are kept

  // The whole picture with every effect, as looked at.
  const Picture all = render({1, 1, 1, 1, 1, 1, 1, 1, 0}, 3, ops, lighting);
  EXPECT_TRUE(qel_render_testkit::matches_golden(
      all, std::filesystem::path(QEL_RENDER_GOLDEN_DIR) / "effects_all.png"));
  // The floor under the feet is darker than without the shadows, the floor beside it is not.
  const Picture unshadowed = render({1, 0, 1, 1, 1, 1, 1, 1, 0}, 3, ops, lighting);
  // Green must drop by at least 5 steps, which keeps rounding from passing as a shadow.
  EXPECT_LT(all.at(8, 11)[1] + 4, unshadowed.at(8, 11)[1]);
  // Column 1 lies four pixels left of the sprite's edge at x 5, out of reach of its shadows, so
  // the match is exact.
  EXPECT_EQ(all.at(1, 11), unshadowed.at(1, 11));
}

}  // namespace
}  // namespace qel_render::enhanced::effects
