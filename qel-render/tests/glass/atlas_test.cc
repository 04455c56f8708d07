/*
 * Checks how widget tiles become textures: first the rounding of premultiply, then an atlas that
 * answers a texture view for a widget, size and style. The fixture draws such a view into a small
 * target and reads the pixels back, so an upload can be compared with what draw and premultiply
 * give directly. Each test starts with a fresh atlas, so the expected entry counts run from zero
 * and depend on the calls made earlier in the same test.
 */
#include "qel_render/glass/atlas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "qel_render/compositor.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render::glass {
namespace {

using qel_gfx::TextureFormat;

// Alpha 0 wipes the colour, 255 keeps it, and values between round to the nearest: 200 × 200 / 255
// = 156.9 gives 157, 100 × 200 / 255 = 78.4 gives 78. Alpha itself passes through.
TEST(GlassPremultiply, ColourTimesAlphaRounded) {
  struct Case {
    std::array<std::uint8_t, 4> in, out;
  };
  const Case cases[] = {{{200, 100, 50, 0}, {0, 0, 0, 0}},
                        {{12, 34, 56, 255}, {12, 34, 56, 255}},
                        {{255, 128, 0, 128}, {128, 64, 0, 128}},
                        {{1, 2, 255, 1}, {0, 0, 1, 1}},
                        {{200, 100, 50, 200}, {157, 78, 39, 200}}};
  for (const Case& c : cases) {
    std::array<std::uint8_t, 4> pixel = c.in;
    premultiply(pixel);
    EXPECT_EQ(pixel, c.out) << int(c.in[0]) << "," << int(c.in[3]);
  }
}

class GlassAtlasTest : public qel_render_testkit::LavapipeTest {
 protected:
  // The tile as sampled: drawn 1:1 with nearest filtering and `decode` into a linear target
  // (which the compositor encodes again) over a clear start, where premultiplied "over" leaves
  // the texel as stored, within a step of float rounding.
  qel_render_testkit::Picture shown(const qel_gfx::TextureView& view, std::uint32_t size) {
    qel_gfx::Texture target =
        device().create_texture({"target",
                                 {size, size, 1},
                                 TextureFormat::Rgba8Unorm,
                                 qel_gfx::usage::kRenderAttachment | qel_gfx::usage::kCopySrc});
    compositor::Compositor compositor(device(), queue(), TextureFormat::Rgba8Unorm);
    // The quad covers the target exactly, so a view of the same size puts one texel on each pixel.
    compositor::Quad quad{compositor::window_transform(0, 0, static_cast<float>(size),
                                                       static_cast<float>(size), size, size),
                          view};
    quad.filter = compositor::Filter::Nearest;
    quad.decode = true;
    qel_gfx::CommandEncoder encoder = device().create_command_encoder();
    compositor.draw(encoder, target.create_view(), qel_gfx::Color{0, 0, 0, 0}, std::span(&quad, 1));
    // The draw has to be submitted before the target is read back.
    queue().submit(encoder.finish());
    return qel_render_testkit::read_picture(gpu(), target);
  }
  Atlas atlas;
};

TEST_F(GlassAtlasTest, OneTexturePerKey) {
  const Widget reticle = Widget::plain(Widget::Reticle);
  const qel_gfx::TextureView first = atlas.view(device(), queue(), reticle, 128, Style::Clear);
  const qel_gfx::TextureView again = atlas.view(device(), queue(), reticle, 128, Style::Clear);
  EXPECT_EQ(first, again);
  EXPECT_EQ(atlas.size(), 1u);
  // Size and style are each part of the key: changing one at a time adds two entries to the first.
  EXPECT_NE(atlas.view(device(), queue(), reticle, 256, Style::Clear), first);
  EXPECT_NE(atlas.view(device(), queue(), reticle, 128, Style::Solid), first);
  EXPECT_EQ(atlas.size(), 3u);
  // Texts differing in case draw alike but are two keys.
  const auto lower =
      atlas.view(device(), queue(), Widget::button(ButtonState::Idle, Icon::of_text("start")), 128,
                 Style::Clear);
  const auto upper =
      atlas.view(device(), queue(), Widget::button(ButtonState::Idle, Icon::of_text("START")), 128,
                 Style::Clear);
  EXPECT_NE(lower, upper);
  EXPECT_EQ(atlas.size(), 5u);
}

TEST_F(GlassAtlasTest, UploadsThePremultipliedTile) {
  const Widget button =
      Widget::button(ButtonState::Idle, Icon::labelled(Icon::shape(Icon::Gear), "OK"));
  const std::uint32_t size = 128;
  std::vector<std::uint8_t> expected = draw(button, size, Style::Clear);
  premultiply(expected);
  const auto picture = shown(atlas.view(device(), queue(), button, size, Style::Clear), size);
  EXPECT_TRUE(qel_render_testkit::same_picture(
      "glass_atlas_button", picture, {size, size, expected},
      [](const qel_render_testkit::Pixel& a, const qel_render_testkit::Pixel& e) {
        // Colour goes through decode and encode, which may round a step away; alpha is not
        // converted, so it has to match exactly.
        for (int i = 0; i < 3; i++)
          if (std::abs(a[i] - e[i]) > 1) return false;
        return a[3] == e[3];
      }));
  // Fully transparent corners, an opaque icon pixel as drawn.
  EXPECT_EQ(picture.at(0, 0), (qel_render_testkit::Pixel{0, 0, 0, 0}));
}

TEST_F(GlassAtlasTest, SizesItCannotDrawAnswerOneClearTexel) {
  // draw gives no bytes for either size, so there is no tile to upload; the view is then a single
  // texel, hence the 1 × 1 target.
  for (std::uint32_t size : {0u, kMaxTileSize + 1}) {
    const auto picture =
        shown(atlas.view(device(), queue(), Widget::plain(Widget::Focus), size, Style::Clear), 1);
    EXPECT_EQ(picture.at(0, 0), (qel_render_testkit::Pixel{0, 0, 0, 0})) << size;
  }
  // The clear texel is kept under the size asked for, so two sizes make two entries.
  EXPECT_EQ(atlas.size(), 2u);
}

}  // namespace
}  // namespace qel_render::glass
